// GModalDialog: the nested update and the restore point around a modal sub-dialog.
#include "ui/pages/GModalDialog.h"

#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "winnt40/GUISession.h"
#include "winnt40/GWrapper.h"
#include "winnt40/PageUtilities.h"

namespace {

constexpr int kOkButton = 1;

}  // namespace

GModalDialog::GModalDialog(std::uint16_t dialog_id,
                           GUISession* session,
                           HWND owner,
                           std::uint16_t help_id)
    : GPropertyPage(nullptr, nullptr, dialog_id, session, help_id != kNoHelp ? 1 : 0, help_id),
      owner_(owner) {}

INT_PTR GModalDialog::DoModal(HWND owner, std::int32_t edit_scope) {
  if (session_ == nullptr) {
    return -1;
  }
  const std::uint16_t depth_before = session_->UpdateDepth();
  session_->BeginUpdate(owner);
  if (edit_scope == 1) {
    session_->PushTransaction();
  }
  const INT_PTR result =
      DialogBoxParamW(vel::GetResourceModule(), MAKEINTRESOURCEW(dialog_id_), owner,
                      &GModalDialog::ModalDlgProc, reinterpret_cast<LPARAM>(this));
  if (edit_scope == 1) {
    session_->PopTransaction(result == IDCANCEL ? 1 : 0);
  }
  // Every level opened since (a control that returned early may have left one open) is closed.
  while (session_->UpdateDepth() > depth_before) {
    (void)session_->EndUpdate();
  }
  session_->Notify(1);
  window_ = nullptr;
  return result;
}

INT_PTR CALLBACK GModalDialog::ModalDlgProc(HWND window,
                                            UINT message,
                                            WPARAM wparam,
                                            LPARAM lparam) {
  GModalDialog* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<GModalDialog*>(lparam);
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    if (dialog != nullptr) {
      dialog->SetWindow(window);
    }
  } else {
    dialog = reinterpret_cast<GModalDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  INT_PTR answer = 0;
  if (dialog != nullptr) {
    answer = dialog->DialogProc(message, wparam, lparam);
  }
  if (message == WM_DESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
  }
  return answer;
}

INT_PTR GModalDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
  const INT_PTR answer = GPropertyPage::DialogProc(message, wparam, lparam);
  if (message != WM_COMMAND || session_ == nullptr) {
    return answer;
  }
  const int id = LOWORD(wparam);
  if (id != kOkButton && id != IDCANCEL && id != kCloseButton) {
    return answer;
  }
  // A value typed out of its range keeps the dialog open (the wrapper has said why), unless the
  // user cancels.
  if (id != IDCANCEL && AnyKeepsPageOpen()) {
    return 1;
  }
  // The controls have seen the command; their values are read back before the dialog ends.
  session_->BeginUpdate(window_);
  for (const auto& wrapper : wrappers_) {
    wrapper->Read();
  }
  EndMessage(1);
  EndDialog(window_, id);
  return 1;
}
