// The Custom Paper Size dialog through velui's real document sheet: the units and the typed and
// stepped sizes, a custom paper saved, renamed and deleted as spooler forms, a rename whose add
// fails, the replace question, a name in use, too many forms, the paper size following its paper
// by name when the forms move (or falling back to Letter when it goes), and the paper chosen by
// Close reaching the record after OK.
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

// The action button's caption with the dialog's default button: "Save 2051", "Delete 8".
std::string ActionState(HWND dialog) {
  const std::u16string caption = ItemText(dialog, IDC_PAPER_NAME_ACTION);
  const auto answer = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
  return std::string(caption.begin(), caption.end()) + " " +
         (HIWORD(answer) == DC_HASDEFID ? std::to_string(LOWORD(answer)) : "none");
}

class CustomPaperSheetTest : public VeluiSheetFixture {
 protected:
  void SetUp() override {
    VeluiSheetFixture::SetUp();
    platform::SetProfileString(u"intl", u"iMeasure", u"0");
    platform::SetProfileString(u"intl", u"sDecimal", u",");
  }
  // Opens the document sheet, runs `dialog` in the Custom Paper Size dialog opened from the Paper
  // tab, then presses OK; the record written out.
  std::vector<std::uint8_t> Run(const platform::UserHandler& dialog) {
    user_.OnDialog(IDD_CUSTOM_PAPER, dialog);
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Paper"));
      ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
      EXPECT_TRUE(user.Ok());
    });
    return RunDocumentSheet(IDOK);
  }
};

TEST_F(CustomPaperSheetTest, SavesRenamesAndDeletesACustomPaper) {
  std::vector<std::vector<Form>> steps;
  HANDLE watch = OpenPrinter();
  Run([&](ScriptedUser& user) {
    HWND dialog = user.Target();
    // Millimetres by the system's measure: Letter's width of 215,900 micrometres shows 216.
    EXPECT_EQ(ItemText(dialog, IDC_UNITS_BUTTON), u"Use Inches");
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"216");
    EXPECT_EQ(ActionState(dialog), "Save 2051");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_MM)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_INCHES)));
    ASSERT_TRUE(user.Click(IDC_UNITS_BUTTON));
    EXPECT_EQ(ItemText(dialog, IDC_UNITS_BUTTON), u"Use Millimeters");
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"8,50");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_WIDTH_INCHES)));

    // Typed with the comma, then one step up to the next tenth; a size out of range is refused
    // where it was typed (RefusesASizeOutOfRangeWithTheRange).
    ASSERT_TRUE(user.Set(IDC_WIDTH_EDIT, u"5,505"));
    ASSERT_TRUE(user.Leave(IDC_WIDTH_EDIT));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"5,51");
    ASSERT_TRUE(user.Step(IDC_WIDTH_UPDOWN, 1));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"5,60");
    user.ExpectMessageBox(
        u"The printer takes a height from 5,00 to 14,00 in.  Please type a height in that range, "
        u"with the decimals after \",\".",
        u"Custom Paper Problem", MB_OK | 0x10, IDOK);
    ASSERT_TRUE(user.Set(IDC_HEIGHT_EDIT, u"99"));
    ASSERT_TRUE(user.Leave(IDC_HEIGHT_EDIT));
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_EDIT), u"99");
    ASSERT_TRUE(user.Set(IDC_HEIGHT_EDIT, u"9"));
    ASSERT_TRUE(user.Leave(IDC_HEIGHT_EDIT));

    ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"Cards"));
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ActionState(dialog), "Delete 8");

    // Editing the name of a saved paper renames it.
    ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"CardsX"));
    EXPECT_EQ(ActionState(dialog), "Rename 2051");
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ActionState(dialog), "Delete 8");

    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    steps.push_back(UserForms(watch));
    EXPECT_EQ(ActionState(dialog), "Save 2051");
    EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_COMBO), u"Untitled");
    ASSERT_TRUE(user.Click(8));
  });
  ASSERT_EQ(steps.size(), 3U);
  EXPECT_EQ(steps[0], (std::vector<Form>{{u"Cards", 142240, 228600}}));
  ASSERT_EQ(steps[1].size(), 1U);
  EXPECT_EQ(steps[1][0].cx, 142240);
  EXPECT_EQ(steps[1][0].name, u"CardsX");
  EXPECT_TRUE(steps[2].empty());
}

// The dialog shows the range the printer takes in the unit shown; a typed width that is no number
// of it is refused where it was typed: a box names the range, the text stays in the edit, and the
// size keeps its width.
TEST_F(CustomPaperSheetTest, RefusesASizeOutOfRangeWithTheRange) {
  Run([&](ScriptedUser& user) {
    HWND dialog = user.Target();
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_RANGE), u"(76 to 216)");
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_RANGE), u"(127 to 356)");
    ASSERT_TRUE(user.Click(IDC_UNITS_BUTTON));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_RANGE), u"(3,00 to 8,50)");
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_RANGE), u"(5,00 to 14,00)");
    for (const char16_t* typed : {u"0", u"-5", u"99", u"abc", u"2,99"}) {
      SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
      user.ExpectMessageBox(
          u"The printer takes a width from 3,00 to 8,50 in.  Please type a width in that range, "
          u"with the decimals after \",\".",
          u"Custom Paper Problem", MB_OK | 0x10, IDOK);
      ASSERT_TRUE(user.Set(IDC_WIDTH_EDIT, typed));
      ASSERT_TRUE(user.Leave(IDC_WIDTH_EDIT));
      EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), typed);
      EXPECT_EQ(user.PendingMessageBoxes(), 0U);
    }
    // The width kept is Letter's: a step down from it.
    ASSERT_TRUE(user.Step(IDC_WIDTH_UPDOWN, -1));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"8,40");
    ASSERT_TRUE(user.Click(8));
  });
}

// Legal in landscape opens as 14 by 8.5 inches: saved, the form is portrait; Close makes it the
// paper size, named in the record with its paper id (the spooler's 1-based form index).
TEST_F(CustomPaperSheetTest, SavesPortraitAndClosingSelectsThePaper) {
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    HWND dialog = user.Target();
    ASSERT_TRUE(user.Click(IDC_UNITS_BUTTON));
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"14,00");
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_EDIT), u"8,50");
    ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"Wide"));
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Basics"));
    ASSERT_TRUE(user.Check(IDC_LANDSCAPE, true));
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"Legal"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    EXPECT_EQ(ItemText(user.Target(), IDC_SIZE_COMBO), u"Wide");
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  EXPECT_EQ(UserForms(OpenPrinter()), (std::vector<Form>{{u"Wide", 215900, 355600}}));
  const DEVMODEW* record = AsRecord(out);
  EXPECT_EQ(std::u16string(record->dmFormName), u"Wide");
  EXPECT_EQ(record->dmPaperSize, platform::spooler::kBuiltinFormCount + 1);
}

TEST_F(CustomPaperSheetTest, FailedRenameKeepsTheOldPaperAndTooManyFormsIsReported) {
  HANDLE watch = OpenPrinter();
  std::vector<Form> after_rename;
  Run([&](ScriptedUser& user) {
    ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"Old"));
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"New"));
    platform::FailCalls("AddFormW", 0, 1);
    user.ExpectMessageBox(
        u"There are too many custom papers defined.  Please delete some before adding new ones.",
        u"Custom Paper Problem", MB_OK | 0x10, 1);
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    after_rename = UserForms(watch);
    ASSERT_TRUE(user.Click(8));
  });
  EXPECT_EQ(after_rename, (std::vector<Form>{{u"Old", 215900, 279400}}));
}

TEST_F(CustomPaperSheetTest, DeletingFollowsTheSelectedPaperByName) {
  HANDLE setup = OpenPrinter(true);
  AddForm(setup, u"A");
  AddForm(setup, u"B");
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  int opened = 0;
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    HWND dialog = user.Target();
    ++opened;
    if (opened == 1) {
      // "B" is the paper size: shown to be deleted. Deleting "A" moves "B" to A's id.
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_COMBO), u"B");
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Delete");
      ASSERT_TRUE(user.SelectText(IDC_PAPER_NAME_COMBO, u"A"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    } else if (opened == 2) {
      // Saving under a paper's name asks first: No keeps the old form.
      user.ExpectMessageBox(
          u"A custom paper already exists with that name.  Do you want to "
          u"replace the existing item?",
          u"Custom Paper Problem", MB_YESNO | MB_ICONQUESTION, IDNO);
      ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"B"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Save");
      ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"Untitled"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Delete");
      // Renaming to a name in use is refused.
      user.ExpectMessageBox(
          u"A custom paper already exists with that name.  Please choose another name.",
          u"Custom Paper Problem", MB_OK | 0x10, 1);
      ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"B"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_ACTION), u"Rename");
      // With the store full the rename's add fails: too many forms, the old paper stays.
      platform::spooler::SetFormLimit(2);
      user.ExpectMessageBox(
          u"There are too many custom papers defined.  Please delete some "
          u"before adding new ones.",
          u"Custom Paper Problem", MB_OK | 0x10, 1);
      ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"C"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
      platform::spooler::SetFormLimit(256);
    } else {
      // Deleting the paper that is the paper size falls back to Letter.
      EXPECT_EQ(ItemText(dialog, IDC_PAPER_NAME_COMBO), u"B");
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    }
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    HWND page = user.Target();
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"B"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    EXPECT_EQ(ItemText(page, IDC_SIZE_COMBO), u"B");
    EXPECT_EQ(UserForms(setup), (std::vector<Form>{{u"B", 127000, 203200}}));
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"Letter"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    EXPECT_EQ(UserForms(setup),
              (std::vector<Form>{{u"B", 127000, 203200}, {u"Untitled", 215900, 279400}}));
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"B"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    EXPECT_EQ(ItemText(page, IDC_SIZE_COMBO), u"Letter");
    EXPECT_TRUE(user.Ok());
  });
  std::u16string name = Name();
  (void)DocumentPropertiesW(nullptr, setup, name.data(), AsRecord(out), AsRecord(in),
                            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(UserForms(setup), (std::vector<Form>{{u"Untitled", 215900, 279400}}));
  EXPECT_EQ(AsRecord(out)->dmPaperSize, 1);
}

}  // namespace
}  // namespace vel::test
