// The Custom Paper Size dialog (8000) and the Paper tab's "Custom..." button (2016) that opens it.
//
// Custom papers are the spooler's user forms: saving one stores a form at once (shared with other
// programs, so Cancel of the sheet never takes it back), and the settings' list of custom sizes
// (276) is collected from the forms again after every change. The dialog edits one custom size,
// kept in UI state 0x40000019 between openings, in hundredths of an inch (unit 0) while it shows
// inches and in micrometres (unit 3) while it shows millimetres.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "winnt40/GBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GWrapper.h"

class GCustomMediaSize;
class GDriverObject;

namespace vel::key {
// The custom size being edited in the Custom Paper Size dialog.
inline constexpr std::uint32_t kEditedCustomSize = 0x40000019;
}  // namespace vel::key

// The session's custom papers and the size being edited. Every control of the dialog has its own
// binding; they share the edited size through the UI state.
class GPaperSizeBinding : public GBinding {
 public:
  static constexpr std::uint16_t kFirstCustomPaper = 16384;
  static constexpr std::uint16_t kLastCustomPaper = 17383;
  static constexpr std::uint16_t kLargestSizeMedia = 17384;
  static constexpr std::uint16_t kSmallestSizeMedia = 17385;

  explicit GPaperSizeBinding(GUISession* session) : GBinding(session) {}
  std::uint16_t GetValue() override;
  using GBinding::GetValue;

  // The unit in force: 0 (inches) or 3 (millimetres), by 285 or else the system's measure.
  std::uint32_t Unit();
  // Switches the unit: the edited size follows and 285 is stored (1 inches, 2 millimetres).
  void SetUnit(std::uint32_t unit);
  // The edited size, created on demand (in the unit in force).
  GCustomMediaSize* Edited();
  // Makes the edited size the paper `media_id`: a copy of a custom paper, or a new unnamed size of
  // a standard paper's dimensions.
  void LoadPaper(std::uint16_t media_id);
  // The smallest and largest size the printer takes, in the unit in force: index 0 width, 1 height.
  void GetLimits(std::uint32_t* minimum, std::uint32_t* maximum);
  // The custom paper with the id, or null (the list is collected from the forms first).
  const GCustomMediaSize* FindMediaById(std::uint16_t media_id);
  const GCustomMediaSize* FindByName(const std::string& name);
  // The custom papers' names and ids, in form order.
  std::vector<std::pair<std::string, std::uint16_t>> Papers();
  // Stores the edited size as a form, turned to portrait first: 1, or 0 when no form could be
  // added (or overwritten). The edited size takes the new paper's id.
  std::int32_t SaveEdited(bool overwrite);
  // Deletes the form of that name: 1 or 0.
  std::int32_t DeletePaper(const std::string& name);
  // Whether a paper of the spooler that is no custom one (a built-in or a printer's form) has this
  // name, compared as the spooler compares names.
  bool IsStandardPaperName(const std::u16string& name);

 private:
  GDriverObject* Driver();
  void Refresh();
};

// Name combo 2050, action button 2051 ("Save", "Rename", "Delete") and the Close button (8).
class GCustomPaperNameWrapper : public GWrapper {
 public:
  enum class Action { kSave, kRename, kDelete };

  GCustomPaperNameWrapper(const GItemEntry* table, GPaperSizeBinding* binding);
  void InitControls() override;
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  // Forced: the list again, and the state from the paper size (a custom paper: Delete).
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }

  Action State() const { return state_; }

 private:
  GPaperSizeBinding* Size() const { return static_cast<GPaperSizeBinding*>(Binding()); }
  void Fill();
  void SetAction(Action action);
  // The combo's text as the edited size's name ("Untitled" for none).
  void StoreName();
  // Whether the combo's name cannot be kept as typed: letters the stored name cannot hold, more
  // than the 31 characters a record's paper name holds, or a standard paper's name. A box says
  // which.
  bool NameRefused();
  static constexpr std::size_t kLongestName = 31;
  void Save();
  void Rename();
  void Delete();
  void Reset();
  int Problem(UINT text_id, UINT flags);

  GComboBox combo_;
  Action state_ = Action::kSave;
  std::string old_name_;
};

// Width (11411, 11412, 11430, 11432, 11434) or height (11421, 11422, 11431, 11433, 11435): the
// edit, its up-down, the "in." and "mm." labels, and the text of the range the printer takes
// ("(3.00 to 12.28)" in the unit shown).
class GCustomSizeWrapper : public GWrapper {
 public:
  GCustomSizeWrapper(const GItemEntry* table, GPaperSizeBinding* binding, std::size_t dimension)
      : GWrapper(table, binding), dimension_(dimension) {}
  void InitControls() override;
  // EN_KILLFOCUS takes the edit's value or, when it is no number of the range, says so (message
  // 11013 or 11014 with the range) and leaves the typed text in the edit (the size keeps its
  // value); UDN_DELTAPOS steps; WM_VSCROLL of the up-down puts the caret at the start.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  // Takes the edit's value when it lies in the range; the edit then shows the stored value.
  void Read() override;
  void UpdateState() override { SetState(Binding()->GetState()); }

 private:
  GPaperSizeBinding* Size() const { return static_cast<GPaperSizeBinding*>(Binding()); }
  void Store(std::uint32_t value);
  // The edit's value when it is a number of the range.
  std::optional<std::uint32_t> Typed();
  // The range in the unit in force: "<minimum>" and "<maximum>" as the edit would show them.
  std::pair<std::u16string, std::u16string> Range();

  std::size_t dimension_;
};

class GCustomWidthWrapper : public GCustomSizeWrapper {
 public:
  GCustomWidthWrapper(const GItemEntry* table, GPaperSizeBinding* binding)
      : GCustomSizeWrapper(table, binding, 0) {}
};
class GCustomHeightWrapper : public GCustomSizeWrapper {
 public:
  GCustomHeightWrapper(const GItemEntry* table, GPaperSizeBinding* binding)
      : GCustomSizeWrapper(table, binding, 1) {}
};

// Button 2052: "Use Millimeters" while inches are shown, "Use Inches" while millimetres are.
class GPaperUnitsWrapper : public GWrapper {
 public:
  GPaperUnitsWrapper(const GItemEntry* table, GPaperSizeBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }

 private:
  GPaperSizeBinding* Size() const { return static_cast<GPaperSizeBinding*>(Binding()); }
};

// "Custom..." (2016): the current paper becomes the edited size and the dialog runs.
class GCustomPaperButtonWrapper : public GWrapper {
 public:
  GCustomPaperButtonWrapper(const GItemEntry* table, GPaperSizeBinding* binding)
      : GWrapper(table, binding) {}
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t) override {}
  void Read() override {}
  void UpdateState() override { SetState(Binding()->GetState()); }

  // Runs dialog 8000 over the session with the owner window; the closing button's id.
  static INT_PTR RunCustomPaperDialog(GUISession* session, HWND owner);
};
