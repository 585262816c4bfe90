// ListControl: what GComboBox and GListBox share: a list control of a dialog named by its window
// and 16-bit item id, driven through the control's messages. Indices and data answer 65535 for
// "none".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PlatformTypes.h"

namespace vel {

// The messages of one kind of list control.
struct ListMessages {
  UINT reset_content;
  UINT delete_item;
  UINT get_cur_sel;
  UINT set_cur_sel;
  UINT get_item_data;
  UINT set_item_data;
  UINT get_count;
  UINT add_string;
  UINT get_text;
  UINT get_text_len;
};

class ListControl {
 public:
  static constexpr std::uint16_t kNone = 65535;

  void Attach(HWND dialog, std::uint16_t id) {
    dialog_ = dialog;
    id_ = id;
  }
  void ResetContent();
  void DeleteItem(std::uint16_t index);
  std::uint16_t GetCurSel() const;
  void SetCurSel(std::uint16_t index);
  std::uint32_t GetItemData(std::uint16_t index) const;
  void SetItemData(std::uint16_t index, std::uint32_t data);
  std::uint16_t GetCount() const;
  std::uint16_t AddString(std::u16string_view text);
  // Adds the text and sets its data: the index, or 65535.
  std::uint16_t AddItem(std::u16string_view text, std::uint32_t data);
  // Selects the first entry whose data equals; nothing when none does.
  void SelectByData(std::uint32_t data);
  // Selects the first entry whose text equals exactly: true when one did.
  bool SelectByText(std::u16string_view text);
  // The selected entry's data, 65535 when nothing is selected.
  std::uint32_t GetSelectedData() const;
  std::u16string GetSelectedText() const;
  std::u16string GetText(std::uint16_t index) const;
  // The control's own window text (a combo box's edit part).
  std::u16string GetEditText() const;
  void SetText(std::u16string_view text);

  HWND Dialog() const { return dialog_; }
  std::uint16_t Id() const { return id_; }

 protected:
  explicit ListControl(const ListMessages& messages) : messages_(messages) {}

 private:
  LONG_PTR Send(UINT message, WPARAM wparam, LPARAM lparam) const;

  const ListMessages& messages_;
  HWND dialog_ = nullptr;
  std::uint16_t id_ = 0;
};

}  // namespace vel
