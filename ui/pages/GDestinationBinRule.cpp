// GDestinationBinRule: the accessory's bins, job retention, and the paper in the accessory's bins.
#include "ui/pages/GDestinationBinRule.h"

#include "common/InstalledOptions.h"
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"

using vel::rules::IsOneOf;

namespace {

// Bin and job retention values as this rule compares them; bins 1 and 2 are the face-down and
// face-up bins that every paper reaches.
constexpr std::uint16_t kTopBin = 1;
constexpr std::uint16_t kAccessoryBin = 4;
constexpr std::uint16_t kQuickCopy = 1;
constexpr std::uint16_t kStoredJob = 3;

bool IsFaceDownOrUp(std::uint16_t bin) {
  return bin == 1 || bin == 2;
}

}  // namespace

// Clears the Destination tab's Feature Tip state and message pair.
void GDestinationBinRule::Reset() {
  ResetPair(vel::key::kDestinationBinTipState, vel::key::kDestinationBinTipMessage);
}

bool GDestinationBinRule::BinRefusesSize(std::uint16_t bin,
                                         std::uint16_t size,
                                         const RWCString& accessory) {
  // Bins 0 to 2 never refuse a size, and neither does any bin for sizes 1, 6 and 23.
  if (bin <= 2 || IsOneOf(size, {1, 6, 23})) {
    return false;
  }
  // For example, bin 4 with size 17 is accepted under "X5108" but refused under "X5105"; any size
  // outside both lists is refused.
  return !(IsOneOf(size, {17, 21, 22, 39, 40}) && !(accessory == "X5105"));
}

void GDestinationBinRule::Evaluate(const GAttributeList& changed, std::int32_t force) {
  using namespace vel::key;
  const RWCString accessory = Text(kOutputAccessory);
  if (Triggered(changed, force, {kOutputAccessory, kOutputBin}) &&
      vel::installed::OnlyFaceBins(accessory) &&
      !IsFaceDownOrUp(Value(kOutputBin))) {
    Set(kOutputBin, kTopBin);
  }
  // Without a hard disk, quick copy and stored job retention are turned off.
  if (Triggered(changed, force, {kPrinterHardDisk, kJobRetention}) &&
      Value(kPrinterHardDisk) == 0 &&
      IsOneOf(Value(kJobRetention, kStoredJob), {kQuickCopy, kStoredJob})) {
    Set(kJobRetention, 0);
  }
  // The media checks below apply only to these four accessories.
  if (!vel::rules::IsOneOf(accessory, {"X5108", "X5105", "X5106", "KBM-20"})) {
    return;
  }

  const auto refused_type = [this] {
    using namespace vel::rules;
    // Reads the first page's media type afresh at each call, so it sees any change made above.
    return IsOneOf(Text(kFirstPageMediaType), {kTransparency, kLabels, kCardStock});
  };
  std::uint16_t message = 0;
  if (Triggered(changed, force, {kFirstPageMediaType, kOutputBin}) &&
      !IsFaceDownOrUp(Value(kOutputBin)) && refused_type()) {
    (void)Ask(IDS_BIN_NEEDS_TOP_FOR_TYPE);
  }
  // A refused media type takes precedence, and the size is then not checked.
  if (refused_type()) {
    message = IDS_BIN_REFUSES_TYPE;
  } else {
    // The size is checked at every evaluation.
    const RWCString current_accessory = Text(kOutputAccessory);
    if (!IsFaceDownOrUp(Value(kOutputBin)) &&
        BinRefusesSize(Value(kOutputBin), EffectiveSize(), current_accessory)) {
      (void)Ask(IDS_BIN_NEEDS_TOP_FOR_SIZE);
    }
    // Checks bin 4 whatever bin is chosen, so the tip can be raised even while bin 1 or 2 is
    // selected.
    if (BinRefusesSize(kAccessoryBin, EffectiveSize(), Text(kOutputAccessory))) {
      message = IDS_BIN_REFUSES_SIZE;
    }
  }
  if (message == 0) {
    return;
  }
  RaiseState(kDestinationBinTipState, 1);
  if (!IsFaceDownOrUp(Value(kOutputBin))) {
    Set(kOutputBin, kTopBin);
  }
  SetMessage(kDestinationBinTipMessage, message);
}
