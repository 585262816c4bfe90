// The Custom Paper Size dialog through velui's real document sheet: the units and the typed and
// stepped sizes, a custom paper saved, renamed and deleted as spooler forms, a rename whose add
// fails, too many forms, and the paper chosen by Close reaching the record after OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/profile.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

struct Form {
  std::u16string name;
  LONG cx;
  LONG cy;
  bool operator==(const Form&) const = default;
};

void PrintTo(const Form& form, std::ostream* out) {
  *out << std::string(form.name.begin(), form.name.end()) << " " << form.cx << " x " << form.cy;
}

// Edits the name combo's text as typing does. The compiled template gives the combo the style of
// a drop-down list (the resource compiler adds the default CBS_SIMPLE to CBS_DROPDOWN), so it is
// first made the editable drop-down the dialog is meant to have.
void EditName(HWND dialog, std::u16string_view text) {
  HWND combo = GetDlgItem(dialog, IDC_PAPER_NAME_COMBO);
  const LONG_PTR style = GetWindowLongPtrW(combo, GWL_STYLE);
  SetWindowLongPtrW(combo, GWL_STYLE, (style & ~LONG_PTR{3}) | CBS_DROPDOWN);
  SetDlgItemTextW(dialog, IDC_PAPER_NAME_COMBO, std::u16string(text).c_str());
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAPER_NAME_COMBO, CBN_EDITCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PAPER_NAME_COMBO)));
}

// The user forms of the printer.
std::vector<Form> UserForms(HANDLE printer) {
  DWORD needed = 0;
  DWORD count = 0;
  (void)EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  std::vector<Form> forms;
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
    return forms;
  }
  const auto* infos = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (infos[i].Flags == 0) {
      forms.push_back({infos[i].pName, infos[i].Size.cx, infos[i].Size.cy});
    }
  }
  return forms;
}

std::u16string ItemText(HWND dialog, int id) {
  char16_t text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

class CustomPaperSheetTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    platform::ResetWindowing();
    platform::SetProfileString(u"intl", u"iMeasure", u"0");
    platform::SetProfileString(u"intl", u"sDecimal", u",");
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
    platform::ResetWindowing();
    VeluiFixture::TearDown();
  }
  // Opens the document sheet, runs `dialog` in the Custom Paper Size dialog opened from the Paper
  // tab, then presses OK (or Cancel); the record written out.
  std::vector<std::uint8_t> Run(const platform::UserHandler& dialog, bool ok = true) {
    std::vector<std::uint8_t> in = DefaultRecord();
    std::vector<std::uint8_t> out(in.size());
    user_.OnDialog(IDD_CUSTOM_PAPER, dialog);
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Paper"));
      ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
      EXPECT_TRUE(ok ? user.Ok() : user.Cancel());
    });
    std::u16string name = Name();
    printer_ = OpenPrinter(true);
    (void)DocumentPropertiesW(nullptr, printer_, name.data(), AsRecord(out), AsRecord(in),
                              DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    return out;
  }
  ScriptedUser user_;
  std::vector<std::string> errors_;
  HANDLE printer_ = nullptr;
};

TEST_F(CustomPaperSheetTest, SavesRenamesAndDeletesACustomPaper) {
  std::vector<std::vector<Form>> steps;
  HANDLE watch = OpenPrinter();
  Run([&](ScriptedUser& user) {
    HWND dialog = user.Target();
    // Millimetres by the system's measure: Letter's width of 215,900 micrometres shows 216.
    EXPECT_EQ(ItemText(dialog, IDC_UNITS_BUTTON), u"Use Inches");
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"216");
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Save");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_MM)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_INCHES)));
    ASSERT_TRUE(user.Click(IDC_UNITS_BUTTON));
    EXPECT_EQ(ItemText(dialog, IDC_UNITS_BUTTON), u"Use Millimeters");
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"8,50");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_INCHES)));

    // Typed with the comma, then one step up to the next tenth; a size out of range is dropped.
    ASSERT_TRUE(user.Set(IDC_WIDTH_EDIT, u"5,505"));
    ASSERT_TRUE(user.Leave(IDC_WIDTH_EDIT));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"5,51");
    ASSERT_TRUE(user.Step(IDC_WIDTH_UPDOWN, 1));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"5,60");
    ASSERT_TRUE(user.Set(IDC_HEIGHT_EDIT, u"99"));
    ASSERT_TRUE(user.Leave(IDC_HEIGHT_EDIT));
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_EDIT), u"11,00");
    ASSERT_TRUE(user.Set(IDC_HEIGHT_EDIT, u"9"));
    ASSERT_TRUE(user.Leave(IDC_HEIGHT_EDIT));

    EditName(user.Target(), u"Cards");
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Delete");

    // Editing the name of a saved paper renames it.
    EditName(dialog, u"CardsX");
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Rename");
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Delete");

    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Save");
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_COMBO), u"Untitled");
    ASSERT_TRUE(user.Click(8));
  });
  ASSERT_EQ(steps.size(), 3U);
  EXPECT_EQ(steps[0], (std::vector<Form>{{u"Cards", 142240, 228600}}));
  ASSERT_EQ(steps[1].size(), 1U);
  EXPECT_EQ(steps[1][0].cx, 142240);
  EXPECT_EQ(steps[1][0].name, u"CardsX");
  EXPECT_TRUE(steps[2].empty());
  ClosePrinter(watch);
}

TEST_F(CustomPaperSheetTest, ClosingOnASavedPaperSelectsIt) {
  const std::vector<std::uint8_t> out = Run([&](ScriptedUser& user) {
    EditName(user.Target(), u"Wide");
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    ASSERT_TRUE(user.Click(8));
  });
  std::vector<std::uint8_t> copy = out;
  const DEVMODEW* record = AsRecord(copy);
  EXPECT_EQ(std::u16string(record->dmFormName), u"Wide");
  EXPECT_EQ(UserForms(printer_), (std::vector<Form>{{u"Wide", 215900, 279400}}));
}

TEST_F(CustomPaperSheetTest, FailedRenameKeepsTheOldPaperAndTooManyFormsIsReported) {
  HANDLE watch = OpenPrinter();
  std::vector<Form> after_rename;
  Run([&](ScriptedUser& user) {
    EditName(user.Target(), u"Old");
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    EditName(user.Target(), u"New");
    platform::FailCalls("AddFormW", 0, 1);
    user.ExpectMessageBox(
        u"There are too many custom papers defined.  Please delete some before adding new ones.",
        u"Custom Paper Problem", MB_OK | 0x10, 1);
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    after_rename = UserForms(watch);
    ASSERT_TRUE(user.Click(8));
  });
  EXPECT_EQ(after_rename, (std::vector<Form>{{u"Old", 215900, 279400}}));
  ClosePrinter(watch);
}

}  // namespace
}  // namespace vel::test
