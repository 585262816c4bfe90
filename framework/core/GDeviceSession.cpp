// The device session: names, the peripheral chain and mapping lists, and the capability questions.
#include "framework/core/GDeviceSession.h"

#include <memory>
#include <new>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GIterator.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GPrinterKey.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStatusChannel.h"
#include "framework/core/GStatusProvider.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/core/StringWidth.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/InstalledFontLists.h"

namespace {

// Stores a value into a value attribute (its low 16 bits), or into a range attribute clamped to
// its bounds. The bounds are applied to the value as read, before it is narrowed to the range's
// signed 16 bits: an unsigned 16-bit answer above 32767 is above the maximum, not below the
// minimum.
void WriteValue(GBaseObject* object, std::int32_t value) {
  // A value attribute keeps only the low 16 bits, so 70000 is stored as 4464.
  if (auto* v = dynamic_cast<GValueAttribute*>(object)) {
    v->SetValue(static_cast<std::uint16_t>(value));
  } else if (auto* r = dynamic_cast<GRangeAttribute*>(object)) {
    const std::int32_t bounded =
        value > r->GetMax() ? r->GetMax() : (value < r->GetMin() ? r->GetMin() : value);
    r->SetValue(static_cast<std::int16_t>(bounded));
  }
}

// Answers the text of a string attribute, or null for a null object or any other class. The
// pointer refers into the attribute.
const RWCString* StringOf(const GBaseObject* object) {
  const auto* s = dynamic_cast<const GStringAttribute*>(object);
  return s != nullptr ? &s->GetValue() : nullptr;
}

using vel::ForEachChild;

// The first tray of a device's selected option, or null.
GTray* FirstTray(const GPaperHandlingDevice& device) {
  // Only the first child is looked at, because the callback answers false, which ends the walk. A
  // device whose first child is not a tray answers null even if a later child is a tray.
  GTray* first = nullptr;
  ForEachChild(&device, [&](GBaseObject* child) {
    first = dynamic_cast<GTray*>(child);
    return false;
  });
  return first;
}

// The option that a detected value 0 to 4 selects on a device of type 1.
bool DetectedOption(std::int32_t detected, std::uint16_t& option) {
  // Maps detected values 0 to 4 to options in table order. Anything outside that range leaves
  // option unchanged and answers false.
  static constexpr std::uint16_t kOptions[] = {2, 6, 5, 4, 3};
  if (detected < 0 || detected > 4) {
    return false;
  }
  option = kOptions[detected];
  return true;
}

}  // namespace

// The owned parts start null and are set later through the setters.
GDeviceSession::GDeviceSession(const RWWString& printer_name,
                               const RWWString& driver_name,
                               const RWWString& port_name)
    : printer_name_(printer_name), driver_name_(driver_name), port_name_(port_name) {}

// The session owns the peripheral chain, both mapping lists, the job group and each owned object,
// and deletes them all here.
GDeviceSession::~GDeviceSession() {
  delete head_;
  delete media_mappings_;
  delete tray_mappings_;
  delete job_group_;
  for (auto& entry : owned_) {
    delete entry.second;
  }
}

void GDeviceSession::SetNames(const RWWString& printer_name,
                              const RWWString& driver_name,
                              const RWWString& port_name) {
  printer_name_ = printer_name;
  driver_name_ = driver_name;
  port_name_ = port_name;
}

// ---------------------------------------------------------------------------------------------
// Owned parts

namespace {

template <typename T>
void Replace(T*& field, T* object) {
  // Handing back the object already held must not delete it. Otherwise the old object is deleted,
  // and passing null simply deletes it.
  if (field == object) {
    return;
  }
  delete field;
  field = object;
}

}  // namespace

void GDeviceSession::SetConfiguration(GPeripheral* head) {
  Replace(head_, head);
}

void GDeviceSession::SetMediaMappingList(GResourceMappingList* list) {
  Replace(media_mappings_, list);
}

void GDeviceSession::SetTrayMappingList(GResourceMappingList* list) {
  Replace(tray_mappings_, list);
}

void GDeviceSession::SetJobAttributeGroup(GAttributeComposite* group) {
  Replace(job_group_, group);
}

// Creates the group on first need, so callers such as IsPaperSupported and
// ApplyDetectedConfiguration may make it as a side effect. It can still answer null when the
// created group is null.
GAttributeComposite* GDeviceSession::EnsureJobAttributeGroup() {
  if (job_group_ == nullptr) {
    // A final class may keep the group itself while making it; the setter then does nothing.
    SetJobAttributeGroup(CreateAttributeGroup());
  }
  return job_group_;
}

// Answers the head itself when it carries the printer key, otherwise the result of a search below
// it. A match that is not a GPeripheral answers null.
GPeripheral* GDeviceSession::GetPrinterPeripheral() const {
  if (head_ == nullptr) {
    return nullptr;
  }
  if (head_->GetKey() == vel::key::kPrinterPeripheral) {
    return head_;
  }
  return dynamic_cast<GPeripheral*>(head_->FindByKey(vel::key::kPrinterPeripheral));
}

// Answers null when there is no printer peripheral.
GConfiguration* GDeviceSession::GetPrinterConfiguration() const {
  const GPeripheral* printer = GetPrinterPeripheral();
  return printer != nullptr ? printer->Configuration() : nullptr;
}

GDeviceFontListComposite* GDeviceSession::LoadInstalledFontLists() {
  return vel::LoadInstalledFontLists(this, KeepsEmptyFontLists());
}

void GDeviceSession::MergeInstalledFonts(const GDeviceFontListComposite& fonts) {
  vel::MergeInstalledFonts(GetPrinterConfiguration(), fonts);
}

GPeripheral* GDeviceSession::GetLanguagePeripheral() const {
  const GPeripheral* printer = GetPrinterPeripheral();
  if (printer == nullptr) {
    return nullptr;
  }
  // The first object of the language peripheral kind found below the printer peripheral.
  return dynamic_cast<GPeripheral*>(printer->FindKindOf(vel::classid::kGLanguagePeripheral));
}

GMediaPool* GDeviceSession::GetMediaPool() const {
  return dynamic_cast<GMediaPool*>(
      vel::FindSetting(GetPrinterConfiguration(), vel::key::kMediaPool));
}

GBaseObject* GDeviceSession::GetPaperHandlingDevices() const {
  return vel::FindSetting(GetPrinterConfiguration(), vel::key::kPaperHandlingDevices);
}

// Folds the session's address into 32 bits. On 64-bit builds the high word is XORed into the low
// one, then the high half into the low half. For example, address 0x12345678 gives 0x1234 ^
// 0x12345678 = 0x1234444C.
std::uint32_t GDeviceSession::SessionHash() const {
  const auto address = reinterpret_cast<std::uintptr_t>(this);
  auto a = static_cast<std::uint32_t>(address);
  if constexpr (sizeof(address) > 4) {
    a ^= static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> 32);
  }
  return (a >> 16) ^ a;
}

// ---------------------------------------------------------------------------------------------
// Enumerations

std::int32_t GDeviceSession::EnumerateMedia(MediaCallback callback,
                                            void* context,
                                            std::uint32_t filter_id,
                                            std::uint16_t filter_x,
                                            std::uint16_t filter_y,
                                            bool mapped_only,
                                            std::uint32_t* count) {
  // visited is the zero-based index handed to the callback, and at the end it is how many media
  // reached that point.
  std::uint32_t visited = 0;
  bool accepted_any = false;
  // With no media pool, count is set to 0 and the answer is -1.
  if (const GMediaPool* pool = GetMediaPool()) {
    const std::unique_ptr<GIterator> it(
        pool->CreateMediaIterator(static_cast<std::int32_t>(filter_id), filter_x, filter_y));
    // A null iterator ends the walk at once. The iterator is deleted when the scope ends.
    while (it && it->Advance() != 0) {
      auto* media = dynamic_cast<GMedia*>(it->Current());
      if (media == nullptr) {
        continue;
      }
      GResourceMapping* mapping = nullptr;
      // Mapped-only walks skip media whose paper id has no entry in the media mapping list, and
      // skip all media when there is no list.
      if (mapped_only) {
        mapping =
            media_mappings_ != nullptr
                ? media_mappings_->FindByItemId(static_cast<std::uint16_t>(media->GetPaperId()))
                : nullptr;
        if (mapping == nullptr) {
          continue;
        }
      }
      std::int32_t go_on = 1;
      // The callback runs only when both it and context are given. Otherwise every visited media
      // counts as accepted, so the answer is 1 whenever any media is visited.
      if (context != nullptr && callback != nullptr) {
        std::int32_t accepted = 0;
        go_on = callback(media, mapping, visited, context, &accepted);
        accepted_any = accepted_any || accepted == 1;
      } else {
        accepted_any = true;
      }
      ++visited;
      // Any answer other than 1 stops the walk, and the media that stopped it is still counted.
      if (go_on != 1) {
        break;
      }
    }
  }
  if (count != nullptr) {
    *count = visited;
  }
  return accepted_any ? 1 : -1;
}

std::int32_t GDeviceSession::EnumerateTrays(TrayCallback callback,
                                            void* context,
                                            bool mapped_only,
                                            std::uint32_t* count) {
  std::uint32_t visited = 0;
  bool accepted_any = false;
  bool stopped = false;
  // Walks the paper-handling devices, skipping any that is not installed or not of type 0, then
  // walks the trays of each. stopped carries the callback's stop out of the inner walk so that the
  // outer walk ends too.
  ForEachChild(GetPaperHandlingDevices(), [&](GBaseObject* child) {
    const auto* device = dynamic_cast<const GPaperHandlingDevice*>(child);
    if (device == nullptr || device->IsInstalled() == 0 || device->GetDeviceType() != 0) {
      return true;
    }
    ForEachChild(device, [&](GBaseObject* item) {
      auto* tray = dynamic_cast<GTray*>(item);
      if (tray == nullptr) {
        return true;
      }
      GResourceMapping* mapping = nullptr;
      if (mapped_only) {
        // Trays are matched against the tray mapping list by the low 16 bits of their id.
        mapping = tray_mappings_ != nullptr
                      ? tray_mappings_->FindByItemId(static_cast<std::uint16_t>(tray->GetTrayId()))
                      : nullptr;
        if (mapping == nullptr) {
          return true;
        }
      }
      std::int32_t go_on = 1;
      if (context != nullptr && callback != nullptr) {
        std::int32_t accepted = 0;
        go_on = callback(tray, mapping, visited, context, &accepted);
        accepted_any = accepted_any || accepted == 1;
      } else {
        accepted_any = true;
      }
      ++visited;
      stopped = go_on != 1;
      return !stopped;
    });
    return !stopped;
  });
  if (count != nullptr) {
    *count = visited;
  }
  return accepted_any ? 1 : -1;
}

// ---------------------------------------------------------------------------------------------
// Capability questions

std::int32_t GDeviceSession::FreeMemory() {
  // Answers 0 without consulting the device.
  return 0;
}

std::int32_t GDeviceSession::IsColourCapable() {
  // Answers 1 when the colour setting exists and is non-zero. A missing setting reads as 0.
  return vel::SettingOr(vel::FindSetting(GetPrinterConfiguration(), vel::key::kColourCapable), 0) !=
                 0
             ? 1
             : 0;
}

namespace {

struct PaperSearch {
  std::uint16_t paper_id;
  bool found;
};

// Stops the media walk at the first mapping whose dev-mode id equals the paper sought, and passes
// over a null mapping.
std::int32_t StopAtPaper(GMedia* /*media*/,
                         GResourceMapping* mapping,
                         std::uint32_t /*index*/,
                         void* context,
                         std::int32_t* accepted) {
  auto* search = static_cast<PaperSearch*>(context);
  if (mapping != nullptr && mapping->GetDevModeId() == search->paper_id) {
    search->found = true;
    *accepted = 1;
    return 0;
  }
  return 1;
}

struct TraySearch {
  std::uint16_t tray_id;
  bool found;
};

// Stops the tray walk at the first tray whose id matches the one sought in its low 16 bits.
std::int32_t StopAtTray(GTray* tray,
                        GResourceMapping* /*mapping*/,
                        std::uint32_t /*index*/,
                        void* context,
                        std::int32_t* accepted) {
  auto* search = static_cast<TraySearch*>(context);
  if (static_cast<std::uint16_t>(tray->GetTrayId()) == search->tray_id) {
    search->found = true;
    *accepted = 1;
    return 0;
  }
  return 1;
}

}  // namespace

std::int32_t GDeviceSession::IsPaperSupported(std::uint32_t filter_id,
                                              std::uint16_t filter_x,
                                              std::uint16_t filter_y,
                                              std::uint16_t paper_id) {
  // First searches the mapped media of the pool, matching them through their mappings' dev-mode
  // ids.
  PaperSearch search{paper_id, false};
  std::uint32_t count = 0;
  EnumerateMedia(&StopAtPaper, &search, filter_id, filter_x, filter_y, true, &count);
  if (search.found) {
    return 1;
  }
  // Then searches the custom sizes of the job group, which is created here if missing.
  // PaperIdFromDeviceMediaId rewrites id in place to the mapped dev-mode id. A size therefore
  // counts only when its media id has a mapping and that mapping's id equals paper_id.
  const GBaseObject* sizes =
      vel::FindSetting(EnsureJobAttributeGroup(), vel::key::kCustomMediaSizes);
  bool found = false;
  ForEachChild(sizes, [&](GBaseObject* child) {
    const auto* size = dynamic_cast<const GCustomMediaSize*>(child);
    if (size == nullptr) {
      return true;
    }
    auto id = static_cast<std::uint16_t>(size->GetMediaId());
    found = PaperIdFromDeviceMediaId(id) != 0 && id == paper_id;
    return !found;
  });
  return found ? 1 : 0;
}

// Answers 0 whatever the arguments.
std::int32_t GDeviceSession::GetFormRect(std::int32_t /*rotation*/,
                                         std::int16_t /*resolution_x*/,
                                         std::int16_t /*resolution_y*/,
                                         std::uint16_t /*paper_id*/) {
  return 0;
}

std::int32_t GDeviceSession::QueryPrinterInfo(std::uint32_t /*argument*/) {
  return 0;
}

// Only trays with an entry in the tray mapping list can be found, since the walk is mapped-only.
std::int32_t GDeviceSession::IsTraySupported(std::uint16_t tray_id) {
  TraySearch search{tray_id, false};
  std::uint32_t count = 0;
  EnumerateTrays(&StopAtTray, &search, true, &count);
  return search.found ? 1 : 0;
}

// Stops at the first supported-mode group whose two resolutions, compared as signed 16-bit values,
// equal x and y. A group missing either resolution does not match.
std::int32_t GDeviceSession::IsModeSupported(std::int16_t x, std::int16_t y) {
  bool found = false;
  ForEachChild(vel::FindSetting(GetPrinterConfiguration(), vel::key::kSupportedModes),
               [&](GBaseObject* group) {
                 std::int32_t gx = 0;
                 std::int32_t gy = 0;
                 found = vel::ReadSetting(group->FindByKey(vel::key::kResolutionX), gx) &&
                         vel::ReadSetting(group->FindByKey(vel::key::kResolutionY), gy) &&
                         static_cast<std::int16_t>(gx) == x && static_cast<std::int16_t>(gy) == y;
                 return !found;
               });
  return found ? 1 : 0;
}

// Translates id in place from a dev-mode id to a device media id. When 0 is answered, id is left
// as it was.
std::int32_t GDeviceSession::DeviceMediaIdFromPaperId(std::uint16_t& id) {
  const GResourceMapping* mapping =
      media_mappings_ != nullptr ? media_mappings_->FindByDevModeId(id) : nullptr;
  if (mapping == nullptr) {
    return 0;
  }
  id = static_cast<std::uint16_t>(mapping->GetItemId());
  return 1;
}

// The reverse lookup. id is changed only when 1 is answered.
std::int32_t GDeviceSession::PaperIdFromDeviceMediaId(std::uint16_t& id) {
  const GResourceMapping* mapping =
      media_mappings_ != nullptr ? media_mappings_->FindByItemId(id) : nullptr;
  if (mapping == nullptr) {
    return 0;
  }
  id = mapping->GetDevModeId();
  return 1;
}

// Answers 1 when no OS services or locale info can be had. Otherwise the country number decides:
// below 3, 50 to 59, or 500 to 599 gives 1, and anything else gives 23. For example, 55 gives 1
// and 44 gives 23.
std::uint16_t GDeviceSession::GetDefaultPaperId() {
  GOSServices* services = GetOSServices();
  const std::unique_ptr<GLocaleInfo> locale(services != nullptr ? services->CreateLocaleInfo()
                                                                : nullptr);
  if (!locale) {
    return 1;
  }
  const std::int32_t c = locale->GetNumber(GLocaleInfo::kCountry);
  const bool letter = c < 3 || (c >= 50 && c <= 59) || (c >= 500 && c <= 599);
  return letter ? 1 : 23;
}

// Gives size the lowest id of the custom range not used by any size in list, and enables it. It
// then deletes the first other size with the same name, and adds size unless it is already a
// direct child. It answers 0 and changes nothing when either argument is null or every id in the
// range is taken. For example, with the first two ids of the range in use, size gets the third.
std::int32_t GDeviceSession::AddCustomMediaSize(GCustomMediaSize* size, GAttributeComposite* list) {
  if (size == nullptr || list == nullptr) {
    return 0;
  }
  // Which ids of the range are taken.
  std::vector<bool> taken(kLastCustomSizeId - kFirstCustomSizeId + 1, false);
  GCustomMediaSize* same_name = nullptr;
  bool listed = false;
  ForEachChild(list, [&](GBaseObject* child) {
    auto* other = dynamic_cast<GCustomMediaSize*>(child);
    if (other == nullptr) {
      return true;
    }
    const auto id = static_cast<std::uint16_t>(other->GetMediaId());
    // Ids outside the range are ignored, so they never block a choice.
    if (id >= kFirstCustomSizeId && id <= kLastCustomSizeId) {
      taken[id - kFirstCustomSizeId] = true;
    }
    if (other == size) {
      listed = true;
    } else if (same_name == nullptr && other->GetName() == size->GetName()) {
      same_name = other;
    }
    return true;
  });
  std::uint32_t free_id = 0;
  for (std::uint32_t i = 0; i < taken.size(); ++i) {
    if (!taken[i]) {
      free_id = kFirstCustomSizeId + i;
      break;
    }
  }
  if (free_id == 0) {
    return 0;
  }
  size->SetMediaId(static_cast<std::int16_t>(free_id));
  size->SetEnabled(1);
  // A size that is already in the list is not its own namesake, and is not added twice.
  if (same_name != nullptr) {
    // RemoveObject answers the removed object, which is deleted here.
    delete list->RemoveObject(same_name);
  }
  if (!listed) {
    list->Add(size);
  }
  return 1;
}

// Only a direct child, matched by pointer, is removed and deleted. Anything else answers 0 and is
// left alone.
std::int32_t GDeviceSession::RemoveCustomMediaSize(GCustomMediaSize* size,
                                                   GAttributeComposite* list) {
  if (size == nullptr || list == nullptr) {
    return 0;
  }
  bool listed = false;
  ForEachChild(list, [&](GBaseObject* child) {
    listed = child == size;
    return !listed;
  });
  if (!listed) {
    return 0;
  }
  delete list->RemoveObject(size);
  return 1;
}

// Answers 0 without calling the callback.
std::int32_t GDeviceSession::MapFormToMedia(FormCallback /*callback*/,
                                            void* /*context*/,
                                            GAttributeComposite* /*settings*/) {
  return 0;
}

// Reads the orientation and both resolutions, each 0 when missing, and passes them on in the order
// GetPaperKind takes them: y before x.
std::uint16_t GDeviceSession::ClassifyPaper(GAttributeComposite* settings, std::uint16_t paper_id) {
  const GBaseObject* group = vel::FindSetting(settings, vel::key::kPageStartGroup);
  const auto orientation = static_cast<std::int16_t>(
      vel::SettingOr(vel::FindSetting(settings, vel::key::kOrientation), 0));
  const auto y =
      static_cast<std::int16_t>(vel::SettingOr(vel::FindSetting(group, vel::key::kResolutionY), 0));
  const auto x =
      static_cast<std::int16_t>(vel::SettingOr(vel::FindSetting(group, vel::key::kResolutionX), 0));
  return GetPaperKind(settings, paper_id, orientation, y, x);
}

std::uint16_t GDeviceSession::GetPaperKind(GAttributeComposite* /*settings*/,
                                           std::uint16_t paper_id,
                                           std::int16_t /*orientation*/,
                                           std::int16_t /*resolution_y*/,
                                           std::int16_t /*resolution_x*/) {
  // Only the paper id decides here: ids from kFirstCustomPaperId up are kind 2, and all others are
  // kind 1.
  return paper_id >= kFirstCustomPaperId ? 2 : 1;
}

RWWString& GDeviceSession::GetConfigurationText(RWWString& out) {
  // out is cleared first, so it stays empty when the configuration text is missing or is not a
  // string attribute.
  out = RWWString();
  if (const RWCString* text =
          StringOf(vel::FindSetting(GetPrinterConfiguration(), vel::key::kConfigurationText))) {
    WidenString(*text, out);
  }
  return out;
}

// Answers 0, which is passed to the font list loading as whether empty lists are kept.
std::int32_t GDeviceSession::KeepsEmptyFontLists() {
  return 0;
}

// Only the names change; the chain, the mappings and the owned objects stay as they are.
void GDeviceSession::Reopen(const GPrinterKey& key) {
  SetNames(key.PrinterName(), key.DriverName(), key.PortName());
}

// ---------------------------------------------------------------------------------------------
// Saving and detected configurations

std::int32_t GDeviceSession::SaveToStore(std::uint32_t /*unused*/) {
  // Answers 1 only when a configuration exists, a status channel opens on the port, and the write
  // reports 0. The channel is deleted on return.
  GConfiguration* configuration = GetPrinterConfiguration();
  if (configuration == nullptr) {
    return 0;
  }
  const std::unique_ptr<GStatusChannel> channel(
      GProviderRegistry::Instance().OpenStatusChannel(this, &port_name_, vel::kProviderStatus));
  if (!channel) {
    return 0;
  }
  return channel->Write(configuration, 1) == 0 ? 1 : 0;
}

std::int32_t GDeviceSession::ApplyDetectedConfiguration(GAttributeComposite* source) {
  // Looks in source, or else in the job group (made if missing). It uses that object itself when
  // it carries the detected-configuration key, and otherwise its child under that key.
  GBaseObject* detected = source != nullptr ? source : EnsureJobAttributeGroup();
  if (detected != nullptr && detected->GetKey() != vel::key::kDetectedConfiguration) {
    detected = detected->FindByKey(vel::key::kDetectedConfiguration);
  }
  if (detected == nullptr) {
    return 0;
  }
  GConfiguration* printer_configuration = GetPrinterConfiguration();
  GBaseObject* device_group = vel::FindSetting(printer_configuration, vel::key::kDeviceGroup);
  // The language peripheral's own configuration (a composite's configuration is rebuilt from its
  // own one and its children's, so what is added must go into the own one).
  const GPeripheral* language = dynamic_cast<const GPeripheral*>(
      vel::FindSetting(GetPrinterPeripheral(), vel::key::kLanguagePeripheral));
  // Stays null when there is no language peripheral, and the lookups through it then find nothing.
  GBaseObject* language_configuration = nullptr;
  if (const auto* composite = dynamic_cast<const GPeripheralComposite*>(language)) {
    language_configuration = composite->OwnConfiguration();
  } else if (language != nullptr) {
    language_configuration = language->Configuration();
  }

  // value is reused by every read below.
  std::int32_t value = 0;
  // Memory: the language peripheral's range, or the device group's, which the language
  // peripheral then also gets.
  if (vel::ReadSetting(detected->FindByKey(vel::key::kDetectedMemory), value)) {
    // The language peripheral's own memory setting wins. Failing that, the device group's setting
    // is written and a clone of it is added to the language configuration, so both carry the
    // detected value.
    GBaseObject* memory = vel::FindSetting(language_configuration, vel::key::kDeviceMemory);
    if (memory != nullptr) {
      WriteValue(memory, value);
    } else if ((memory = vel::FindSetting(device_group, vel::key::kDeviceMemory)) != nullptr) {
      WriteValue(memory, value);
      if (language_configuration != nullptr) {
        language_configuration->Add(static_cast<GBaseObject*>(memory->Clone()));
      }
    }
  }
  struct Copy {
    std::uint32_t from;
    std::uint32_t to;
  };
  // Each detected setting is copied into its device-group target only when both the source and the
  // target exist.
  for (const Copy copy : {Copy{vel::key::kDuplexUnitInstalled, vel::key::kDeviceDuplexPath},
                          Copy{vel::key::kDeviceMakesCopies, vel::key::kDeviceCollates}}) {
    GBaseObject* target = vel::FindSetting(device_group, copy.to);
    if (target != nullptr && vel::ReadSetting(detected->FindByKey(copy.from), value)) {
      WriteValue(target, value);
    }
  }
  if (GBaseObject* target = vel::FindSetting(device_group, vel::key::kDeviceDiskCount);
      target != nullptr &&
      vel::ReadSetting(detected->FindByKey(vel::key::kPrinterHardDisk), value)) {
    // Any detected disk value other than 1 stores 0.
    WriteValue(target, value == 1 ? 1 : 0);
  }
  if (GBaseObject* target = vel::FindSetting(language_configuration, vel::key::kFontDimm);
      target != nullptr && vel::ReadSetting(detected->FindByKey(vel::key::kFontDimm), value)) {
    WriteValue(target, value);
  }

  // The optional paper-handling devices.
  const RWCString* first_name = StringOf(detected->FindByKey(vel::key::kModeFirst));
  const RWCString* second_name = StringOf(detected->FindByKey(vel::key::kModeSecond));
  std::int32_t option = 0;
  const bool has_option = vel::ReadSetting(detected->FindByKey(vel::key::kDetectedOption), option);
  std::int32_t tray_flag = 0;
  const bool tray_five_installs =
      vel::ReadSetting(detected->FindByKey(vel::key::kDetectedTrayFlag), tray_flag) &&
      tray_flag == 1;
  // Each flag lets only the first matching type 0 device take that match.
  bool first_name_taken = false;
  bool tray_five_taken = false;
  ForEachChild(vel::FindSetting(device_group, vel::key::kPaperHandlingDevices),
               [&](GBaseObject* child) {
                 auto* device = dynamic_cast<GPaperHandlingDevice*>(child);
                 if (device == nullptr || device->IsOptional() == 0) {
                   return true;
                 }
                 RWCString name;
                 device->GetName(name);
                 // A type 1 device is installed only when its name equals the second mode name.
                 // The detected option is selected only on an installed device, and a value
                 // outside 0 to 4 selects nothing.
                 if (device->GetDeviceType() == 1) {
                   const bool installed = second_name != nullptr && *second_name == name;
                   device->SetInstalled(installed ? 1 : 0);
                   std::uint16_t selected = 0;
                   if (installed && has_option && DetectedOption(option, selected)) {
                     device->SelectOption(selected);
                   }
                 } else if (device->GetDeviceType() == 0) {
                   // A type 0 device is first marked not installed. It is installed if it is the
                   // first with the first mode name. The first device whose first tray has id 5 is
                   // also installed when the tray flag is 1.
                   device->SetInstalled(0);
                   if (!first_name_taken && first_name != nullptr && *first_name == name) {
                     first_name_taken = true;
                     device->SetInstalled(1);
                   }
                   const GTray* tray = FirstTray(*device);
                   if (!tray_five_taken && tray != nullptr && tray->GetTrayId() == 5) {
                     tray_five_taken = true;
                     if (tray_five_installs) {
                       device->SetInstalled(1);
                     }
                   }
                 }
                 return true;
               });
  // Answers 1 once a detected configuration was found, whatever was written.
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Owned objects

namespace {

// Builds a std::string of exactly Length bytes, so names compare byte for byte, embedded zero
// bytes included.
std::string NameKey(const RWCString& name) {
  return std::string(name.Data(), name.Length());
}

}  // namespace

// Null removes and deletes the object under name. An existing name takes the new object, and the
// old one is deleted unless it is the same object. A new name is appended.
void GDeviceSession::SetOwnedObject(const RWCString& name, GBaseObject* object) {
  if (object == nullptr) {
    RemoveOwnedObject(name);
    return;
  }
  for (auto& entry : owned_) {
    if (entry.first == NameKey(name)) {
      Replace(entry.second, object);
      return;
    }
  }
  owned_.emplace_back(NameKey(name), object);
}

// Deletes and drops the first entry under name. An unknown name does nothing.
void GDeviceSession::RemoveOwnedObject(const RWCString& name) {
  for (auto it = owned_.begin(); it != owned_.end(); ++it) {
    if (it->first == NameKey(name)) {
      delete it->second;
      owned_.erase(it);
      return;
    }
  }
}

void GDeviceSession::DeleteOwnedObjects() {
  std::vector<std::pair<std::string, GBaseObject*>> owned;
  // The list is taken out first, so owned_ is already empty while the objects are deleted.
  owned.swap(owned_);
  for (auto& entry : owned) {
    delete entry.second;
  }
}

// The session keeps ownership of the object. The pointer stays valid until the object is replaced
// or removed, or the session is deleted.
GBaseObject* GDeviceSession::FindOwnedObject(const RWCString& name) const {
  for (const auto& entry : owned_) {
    if (entry.first == NameKey(name)) {
      return entry.second;
    }
  }
  return nullptr;
}
