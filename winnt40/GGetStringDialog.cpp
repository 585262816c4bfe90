// GGetStringDialog: the name prompt's OK button and the text it keeps.
#include "winnt40/GGetStringDialog.h"

#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/PageUtilities.h"

namespace {

// Runs the modal name prompt and keeps what was typed. Run passes this object as the dialog
// parameter, and the procedure stores it in the dialog's user slot at WM_INITDIALOG so it can read
// it back for each later command. Each EN_CHANGE of the edit checks the text again and enables OK
// only when it holds a character other than space or tab. Either button copies the edit's text,
// untrimmed, into the object and ends the dialog.
std::u16string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthW(item);
  // A negative length is treated as 0, and the extra element leaves room for the terminating NUL
  // that GetWindowTextW writes.
  std::vector<char16_t> buffer(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
  GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data());
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool HasNonBlank(const std::u16string& text) {
  for (const char16_t c : text) {
    if (!IsBlank(c)) {
      return true;
    }
  }
  return false;
}

}  // namespace

INT_PTR GGetStringDialog::Run() {
  return DialogBoxParamW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDD_QUICK_SET_NAME), owner_,
                         GetStrDlgProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK GGetStringDialog::GetStrDlgProc(HWND dialog,
                                                 UINT message,
                                                 WPARAM wparam,
                                                 LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<GGetStringDialog*>(lparam);
    if (self != nullptr) {
      const std::u16string prompt = vel::LoadResourceString(self->prompt_id_);
      SetDlgItemTextW(dialog, IDC_NAME_PROMPT, prompt.c_str());
    }
    // OK starts disabled and stays so until an EN_CHANGE finds a character other than space or
    // tab.
    EnableWindow(GetDlgItem(dialog, IDC_OK), FALSE);
    return TRUE;
  }
  if (message != WM_COMMAND) {
    return FALSE;
  }
  auto* self = reinterpret_cast<GGetStringDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  const int id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (id == IDC_NAME_EDIT && code == EN_CHANGE) {
    EnableWindow(GetDlgItem(dialog, IDC_OK), HasNonBlank(ItemText(dialog, IDC_NAME_EDIT)));
    return TRUE;
  }
  if ((id == IDC_OK || id == IDC_CANCEL) && code == BN_CLICKED) {
    if (self != nullptr) {
      self->text_ = ItemText(dialog, IDC_NAME_EDIT);
    }
    // The button id becomes DialogBoxParamW's result, so Run answers IDC_OK or IDC_CANCEL.
    EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}
