// GCPSOSUI: the bridge between the driver's property pages and the common property sheet. When a
// document or device sheet starts, it turns the sheet record into the GUIData that every page
// plug-in receives, has the plug-in host collect the pages of every module (velui first) and adds
// them to the sheet through the sheet's function. Its two callbacks keep the records informed:
// the page callback (created, released) and the dialog hook that every page procedure calls first
// (the page's window; PSN_APPLY reports CPSUI_OK for the page's handle, so that the sheet sends
// REASON_SET_RESULT).
//
// One OK (or Apply) sends PSN_APPLY to every created page and so one SET_RESULT per page; the
// settings are saved once per apply, at the result of the first created page (SavesResult).
//
// The callbacks are handed to the sheet by pointer.
#pragma once

#include <cstdint>

#include "platform/win32/user/prsht.h"

class GUIExtensionManager;
struct GSheetRecord;
struct GUIData;

class GCPSOSUI {
 public:
  // Makes the sheet's GUIData, collects the pages and adds them: the number of pages added, or 0
  // (a sheet record of the wrong size, no host) or the host's count when it is below 1. Without
  // the sheet's function the sheet record's own callback runs a sheet of its own: its result when
  // at least 1, else 0.
  static std::int32_t AddPages(GUIExtensionManager* host, GSheetRecord* sheet);
  // Releases every plug-in's pages and frees the GUIData (the sheet record's pointer is cleared).
  static std::int32_t RemovePages(GUIExtensionManager* host, GSheetRecord* sheet);
  // PSPCB_CREATE marks the page created and answers 1; PSPCB_RELEASE marks it released (and takes
  // the GUIData's settings into the sheet record when they differ); others answer 0.
  static UINT CALLBACK PropPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);
  // WM_INITDIALOG keeps the page's window in its record; PSN_APPLY marks the sheet applied and
  // reports CPSUI_OK for the page. Always 0: the page goes on with the message.
  static std::uint16_t DlgProcHook(HWND dialog,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   GUIData* data);
  // Whether a SET_RESULT from `result_handle` is the one that saves: the result of the sheet's
  // first created page, or of anything that is not one of its pages (a result of the sheet itself).
  static bool SavesResult(const GSheetRecord* sheet, HANDLE result_handle);
};
