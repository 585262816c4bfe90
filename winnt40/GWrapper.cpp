// GWrapper: item tables, state, enabling and showing of a control group.
#include "winnt40/GWrapper.h"

#include "platform/win32/user/winuser.h"
#include "winnt40/GBinding.h"

namespace {

// The help id that means none, besides 0.
constexpr DWORD kNoHelp = 0xFFFFFFFFU;

}  // namespace

std::uint32_t& ControlCommandCount() {
  // One counter per thread, starting at 0.
  thread_local std::uint32_t count = 0;
  return count;
}

GWrapper::GWrapper(const GItemEntry* table, GBinding* binding) : binding_(binding) {
  if (table != nullptr) {
    // Entries are copied up to the first whose item is 0, and then a fresh {0, 0} entry is
    // appended, so ItemCount() = size - 1 always holds; a null table gives zero items.
    for (const GItemEntry* entry = table; entry->item != 0; ++entry) {
      table_.push_back(*entry);
    }
  }
  table_.push_back(GItemEntry{0, 0});
}

GWrapper::~GWrapper() = default;

void GWrapper::Refresh(std::int32_t force) {
  UpdateState();
  Display(force);
}

std::int32_t GWrapper::HandleMessage(UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/) {
  if (message == WM_COMMAND) {
    Read();
    return 1;
  }
  return 0;
}

bool GWrapper::OwnsWindow(HWND window) {
  // A wrapper not yet attached has no items to match.
  if (window == nullptr || window_ == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < ItemCount(); ++i) {
    if (GetItem(i) == window) {
      return true;
    }
  }
  return false;
}

bool GWrapper::HasItemId(DWORD id) {
  for (std::size_t i = 0; i < ItemCount(); ++i) {
    if (table_[i].item == id) {
      return true;
    }
  }
  return false;
}

bool GWrapper::HasHelp() const {
  for (std::size_t i = 0; i < ItemCount(); ++i) {
    // E.g. entries {101, 0} and {102, 0xFFFFFFFF} alone give false; adding {103, 5} makes it true.
    if (table_[i].help != 0 && table_[i].help != kNoHelp) {
      return true;
    }
  }
  return false;
}

void GWrapper::SetState(std::int32_t state) {
  switch (state) {
    case 0:
      Show(1);
      Enable(1);
      break;
    case 1:
      Show(1);
      Enable(0);
      break;
    // Any state other than 0 and 1 hides the group and leaves its enabling as it was.
    default:
      Show(0);
      break;
  }
}

void GWrapper::Enable(std::int32_t flag) {
  flag = flag != 0 ? 1 : 0;
  // Only the first call after Attach, or a changed flag, reaches the items.
  if (enabled_set_ != 0 && flag == enabled_) {
    return;
  }
  enabled_ = flag;
  enabled_set_ = 1;
  for (std::size_t i = 0; i < ItemCount(); ++i) {
    EnableItem(i, flag);
  }
}

void GWrapper::EnableItem(std::size_t index, std::int32_t flag) {
  // Access bit 0 of the binding forces every item disabled, whatever the caller asked.
  if (binding_ != nullptr && (binding_->GetAccessBits() & 1U) != 0) {
    flag = 0;
  }
  // An item is not enabled while the group is disabled; Enable stores enabled_ before its loop, so
  // its own enabling gets through.
  if (flag != 0 && enabled_ == 0) {
    return;
  }
  if (HWND item = GetItem(index)) {
    EnableWindow(item, flag != 0 ? TRUE : FALSE);
  }
}

void GWrapper::Show(std::int32_t flag) {
  flag = flag != 0 ? 1 : 0;
  if (visible_set_ != 0 && flag == visible_) {
    return;
  }
  visible_ = flag;
  visible_set_ = 1;
  for (std::size_t i = 0; i < ItemCount(); ++i) {
    ShowItem(i, flag);
  }
}

void GWrapper::ShowItem(std::size_t index, std::int32_t flag) {
  // An item is not shown while the group is hidden; Show stores visible_ first.
  if (flag != 0 && visible_ == 0) {
    return;
  }
  if (HWND item = GetItem(index)) {
    ShowWindow(item, flag != 0 ? SW_SHOW : SW_HIDE);
  }
}

bool GWrapper::IsCommandFrom(UINT message, WPARAM wparam, std::size_t index, WORD code) const {
  // E.g. item 0 with id 1001 sending CBN_SELCHANGE: the low word of wparam is 1001 and the high
  // word is CBN_SELCHANGE, so the result is true.
  return message == WM_COMMAND && LOWORD(wparam) == GetItemId(index) && HIWORD(wparam) == code;
}

std::int32_t GWrapper::ReadOnSelectionChange(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) {
    // A qualified call reaches the base version directly, not through virtual dispatch, so an
    // override that delegates here is not entered again.
    return GWrapper::HandleMessage(message, wparam, lparam);
  }
  if (!IsCommandFrom(message, wparam, 0, CBN_SELCHANGE)) {
    return 0;
  }
  Read();
  return 1;
}

DWORD GWrapper::GetItemId(std::size_t index) const {
  return index < ItemCount() ? table_[index].item : 0;
}

HWND GWrapper::GetItem(std::size_t index) const {
  if (window_ == nullptr || index >= ItemCount()) {
    return nullptr;
  }
  // Looked up by id on each call rather than cached, so it follows the current page window.
  return GetDlgItem(window_, static_cast<int>(table_[index].item));
}

void GWrapper::Attach(HWND window) {
  // Clearing the *_set_ flags makes the next Enable and Show reach every item, even with an
  // unchanged flag.
  window_ = window;
  visible_ = 1;
  enabled_ = 1;
  visible_set_ = 0;
  enabled_set_ = 0;
  InitControls();
}

int GWrapper::ShowMessage(HWND window, const char16_t* text, const char16_t* title, UINT flags) {
  return MessageBoxW(window, text, title, flags);
}
