// A page plug-in of the sheet host's tests: one page ("Plug-in") with a check box that writes
// the duplex setting (253) into the settings group of the sheet's GUIData, 2 when ticked and 0
// when not, a button that is never enabled, and a button that asks "Print on both sides?" in a
// message box and ticks the box on Yes. Named after velui in the test printer's
// attribute 63, it shows that the host collects foreign pages and that OK stores what they set.
//
// The page only changes attributes that the settings already hold: an object made by this
// module would outlive it (the host unloads plug-ins before the sheet deletes its settings).
#include <cstdint>

#include "common/SettingsAccess.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/ModuleDescriptor.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "tests/velsheet/pages/SheetTestPagesTable.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GUIData.h"

namespace {

constexpr WORD kPageDialog = 100;
constexpr int kDuplexBox = 101;
constexpr int kAskButton = 103;
constexpr std::uint32_t kDuplexKey = 253;

HINSTANCE g_module = nullptr;

GUIData* DataOf(HWND dialog) {
  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (page == nullptr) {
    return nullptr;
  }
  const auto* record = reinterpret_cast<const GPageRecord*>(page->lParam);
  return record != nullptr ? record->data : nullptr;
}

// The duplex attribute found depth first in the settings; null when they hold none.
GValueAttribute* DuplexOf(GAttributeComposite* settings) {
  GValueAttribute* found = nullptr;
  auto search = [&](auto& self, GBaseObject* in) -> void {
    vel::settings::ForEachChild(in, [&](GBaseObject* child) {
      if (auto* value = dynamic_cast<GValueAttribute*>(child);
          value != nullptr && child->GetKey() == kDuplexKey) {
        found = value;
        return false;
      }
      self(self, child);
      return found == nullptr;
    });
  };
  search(search, settings);
  return found;
}

INT_PTR CALLBACK PageProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
  }
  GUIData* data = DataOf(dialog);
  if (data == nullptr) {
    return FALSE;
  }
  // Every page lets the sheet bridge see its messages first.
  if (data->dialog_hook != nullptr) {
    data->dialog_hook(dialog, message, wparam, lparam, data);
  }
  GValueAttribute* duplex = DuplexOf(data->settings);
  if (message == WM_INITDIALOG) {
    CheckDlgButton(dialog, kDuplexBox,
                   duplex != nullptr && duplex->GetValue() != 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) {
    return FALSE;
  }
  if (LOWORD(wparam) == kAskButton &&
      MessageBoxW(dialog, u"Print on both sides?", u"Plug-in", MB_YESNO) == IDYES) {
    CheckDlgButton(dialog, kDuplexBox, BST_CHECKED);
  }
  if ((LOWORD(wparam) == kDuplexBox || LOWORD(wparam) == kAskButton) && duplex != nullptr) {
    duplex->SetValue(IsDlgButtonChecked(dialog, kDuplexBox) == BST_CHECKED ? 2 : 0);
    return TRUE;
  }
  return FALSE;
}

BOOL Entry(HINSTANCE module, DWORD reason, LPVOID) {
  g_module = reason == 1 ? module : nullptr;
  return TRUE;
}

}  // namespace

VEL_MODULE_EXPORT WORD UI_INTERFACEVERSION() { return 1; }

VEL_MODULE_EXPORT WORD UI_INITIALIZE(GUIData* data, WORD first) {
  if (data == nullptr || (data->sheet_kind & 3) == 0) {
    return 0;
  }
  if (data->pages == nullptr) {
    return 1;
  }
  if (first >= data->page_count) {
    return 0;
  }
  PROPSHEETPAGEW& page = data->pages[first];
  page.hInstance = g_module;
  page.pszTemplate = MAKEINTRESOURCEW(kPageDialog);
  page.pfnDlgProc = &PageProcedure;
  return 1;
}

VEL_MODULE_EXPORT WORD UI_DESTROY(GUIData*) { return 0; }
VEL_MODULE_EXPORT WORD UI_CONFIGTOSETTINGS(GUIData*) { return 0; }
VEL_MODULE_EXPORT WORD UI_SETTINGSTOCONFIG(GUIData*) { return 0; }

VEL_MODULE_EXPORT const vel::platform::ModuleDescriptor* VelModuleDescriptor() {
  static const vel::platform::ModuleDescriptor descriptor{
      vel::platform::kModuleDescriptorVersion, &Entry, vel::sheetpages::kResources,
      vel::sheetpages::kResourcesCount};
  return &descriptor;
}
