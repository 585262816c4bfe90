// GUIData: the record of one property sheet that every page plug-in receives. The sheet bridge
// makes it when the sheet opens; every plug-in of the sheet shares it; velui keeps its UI session
// in it from UI_INITIALIZE to UI_DESTROY.
//
// Fields in order (the size word holds sizeof(GUIData); pointers are pointer-sized and the record
// is never stored):
//   size            sizeof(GUIData)
//   printer         the printer's driver object, through its UI interface
//   settings        the settings group being edited (holds kDetectedConfiguration; the host
//                   never takes the page modules from it)
//   configuration   the printer configuration of the device session (read only)
//   module          velui's module handle
//   sheet_kind      bits 0-1 ask for document pages (3), bit 2 for device pages (4)
//   permissions     bit 0: the settings may not be changed; bit 1: the second access bit
//   dialog_hook     called by every page procedure before the page's own handling
//   page_count      entries in the page array
//   pages           PROPSHEETPAGEW array prepared by the host (null while counting)
//   sheet           the per-sheet record of the sheet bridge (null without one)
//   session         velui's UI session (set by UI_INITIALIZE)
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

class GAttributeComposite;
class GBaseObject;
class GUIDriverInterface;
class GUISession;
struct GSheetRecord;
struct GUIData;
struct PROPSHEETPAGEW;

// The hook of the sheet bridge: the four values of a page's message and the sheet's record; the
// answer is ignored (the page goes on handling the message).
using GUIDialogHook =
    std::uint16_t (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, GUIData* data);

struct GUIData {
  std::uint32_t size = sizeof(GUIData);
  GUIDriverInterface* printer = nullptr;
  GAttributeComposite* settings = nullptr;
  GBaseObject* configuration = nullptr;
  HMODULE module = nullptr;
  std::uint32_t sheet_kind = 0;
  std::uint32_t permissions = 0;
  GUIDialogHook dialog_hook = nullptr;
  std::uint32_t page_count = 0;
  PROPSHEETPAGEW* pages = nullptr;
  GSheetRecord* sheet = nullptr;
  GUISession* session = nullptr;
};
