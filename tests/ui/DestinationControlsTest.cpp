// The Destination tab's controls and the Job Retention Options dialog on the resource module's
// templates: the accessory radio by accessory and mode, mailboxes, offsetting, the features group,
// and the job name and PIN rules with their beeps.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/user/UserFixture.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GDestinationWrappers.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
namespace d = vel::destination;

// Cuts each UTF-16 unit to one char, so only ASCII reads back as typed. It is used only to label
// failing cases.
std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

class DestinationTest : public PageControlsTest {
 protected:
  // Adds the string and value attributes the destination bindings read and write, and sets output
  // bin 1. RevertChanges runs only after every attribute and value is in place.
  void SetUp() override {
    PageControlsTest::SetUp();
    settings_->Add(new GStringAttribute("", k::kRawPJL));
    settings_->Add(new GStringAttribute("", k::kUserName));
    settings_->Add(new GStringAttribute("", k::kPrivateJobKey));
    settings_->Add(new GValueAttribute(0, k::kJobRetention));
    Put(k::kOutputBin, 1);
    session_->RevertChanges();
  }
  // The user name is restored after the base teardown because JobRetentionDialog sets a
  // 20-character name through platform::SetUserName. Without this, that name would carry into
  // later tests.
  void TearDown() override {
    PageControlsTest::TearDown();
    platform::SetUserName(u"User");
  }
  // Both item lists end with a {0, 0} entry. The wrappers are added before Open so the dialog is
  // created with them registered. The features wrapper is also kept in features_ so a test can
  // call RunJobRetention directly.
  void OpenDestination() {
    GUISession* session = session_.get();
    const GItemEntry bins[] = {{IDC_TOP_BIN, 0},
                               {IDC_LEFT_BIN, 0},
                               {IDC_STAPLER_BIN, 0},
                               {IDC_ACCESSORY_BIN, 0},
                               {IDC_MAILBOX_COMBO, 0},
                               {IDC_OFFSETTING, 0},
                               {0, 0}};
    const GItemEntry features[] = {
        {IDC_FEATURES_GROUP, 0}, {IDC_FEATURES_COMBO, 0}, {IDC_FEATURES_OPTIONS, 0}, {0, 0}};
    AddControl(new GOutputBinWrapper(bins, new GOutputBinBinding(session)));
    features_ = new GDestinationFeaturesWrapper(features, new GDestinationFeaturesBinding(session));
    AddControl(features_);
    Open(IDD_DESTINATION);
  }
  // Null until OpenDestination runs. After that it points at the same object that was passed to
  // AddControl.
  GDestinationFeaturesWrapper* features_ = nullptr;
  // Reads the platform's running MessageBeep count. Tests capture it first and compare
  // differences, because this fixture never resets it.
  int Beeps() const { return platform::GetUserCounters().message_beep; }
};

TEST_F(DestinationTest, AccessoryRadioByAccessoryAndMode) {
  struct Case {
    std::string accessory;
    std::uint16_t mode;
    std::u16string caption;  // empty: the radio is not offered
    std::size_t mailboxes;
  };
  // Accessory and mode together pick the caption and the mailbox count. X5106 lists 8 mailboxes in
  // mode 0, but shows one "Collator Bin" in mode 2. An unknown accessory name or an empty string
  // hides the radio.
  const Case cases[] = {
      {"X5108", 0, u"Mailbox Bin:", 5},
      {"X5105", 0, u"Mailbox Bin:", 7},
      {"X5106", 0, u"Mailbox Bin:", 8},
      {"X5106", 2, u"Collator Bin", 0},
      {"X5106", 3, u"Stacker Bin", 0},
      {"X5108", 4, u"Job Separator Bin", 0},
      {"KBM-20", 0, u"Booklet Maker", 0},
      {"STACKMOUNT 2000", 0, u"Left Bin (Face-Down)", 0},
      {"STACKMOUNT 3000", 0, u"Left Bin (Face-Down)", 0},
      {"2500SHEET OUTPUT TRAY", 0, u"", 0},
      {"", 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessory + " mode " + std::to_string(c.mode));
    // Rebuilds the fixture for each case so no case's settings or dialog carry into the next.
    TearDown();
    SetUp();
    PutString(k::kOutputAccessory, c.accessory);
    Put(k::kOutputOperationMode, c.mode);
    OpenDestination();
    EXPECT_EQ(Visible(IDC_ACCESSORY_BIN), !c.caption.empty());
    if (!c.caption.empty()) {
      EXPECT_EQ(Text(IDC_ACCESSORY_BIN), c.caption);
    }
    EXPECT_EQ(Visible(IDC_MAILBOX_COMBO), c.mailboxes != 0);
    // Mailboxes are numbered from 1; for X5105 the list runs from Mailbox 1 to Mailbox 7.
    const auto entries = Entries(IDC_MAILBOX_COMBO);
    EXPECT_EQ(entries.size(), c.mailboxes);
    if (!entries.empty()) {
      EXPECT_EQ(entries.front(), u"Mailbox 1");
      const std::string last = "Mailbox " + std::to_string(c.mailboxes);
      EXPECT_EQ(entries.back(), std::u16string(last.begin(), last.end()));
    }
  }
}

TEST_F(DestinationTest, BinsReadBack) {
  PutString(k::kOutputAccessory, "X5108");
  OpenDestination();
  EXPECT_FALSE(Visible(IDC_STAPLER_BIN));
  // Index 3 is the fourth mailbox. It stores output bin 8 and sets kDestinationChanged to 3.
  ASSERT_TRUE(user_.SelectIndex(IDC_MAILBOX_COMBO, 3));
  EXPECT_EQ(Value(k::kOutputBin), 8);
  EXPECT_EQ(Value(k::kDestinationChanged), 3);
  EXPECT_TRUE(Checked(IDC_ACCESSORY_BIN));
  // Choosing the left bin stores bin 2 and unchecks the accessory radio, so only one bin radio is
  // checked at a time.
  ASSERT_TRUE(user_.Check(IDC_LEFT_BIN, true));
  EXPECT_EQ(Value(k::kOutputBin), 2);
  EXPECT_FALSE(Checked(IDC_ACCESSORY_BIN));
  // The stapler bin is offered with the stapler.
  Put(k::kStaplerInstalled, 1);
  Put(k::kOutputBin, 7);
  TearDown();
  SetUp();
  PutString(k::kOutputAccessory, "X5108");
  Put(k::kStaplerInstalled, 1);
  Put(k::kOutputBin, 7);
  OpenDestination();
  EXPECT_TRUE(Visible(IDC_STAPLER_BIN));
  EXPECT_TRUE(Checked(IDC_ACCESSORY_BIN));
  // Bin 7 reads back as Mailbox 3, in line with Mailbox 4 giving bin 8 above: with X5108, mailbox
  // n is bin n + 4.
  EXPECT_EQ(Selected(IDC_MAILBOX_COMBO), u"Mailbox 3");
  ASSERT_TRUE(user_.Check(IDC_STAPLER_BIN, true));
  EXPECT_EQ(Value(k::kOutputBin), 3);
  // In another mode the mailbox accessory is one bin.
  Put(k::kOutputOperationMode, 2);
  ASSERT_TRUE(user_.Check(IDC_ACCESSORY_BIN, true));
  EXPECT_EQ(Value(k::kOutputBin), 4);
}

// The offsetting box writes a raw PJL line. Checking it writes =0 and unchecking it writes =1, the
// reverse of the box's state.
TEST_F(DestinationTest, OffsettingWritesThePjlTexts) {
  PutString(k::kOutputAccessory, "STACKMOUNT 2000");
  OpenDestination();
  ASSERT_TRUE(user_.Check(IDC_OFFSETTING, true));
  EXPECT_EQ(String(k::kRawPJL), "@PJL SET OUTBINPROCESS =0 \r\n");
  ASSERT_TRUE(user_.Check(IDC_OFFSETTING, false));
  EXPECT_EQ(String(k::kRawPJL), "@PJL SET OUTBINPROCESS =1 \r\n");
}

// With no hard disk set, the group and the Options button are disabled, but the combo still lists
// its single entry.
TEST_F(DestinationTest, FeaturesNeedTheHardDisk) {
  OpenDestination();
  EXPECT_FALSE(Enabled(IDC_FEATURES_GROUP));
  EXPECT_FALSE(Enabled(IDC_FEATURES_OPTIONS));
  EXPECT_EQ(Entries(IDC_FEATURES_COMBO), std::vector<std::u16string>{u"Job Retention"});
}

// JobNameRule upper-cases, keeps at most 16 characters and cuts at the first refused character
// with one beep. On leaving, an empty result becomes the default given. PinRule keeps digits,
// refuses each other character with its own beep, cuts to four without a beep and pads with
// leading zeros on leaving.
TEST(JobRetentionRules, NameAndPinTables) {
  struct Case {
    std::u16string text;
    bool leaving;
    std::u16string name;
    int beeps;
  };
  const Case names[] = {
      {u"ab\tc", false, u"AB", 1},
      {u"my-job #1!", false, u"MY-JOB #1!", 0},
      {u"abcdefghijklmnopqrst", false, u"ABCDEFGHIJKLMNOP", 1},
      {u"", false, u"", 0},
      {u"", true, u"UNTITLED", 0},
      {u"\x00e9t\x00e9", true, u"UNTITLED", 1},
  };
  for (const Case& c : names) {
    int beeps = 0;
    EXPECT_EQ(d::JobNameRule(c.text, c.leaving, u"UNTITLED", &beeps), c.name) << Narrow(c.text);
    EXPECT_EQ(beeps, c.beeps) << Narrow(c.text);
  }
  const Case pins[] = {
      {u"1a2", false, u"12", 1},      {u"1a2", true, u"0012", 1}, {u"", true, u"0000", 0},
      {u"123456", false, u"1234", 0}, {u"a-b", false, u"", 3},    {u"9", true, u"0009", 0},
  };
  for (const Case& c : pins) {
    int beeps = 0;
    EXPECT_EQ(d::PinRule(c.text, c.leaving, &beeps), c.name) << Narrow(c.text);
    EXPECT_EQ(beeps, c.beeps) << Narrow(c.text);
  }
}

TEST_F(DestinationTest, JobRetentionDialog) {
  Put(k::kPrinterHardDisk, 1);
  // This 20-character user name seeds the job name field when the dialog opens.
  platform::SetUserName(u"abcdefghijklmnopqrst");
  OpenDestination();
  ASSERT_TRUE(Enabled(IDC_FEATURES_OPTIONS));
  user_.OnDialog(IDD_JOB_RETENTION, [&](platform::ScriptedUser& user) {
    HWND dialog = user.Target();
    auto text = [&](int id) {
      char16_t buffer[256] = {};
      GetDlgItemTextW(dialog, id, buffer, 256);
      return std::u16string(buffer);
    };
    // A 20-character user name gives a 16-character job name; the PIN starts as four zeros.
    EXPECT_EQ(text(IDC_JOB_NAME_EDIT), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(text(IDC_PIN_EDIT), u"0000");
    // With retention off the PIN edit is disabled. Checking Private Job enables it and replaces
    // the help text.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RETENTION_OFF), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PIN_EDIT)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_QUICK_COPY)));
    EXPECT_EQ(text(IDC_RETENTION_HELP),
              u"Your job will be printed but not stored on the printer's hard disk.");
    EXPECT_TRUE(user.Check(IDC_PRIVATE_JOB, true));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PIN_EDIT)));
    EXPECT_NE(text(IDC_RETENTION_HELP),
              u"Your job will be printed but not stored on the printer's hard disk.");

    // Captured here so the checks below count only the beeps from this point on.
    const int beeps = Beeps();
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u""));
    // Typed letters are upper-cased with the caret kept where it was.
    EXPECT_TRUE(user.Type(IDC_JOB_NAME_EDIT, u"ab"));
    EXPECT_EQ(text(IDC_JOB_NAME_EDIT), u"AB");
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL's end of 2 shows that the caret stays after the typed text once it is upper-cased.
    SendDlgItemMessageW(dialog, IDC_JOB_NAME_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(Beeps(), beeps);
    // A tab ends the name there, with one beep.
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u"ab\tc"));
    EXPECT_EQ(text(IDC_JOB_NAME_EDIT), u"AB");
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_TRUE(user.Set(IDC_PIN_EDIT, u""));
    // The PIN is cleared first. Then 'a' is refused with one beep, leaving "12", which leaving the
    // field pads to "0012".
    EXPECT_TRUE(user.Set(IDC_PIN_EDIT, u"1a2"));
    EXPECT_EQ(text(IDC_PIN_EDIT), u"12");
    EXPECT_EQ(Beeps(), beeps + 2);
    EXPECT_TRUE(user.Leave(IDC_PIN_EDIT));
    EXPECT_EQ(text(IDC_PIN_EDIT), u"0012");
    // The name is typed in lower case; after OK it is stored upper-cased in kUserName.
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u"q3 report"));
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_TRUE(user_.Click(IDC_FEATURES_OPTIONS));
  // Private Job with OK stores retention 4, and the name and PIN go into their string settings.
  EXPECT_EQ(Value(k::kJobRetention), 4);
  EXPECT_EQ(session_->GetSettings().GetWideString(k::kUserName), u"Q3 REPORT");
  EXPECT_EQ(session_->GetSettings().GetWideString(k::kPrivateJobKey), u"0012");

  // Cancel leaves everything as it was; an emptied name becomes UNTITLED on leaving.
  user_.OnDialog(IDD_JOB_RETENTION, [&](platform::ScriptedUser& user) {
    // Every change in this run is made while the dialog is open, so Cancel must discard the Proof
    // and Hold choice and the emptied name.
    EXPECT_TRUE(user.Check(IDC_PROOF_AND_HOLD, true));
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u""));
    EXPECT_TRUE(user.Leave(IDC_JOB_NAME_EDIT));
    char16_t buffer[32] = {};
    GetDlgItemTextW(user.Target(), IDC_JOB_NAME_EDIT, buffer, 32);
    EXPECT_EQ(std::u16string(buffer), u"UNTITLED");
    EXPECT_TRUE(user.Cancel());
  });
  ASSERT_TRUE(user_.Click(IDC_FEATURES_OPTIONS));
  EXPECT_EQ(Value(k::kJobRetention), 4);
  EXPECT_EQ(session_->GetSettings().GetWideString(k::kUserName), u"Q3 REPORT");
}

TEST_F(DestinationTest, JobRetentionWithoutDiskAndOnTheReplicor) {
  Put(k::kPrinterHardDisk, 1);
  OpenDestination();
  // The Replicor flag is set after the page opens; the dialog reads it each time it is run.
  PutConfiguration(d::kReplicor, 1);
  struct Case {
    std::uint16_t mode;
    bool disk;
    UINT help;
  };
  // Any other mode shows the first text; without the disk Quick Copy and Stored Job are hidden.
  for (const Case& c : {Case{7, true, IDS_REPLICOR_RETENTION_HELP_BASE},
                        Case{3, false, IDS_REPLICOR_RETENTION_HELP_BASE + 3}}) {
    // Mode 3 shows the help string at BASE + 3. Turning the disk off for that case hides the two
    // disk-only radios.
    Put(k::kJobRetention, c.mode);
    Put(k::kPrinterHardDisk, c.disk ? 1 : 0);
    user_.OnDialog(IDD_JOB_RETENTION, [&](platform::ScriptedUser& user) {
      char16_t buffer[256] = {};
      GetDlgItemTextW(user.Target(), IDC_RETENTION_HELP, buffer, 256);
      EXPECT_EQ(std::u16string(buffer), vel::LoadResourceString(c.help));
      EXPECT_EQ(IsWindowVisible(GetDlgItem(user.Target(), IDC_QUICK_COPY)) != FALSE, c.disk);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(user.Target(), IDC_STORED_JOB)) != FALSE, c.disk);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(user.Target(), IDC_PROOF_AND_HOLD)));
      EXPECT_TRUE(user.Cancel());
    });
    // Called directly rather than through a button click. It returns the dialog's result, which is
    // IDCANCEL because the script cancels.
    EXPECT_EQ(features_->RunJobRetention(), IDCANCEL);
  }
}

}  // namespace
}  // namespace vel::test
