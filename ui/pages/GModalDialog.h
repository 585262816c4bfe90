// GModalDialog: a modal sub-dialog of a tab (Custom Paper Size, Print Quality Details, Job
// Retention, Watermark Details). Controls are added to it like to a page and routed the same way;
// DoModal runs the dialog of the resource module inside a nested settings update.
//
// With the edit-scope flag 1 the changes made in the dialog are a unit: kept when the dialog closes
// with any button but Cancel, undone when it closes with Cancel. With the flag 0 they stay as the
// controls wrote them.
#pragma once

#include <cstdint>

#include "winnt40/GPropertyPage.h"

class GModalDialog : public GPropertyPage {
 public:
  // The Close button of the dialogs that have one instead of OK.
  static constexpr int kCloseButton = 8;

  GModalDialog(std::uint16_t dialog_id, GUISession* session, HWND owner, std::uint16_t help_id);

  // The id of the button that closed the dialog, or -1 when it could not be shown.
  INT_PTR DoModal(HWND owner, std::int32_t edit_scope);
  // The dialog procedure: the object rides in the DWLP_USER slot from WM_INITDIALOG on.
  static INT_PTR CALLBACK ModalDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  HWND Owner() const { return owner_; }

 private:
  HWND owner_;
};
