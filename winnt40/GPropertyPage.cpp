// GPropertyPage: message routing, the update bracket and context help of a driver tab.
#include "winnt40/GPropertyPage.h"

#include "platform/win32/resources.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/winuser.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUISession.h"
#include "winnt40/GWrapper.h"
#include "winnt40/PageUtilities.h"

namespace {

// The page's own Help button.
constexpr int kHelpButton = 9;
// The mouse messages that go to the child under the point.
constexpr UINT kFirstMouseMessage = 0x0200;
constexpr UINT kLastMouseMessage = 0x0206;

// Sign-extends a 16-bit coordinate so that points left of or above the client origin become
// negative (0xFFFF gives -1).
int SignedWord(WORD value) {
  return static_cast<std::int16_t>(value);
}

}  // namespace

INT_PTR CALLBACK PropertyPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const PROPSHEETPAGEW* sheet_page = nullptr;
  if (message == WM_INITDIALOG) {
    sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    // The WM_INITDIALOG lparam is the sheet's PROPSHEETPAGEW; storing it lets every later message
    // find the page record, and messages that come before it find 0 and get answer 0.
    SetWindowLongPtrW(window, DWLP_USER, lparam);
  } else {
    sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  auto* page_record =
      sheet_page != nullptr ? reinterpret_cast<GPageRecord*>(sheet_page->lParam) : nullptr;
  GPropertyPage* page = page_record != nullptr ? page_record->page : nullptr;
  // The window is set before DialogProc runs, because AttachControls there attaches the wrappers
  // to window_.
  if (message == WM_INITDIALOG && page != nullptr) {
    page->SetWindow(window);
  }
  // The bridge's hook sees each message before the page does, and its result is ignored.
  if (page_record != nullptr && page_record->data != nullptr &&
      page_record->data->dialog_hook != nullptr) {
    (void)page_record->data->dialog_hook(window, message, wparam, lparam, page_record->data);
  }
  INT_PTR answer = 0;
  if (page != nullptr) {
    answer = page->DialogProc(message, wparam, lparam);
  }
  // The slot is cleared after the page has handled WM_DESTROY, so messages that arrive later no
  // longer reach the page record.
  if (message == WM_DESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
  }
  return answer;
}

GPropertyPage::GPropertyPage(PROPSHEETPAGEW* record,
                             GPageRecord* page_record,
                             std::uint16_t dialog_id,
                             GUISession* session,
                             std::int32_t help_flag,
                             std::uint16_t help_id)
    : GDialog(session, dialog_id, help_id), page_record_(page_record) {
  // With no record, only the page record's back-pointer is set.
  if (record != nullptr) {
    record->dwSize = sizeof(PROPSHEETPAGEW);
    record->dwFlags = help_flag != 0 ? PSP_HASHELP : 0;
    record->hInstance = vel::GetResourceModule();
    record->pszTemplate = MAKEINTRESOURCEW(dialog_id);
    record->pfnDlgProc = PropertyPageProc;
    record->lParam = reinterpret_cast<LPARAM>(page_record);
  }
  if (page_record_ != nullptr) {
    page_record_->page = this;
  }
}

GPropertyPage::~GPropertyPage() {
  // The link is cleared only while it still points at this page, so a page that later took over
  // the same record stays linked.
  if (page_record_ != nullptr && page_record_->page == this) {
    page_record_->page = nullptr;
  }
}

void GPropertyPage::AddControl(GWrapper* wrapper) {
  if (wrapper != nullptr) {
    wrappers_.emplace_back(wrapper);
  }
}

// Each wrapper is attached before its first refresh, and the refresh is done without force.
void GPropertyPage::AttachControls() {
  for (const auto& wrapper : wrappers_) {
    wrapper->Attach(window_);
    wrapper->Refresh(0);
  }
}

void GPropertyPage::RefreshAll(std::int32_t force) {
  for (const auto& wrapper : wrappers_) {
    wrapper->Refresh(force);
  }
}

// Every wrapper gets the message even after one has reported a change; the answers are ORed into
// one value for EndMessage.
std::int32_t GPropertyPage::DispatchToAll(UINT message, WPARAM wparam, LPARAM lparam) {
  session_->BeginUpdate(window_);
  std::int32_t changed = 0;
  for (const auto& wrapper : wrappers_) {
    changed |= wrapper->HandleMessage(message, wparam, lparam);
  }
  EndMessage(changed);
  return changed;
}

bool GPropertyPage::AnyKeepsPageOpen() {
  // The first that refuses tells why; one message at a time.
  for (const auto& wrapper : wrappers_) {
    if (wrapper->KeepsPageOpen()) {
      return true;
    }
  }
  return false;
}

std::int32_t GPropertyPage::DispatchToWindow(HWND window,
                                             UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam) {
  session_->BeginUpdate(window_);
  // When no wrapper owns the window, the update is still opened and closed, with changed 0.
  GWrapper* wrapper = FindControl(window);
  const std::int32_t changed =
      wrapper != nullptr ? wrapper->HandleMessage(message, wparam, lparam) : 0;
  EndMessage(changed);
  return changed;
}

std::int32_t GPropertyPage::DispatchToItem(int id, UINT message, WPARAM wparam, LPARAM lparam) {
  return DispatchToWindow(GetDlgItem(window_, id), message, wparam, lparam);
}

void GPropertyPage::EndMessage(std::int32_t changed) {
  // Pending is read before any notification. A change notifies with pending and refreshes
  // everything when pending is nonzero or the change was reverted; with no change, only pending 1
  // notifies and refreshes; otherwise nothing is notified. Pending is then reset to 0, so the next
  // message starts with nothing pending.
  const std::int32_t pending = session_->GetPendingIfOuter();
  if (changed != 0) {
    session_->Notify(pending);
    // A change undone inside the notification (a conflict answered with Cancel) leaves no change
    // record behind, so only a full refresh puts the control that made it back.
    RefreshAll(pending != 0 || session_->Reverted() ? 1 : 0);
  } else if (pending == 1) {
    session_->Notify(1);
    RefreshAll(1);
  }
  (void)session_->EndUpdate();
  session_->SetPending(0);
}

void GPropertyPage::ShowPageHelp() {
  WinHelpA(window_, help_file_.c_str(), HELP_CONTEXT, help_id_);
}

INT_PTR GPropertyPage::HandleNotify(WPARAM wparam, LPARAM lparam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  if (header == nullptr) {
    return 0;
  }
  // Each activation reruns the change notification and then refreshes all wrappers with force.
  if (header->code == PSN_SETACTIVE) {
    session_->Notify(1);
    RefreshAll(1);
  } else if (header->code == PSN_KILLACTIVE) {
    (void)DispatchToAll(WM_NOTIFY, wparam, lparam);
    // Setting DWLP_MSGRESULT to TRUE on PSN_KILLACTIVE keeps the page active in the sheet.
    if (AnyKeepsPageOpen()) {
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return 1;
    }
  } else if (header->code == PSN_HELP) {
    ShowPageHelp();
    return 1;
  } else if (header->code == UDN_DELTAPOS) {
    (void)DispatchToItem(static_cast<int>(wparam), WM_NOTIFY, wparam, lparam);
  }
  return 0;
}

INT_PTR GPropertyPage::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Without a session, no message is handled and OnPageMessage is not called.
  if (session_ == nullptr) {
    return 0;
  }
  INT_PTR answer = 0;
  if (message == WM_INITDIALOG) {
    AttachControls();
    session_->Notify(1);
    RefreshAll(1);
    // Answering 1 to WM_INITDIALOG lets the dialog manager set the default focus.
    answer = 1;
  } else if (message == WM_COMMAND || message == WM_DRAWITEM) {
    // For WM_COMMAND the control id is the low word of wparam; for WM_DRAWITEM it is wparam
    // itself.
    const int id = message == WM_COMMAND ? LOWORD(wparam) : static_cast<int>(wparam);
    if (message == WM_COMMAND && id != 1 && id != 2 && id != 8 && id != kHelpButton) {
      ++ControlCommandCount();
    }
    // The Help button shows the page's help and is not dispatched to any wrapper.
    if (id == kHelpButton) {
      ShowPageHelp();
    } else {
      (void)DispatchToItem(id, message, wparam, lparam);
    }
  } else if (message == WM_NOTIFY) {
    answer = HandleNotify(wparam, lparam);
  } else if (message == WM_HSCROLL || message == WM_VSCROLL) {
    (void)DispatchToWindow(reinterpret_cast<HWND>(lparam), message, wparam, lparam);
  } else if (message >= kFirstMouseMessage && message <= kLastMouseMessage) {
    // The point is client-relative; when no child lies under it, ChildWindowFromPoint can return
    // the page window, which no wrapper may own.
    const POINT point{SignedWord(LOWORD(lparam)), SignedWord(HIWORD(lparam))};
    (void)DispatchToWindow(ChildWindowFromPoint(window_, point), message, wparam, lparam);
  } else if (message == WM_SETCURSOR) {
    // A wrapper that answers 1 has set the cursor itself: the page answers TRUE so that neither
    // the item nor the sheet puts its class cursor in its place.
    GWrapper* wrapper = FindControl(reinterpret_cast<HWND>(wparam));
    if (wrapper != nullptr && wrapper->HandleMessage(message, wparam, lparam) != 0) {
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      answer = 1;
    }
  } else if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
    if (info != nullptr) {
      (void)ShowContextHelp(reinterpret_cast<HWND>(info->hItemHandle), HELP_WM_HELP);
    }
  } else if (message == WM_CONTEXTMENU) {
    auto* item = reinterpret_cast<HWND>(wparam);
    // Context help comes first; the wrapper gets WM_CONTEXTMENU only when no wrapper with help
    // owns the item.
    if (ShowContextHelp(item, HELP_CONTEXTMENU) == 0) {
      (void)DispatchToWindow(item, message, wparam, lparam);
    }
  }
  // Every message reaches the session after the page's own handling, whether or not the page
  // handled it.
  session_->OnPageMessage(window_, message, wparam, lparam);
  return answer;
}

std::int32_t GPropertyPage::ShowContextHelp(HWND window, UINT command) {
  GWrapper* wrapper = FindControlWithHelp(window);
  if (wrapper == nullptr) {
    return 0;
  }
  // The wrapper's item table is passed as the data argument of WinHelpA, for HELP_WM_HELP or
  // HELP_CONTEXTMENU.
  WinHelpA(window, help_file_.c_str(), command,
           reinterpret_cast<ULONG_PTR>(wrapper->GetItemTable()));
  return 1;
}

GWrapper* GPropertyPage::FindControl(HWND window) {
  // The search runs in the order the wrappers were added, so the first one that owns the window
  // wins.
  for (const auto& wrapper : wrappers_) {
    if (wrapper->OwnsWindow(window)) {
      return wrapper.get();
    }
  }
  return nullptr;
}

GWrapper* GPropertyPage::FindControlWithHelp(HWND window) {
  for (const auto& wrapper : wrappers_) {
    if (wrapper->OwnsWindow(window) && wrapper->HasHelp()) {
      return wrapper.get();
    }
  }
  return nullptr;
}
