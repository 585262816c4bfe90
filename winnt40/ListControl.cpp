// ListControl: the list messages of combo boxes and list boxes.
#include "winnt40/ListControl.h"

#include <vector>

#include "platform/win32/user/winuser.h"

namespace vel {

namespace {

// Negative answers (the error codes these list messages return) and answers of 65535 or more both
// become kNone. So -1 or 70000 reads as "none", and every valid index fits 16 bits.
std::uint16_t IndexOrNone(LRESULT answer) {
  return answer < 0 || answer >= ListControl::kNone ? ListControl::kNone
                                                    : static_cast<std::uint16_t>(answer);
}

}  // namespace

// Every message goes to the child whose id was given to Attach, addressed through the dialog's
// window.
LRESULT ListControl::Send(UINT message, WPARAM wparam, LPARAM lparam) const {
  return SendDlgItemMessageW(dialog_, id_, message, wparam, lparam);
}

void ListControl::ResetContent() {
  Send(messages_.reset_content, 0, 0);
}

void ListControl::DeleteItem(std::uint16_t index) {
  Send(messages_.delete_item, index, 0);
}

std::uint16_t ListControl::GetCurSel() const {
  return IndexOrNone(Send(messages_.get_cur_sel, 0, 0));
}

void ListControl::SetCurSel(std::uint16_t index) {
  // kNone is sent as -1, which these messages take as clearing the selection rather than selecting
  // item 65535.
  Send(messages_.set_cur_sel, index == kNone ? static_cast<WPARAM>(-1) : index, 0);
}

std::uint32_t ListControl::GetItemData(std::uint16_t index) const {
  return static_cast<std::uint32_t>(Send(messages_.get_item_data, index, 0));
}

void ListControl::SetItemData(std::uint16_t index, std::uint32_t data) {
  Send(messages_.set_item_data, index, static_cast<LPARAM>(data));
}

std::uint16_t ListControl::GetCount() const {
  const LRESULT count = Send(messages_.get_count, 0, 0);
  // A negative (error) count reads as an empty list, so the selection loops below run zero times.
  return count < 0 ? 0 : static_cast<std::uint16_t>(count);
}

std::uint16_t ListControl::AddString(std::u16string_view text) {
  // The view need not end in a NUL, so it is copied into a string whose c_str() the control can
  // read.
  const std::u16string copy(text);
  return IndexOrNone(Send(messages_.add_string, 0, reinterpret_cast<LPARAM>(copy.c_str())));
}

std::uint16_t ListControl::AddItem(std::u16string_view text, std::uint32_t data) {
  const std::uint16_t index = AddString(text);
  // Data is attached only when the string was added; a failed add answers kNone with nothing set.
  if (index != kNone) {
    SetItemData(index, data);
  }
  return index;
}

void ListControl::SelectByData(std::uint32_t data) {
  const std::uint16_t count = GetCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (GetItemData(i) == data) {
      SetCurSel(i);
      return;
    }
  }
}

bool ListControl::SelectByText(std::u16string_view text) {
  const std::uint16_t count = GetCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (GetText(i) == text) {
      SetCurSel(i);
      return true;
    }
  }
  return false;
}

std::uint32_t ListControl::GetSelectedData() const {
  const std::uint16_t index = GetCurSel();
  // kNone widens to 65535, so an entry whose data is 65535 reads the same as no selection.
  return index == kNone ? kNone : GetItemData(index);
}

std::u16string ListControl::GetText(std::uint16_t index) const {
  const LRESULT length = Send(messages_.get_text_len, index, 0);
  if (length < 0) {
    return std::u16string();
  }
  // One slot more than the reported length holds the NUL. The buffer starts zeroed, so the string
  // built from it ends where the copied text ends.
  std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
  const LRESULT copied = Send(messages_.get_text, index, reinterpret_cast<LPARAM>(buffer.data()));
  return copied < 0 ? std::u16string() : std::u16string(buffer.data());
}

std::u16string ListControl::GetSelectedText() const {
  const std::uint16_t index = GetCurSel();
  return index == kNone ? std::u16string() : GetText(index);
}

std::u16string ListControl::GetEditText() const {
  HWND item = GetDlgItem(dialog_, id_);
  const int length = GetWindowTextLengthW(item);
  std::vector<char16_t> buffer(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
  GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data());
}

void ListControl::SetText(std::u16string_view text) {
  const std::u16string copy(text);
  SetDlgItemTextW(dialog_, id_, copy.c_str());
}

}  // namespace vel
