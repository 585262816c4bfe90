// GGetStringDialog: the modal name prompt of the Quick Sets (dialog 11511 of the resource
// module). OK stays disabled while the name is empty or blanks only; the name is kept as typed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/user/winuser.h"

class GGetStringDialog {
 public:
  GGetStringDialog(HWND owner, UINT prompt_id) : owner_(owner), prompt_id_(prompt_id) {}

  // Shows the dialog; answers the button that ended it (1 OK, 2 Cancel), or 0 / -1 when the
  // dialog could not be shown.
  INT_PTR Run();
  // The edit's text when the dialog ended (untrimmed).
  const std::u16string& Text() const { return text_; }

 private:
  static INT_PTR CALLBACK GetStrDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

  HWND owner_;
  UINT prompt_id_;
  std::u16string text_;
};
