// GWrapper: the view half of a control group: a few dialog items of a page, listed in an item
// table, that show the binding's value, read the user's input back into it and follow its state
// (enabled, disabled, hidden).
//
// The item table is an owned copy of the constructor's table of 8-byte entries, ended by an entry
// whose item id is 0; index 0 is the group's main item. The table doubles as the help-id array of
// WinHelpA (HELP_WM_HELP, HELP_CONTEXTMENU); a help id of 0 or -1 means none.
//
// Enabling and showing remember the last flag: telling the same again sends nothing. While the
// settings may not be changed (access bit 0 of the binding) every item stays disabled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PlatformTypes.h"

class GBinding;

// One entry of an item table: the dialog item id and its help context id.
struct GItemEntry {
  DWORD item;
  DWORD help;
};
static_assert(sizeof(GItemEntry) == 8);

// The commands that the controls of this thread's pages and dialogs have sent, the buttons that
// close a dialog (1, 2, 8) and Help (9) not counted: a count that moved between two moments tells
// that the user did something with a control in between.
std::uint32_t& ControlCommandCount();

class GWrapper {
 public:
  // Copies `table` up to and with its terminating entry; takes the binding over (may be null).
  GWrapper(const GItemEntry* table, GBinding* binding);
  GWrapper(const GWrapper&) = delete;
  GWrapper& operator=(const GWrapper&) = delete;
  virtual ~GWrapper();

  // UpdateState, then Display.
  virtual void Refresh(std::int32_t force);
  // WM_COMMAND: Read and answer 1 ("changed"); anything else 0.
  virtual std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // When the wrapper is attached to the page window.
  virtual void InitControls() {}
  virtual bool OwnsWindow(HWND window);
  virtual bool HasItemId(DWORD id);
  virtual bool IsSame(const GWrapper* other) { return other == this; }
  virtual const GItemEntry* GetItemTable() { return table_.data(); }
  // Shows the binding's value (force 0: only when the binding changed).
  virtual void Display(std::int32_t force) = 0;
  // Reads the controls into the binding.
  virtual void Read() = 0;
  // Applies the binding's state.
  virtual void UpdateState() = 0;
  // Asked when the page or dialog would close (PSN_KILLACTIVE, OK): true keeps it open, after the
  // wrapper has told the user why (a typed number out of its range stays to be corrected instead
  // of being lost).
  virtual bool KeepsPageOpen() { return false; }
  // 0: show and enable all; 1: show all, disable all; 2: hide all.
  virtual void SetState(std::int32_t state);
  virtual void Enable(std::int32_t flag);
  virtual void EnableItem(std::size_t index, std::int32_t flag);
  virtual void Show(std::int32_t flag);
  virtual void ShowItem(std::size_t index, std::int32_t flag);
  virtual HWND GetWindow() { return window_; }

  // The item id at an index (0 past the table).
  DWORD GetItemId(std::size_t index) const;
  // The item's window (null before Attach or for a missing item).
  HWND GetItem(std::size_t index) const;
  // Entries before the terminator.
  std::size_t ItemCount() const { return table_.size() - 1; }
  // Stores the page window, resets the flags (enabled, visible, neither set yet), InitControls.
  void Attach(HWND window);
  int ShowMessage(HWND window, const char16_t* text, const char16_t* title, UINT flags);
  GBinding* Binding() const { return binding_.get(); }
  // True when some entry has a help id other than 0 and -1.
  bool HasHelp() const;

 protected:
  // True for WM_COMMAND with the notification `code` from the item at `index`.
  bool IsCommandFrom(UINT message, WPARAM wparam, std::size_t index, WORD code) const;
  // The handling of a wrapper whose item 0 is a combo box: its selection change is read (1),
  // another command is not the wrapper's (0), and any other message goes to GWrapper.
  std::int32_t ReadOnSelectionChange(UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  std::int32_t visible_ = 1;
  std::int32_t enabled_ = 1;
  std::int32_t visible_set_ = 0;
  std::int32_t enabled_set_ = 0;
  std::vector<GItemEntry> table_;
  std::unique_ptr<GBinding> binding_;
};
