// UI_CONFIGTOSETTINGS: what the status agent detected (the device group 228 of the printer
// configuration) taken over into the device settings (kDetectedConfiguration of the settings being
// edited), the inverse of the device session's ApplyDetectedConfiguration: the memory comes from
// where that puts it (the language peripheral's range when it has one).
#include <memory>
#include <new>

#include "common/SettingsAccess.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBin.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/UIPlugIn.h"

namespace {

// The accessory names that the settings spell their own way.
constexpr char kEnvelopeFeeder[] = "X5104";
constexpr char kFeeder5103[] = "X5103";
constexpr char kFeeder5101[] = "X5101";
constexpr char kStaplerMailbox[] = "X5108";
// Bins of an output accessory that the settings list by name.
constexpr std::int16_t kFirstListedBin = 4;
constexpr std::int16_t kLastListedBin = 17;
// The status value at which the detected configuration is taken over. With any other status only
// the status itself is written.
constexpr std::uint16_t kDetected = 2;

// The settings part being written.
class Target {
 public:
  explicit Target(GAttributeComposite& part) : part_(part) {}

  // The existing attribute's type decides the cast. A value attribute takes unsigned 16 bits, so
  // -1 becomes 65535, while a range attribute takes signed 16 bits. An attribute of another type
  // is left untouched, and a missing key gets a new value attribute.
  void SetValue(std::uint32_t key, std::int32_t value) {
    GBaseObject* found = part_.FindByKey(key);
    if (auto* v = dynamic_cast<GValueAttribute*>(found)) {
      v->SetValue(static_cast<std::uint16_t>(value));
    } else if (auto* r = dynamic_cast<GRangeAttribute*>(found)) {
      r->SetValue(static_cast<std::int16_t>(value));
    } else if (found == nullptr) {
      part_.Add(new (std::nothrow) GValueAttribute(static_cast<std::uint16_t>(value), key));
    }
  }
  // Copies the value under `from` of the source into `to`; nothing when the source lacks it.
  void CopyValue(const GBaseObject& source, std::uint32_t from, std::uint32_t to) {
    std::int32_t value = 0;
    if (vel::ReadSetting(source.FindByKey(from), value)) {
      SetValue(to, value);
    }
  }
  // Follows the same pattern as SetValue: a non-string attribute under the key is left as it is.
  void SetString(std::uint32_t key, const RWCString& text) {
    GBaseObject* found = part_.FindByKey(key);
    if (auto* s = dynamic_cast<GStringAttribute*>(found)) {
      s->SetValue(text);
    } else if (found == nullptr) {
      part_.Add(new (std::nothrow) GStringAttribute(text, key));
    }
  }
  const RWCString* String(std::uint32_t key) const {
    const auto* s = dynamic_cast<const GStringAttribute*>(part_.FindByKey(key));
    return s != nullptr ? &s->GetValue() : nullptr;
  }
  // A missing key or a non-string attribute counts as empty.
  bool Empty(std::uint32_t key) const {
    const RWCString* text = String(key);
    return text == nullptr || text->Length() == 0;
  }
  // The attribute under `key` replaced by a copy of `source`.
  void Replace(std::uint32_t key, const GBaseObject& source) {
    // The copy is made first, so the old attribute is removed only when a replacement exists.
    GBaseObject* copy = source.DeepCopy();
    if (copy == nullptr) {
      return;
    }
    delete part_.RemoveByKey(key);
    part_.Add(copy);
  }
  // The list under `key`, emptied (made when missing).
  GBaseObject* EmptyList(std::uint32_t key) {
    GBaseObject* list = part_.FindByKey(key);
    if (list == nullptr) {
      list = new (std::nothrow) GAttributeComposite(key);
      if (list == nullptr) {
        return nullptr;
      }
      part_.Add(list);
    }
    // An existing list is cleared as well, so bins from an earlier take do not pile up.
    list->Clear();
    return list;
  }

 private:
  GAttributeComposite& part_;
};

// The output accessory's mode value for its selected option (false: the option leaves it).
bool ModeOfOption(std::uint16_t option, std::int32_t& mode) {
  // Option 2 maps to 0, and options 3 to 6 map to 4 down to 1; for example, option 4 gives 3.
  switch (option) {
    case 2:
      mode = 0;
      return true;
    case 3:
      mode = 4;
      return true;
    case 4:
      mode = 3;
      return true;
    case 5:
      mode = 2;
      return true;
    case 6:
      mode = 1;
      return true;
    default:
      return false;
  }
}

// Where the device session keeps the detected memory: the language peripheral's own range when
// it has one, else the device group's.
const GBaseObject* DetectedMemory(const GUIData& data, const GBaseObject& detected) {
  // Each link may be missing. No printer, session, language peripheral, configuration or memory
  // there falls back to the device group's memory.
  GDeviceSession* session = data.printer != nullptr ? &data.printer->DriverObject() : nullptr;
  const GPeripheral* printer = session != nullptr ? session->GetPrinterPeripheral() : nullptr;
  const auto* language =
      dynamic_cast<const GPeripheral*>(vel::FindSetting(printer, vel::key::kLanguagePeripheral));
  const GBaseObject* configuration = nullptr;
  // For a composite peripheral its own configuration is searched rather than Configuration().
  if (const auto* composite = dynamic_cast<const GPeripheralComposite*>(language)) {
    configuration = composite->OwnConfiguration();
  } else if (language != nullptr) {
    configuration = language->Configuration();
  }
  const GBaseObject* memory = vel::FindSetting(configuration, vel::key::kDeviceMemory);
  return memory != nullptr ? memory : detected.FindByKey(vel::key::kDeviceMemory);
}

void TakeOutputAccessory(const GPaperHandlingDevice& device, Target& target) {
  RWCString name;
  device.GetName(name);
  // The name under kModeSecond is what the caller's Empty check looks at, so only the first
  // installed output accessory is taken.
  target.SetString(vel::key::kModeSecond, name);
  std::int32_t mode = 0;
  if (ModeOfOption(device.GetSelectedOption(), mode)) {
    target.SetValue(vel::key::kDetectedOption, mode);
  }
  GBaseObject* list = target.EmptyList(vel::key::kOutputBinNames);
  if (list == nullptr) {
    return;
  }
  // Only bins of the selected option with ids 4 to 17 are listed, in the order ForEachChild visits
  // them. Returning true keeps the walk going.
  vel::ForEachChild(device.GetOption(device.GetSelectedOption()), [&](GBaseObject* child) {
    const auto* bin = dynamic_cast<const GBin*>(child);
    if (bin != nullptr && bin->GetBinId() >= kFirstListedBin && bin->GetBinId() <= kLastListedBin) {
      // List entries carry key 0 and are told apart only by position.
      list->Add(new (std::nothrow) GStringAttribute(bin->GetName(), 0));
    }
    return true;
  });
}

void TakeInputAccessory(const GPaperHandlingDevice& device, Target& target) {
  RWCString name;
  device.GetName(name);
  // The envelope feeder sets the tray flag instead of a name. Of the other input accessories only
  // the first name is kept, and X5103 is written as X5101.
  if (name == kEnvelopeFeeder) {
    target.SetValue(vel::key::kDetectedTrayFlag, 1);
  } else if (target.Empty(vel::key::kModeFirst)) {
    target.SetString(vel::key::kModeFirst, name == kFeeder5103 ? RWCString(kFeeder5101) : name);
  }
}

}  // namespace

extern "C" WORD UI_CONFIGTOSETTINGS(GUIData* data) {
  // The answer is 0 on every path. Only the settings written differ.
  if (data == nullptr || data->configuration == nullptr || data->settings == nullptr) {
    return 0;
  }
  const GBaseObject* detected = data->configuration->FindByKey(vel::key::kDeviceGroup);
  auto* part = dynamic_cast<GAttributeComposite*>(
      data->settings->FindByKey(vel::key::kDetectedConfiguration));
  if (detected == nullptr || part == nullptr) {
    return 0;
  }
  Target target(*part);
  std::int32_t status = 0;
  // Without a readable status nothing at all is written.
  if (!vel::ReadSetting(detected->FindByKey(vel::key::kStatusAgentAvailable), status)) {
    return 0;
  }
  // Written before the check, so a status other than 2 is still recorded.
  target.SetValue(vel::key::kStatusAgentAvailable, status);
  if (status != kDetected) {
    return 0;
  }
  std::int32_t memory = 0;
  if (vel::ReadSetting(DetectedMemory(*data, *detected), memory)) {
    target.SetValue(vel::key::kDetectedMemory, memory);
  }
  target.CopyValue(*detected, vel::key::kDeviceDuplexPath, vel::key::kDuplexUnitInstalled);
  target.CopyValue(*detected, vel::key::kDeviceCollates, vel::key::kDeviceMakesCopies);
  if (const GBaseObject* names = detected->FindByKey(vel::key::kMediaNames)) {
    target.Replace(vel::key::kMediaNames, *names);
  }
  std::int32_t disk = 0;
  if (vel::ReadSetting(detected->FindByKey(vel::key::kDeviceDiskCount), disk)) {
    // Example: a disk count of 2 sets the hard-disk flag to 1, and a count of 0 sets it to 0.
    target.SetValue(vel::key::kPrinterHardDisk, disk > 0 ? 1 : 0);
  }

  // Cleared before the walk, so names from an earlier take do not survive and the Empty checks
  // start from nothing.
  target.SetString(vel::key::kModeFirst, RWCString());
  target.SetValue(vel::key::kDetectedTrayFlag, 0);
  target.SetString(vel::key::kModeSecond, RWCString());
  vel::ForEachChild(detected->FindByKey(vel::key::kPaperHandlingDevices), [&](GBaseObject* child) {
    const auto* device = dynamic_cast<const GPaperHandlingDevice*>(child);
    // Only devices that are both optional and installed count.
    if (device == nullptr || device->IsOptional() == 0 || device->IsInstalled() == 0) {
      return true;
    }
    // Type 1 is handled as an output accessory and type 0 as an input accessory. Other types are
    // skipped.
    if (device->GetDeviceType() == 1) {
      if (target.Empty(vel::key::kModeSecond)) {
        TakeOutputAccessory(*device, target);
      }
    } else if (device->GetDeviceType() == 0) {
      TakeInputAccessory(*device, target);
    }
    return true;
  });
  const RWCString* output = target.String(vel::key::kModeSecond);
  // Decided after the walk from the output accessory name that was finally kept.
  target.SetValue(vel::key::kStaplerInstalled,
                  output != nullptr && *output == kStaplerMailbox ? 1 : 0);
  return 0;
}
