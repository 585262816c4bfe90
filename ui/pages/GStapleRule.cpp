// GStapleRule: stapler, bin coupling, size and type checks, and the booklet maker's process line.
#include "ui/pages/GStapleRule.h"

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"

namespace {

constexpr std::uint16_t kTopBin = 1;
constexpr std::uint16_t kStaplerBin = 3;
constexpr std::uint16_t kBookletMakerBin = 4;

}  // namespace

void GStapleRule::Reset() {
  ResetPair(vel::key::kStapleTipState, vel::key::kStapleTipMessage);
}

void GStapleRule::CoupleBinAndStaple(const GAttributeList& changed) {
  using namespace vel::key;
  const std::uint16_t staple_bin =
      Text(kOutputAccessory) == "KBM-20" ? kBookletMakerBin : kStaplerBin;
  const bool staple = Value(kStapling) == 1;
  const std::uint16_t bin = Value(kOutputBin);
  if (!vel::ListHasKey(changed, kOutputBin)) {
    if (staple && bin != staple_bin) {
      Set(kOutputBin, staple_bin);
    } else if (!staple && bin == kStaplerBin) {
      Set(kOutputBin, kTopBin);
    }
    return;
  }
  if (staple && bin != staple_bin) {
    // Staple chosen before is not dropped without a word when another bin is chosen after it (the
    // Left Bin, a mailbox): the user is asked, and Cancel puts the bin back.
    if (!Changed(kStapling) && !Ask(IDS_STAPLE_TURNED_OFF)) {
      return;
    }
    Set(kStapling, 0);
  } else if (!staple && bin == kStaplerBin) {
    Set(kStapling, 1);
  }
}

void GStapleRule::TurnStapleOff() {
  using namespace vel::key;
  // The bin follows at once: seen in the next pass as a changed bin, a stapler bin left behind
  // would switch Staple on again.
  if (Value(kStapling) != 0 && Value(kOutputBin) == kStaplerBin) {
    Set(kOutputBin, kTopBin);
  }
  Set(kStapling, 0);
}

void GStapleRule::Evaluate(const GAttributeList& changed, std::int32_t /*force*/) {
  using namespace vel::key;
  if (Value(kStaplerInstalled) == 0) {
    RaiseState(kStapleTipState, 2);
    Set(kStapling, 0);
    return;
  }
  CoupleBinAndStaple(changed);

  const auto x5108 = [this] { return Text(kOutputAccessory) == "X5108"; };
  const auto size_refused = [this, &x5108] {
    return x5108() && !vel::rules::IsOneOf(EffectiveSize(), {1, 23});
  };
  const auto type_refused = [this] {
    using namespace vel::rules;
    return IsOneOf(Text(kFirstPageMediaType), {kTransparency, kCardStock, kLabels}) ||
           IsOneOf(Text(kLaterPagesMediaType), {kTransparency, kCardStock, kLabels});
  };
  std::uint16_t message = 0;
  if (Value(kStapling) == 1 && size_refused()) {
    (void)Ask(IDS_STAPLE_PAPER_SIZE);
  }
  if (size_refused()) {
    TurnStapleOff();
    message = IDS_SET_LETTER_OR_A4;
  } else {
    if (Value(kStapling) == 1 && type_refused()) {
      (void)Ask(IDS_STAPLE_PAPER_TYPE);
    }
    if (type_refused()) {
      TurnStapleOff();
      message = IDS_STAPLE_REFUSES_TYPE;
    }
  }
  if (message != 0) {
    Raise(kStapleTipState, kStapleTipMessage, message);
    return;
  }
  const bool staple = Value(kStapling) == 1;
  if (Text(kOutputAccessory) == "KBM-20") {
    (void)Settings().SetString(kOutBinProcess, staple ? kStapleProcess : kNoStapleProcess);
  }
  if (staple && x5108()) {
    SetMessage(kStapleTipMessage, IDS_STAPLER_NOTE);
  } else {
    ResetPair(kStapleTipState, kStapleTipMessage);
  }
}
