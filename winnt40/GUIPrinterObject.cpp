// The UI printer object: properties, sheets, conversion, the print-time check, upgrade and
// printer events. Document events are in GUIPrinterObjectEvents.cpp.
#include "winnt40/GUIPrinterObject.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"
#include "platform/win32/user/compstui.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winddiui.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "winnt40/GCPSOSUI.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIExtensionManager.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/nt40qddi.h"

namespace {

constexpr DWORD kBadArgument = 87;   // ERROR_INVALID_PARAMETER
constexpr DWORD kShortBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER
constexpr std::uint32_t kMessageCapacity = 256;
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER;  // 22
// The provider flag of a status provider.
constexpr std::uint32_t kStatusProviderFlag = 0x10000;

// The string of the resource module that names the refused dmFields bits.
UINT RefusalMessage(std::uint32_t refused) {
  switch (refused) {
    case 0x400:
    case 0x2000:
    case 0x2400:
      return 12002;  // "Invalid resolution"
    case 0x2:
    case 0x4:
    case 0x8:
    case 0xC:
    case 0x10000:
      return 12003;  // "Paper size not supported on the device"
    case 0x200:
      return 12004;  // a tray that is not installed
    case 0x1000:
      return 12005;  // duplexing without the duplex unit
    case 0x8000:
      return 12006;  // collation without printer-based collation
    default:
      return 12001;  // "Invalid DEVMODE structure"
  }
}

HINSTANCE OwnModule() {
  GOSServices* services = GetOSServices();
  return services != nullptr ? static_cast<HINSTANCE>(services->GetModuleHandle()) : nullptr;
}

// Opens a printer by name for one call.
HANDLE OpenByName(const char16_t* name, ACCESS_MASK access) {
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (OpenPrinterW(name, &handle, access != 0 ? &defaults : nullptr) == FALSE) {
    return nullptr;
  }
  return handle;
}

}  // namespace

GUIPrinterObject::GUIPrinterObject(HANDLE printer,
                                   const RWWString& printer_name,
                                   const RWWString& driver_name,
                                   const RWWString& port_name)
    : GDeviceSession(printer_name, driver_name, port_name),
      GUIDriverObject(printer, printer_name, driver_name, port_name),
      job_hook_(nullptr) {}

GUIPrinterObject::~GUIPrinterObject() {
  RemovePages();
  DeleteSheetRecord();
}

// ---------------------------------------------------------------------------------------------
// Document and printer properties

std::int32_t GUIPrinterObject::DocumentProperties(HWND window,
                                                  HANDLE printer,
                                                  const char16_t* device_name,
                                                  DEVMODEW* output,
                                                  const DEVMODEW* input,
                                                  DWORD mode) {
  if (mode != 0 && output != nullptr) {
    const LONG result = RunDocumentProperties(window, printer, device_name, output, input, mode);
    if (result > 0) {
      return 1;  // IDOK
    }
    return result == 0 ? 2 : result;  // IDCANCEL, or the failure
  }
  return static_cast<std::int32_t>(vel::devmode::kRecordSize);
}

std::int32_t GUIPrinterObject::AdvancedDocumentProperties(HWND window,
                                                          HANDLE printer,
                                                          const char16_t* device_name,
                                                          DEVMODEW* output,
                                                          const DEVMODEW* input) {
  if (output == nullptr) {
    return static_cast<std::int32_t>(vel::devmode::kRecordSize);
  }
  return RunDocumentProperties(window, printer, device_name, output, input, kAdvancedMode) > 0 ? 1
                                                                                               : 0;
}

LONG GUIPrinterObject::RunDocumentProperties(HWND window,
                                             HANDLE printer,
                                             const char16_t* device_name,
                                             DEVMODEW* output,
                                             const DEVMODEW* input,
                                             DWORD mode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(DOCUMENTPROPERTYHEADER);
  header.Reserved = 0;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(device_name);
  header.pdmIn = const_cast<DEVMODEW*>(input);
  header.pdmOut = output;
  header.cbOut = 0;
  header.fMode = mode;
  if ((mode & DM_PROMPT) != 0) {
    DWORD result = 0;
    CommonPropertySheetUIW(window, reinterpret_cast<PFNPROPSHEETUI>(&DrvDocumentPropertySheets),
                           reinterpret_cast<LPARAM>(&header), &result);
    return static_cast<LONG>(result);
  }
  return SilentDocumentProperties(&header);
}

LONG GUIPrinterObject::SilentDocumentProperties(const DOCUMENTPROPERTYHEADER* header) {
  if (header == nullptr || header->fMode == 0 || header->pdmOut == nullptr) {
    return static_cast<LONG>(vel::devmode::kRecordSize);
  }
  const bool take_input = (header->fMode & (DM_IN_PROMPT | DM_IN_BUFFER)) != 0;
  Initialise(take_input ? header->pdmIn : nullptr);
  if ((header->fMode & DM_OUT_BUFFER) != 0) {
    GDocumentSettings* settings = GetDocumentSettings();
    if (settings == nullptr || settings->CopyOut(header->pdmOut) == 0) {
      return 0;
    }
  }
  return 1;
}

std::int32_t GUIPrinterObject::PrinterProperties(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof(DEVICEPROPERTYHEADER);
  // A user who may not administer the printer sees its sheet with every control disabled: what
  // it shows is kept in the printer's data, which only an administrator may write.
  header.Flags = MayAdministerPrinter() ? 0 : DPS_NOPERMISSION;
  header.hPrinter = printer;
  header.pszPrinterName = nullptr;
  DWORD result = 1;
  CommonPropertySheetUIW(window, reinterpret_cast<PFNPROPSHEETUI>(&DrvDevicePropertySheets),
                         reinterpret_cast<LPARAM>(&header), &result);
  return static_cast<LONG>(result) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Sheets

std::int32_t GUIPrinterObject::CreateSheetRecord() {
  DeleteSheetRecord();
  std::unique_ptr<GSheetRecord> record(new (std::nothrow) GSheetRecord);
  if (record == nullptr) {
    return 0;
  }
  record->printer = this;
  record->settings = DelegateToOwner();
  if (record->settings == nullptr) {
    return 0;
  }
  if (auto* status = dynamic_cast<GValueAttribute*>(
          record->settings->FindByKey(vel::key::kStatusAgentAvailable))) {
    status->SetValue(GProviderRegistry::Instance().CountSupporting(kStatusProviderFlag) != 0 ? 1
                                                                                             : 0);
  }
  record->configuration = GetPrinterConfiguration();
  record->module = OwnModule();
  sheet_record_ = std::move(record);
  return 1;
}

void GUIPrinterObject::DeleteSheetRecord() {
  if (sheet_record_ != nullptr) {
    delete sheet_record_->settings;
    sheet_record_.reset();
  }
}

std::int32_t GUIPrinterObject::AddPages() {
  if (host_ == nullptr) {
    host_.reset(new (std::nothrow) GUIExtensionManager);
  }
  return GCPSOSUI::AddPages(host_.get(), sheet_record_.get());
}

void GUIPrinterObject::RemovePages() {
  (void)GCPSOSUI::RemovePages(host_.get(), sheet_record_.get());
  host_.reset();
}

bool GUIPrinterObject::MayAdministerPrinter() {
  const RWWString& name = GetPrinterName();
  if (name.Length() == 0) {
    return true;
  }
  const std::u16string text(name.Data(), name.Length());
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE probe = nullptr;
  if (!OpenPrinterW(text.c_str(), &probe, &defaults) || probe == nullptr) {
    return false;
  }
  ClosePrinter(probe);
  return true;
}

std::int32_t GUIPrinterObject::SheetPermission() const {
  return sheet_record_ != nullptr ? static_cast<std::int32_t>(sheet_record_->permissions) : 0;
}

std::int32_t GUIPrinterObject::SaveSheetSettings(const SETRESULT_INFO& result,
                                                 std::int32_t store_parts) {
  if (result.Result != CPSUI_OK || !GCPSOSUI::SavesResult(sheet_record_.get(), result.hSetResult)) {
    return 0;
  }
  // The sheet's settings when one is open, else those of the record.
  std::unique_ptr<GAttributeComposite> restored;
  GAttributeComposite* edited = sheet_record_ != nullptr ? sheet_record_->settings : nullptr;
  if (edited == nullptr) {
    GDocumentSettings* settings = GetDocumentSettings();
    restored.reset(settings != nullptr ? settings->RestoreSettings() : nullptr);
    edited = restored.get();
  }
  return edited != nullptr ? SaveSettings(edited, store_parts) : 0;
}

std::int32_t GUIPrinterObject::DocumentPermission(DWORD mode) {
  if ((mode & DM_NOPERMISSION) != 0) {
    return kNoPermission;
  }
  if ((mode & DM_ADVANCED) != 0) {
    return kNoDevicePart;
  }
  if ((mode & DM_USER_DEFAULT) != 0) {
    return 0;
  }
  if (QueryPrinterInfo(0) != 0) {
    return kNoDevicePart;
  }
  // The write test leaves the administrator handle in use when only that one can write.
  if (CanWritePrinterData() != 0) {
    return 0;
  }
  SetAdminMode(0);
  CloseAdminHandle();
  return kNoDevicePart;
}

LONG GUIPrinterObject::DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  const auto* header =
      reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info != nullptr ? info->lParamInit : lparam);
  if (header == nullptr) {
    return -1;
  }
  if (info == nullptr) {
    return SilentDocumentProperties(header);
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      {
        // The settings and the sheet's record look the spooler's forms up at several steps
        // (custom sizes, the record's paper): opening the sheet reads them once.
        FormListScope forms(this);
        Initialise((header->fMode & DM_IN_BUFFER) != 0 ? header->pdmIn : nullptr);
        if (CreateSheetRecord() == 0) {
          return 0;
        }
      }
      sheet_record_->sheet_handle = info->hComPropSheet;
      sheet_record_->sheet_callback = info->pfnComPropSheet;
      sheet_record_->sheet_kind = kDocumentSheet;
      sheet_record_->permissions = static_cast<std::uint32_t>(DocumentPermission(header->fMode));
      const std::int32_t added = AddPages();
      info->Result = 0;
      return added > 0 ? 1 : 0;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* frame = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (frame == nullptr) {
        return 0;
      }
      frame->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      if ((header->fMode & DM_USER_DEFAULT) != 0) {
        frame->Flags |= PSUIHDRF_DEFTITLE;
      }
      frame->pTitle = header->pszPrinterName;
      frame->hInst = OwnModule();
      frame->IconID = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      // A sheet that ends without OK (Cancel) was never applied.
      if (sheet_record_ != nullptr && sheet_record_->applied != 1) {
        KeepEditedWatermarkList();
      }
      RemovePages();
      DeleteSheetRecord();
      if (GetAdminHandle() != nullptr) {
        SetAdminMode(0);
        CloseAdminHandle();
      }
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      return SetDocumentResult(info, header, lparam);
    default:
      return 0;
  }
}

LONG GUIPrinterObject::SetDocumentResult(PROPSHEETUI_INFO* info,
                                         const DOCUMENTPROPERTYHEADER* header,
                                         LPARAM lparam) {
  const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lparam);
  if (result == nullptr) {
    return 0;
  }
  LONG answer = result->Result;
  if (result->Result == CPSUI_OK &&
      GCPSOSUI::SavesResult(sheet_record_.get(), result->hSetResult)) {
    const std::int32_t store_parts = SheetPermission() == 0 ? 1 : 0;
    GDocumentSettings* settings = GetDocumentSettings();
    const std::vector<std::uint8_t> before = RecordBytes(settings);
    const bool list_lost = store_parts == 0 && WatermarkEditsLost();
    if (SaveSheetSettings(*result, store_parts) == 0) {
      if (list_lost) {
        // The record holds every other setting; only the list's edits are kept nowhere.
        TellNotSaved(IDS_WATERMARK_EDITS_NOT_KEPT);
      } else if (settings == nullptr || RecordBytes(settings) == before) {
        // Nothing of the edit was written: the caller keeps its own record, as after Cancel.
        TellNotSaved(IDS_SETTINGS_NOT_SAVED);
        answer = CPSUI_CANCEL;
      } else if (store_parts == 1) {
        TellNotSaved(IDS_PRINTER_SETTINGS_NOT_SAVED);
      }
      // Otherwise the record was written without a list that only the configuration holds, which
      // its readers take from there.
    }
    if (answer == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_OUT_BUFFER)) != 0 &&
        header->pdmOut != nullptr && settings != nullptr) {
      (void)settings->CopyOut(header->pdmOut);
    }
  }
  info->Result = static_cast<ULONG_PTR>(answer);
  return 1;
}

std::vector<std::uint8_t> GUIPrinterObject::RecordBytes(GDocumentSettings* settings) {
  const DEVMODEW* record = settings != nullptr ? settings->GetRecord() : nullptr;
  if (record == nullptr) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
  return std::vector<std::uint8_t>(bytes, bytes + settings->RecordSize());
}

void GUIPrinterObject::KeepEditedWatermarkList() {
  // What Cancel undoes: the document's settings (its watermark choice among them), which the
  // caller's record keeps as they were. What it keeps: the named things the user saved on the way
  // (Quick Sets, custom papers, watermarks), each stored where the printer keeps it for every
  // later sheet and job. A user who may not store the printer's parts has no such place.
  GAttributeComposite* edited = sheet_record_ != nullptr ? sheet_record_->settings : nullptr;
  if (edited == nullptr || SheetPermission() != 0) {
    return;
  }
  const GBaseObject* list = vel::FindSetting(edited, vel::key::kNamedJobOptions);
  if (vel::SettingOr(edited, vel::key::kWatermarkListEdited, 0) == 0 || list == nullptr) {
    return;
  }
  std::unique_ptr<GAttributeComposite> part(LoadNamedPart(vel::key::kFurtherSettings));
  if (part == nullptr) {
    part.reset(new (std::nothrow) GAttributeComposite(vel::key::kFurtherSettings));
  }
  if (part == nullptr ||
      SameValues(list, vel::FindSetting(part.get(), vel::key::kNamedJobOptions))) {
    return;
  }
  GBaseObject* copy = list->DeepCopy();
  if (copy == nullptr) {
    return;
  }
  delete part->RemoveByKey(vel::key::kNamedJobOptions);
  part->Add(copy);
  (void)StoreNamedPart(part.get());
}

bool GUIPrinterObject::WatermarkEditsLost() {
  GAttributeComposite* edited = sheet_record_ != nullptr ? sheet_record_->settings : nullptr;
  const GBaseObject* list = vel::FindSetting(edited, vel::key::kNamedJobOptions);
  if (list == nullptr || FitsRecord(*edited)) {
    return false;
  }
  // The record cannot hold the list and this sheet may not store it: edits of the printer's
  // stored list are lost unless the list is still the same. Without a stored list the sheet
  // showed the configuration's, which the record's readers fall back to: edits of that one (a
  // watermark saved or deleted in this sheet) are lost as well.
  const std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(vel::key::kFurtherSettings));
  const GBaseObject* kept = vel::FindSetting(stored.get(), vel::key::kNamedJobOptions);
  GDocumentSettings* settings = GetDocumentSettings();
  if (settings == nullptr) {
    return false;
  }
  if (kept == nullptr) {
    return vel::SettingOr(edited, vel::key::kWatermarkListEdited, 0) != 0;
  }
  return !SameValues(list, kept);
}

bool GUIPrinterObject::SameValues(const GBaseObject* a, const GBaseObject* b) {
  if (a == nullptr || b == nullptr || a->GetKey() != b->GetKey()) {
    return a == b;
  }
  if (const auto* value = dynamic_cast<const GValueAttribute*>(a)) {
    const auto* other = dynamic_cast<const GValueAttribute*>(b);
    return other != nullptr && other->GetValue() == value->GetValue();
  }
  if (const auto* text = dynamic_cast<const GStringAttribute*>(a)) {
    const auto* other = dynamic_cast<const GStringAttribute*>(b);
    return other != nullptr && other->GetValue() == text->GetValue();
  }
  std::vector<const GBaseObject*> left;
  std::vector<const GBaseObject*> right;
  vel::ForEachChild(a, [&](GBaseObject* child) {
    left.push_back(child);
    return true;
  });
  vel::ForEachChild(b, [&](GBaseObject* child) {
    right.push_back(child);
    return true;
  });
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (!SameValues(left[i], right[i])) {
      return false;
    }
  }
  return true;
}

void GUIPrinterObject::TellNotSaved(UINT text_id) {
  const std::u16string text = vel::LoadResourceString(text_id);
  const std::u16string title = vel::LoadResourceString(IDS_FOR_YOUR_INFORMATION);
  (void)MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONHAND);
}

LONG GUIPrinterObject::DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (info == nullptr || info->lParamInit == 0) {
    return -1;
  }
  const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      Initialise(nullptr);
      if (CreateSheetRecord() == 0) {
        return 0;
      }
      sheet_record_->sheet_handle = info->hComPropSheet;
      sheet_record_->sheet_callback = info->pfnComPropSheet;
      sheet_record_->sheet_kind = kDeviceSheet;
      sheet_record_->permissions =
          (header->Flags & DPS_NOPERMISSION) != 0 ? kNoPermission : kNoDevicePart;
      AddPages();
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* frame = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (frame == nullptr) {
        return 0;
      }
      frame->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      // PrinterProperties passes no name: the sheet then carries the printer's own name, as the
      // document sheet does.
      frame->pTitle = header->pszPrinterName != nullptr && header->pszPrinterName[0] != u'\0'
                          ? header->pszPrinterName
                          : const_cast<LPWSTR>(GetPrinterName().Data());
      frame->hInst = OwnModule();
      frame->IconID = kDeviceSheetIcon;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      RemovePages();
      DeleteSheetRecord();
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lparam);
      if (result == nullptr) {
        return 0;
      }
      LONG answer = result->Result;
      if ((SheetPermission() & kNoPermission) == 0 && result->Result == CPSUI_OK &&
          GCPSOSUI::SavesResult(sheet_record_.get(), result->hSetResult)) {
        if (SaveSheetSettings(*result, 1) != 0) {
          (void)SetPrinterDefaultDevMode();
        } else {
          // The printer's data refused the settings (a user without the right to change them,
          // whose sheet was opened as if he had it): said, and the sheet ends as cancelled.
          TellNotSaved(IDS_DEVICE_SETTINGS_NOT_SAVED);
          answer = CPSUI_CANCEL;
        }
      }
      info->Result = static_cast<ULONG_PTR>(answer);
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion, the print-time check, upgrade

BOOL GUIPrinterObject::ConvertDevMode(const char16_t* printer_name,
                                      const DEVMODEW* input,
                                      DEVMODEW* output,
                                      LONG* needed,
                                      DWORD mode) {
  DropDocumentSettings();
  GDocumentSettings* settings = GetDocumentSettings();
  if (settings == nullptr) {
    return 0;
  }
  bool merge = false;
  switch (mode) {
    case CDM_CONVERT:
      if (settings->MatchesRecord(input) == 0 || settings->MatchesRecord(output) == 0) {
        SetLastError(kBadArgument);
        return 0;
      }
      merge = true;
      break;
    case CDM_CONVERT351:
      merge = input != nullptr;
      break;
    case CDM_DRIVER_DEFAULT:
      break;
    default:
      return 0;
  }
  const auto record_size = static_cast<LONG>(settings->RecordSize());
  if (needed == nullptr || *needed < record_size) {
    if (needed != nullptr) {
      *needed = record_size;
    }
    SetLastError(kShortBuffer);
    return 0;
  }
  HANDLE handle = OpenByName(printer_name, 0);
  if (handle == nullptr) {
    return 0;
  }
  SetOrdinaryHandle(handle);
  DWORD error = 0;
  BOOL result = 0;
  do {
    if (settings->LoadPrinterDefault(handle) == 0) {
      const std::unique_ptr<GAttributeComposite> defaults(CreateDefaultAttributes());
      if (!defaults || SaveSettings(defaults.get(), 0) == 0) {
        break;
      }
    }
    if (merge && MergeRecord(input) == 0) {
      error = kBadArgument;
      break;
    }
    if (output == nullptr || settings->CopyOut(output) == 0) {
      break;
    }
    *needed = record_size;
    result = 1;
  } while (false);
  ClosePrinter(handle);
  SetOrdinaryHandle(nullptr);
  if (result == 0 && error != 0) {
    SetLastError(error);
  }
  return result;
}

bool GUIPrinterObject::RebuildAttributeGroup() {
  SetJobAttributeGroup(nullptr);
  SetJobAttributeGroup(CreateAttributeGroup());
  GAttributeComposite* group = GetJobAttributeGroup();
  if (group == nullptr) {
    return false;
  }
  // The configuration's device parts are the model's as shipped. What the printer has installed
  // is what its administrator set on the device sheet, which the printer's data keeps under the
  // parts' names: a record is judged against that.
  for (const std::uint32_t key : {vel::key::kDetectedConfiguration, vel::key::kDeviceGroupPart}) {
    if (!HasNamedPart(key)) {
      continue;
    }
    std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(key));
    if (stored == nullptr || stored->GetKey() != key) {
      continue;
    }
    delete group->RemoveByKey(key);
    group->Add(stored.release());
  }
  return true;
}

BOOL GUIPrinterObject::QueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (info == nullptr || info->cbSize != sizeof(DEVQUERYPRINT_INFO) || info->Level != 1 ||
      info->hPrinter == nullptr) {
    return 0;
  }
  if (info->pDevMode == nullptr) {
    return 1;
  }
  if (Initialise(nullptr) == 0) {
    return 0;
  }
  BOOL result = 0;
  if (RebuildAttributeGroup()) {
    GDocumentSettings* settings = GetDocumentSettings();
    std::uint32_t refused = 0;
    // The record is judged as the render module reads it: a value no field can hold is replaced
    // by the one rule of its field, which is no reason to refuse the job.
    const vel::DevModeView view(info->pDevMode);
    const std::uint8_t* bytes = view.Bytes(0, view.TotalSize());
    std::vector<std::uint8_t> judged(bytes, bytes + (bytes != nullptr ? view.TotalSize() : 0));
    if (settings != nullptr && !judged.empty()) {
      (void)settings->SettleFields(judged.data(), judged.size());
    }
    if (settings != nullptr && !judged.empty() &&
        settings->Validate(GetJobAttributeGroup(), reinterpret_cast<DEVMODEW*>(judged.data()), 0,
                           &refused) != 0) {
      result = 1;
    } else {
      // The application's size carries a flag in its top bit; the rest counts bytes, so the
      // buffer holds half as many characters.
      const DWORD capacity = (info->cchErrorStr & 0x7FFFFFFF) / 2;
      RWWString module_name;
      GetResourceModuleName(module_name);
      HMODULE resources = LoadLibraryW(module_name.Data());
      char16_t message[kMessageCapacity] = {};
      const int length = resources != nullptr
                             ? LoadStringW(resources, RefusalMessage(refused), message,
                                           static_cast<int>(kMessageCapacity))
                             : 0;
      if (length > 0) {
        if (info->pszErrorStr != nullptr && capacity >= 1) {
          // The message, padded with NULs, and always ended within the buffer.
          for (DWORD i = 0; i < capacity; ++i) {
            info->pszErrorStr[i] = i < static_cast<DWORD>(length) ? message[i] : u'\0';
          }
          info->pszErrorStr[capacity - 1] = u'\0';
        }
        info->cchNeeded = static_cast<DWORD>(length) + 1;
      } else if ((info->cchErrorStr & 0x7FFFFFFF) > 1 && info->pszErrorStr != nullptr) {
        info->pszErrorStr[0] = u'\0';
        info->cchNeeded = 2;
      }
      if (resources != nullptr) {
        FreeLibrary(resources);
      }
    }
  }
  SetJobAttributeGroup(nullptr);
  DropDocumentSettings();
  return result;
}

BOOL GUIPrinterObject::UpgradePrinter(DWORD level, BYTE* info) {
  if (level != 1 || info == nullptr) {
    SetLastError(kBadArgument);
    return 0;
  }
  HANDLE handle = OpenByName(GetPrinterName().Data(), PRINTER_ALL_ACCESS);
  if (handle == nullptr) {
    SetLastError(kBadArgument);
    return 0;
  }
  SetOrdinaryHandle(handle);
  BOOL result = 0;
  DWORD error = 0;
  std::unique_ptr<GDocumentSettings> stored(new (std::nothrow) GDocumentSettings(this, handle));
  if (stored != nullptr && stored->GetLoadedFlag() != 0) {
    result = 1;
  } else if (std::vector<std::uint8_t> printer_info; ReadPrinterInfo(handle, printer_info)) {
    // A printer without a record of this driver: build and store the defaults, then merge the
    // printer's own record (the replaced driver's) into them and keep the result as the
    // printer's record, so that what that record chose (paper, orientation, copies...) outlives
    // the update.
    DropDocumentSettings();
    const std::unique_ptr<GAttributeComposite> defaults(CreateDefaultAttributes());
    if (defaults && SaveSettings(defaults.get(), 1) != 0) {
      const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(printer_info.data());
      GDocumentSettings* settings = GetDocumentSettings();
      result = 1;
      if (printer->pDevMode != nullptr &&
          (settings == nullptr || settings->CopyIn(printer->pDevMode) == 0 ||
           SetPrinterDefaultDevMode() == 0)) {
        result = 0;
      }
    }
    error = result == 0 ? GetLastError() : 0;
  } else {
    error = GetLastError();
  }
  DropDocumentSettings();
  ClosePrinter(handle);
  SetOrdinaryHandle(nullptr);
  if (result == 0) {
    SetLastError(error != 0 ? error : kBadArgument);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Printer events

BOOL GUIPrinterObject::PrinterEvent(const char16_t* printer_name,
                                    INT event,
                                    DWORD flags,
                                    LPARAM lparam) {
  switch (event) {
    case PRINTER_EVENT_INITIALIZE:
      return OnPrinterInitialize(printer_name, flags);
    case PRINTER_EVENT_DELETE:
      return OnPrinterDelete(printer_name, flags);
    case PRINTER_EVENT_CACHE_REFRESH:
      return OnCacheRefresh(printer_name, flags);
    case PRINTER_EVENT_ADD_CONNECTION:
      return OnAddConnection(printer_name, flags);
    case PRINTER_EVENT_DELETE_CONNECTION:
      return OnDeleteConnection(printer_name, flags);
    case PRINTER_EVENT_CACHE_DELETE:
      return OnCacheDelete(printer_name, flags);
    default:
      return OnOtherPrinterEvent(printer_name, event, flags, lparam);
  }
}

BOOL GUIPrinterObject::OnPrinterInitialize(const char16_t*, DWORD) {
  return 1;
}
BOOL GUIPrinterObject::OnPrinterDelete(const char16_t*, DWORD) {
  return 1;
}
BOOL GUIPrinterObject::OnAddConnection(const char16_t*, DWORD) {
  return 1;
}
BOOL GUIPrinterObject::OnDeleteConnection(const char16_t*, DWORD) {
  return 1;
}
BOOL GUIPrinterObject::OnCacheDelete(const char16_t*, DWORD) {
  return 1;
}
BOOL GUIPrinterObject::OnOtherPrinterEvent(const char16_t*, INT, DWORD, LPARAM) {
  return 0;
}

BOOL GUIPrinterObject::OnCacheRefresh(const char16_t* printer_name, DWORD /*flags*/) {
  HANDLE handle = OpenByName(printer_name, PRINTER_ALL_ACCESS);
  if (handle == nullptr) {
    return 0;
  }
  SetOrdinaryHandle(handle);
  BOOL result = 0;
  if (Initialise(nullptr) != 0) {
    SetJobAttributeGroup(nullptr);
    SetJobAttributeGroup(CreateAttributeGroup());
    if (GAttributeComposite* group = GetJobAttributeGroup()) {
      // The device parts that the configuration does not hold are saved as the printer's data
      // keeps them: the save would otherwise store empty ones over them.
      for (const std::uint32_t key : {vel::key::kDetectedConfiguration, vel::key::kFurtherSettings,
                                      vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart}) {
        if (group->FindByKey(key) != nullptr) {
          continue;
        }
        std::unique_ptr<GAttributeComposite> stored(LoadNamedPart(key));
        if (stored != nullptr && stored->GetKey() == key) {
          group->Add(stored.release());
        }
      }
      (void)SaveSettings(group, 1);
    }
    (void)InstallDeviceForms();
    DropDocumentSettings();
    SetJobAttributeGroup(nullptr);
    result = 1;
  }
  ClosePrinter(handle);
  SetOrdinaryHandle(nullptr);
  return result;
}
