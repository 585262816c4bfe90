// InstalledOptions: the installed accessories' tests and the print-time correction of a record.
#include "common/InstalledOptions.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/SettingRead.h"
#include "common/SettingsAccess.h"

namespace vel::installed {

namespace {

// The first optional source that an input accessory does not have (it has the optional sources
// 13, 20, 21, ... before it); 0 for an accessory of another name.
std::uint16_t FirstMissingSource(const RWCString& accessory) {
  // An empty name means no input accessory, so the lower tray (13) is already missing, and with it
  // every optional source from 20 to 26.
  if (accessory.Length() == 0) {
    return kLowerTraySource;
  }
  struct Tower {
    const char* name;
    std::uint16_t first_missing;
  };
  // Each tower's entry is the first optional source it lacks, so it has 13 and every source from
  // 20 up to one below that number; "X5102" at 21 keeps 13 and 20.
  static constexpr Tower kTowers[] = {
      {"X5101", 20},           {"X5102", 21},           {"FEEDSPIRE 3-BIN", 22},
      {"FEEDSPIRE 4-BIN", 23}, {"FEEDSPIRE 6-BIN", 25}, {"FEEDSPIRE 7-BIN", 26},
  };
  for (const Tower& tower : kTowers) {
    if (accessory == tower.name) {
      return tower.first_missing;
    }
  }
  // A name outside the table gives 0, which SourceRemoved reads as removing nothing.
  return 0;
}

RWCString Text(const GAttributeComposite& settings, std::uint32_t key) {
  // A key that is missing or is not a string attribute reads as the empty string, which means no
  // accessory installed.
  const auto* text = dynamic_cast<const GStringAttribute*>(vel::FindSetting(&settings, key));
  return text != nullptr ? text->GetValue() : RWCString();
}

// Writes `value` under a key the settings hold (never adds one): true when it changed.
bool Put(GAttributeComposite& settings, std::uint32_t key, std::int32_t value) {
  std::int32_t now = 0;
  // A key the settings lack is never added, and writing the value already held does not count as a
  // change.
  if (!vel::ReadSetting(&settings, key, now) || now == value) {
    return false;
  }
  vel::settings::WriteKey(&settings, key, value);
  return true;
}

}  // namespace

bool SourceRemoved(std::uint16_t source, const RWCString& input_accessory, bool envelope_feeder) {
  // The Envelope Feeder source depends only on the feeder flag, whatever the input accessory.
  if (source == kEnvelopeFeederSource) {
    return !envelope_feeder;
  }
  const std::uint16_t first_missing = FirstMissingSource(input_accessory);
  if (first_missing == 0) {
    return false;
  }
  // The lower tray is lost only without an input accessory (first missing 13); "X5101" (20) keeps
  // 13 but removes 20 to 26.
  if (source == kLowerTraySource) {
    return first_missing == kLowerTraySource;
  }
  return source >= 20 && source <= 26 && source >= first_missing;
}

bool OnlyFaceBins(const RWCString& output_accessory) {
  return output_accessory.Length() == 0 || output_accessory == "2500SHEET OUTPUT TRAY";
}

bool FitToInstalled(GAttributeComposite& settings) {
  using namespace vel::key;
  const auto installed = [&settings](std::uint32_t key) {
    // An accessory flag the settings do not carry says nothing: it is left as installed.
    return vel::SettingOr(&settings, key, 1) != 0;
  };
  bool changed = false;
  const bool duplex_unit = installed(kDuplexUnitInstalled);
  if (!duplex_unit) {
    changed |= Put(settings, kDuplex, 0);
    changed |= Put(settings, kBookletMode, 0);
  }
  if (!installed(kStaplerInstalled)) {
    changed |= Put(settings, kStapling, 0);
  }
  const RWCString input = Text(settings, kInputAccessory);
  // Unlike the flags tested by `installed`, a missing Envelope Feeder key counts as not installed,
  // since only the value 1 keeps it.
  const bool feeder = vel::SettingOr(&settings, kEnvelopeFeeder, 0) == 1;
  for (const std::uint32_t key : {kTraySelection, kLaterPagesTraySelection}) {
    std::int32_t source = 0;
    if (vel::ReadSetting(&settings, key, source) &&
        SourceRemoved(static_cast<std::uint16_t>(source), input, feeder)) {
      changed |= Put(settings, key, kAutomaticSource);
    }
  }
  const RWCString output = Text(settings, kOutputAccessory);
  std::int32_t bin = 0;
  // Bins 1 and 2 survive; any other bin, say 4 with no output accessory, goes to bin 1 and
  // stapling is switched off.
  if (OnlyFaceBins(output) && vel::ReadSetting(&settings, kOutputBin, bin) && bin != 1 &&
      bin != 2) {
    changed |= Put(settings, kOutputBin, kTopBin);
    changed |= Put(settings, kStapling, 0);
  }
  std::int32_t retention = 0;
  if (vel::SettingOr(&settings, kPrinterHardDisk, 1) == 0 &&
      vel::ReadSetting(&settings, kJobRetention, retention) &&
      (retention == kQuickCopy || retention == kStoredJob)) {
    changed |= Put(settings, kJobRetention, 0);
  }
  if (duplex_unit) {
    // This reads the output bin after the step above may have reset it, so a bin forced to 1 also
    // clears the booklet maker.
    const bool maker = output == kBookletMaker &&
                       vel::SettingOr(&settings, kOutputBin, 0) == kBookletMakerBin;
    changed |= Put(settings, kBookletMakerInUse, maker ? 1 : 0);
  }
  return changed;
}

}  // namespace vel::installed
