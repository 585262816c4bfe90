// GCPSOSUI: adding the plug-ins' pages to the common property sheet and the pages' callbacks.
#include "winnt40/GCPSOSUI.h"

#include <new>

#include "platform/win32/user/compstui.h"
#include "platform/win32/user/winuser.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIExtensionManager.h"

namespace {

// The page's lParam holds its GPageRecord. A null page gives no record.
GPageRecord* RecordOf(const PROPSHEETPAGEW* page) {
  return page != nullptr ? reinterpret_cast<GPageRecord*>(page->lParam) : nullptr;
}

}  // namespace

std::int32_t GCPSOSUI::AddPages(GUIExtensionManager* host, GSheetRecord* sheet) {
  // The size check makes sure that the record's layout is the one this code reads.
  if (host == nullptr || sheet == nullptr || sheet->size != sizeof(GSheetRecord)) {
    return 0;
  }
  // One GUIData per sheet record. A later call reuses the one already made.
  if (sheet->ui_data == nullptr) {
    auto* data = new (std::nothrow) GUIData;
    if (data == nullptr) {
      return 0;
    }
    data->printer = sheet->printer;
    data->settings = sheet->settings;
    data->configuration = sheet->configuration;
    data->module = sheet->module;
    data->sheet_kind = sheet->sheet_kind;
    data->permissions = sheet->permissions;
    data->dialog_hook = &GCPSOSUI::DlgProcHook;
    data->sheet = sheet;
    sheet->ui_data = data;
  }
  GUIData* data = sheet->ui_data;
  // A count below 1 is returned unchanged and no page is added.
  const std::int32_t collected = host->CollectPages(data);
  if (collected < 1) {
    return collected;
  }
  if (sheet->sheet_callback == nullptr) {
    DWORD result = 0;
    CommonPropertySheetUIW(sheet->window, sheet->callback, sheet->parameter, &result);
    // The result is read as signed, so any value below 1 becomes 0.
    return static_cast<LONG>(result) >= 1 ? static_cast<std::int32_t>(result) : 0;
  }
  std::int32_t added = 0;
  for (std::int32_t i = 0; i < collected; ++i) {
    PROPSHEETPAGEW& page = data->pages[i];
    // Without PSP_USECALLBACK the sheet would never call PropPageCallback, and `created` would
    // stay 0.
    page.dwFlags |= PSP_USECALLBACK;
    page.pfnCallback = &GCPSOSUI::PropPageCallback;
    const LONG_PTR handle = sheet->sheet_callback(sheet->sheet_handle, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                  reinterpret_cast<LPARAM>(&page), 0);
    // The handle is stored even when it is 0. SavesResult ignores null handles.
    if (GPageRecord* record = RecordOf(&page)) {
      record->page_handle = reinterpret_cast<HANDLE>(handle);
    }
    if (handle != 0) {
      ++added;
    }
  }
  return added;
}

std::int32_t GCPSOSUI::RemovePages(GUIExtensionManager* host, GSheetRecord* sheet) {
  if (sheet == nullptr || sheet->ui_data == nullptr) {
    return 0;
  }
  // A null host still lets the GUIData be freed.
  if (host != nullptr) {
    host->ReleasePages(sheet->ui_data);
  }
  delete sheet->ui_data;
  sheet->ui_data = nullptr;
  return 0;
}

UINT CALLBACK GCPSOSUI::PropPageCallback(HWND /*window*/, UINT message, PROPSHEETPAGEW* page) {
  GPageRecord* record = RecordOf(page);
  if (record == nullptr) {
    return 0;
  }
  if (message == PSPCB_CREATE) {
    record->created = 1;
    return 1;
  }
  // On release the sheet record adopts the GUIData's settings pointer.
  if (message == PSPCB_RELEASE) {
    GUIData* data = record->data;
    if (data != nullptr && data->sheet != nullptr && data->sheet->settings != data->settings) {
      data->sheet->settings = data->settings;
    }
    record->released = 1;
  }
  return 0;
}

std::uint16_t GCPSOSUI::DlgProcHook(HWND dialog,
                                    UINT message,
                                    WPARAM /*wparam*/,
                                    LPARAM lparam,
                                    GUIData* data) {
  // DWLP_USER holds the page's PROPSHEETPAGEW. While it is unset, the hook does nothing.
  GPageRecord* record =
      RecordOf(reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER)));
  if (record == nullptr) {
    return 0;
  }
  if (message == WM_INITDIALOG) {
    record->window = dialog;
    return 0;
  }
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  // The header is read only for WM_NOTIFY, because of the short-circuit.
  if (message != WM_NOTIFY || header == nullptr || header->code != PSN_APPLY) {
    return 0;
  }
  GSheetRecord* sheet = data != nullptr ? data->sheet : nullptr;
  if (sheet == nullptr) {
    return 0;
  }
  sheet->applied = 1;
  if (sheet->sheet_callback != nullptr) {
    (void)sheet->sheet_callback(sheet->sheet_handle, CPSFUNC_SET_RESULT,
                                reinterpret_cast<LPARAM>(record->page_handle), CPSUI_OK);
  }
  return 0;
}

bool GCPSOSUI::SavesResult(const GSheetRecord* sheet, HANDLE result_handle) {
  const GUIData* data = sheet != nullptr ? sheet->ui_data : nullptr;
  // Without pages, every result saves.
  if (data == nullptr || data->pages == nullptr) {
    return true;
  }
  const GPageRecord* first_created = nullptr;
  bool ours = false;
  for (std::uint32_t i = 0; i < data->page_count; ++i) {
    const GPageRecord* record = RecordOf(&data->pages[i]);
    if (record == nullptr) {
      continue;
    }
    if (first_created == nullptr && record->created != 0) {
      first_created = record;
    }
    // Records whether `result_handle` belongs to one of the sheet's pages.
    ours = ours || (record->page_handle != nullptr && record->page_handle == result_handle);
  }
  // Example: with created pages A (h1) and B (h2), h1 saves, h2 does not, and an unknown h3 saves.
  return !ours || (first_created != nullptr && first_created->page_handle == result_handle);
}
