// velui's page plug-in entries: counting and building its tabs, registering the option-conflict
// rules, and releasing the tabs again.
#include "winnt40/UIPlugIn.h"

#include <new>

#include "platform/win32/user/prsht.h"
#include "rw/RWWString.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/SheetPages.h"

namespace {

constexpr WORD kDocumentPages = vel::pages::kDocumentTabCount;
constexpr std::uint32_t kDocumentKindBits = 3;
constexpr std::uint32_t kDeviceKindBit = 4;

// Either of bits 0-1 of sheet_kind brings the five document tabs, and bit 2 adds Configure. So
// sheet_kind 5 (bits 0 and 2) counts 6, sheet_kind 4 counts 1, and 8 counts 0, which makes the
// filling call fail below.
WORD PageCount(const GUIData& data) {
  WORD count = 0;
  if ((data.sheet_kind & kDocumentKindBits) != 0) {
    count = kDocumentPages;
  }
  if ((data.sheet_kind & kDeviceKindBit) != 0) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" {

WORD UI_INTERFACEVERSION() {
  return kUIInterfaceVersion;
}

WORD UI_INITIALIZE(GUIData* data, WORD first) {
  if (data == nullptr) {
    return 0;
  }
  const WORD count = PageCount(*data);
  // A null page array is the counting call, so it answers before anything is loaded or a session
  // is made.
  if (data->pages == nullptr) {
    return count;
  }
  // The array must hold every page from `first` on, and a sheet gets one session of velui.
  if (count == 0 || static_cast<std::uint32_t>(first) + count > data->page_count ||
      data->session != nullptr || data->printer == nullptr) {
    return 0;
  }
  vel::SetUIModule(data->module);
  RWWString name;
  data->printer->GetResourceModuleName(name);
  if (vel::LoadResourceModule(std::u16string_view(name.Data(), name.Length())) == nullptr) {
    return 0;
  }
  // A failed allocation gives back the resource module load taken above, so a session exists only
  // together with that load; UI_DESTROY relies on this when it frees the module.
  auto* session = new (std::nothrow) GUISession(data);
  if (session == nullptr) {
    vel::FreeResourceModule();
    return 0;
  }
  data->session = session;
  (void)session->GetHelpFilePath();

  // The bound check above guarantees that entries first to first + count - 1 exist.
  vel::pages::BuildSheetPages(session, &data->pages[first],
                              (data->sheet_kind & kDocumentKindBits) != 0,
                              (data->sheet_kind & kDeviceKindBit) != 0);
  return count;
}

WORD UI_DESTROY(GUIData* data) {
  if (data == nullptr || data->session == nullptr) {
    return 0;
  }
  HMODULE resources = vel::GetResourceModule();
  if (data->pages != nullptr) {
    // UI_DESTROY has no first index, so it scans the whole array and takes only entries whose
    // hInstance is the resource module and whose record still holds a page. Clearing record->page
    // before the delete keeps a later pass from deleting it twice.
    for (std::uint32_t i = 0; i < data->page_count; ++i) {
      PROPSHEETPAGEW& entry = data->pages[i];
      auto* record = reinterpret_cast<GPageRecord*>(entry.lParam);
      if (entry.hInstance == resources && record != nullptr && record->page != nullptr) {
        GPropertyPage* page = record->page;
        record->page = nullptr;
        delete page;
      }
    }
  }
  delete data->session;
  data->session = nullptr;
  vel::FreeResourceModule();
  return 0;
}

WORD UI_SETTINGSTOCONFIG(GUIData* /*data*/) {
  return 0;
}

}  // extern "C"
