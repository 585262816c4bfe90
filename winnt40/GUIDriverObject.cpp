// The UI module's driver object over the Win32 spooler.
#include "winnt40/GUIDriverObject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/GDocumentSettings.h"
#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/SettingRead.h"
#include "framework/core/StringWidth.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/winspool.h"
#include "winnt40/GUserModePrinterKey.h"

namespace {

// The DC_ questions of DeviceCapabilities.
enum DeviceCapability : WORD {
  // The DC_ question numbers as Win32 defines them. DeviceCapabilities switches on them, and any
  // other number goes to CapNotSupported.
  kFields = 1,
  kPapers = 2,
  kPaperSize = 3,
  kMinExtent = 4,
  kMaxExtent = 5,
  kBins = 6,
  kDuplex = 7,
  kSize = 8,
  kExtra = 9,
  kVersion = 10,
  kDriver = 11,
  kBinNames = 12,
  kEnumResolutions = 13,
  kFileDependencies = 14,
  kTrueType = 15,
  kPaperNames = 16,
  kOrientation = 17,
  kCopies = 18,
};

// Characters per DC_BINNAMES entry, terminator included; CapBinNames steps through the output by
// this width.
constexpr DWORD kBinNameChars = 24;
// Characters per DC_PAPERNAMES entry. CapEnumPapers copies at most 63 so the last one stays null.
constexpr DWORD kPaperNameChars = 64;
// Buffer length in characters for names read with LoadStringW.
constexpr DWORD kResourceStringChars = 256;
// Each side of an extent must fit in 16 bits of the packed answer.
constexpr std::int32_t kExtentLimit = 65535;

// Copies exactly Length() characters, so c_str() gives a null-terminated copy for the Win32 calls.
std::u16string Text(const RWWString& text) {
  return std::u16string(text.Data(), text.Length());
}

// A loaded module, freed when it goes.
class LoadedModule {
 public:
  // An empty name loads nothing and leaves the handle null, which callers test through Get.
  explicit LoadedModule(const RWWString& name) {
    const std::u16string text = Text(name);
    module_ = text.empty() ? nullptr : LoadLibraryW(text.c_str());
  }
  // Copying is deleted so FreeLibrary runs once for each successful load.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule() {
    if (module_ != nullptr) {
      FreeLibrary(module_);
    }
  }
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// Gathers the tray mappings that CollectTray receives through EnumerateTrays' context pointer.
struct TrayList {
  std::vector<const GResourceMapping*> mappings;
};

// Appends each non-null mapping and marks its tray accepted. Trays without a mapping stay
// unaccepted. The answer is 1 for every tray.
std::int32_t CollectTray(GTray* /*tray*/, GResourceMapping* mapping, std::uint32_t /*index*/,
                         void* context, std::int32_t* accepted) {
  if (mapping != nullptr) {
    static_cast<TrayList*>(context)->mappings.push_back(mapping);
    *accepted = 1;
  }
  return 1;
}

}  // namespace

GUIDriverObject::GUIDriverObject(HANDLE printer, const RWWString& printer_name,
                                 const RWWString& driver_name, const RWWString& port_name)
    : GDeviceSession(printer_name, driver_name, port_name), printer_(printer) {}

GUIDriverObject::~GUIDriverObject() {
  // Only the administrator handle is closed here; printer_ is not.
  CloseAdminHandle();
}

GPrinterKey* GUIDriverObject::GetPrinterKey() {
  // With nothrow, an allocation failure gives null instead of throwing.
  return new (std::nothrow)
      GUserModePrinterKey(printer_, GetPrinterName(), GetDriverName(), GetPortName());
}

void GUIDriverObject::Reopen(const GPrinterKey& key) {
  GUIDeviceSession::Reopen(key);
  const auto* user_key = dynamic_cast<const GUserModePrinterKey*>(&key);
  // A key of any other class leaves no handle, and GetDriverDataFile then opens the printer by
  // name.
  printer_ = user_key != nullptr ? user_key->GetPrinterHandle() : nullptr;
  // The administrator handle and mode belong to the previous printer. Cached document settings and
  // forms are forgotten so they are read again for the new one.
  CloseAdminHandle();
  admin_mode_ = 0;
  DropDocumentSettings();
  ForgetForms();
}

RWWString& GUIDriverObject::GetConfigurationText(RWWString& out) {
  out = RWWString();
  GOSServices* services = GetOSServices();
  char16_t buffer[260] = {};
  // With a null module, GetModuleFileNameW names the process's executable. A length of 260 means
  // the name was cut, and out then stays empty.
  const DWORD length = GetModuleFileNameW(
      services != nullptr ? static_cast<HMODULE>(services->GetModuleHandle()) : nullptr, buffer,
      260);
  if (length > 0 && length < 260) {
    out = RWWString(buffer, length);
  }
  return out;
}

HANDLE GUIDriverObject::GetPrinterHandle() {
  // The administrator handle is used only when the mode is on and the handle is open. Otherwise
  // the caller's handle is used, even in administrator mode.
  return admin_mode_ != 0 && admin_ != nullptr ? admin_ : printer_;
}

// --- Forms of the device ------------------------------------------------------------------------

std::int32_t GUIDriverObject::InstallDeviceForms() {
  RWWString module_name;
  // Loaded for the media names and freed when it leaves scope at the return.
  LoadedModule module(GetResourceModuleName(module_name));
  std::int32_t added = 0;
  const GMediaPool* pool = GetMediaPool();
  const GResourceMappingList* mappings = GetMediaMappingList();
  // ForgetForms runs before each Forms call so the spooler's list is read afresh and sees forms
  // added earlier in this same call. Built-in forms do not count, so a built-in form of the same
  // size never stops a printer form from being added.
  auto has_matching_form = [this](std::int32_t width, std::int32_t height) {
    ForgetForms();
    const std::vector<vel::SpoolerForm>* forms = Forms();
    return forms != nullptr &&
           std::any_of(forms->begin(), forms->end(), [&](const vel::SpoolerForm& form) {
             return form.flags != FORM_BUILTIN && vel::FormMatchesSize(form, width, height) != 0;
           });
  };
  if (module.Get() != nullptr && pool != nullptr) {
    vel::settings::ForEachChild(pool, [&](GBaseObject* child) {
      const auto* media = dynamic_cast<const GMedia*>(child);
      // Media whose paper id has an entry in the media mapping list are skipped; only media
      // without one become forms.
      if (media == nullptr ||
          (mappings != nullptr && const_cast<GResourceMappingList*>(mappings)->FindByItemId(
                                      static_cast<std::uint16_t>(media->GetPaperId())) != nullptr)) {
        return true;
      }
      std::int32_t width = 0;
      std::int32_t height = 0;
      vel::MediaSizeMicrometres(*media, &width, &height);
      char16_t name[kResourceStringChars] = {};
      // The medium's auxiliary value serves as the string id of the form name. A name that fails
      // to load skips the medium.
      if (LoadStringW(module.Get(), media->GetAuxiliaryValue(), name, kResourceStringChars) <= 0 ||
          has_matching_form(width, height)) {
        return true;
      }
      FORM_INFO_1W form{};
      form.Flags = FORM_PRINTER;
      form.pName = name;
      form.Size = {width, height};
      // Sizes are in micrometres, as FORM_INFO_1W expects, and the imageable area is the whole
      // sheet.
      form.ImageableArea = {0, 0, width, height};
      // Added through GetPrinterHandle, so through the administrator handle in administrator mode.
      // Any single success makes the answer 1.
      if (SpoolerAddForm(GetPrinterHandle(), form)) {
        added = 1;
      }
      return true;
    });
  }
  // Custom sizes are handled even when the resource module or the media pool is missing.
  const GConfiguration* configuration = GetPrinterConfiguration();
  const GBaseObject* part = vel::FindSetting(configuration, vel::key::kDocumentPart);
  vel::settings::ForEachChild(
      vel::FindSetting(part, vel::key::kCustomMediaSizes), [&](GBaseObject* child) {
        const auto* size = dynamic_cast<const GCustomMediaSize*>(child);
        if (size == nullptr) {
          return true;
        }
        std::uint32_t micrometres[2] = {0, 0};
        // Both sides are read in micrometres, the unit has_matching_form compares in.
        size->GetSizeInUnit(micrometres, vel::kUnitMicrometre);
        if (!has_matching_form(static_cast<std::int32_t>(micrometres[0]),
                               static_cast<std::int32_t>(micrometres[1]))) {
          GCustomMediaSize copy(*size);
          if (SaveCustomMediaSize(copy, 0) != 0) {
            added = 1;
          }
        }
        return true;
      });
  // Leaves no cached list behind, so the next reader sees the forms added here.
  ForgetForms();
  return added;
}

std::int32_t GUIDriverObject::DeviceCapabilities(HANDLE /*printer*/,
                                                 const char16_t* /*device_name*/,
                                                 WORD capability, void* output,
                                                 const DEVMODEW* devmode) {
  // The incoming record is merged before any question is answered. If that fails, every question
  // answers -1.
  if (Initialise(devmode) == 0) {
    return -1;
  }
  std::int32_t answer = -1;
  switch (capability) {
    case kFields:
      answer = CapFields();
      break;
    case kPapers:
      answer = CapPapers(static_cast<WORD*>(output));
      break;
    case kPaperSize:
      answer = CapPaperSizes(static_cast<POINTL*>(output));
      break;
    case kMinExtent:
      answer = CapMinExtent();
      break;
    case kMaxExtent:
      answer = CapMaxExtent();
      break;
    case kBins:
      answer = CapBins(static_cast<WORD*>(output));
      break;
    case kDuplex:
      answer = CapDuplex();
      break;
    case kSize:
      answer = CapSize();
      break;
    case kExtra:
      answer = CapExtra();
      break;
    case kVersion:
      // DC_VERSION answers the record's spec version and DC_DRIVER the driver version.
      answer = CapSpecVersion();
      break;
    case kDriver:
      answer = CapDriverVersion();
      break;
    case kBinNames:
      answer = CapBinNames(static_cast<char16_t*>(output));
      break;
    case kEnumResolutions:
      answer = CapResolutions(static_cast<std::int32_t*>(output));
      break;
    case kFileDependencies:
      answer = CapFileDependencies(static_cast<char16_t*>(output));
      break;
    // DC_TRUETYPE always answers 0.
    case kTrueType:
      answer = CapUnused();
      break;
    case kPaperNames:
      answer = CapPaperNames(static_cast<char16_t*>(output));
      break;
    case kOrientation: {
      // The settings' orientation: 270 for a turned one, 90 otherwise, 0 without one.
      const std::unique_ptr<GAttributeComposite> settings(DelegateToOwner());
      std::int32_t orientation = 0;
      // A read orientation of 180 or 270 answers 270, and any other read value answers 90: 0 gives
      // 90. No readable orientation answers 0. The owner's settings are freed when the case ends.
      answer = vel::ReadSetting(settings.get(), vel::key::kOrientation, orientation)
                   ? (orientation == 180 || orientation == 270 ? 270 : 90)
                   : 0;
      break;
    }
    case kCopies:
      answer = CapCopies();
      break;
    default:
      answer = CapNotSupported();
      break;
  }
  // Dropped after every question so the merged record does not carry over into the next call.
  DropDocumentSettings();
  return answer;
}

std::int32_t GUIDriverObject::DocumentProperties(HWND /*window*/, HANDLE /*printer*/,
                                                 const char16_t* /*device_name*/,
                                                 DEVMODEW* /*output*/, const DEVMODEW* /*input*/,
                                                 DWORD /*mode*/) {
  return 0;
}

std::int32_t GUIDriverObject::AdvancedDocumentProperties(HWND /*window*/, HANDLE /*printer*/,
                                                         const char16_t* /*device_name*/,
                                                         DEVMODEW* /*output*/,
                                                         const DEVMODEW* /*input*/) {
  return 0;
}

std::int32_t GUIDriverObject::PrinterProperties(HWND /*window*/, HANDLE /*printer*/) {
  return 0;
}

RWWString& GUIDriverObject::GetDriverDataFile(RWWString& out) {
  out = RWWString();
  // Uses printer_ when there is one; otherwise the printer is opened by name and closed before
  // returning.
  HANDLE handle = printer_;
  HANDLE opened = nullptr;
  if (handle == nullptr) {
    const std::u16string name = Text(GetPrinterName());
    if (!OpenPrinterW(name.c_str(), &opened, nullptr)) {
      return out;
    }
    handle = opened;
  }
  DWORD needed = 0;
  // The first call only learns the needed size. A size below DRIVER_INFO_2W leaves out empty.
  GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
  if (needed >= sizeof(DRIVER_INFO_2W)) {
    std::vector<BYTE> buffer(needed);
    const DWORD size = needed;
    // needed <= size rejects a second call that reports a larger need than the buffer holds.
    if (GetPrinterDriverW(handle, nullptr, 2, buffer.data(), size, &needed) && needed <= size) {
      DRIVER_INFO_2W info;
      // Copied out with memcpy, since the byte vector's storage need not be aligned for the
      // struct.
      std::memcpy(&info, buffer.data(), sizeof info);
      const auto* text = reinterpret_cast<const BYTE*>(info.pDataFile);
      // The data-file pointer is used only if it points inside the returned buffer.
      if (text >= buffer.data() && text < buffer.data() + size) {
        std::u16string name;
        // Reads two bytes per character, low byte first, and stops at the first null. With no null
        // before the buffer's end, out stays empty.
        for (const BYTE* p = text; buffer.data() + size - p >= 2; p += 2) {
          const auto c = static_cast<char16_t>(p[0] | p[1] << 8);
          if (c == u'\0') {
            out = RWWString(name.data(), name.size());
            break;
          }
          name.push_back(c);
        }
      }
    }
  }
  // Only a handle opened here is closed.
  if (opened != nullptr) {
    ClosePrinter(opened);
  }
  return out;
}

// --- Capability answers -------------------------------------------------------------------------

std::int32_t GUIDriverObject::CapBinNames(char16_t* output) {
  RWWString module_name;
  // Names come from the resource module; if it cannot be loaded the answer is -1 even when trays
  // exist.
  LoadedModule module(GetResourceModuleName(module_name));
  if (module.Get() == nullptr) {
    return -1;
  }
  TrayList trays;
  std::uint32_t count = 0;
  // CapBins enumerates with the same callback and arguments, so names and DEVMODE ids line up
  // entry by entry.
  EnumerateTrays(&CollectTray, &trays, true, &count);
  if (trays.mappings.empty()) {
    return -1;
  }
  if (output != nullptr) {
    for (std::size_t i = 0; i < trays.mappings.size(); ++i) {
      char16_t* entry = output + i * kBinNameChars;
      // Each entry is zeroed first. A name that fails to load leaves an empty entry that is still
      // counted.
      std::fill(entry, entry + kBinNameChars, u'\0');
      if (LoadStringW(module.Get(), trays.mappings[i]->GetStringId(), entry, kBinNameChars) <= 0) {
        entry[0] = u'\0';
      }
    }
  }
  // The count is returned whether or not output was given, so a caller can size its buffer with a
  // first call.
  return static_cast<std::int32_t>(trays.mappings.size());
}

std::int32_t GUIDriverObject::CapBins(WORD* output) {
  TrayList trays;
  std::uint32_t count = 0;
  EnumerateTrays(&CollectTray, &trays, true, &count);
  if (trays.mappings.empty()) {
    return -1;
  }
  if (output != nullptr) {
    for (std::size_t i = 0; i < trays.mappings.size(); ++i) {
      output[i] = trays.mappings[i]->GetDevModeId();
    }
  }
  return static_cast<std::int32_t>(trays.mappings.size());
}

std::int32_t GUIDriverObject::CapCopies() {
  const GConfiguration* configuration = GetPrinterConfiguration();
  const auto* range =
      dynamic_cast<const GRangeAttribute*>(vel::FindSetting(configuration, vel::key::kCopiesLimit));
  // The maximum of the copies range, or 0 when the configuration has none.
  return range != nullptr ? range->GetMax() : 0;
}

std::int32_t GUIDriverObject::CapDriverVersion() {
  const DEVMODEW* record = Record();
  return record != nullptr ? record->dmDriverVersion : 0;
}

std::int32_t GUIDriverObject::CapDuplex() {
  const GConfiguration* configuration = GetPrinterConfiguration();
  const auto* range =
      dynamic_cast<const GRangeAttribute*>(vel::FindSetting(configuration, vel::key::kDuplexRange));
  // Duplex is reported when the range contains 1 or 2.
  return range != nullptr && (range->Contains(2) || range->Contains(1)) ? 1 : 0;
}

std::int32_t GUIDriverObject::CapResolutions(std::int32_t* output) {
  const GConfiguration* configuration = GetPrinterConfiguration();
  const GBaseObject* groups = vel::FindSetting(configuration, vel::key::kSupportedModes);
  if (groups == nullptr) {
    return -1;
  }
  std::int32_t count = 0;
  // Only a repeat of the pair just before is dropped. Modes 300x300, 300x300, 600x600, 300x300
  // give three pairs. A group missing either resolution is skipped without resetting the last
  // pair.
  std::int32_t last_x = -1;
  std::int32_t last_y = -1;
  vel::settings::ForEachChild(groups, [&](GBaseObject* group) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (vel::ReadSetting(group, vel::key::kResolutionX, x) &&
        vel::ReadSetting(group, vel::key::kResolutionY, y) && (x != last_x || y != last_y)) {
      if (output != nullptr) {
        // Each pair takes two consecutive int32 slots.
        output[2 * count] = x;
        output[2 * count + 1] = y;
      }
      ++count;
      last_x = x;
      last_y = y;
    }
    return true;
  });
  // A missing modes list answers -1, but a list with no readable pairs answers 0.
  return count;
}

std::int32_t GUIDriverObject::CapExtra() {
  const DEVMODEW* record = Record();
  return record != nullptr ? record->dmDriverExtra : 0;
}

std::int32_t GUIDriverObject::CapFields() {
  const DEVMODEW* record = Record();
  return record != nullptr ? static_cast<std::int32_t>(record->dmFields) : 0;
}

std::int32_t GUIDriverObject::CapFileDependencies(char16_t* output) {
  if (output != nullptr) {
    output[0] = u'\0';
  }
  return 0;
}

const DEVMODEW* GUIDriverObject::Record() {
  GDocumentSettings* settings = GetDocumentSettings();
  return settings != nullptr ? settings->GetRecord() : nullptr;
}

std::int32_t GUIDriverObject::Extent(std::uint16_t media_id) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  // The record's resolution picks the medium of matching resolution from the pool.
  RecordResolution(&x, &y, &rotation);
  const GMediaPool* pool = GetMediaPool();
  const GMedia* media =
      pool != nullptr ? pool->FindByPaperId(static_cast<std::int16_t>(media_id), 0,
                                            static_cast<std::uint16_t>(x),
                                            static_cast<std::uint16_t>(y))
                      : nullptr;
  if (media == nullptr) {
    return 0;
  }
  // An inch is 254 tenths of a millimetre, so a size in dots at the medium's dots per inch becomes
  // tenths of a millimetre, rounded. Example: 2480 dots at 300 gives 2100.
  const std::int32_t width = vel::MulDivRound(media->GetSize()[0], 254, media->GetResolutionX());
  const std::int32_t height = vel::MulDivRound(media->GetSize()[1], 254, media->GetResolutionY());
  if (width >= kExtentLimit || height >= kExtentLimit) {
    return 0;
  }
  // Height goes in the high 16 bits and width in the low: 2100 by 2970 gives 2970 << 16 | 2100.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(height) << 16 |
                                   static_cast<std::uint32_t>(width));
}

std::int32_t GUIDriverObject::CapMaxExtent() {
  return Extent(vel::kMaxSizeMediaId);
}

std::int32_t GUIDriverObject::CapMinExtent() {
  return Extent(vel::kMinSizeMediaId);
}

std::int32_t GUIDriverObject::CapOrientation() {
  const std::unique_ptr<GAttributeComposite> settings(DelegateToOwner());
  std::int32_t orientation = 0;
  return vel::ReadSetting(settings.get(), vel::key::kOrientation, orientation) &&
                 (orientation == 180 || orientation == 270)
             ? 270
             : 90;
}

std::int32_t GUIDriverObject::CapPaperNames(char16_t* output) {
  // The three paper questions share CapEnumPapers, so names, ids and sizes come from the same
  // filtered list in the same order.
  return CapEnumPapers(output, nullptr, nullptr);
}

std::int32_t GUIDriverObject::CapPapers(WORD* output) {
  return CapEnumPapers(nullptr, output, nullptr);
}

std::int32_t GUIDriverObject::CapPaperSizes(POINTL* output) {
  return CapEnumPapers(nullptr, nullptr, output);
}

std::int32_t GUIDriverObject::CapSize() {
  const DEVMODEW* record = Record();
  return record != nullptr ? record->dmSize : 0;
}

std::int32_t GUIDriverObject::CapUnused() {
  return 0;
}

std::int32_t GUIDriverObject::CapSpecVersion() {
  const DEVMODEW* record = Record();
  return record != nullptr ? record->dmSpecVersion : 0;
}

std::int32_t GUIDriverObject::CapNotSupported() {
  return -1;
}

std::int32_t GUIDriverObject::CapEnumPapers(char16_t* names, WORD* ids, POINTL* sizes) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t rotation = 0;
  // The record's resolution and rotation go to FormFits to decide which forms are offered.
  RecordResolution(&x, &y, &rotation);
  FormListScope scope(this);
  const std::vector<vel::SpoolerForm>* forms = Forms();
  if (forms == nullptr) {
    return -1;
  }
  std::int32_t count = 0;
  for (std::size_t i = 0; i < forms->size(); ++i) {
    const vel::SpoolerForm& form = (*forms)[i];
    // A form's id is its 1-based position in the spooler's list, so skipped forms leave gaps. If
    // forms 1 and 3 fit, slots 0 and 1 get ids 1 and 3.
    if (FormFits(form, static_cast<std::uint16_t>(i + 1), x, y, rotation) == 0) {
      continue;
    }
    if (names != nullptr) {
      char16_t* entry = names + static_cast<std::size_t>(count) * kPaperNameChars;
      std::fill(entry, entry + kPaperNameChars, u'\0');
      std::copy_n(form.name.Data(), std::min<std::size_t>(form.name.Length(), kPaperNameChars - 1),
                  entry);
    }
    if (ids != nullptr) {
      ids[count] = static_cast<WORD>(i + 1);
    }
    if (sizes != nullptr) {
      // Micrometres divided by 100 give tenths of a millimetre: 210000 becomes 2100.
      sizes[count] = {form.cx / 100, form.cy / 100};
    }
    ++count;
  }
  return count;
}

// --- Administrator handle, printer data, the printer's record -------------------------------------

std::int32_t GUIDriverObject::OpenAdminHandle() {
  // An open handle is reused rather than a second one opened.
  if (admin_ != nullptr) {
    return 1;
  }
  const std::u16string name = Text(GetPrinterName());
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.c_str(), &admin_, &defaults)) {
    // Reset so that a failed open leaves nothing for GetPrinterHandle or CloseAdminHandle to use.
    admin_ = nullptr;
    return 0;
  }
  return 1;
}

void GUIDriverObject::CloseAdminHandle() {
  if (admin_ != nullptr) {
    ClosePrinter(admin_);
    admin_ = nullptr;
  }
}

void GUIDriverObject::SetAdminMode(std::int32_t on) {
  // Any nonzero value turns the mode on.
  admin_mode_ = on != 0 ? 1 : 0;
}

std::int32_t GUIDriverObject::CanWritePrinterData() {
  GOSServices* services = GetOSServices();
  if (services == nullptr) {
    return 0;
  }
  const RWWString probe(u"RegWriteTest");
  // The first probe uses the session as it stands.
  if (services->SetPrinterDataNumber(this, probe, 1) != 0) {
    return 1;
  }
  // There is no retry when an administrator handle is already open or cannot be opened.
  if (admin_ != nullptr || OpenAdminHandle() == 0) {
    return 0;
  }
  // On success the mode stays on and the handle stays open, so later writes go through the
  // administrator handle.
  SetAdminMode(1);
  if (services->SetPrinterDataNumber(this, probe, 1) != 0) {
    return 1;
  }
  // On failure the ordinary mode is restored and the handle closed.
  SetAdminMode(0);
  CloseAdminHandle();
  return 0;
}

std::int32_t GUIDriverObject::SetPrinterDefaultDevMode() {
  GDocumentSettings* settings = GetDocumentSettings();
  std::vector<std::uint8_t> buffer;
  if (settings == nullptr || settings->GetRecord() == nullptr ||
      !ReadPrinterInfo(GetPrinterHandle(), buffer) || buffer.size() < sizeof(PRINTER_INFO_2W)) {
    return 0;
  }
  PRINTER_INFO_2W info;
  // Copied for alignment. The string pointers in info still point into buffer, which lives until
  // the return.
  std::memcpy(&info, buffer.data(), sizeof info);
  info.pDevMode = settings->GetRecord();
  // With a null security descriptor, level-2 SetPrinter leaves the printer's security unchanged.
  info.pSecurityDescriptor = nullptr;
  return SetPrinterW(GetPrinterHandle(), 2, reinterpret_cast<const BYTE*>(&info), 0) ? 1 : 0;
}

RWWString& GUIDriverObject::GetResourceModuleName(RWWString& out) {
  out = RWWString();
  const GConfiguration* configuration = GetPrinterConfiguration();
  const auto* name = dynamic_cast<const GStringAttribute*>(
      vel::FindSetting(configuration, vel::key::kResourceModuleName));
  // The configuration's name is used only when it is not empty.
  if (name != nullptr && name->GetValue().Length() != 0) {
    WidenString(name->GetValue(), out);
    return out;
  }
  RWWString module;
  GetConfigurationText(module);
  std::u16string path = Text(module);
  const std::size_t separator = path.find_last_of(u"\\/");
  // The directory is kept with its trailing separator. A path without a separator gives the bare
  // name.
  path = separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
  path += u"velres";
  // Each byte of the suffix becomes one UTF-16 unit, which keeps ASCII text unchanged.
  for (const char* c = vel::platform::ModuleFileSuffix(); *c != '\0'; ++c) {
    path.push_back(static_cast<char16_t>(*c));
  }
  out = RWWString(path.data(), path.size());
  return out;
}

// --- Spooler seam -------------------------------------------------------------------------------

BOOL GUIDriverObject::SpoolerGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                        DWORD* needed) {
  // These seams forward straight to the Win32 spooler calls; the form calls use level 1.
  return GetPrinterW(printer, level, buffer, size, needed);
}

BOOL GUIDriverObject::SpoolerEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                       DWORD* needed, DWORD* returned) {
  return EnumFormsW(printer, level, buffer, size, needed, returned);
}

BOOL GUIDriverObject::SpoolerGetForm(HANDLE printer, const char16_t* name, DWORD level,
                                     BYTE* buffer, DWORD size, DWORD* needed) {
  return GetFormW(printer, name, level, buffer, size, needed);
}

BOOL GUIDriverObject::SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) {
  return AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form));
}

BOOL GUIDriverObject::SpoolerSetForm(HANDLE printer, const char16_t* name,
                                     const FORM_INFO_1W& form) {
  return SetFormW(printer, name, 1, reinterpret_cast<const BYTE*>(&form));
}

BOOL GUIDriverObject::SpoolerDeleteForm(HANDLE printer, const char16_t* name) {
  return DeleteFormW(printer, name);
}
