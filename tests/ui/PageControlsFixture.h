// The fixture of the controls tests: the UI host tests' session over settings that hold every key
// the paper-type, accessory and Configure controls touch, a configuration with the offered
// accessories and the work-space range, and a page object on a dialog made from a template of the
// resource module, driven by the scripted user.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/prsht.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GWrapper.h"

namespace vel::test {

class PageControlsTest : public UiSessionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A page of the dialog template `dialog_id` (the page takes the wrappers over); the dialog is
  // made at Open.
  void AddControl(GWrapper* wrapper) { wrappers_.push_back(wrapper); }
  // Makes the page and its dialog (WM_INITDIALOG attaches and shows every control) and makes the
  // dialog the scripted user's target.
  void Open(std::uint16_t dialog_id);
  // The dialog's item.
  HWND Item(int id) const;
  bool Checked(int id) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  std::u16string Text(int id) const;
  // The entries of a combo box, in order, and the selected one's text.
  std::vector<std::u16string> Entries(int id) const;
  std::u16string Selected(int id) const;

  std::uint16_t Value(std::uint32_t key);
  std::string String(std::uint32_t key);
  // Writes a setting outside any update (the session's records are cleared afterwards).
  void Put(std::uint32_t key, std::uint16_t value);
  void PutString(std::uint32_t key, const std::string& text);
  // Replaces the configuration's entry of `key` by an enumeration of these values.
  void Offer(std::uint32_t key, const std::vector<std::uint16_t>& values);
  void PutConfiguration(std::uint32_t key, std::uint16_t value);

  platform::ScriptedUser user_;
  std::vector<std::string> errors_;
  HWND frame_ = nullptr;
  HWND dialog_ = nullptr;

 private:
  std::vector<GWrapper*> wrappers_;
  std::unique_ptr<GPropertyPage> page_;
  PROPSHEETPAGEW record_{};
  GPageRecord page_record_;
};

}  // namespace vel::test
