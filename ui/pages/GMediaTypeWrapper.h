// GMediaTypeWrapper and GMediaTypeBinding: the paper-type combo box of the Paper tab (item 2018).
//
// The setting is the media type's name, a string: key 261 for the first (or all) pages, 262 for
// the other pages; which one the tab edits is UI-state 0x40000043 (0 the first or all pages).
// Eleven fixed names and "automatic" (the empty name) show the resource module's display texts
// 11101-11112 and carry their string id as the entry's data; every other name is a user type of
// the configuration's media names (235), stored and shown unchanged, with data 11113, 11114, ...
// in list order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "winnt40/GBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GWrapper.h"

class GIterator;

class GMediaTypeBinding : public GBinding {
 public:
  // Data of the first user type.
  static constexpr std::uint32_t kFirstUserType = 11113;

  explicit GMediaTypeBinding(GUISession* session);
  ~GMediaTypeBinding() override;

  // The current type as the combo shows it (a fixed name by its display text).
  std::u16string GetText();
  // Stores the chosen entry: a fixed entry's name by its data, "automatic" as the empty name, a
  // user type by its text. With the first page set edited, key 261, and 262 too while
  // "Use different paper for first page" (264) is off; else key 262 only.
  void SetText(std::u16string_view text, std::uint32_t data);
  // A pending change of 0x40000043, 261, 262, 264 or 235.
  bool HasChanged() override;
  // Starts a new walk over the media names (the previous iterator goes); false without names.
  bool ResetNames();
  // The next user type's name; false at the end.
  bool NextName(std::u16string* name);

  // The stored name of a fixed type's display string id (11101-11112), or false.
  static bool FixedName(std::uint32_t string_id, std::string_view* name);
  // The display string id of a stored name, or 0 for a user type.
  static std::uint32_t FixedStringId(std::string_view name);

 private:
  std::uint32_t EditedKey();

  GIterator* names_ = nullptr;
};

class GMediaTypeWrapper : public GWrapper {
 public:
  // `table`: the combo box first.
  GMediaTypeWrapper(const GItemEntry* table, GMediaTypeBinding* binding);

  void InitControls() override;
  // CBN_SELCHANGE of the combo: the selection is stored, answer 1; the combo's other
  // notifications answer 0.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;

 private:
  GMediaTypeBinding* TypeBinding() const { return static_cast<GMediaTypeBinding*>(Binding()); }
  void Fill();

  GComboBox combo_;
};
