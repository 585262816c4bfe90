// The Configure tab's check boxes, driver work space and Update Now, and the Debug page's
// compression radios, on the resource module's templates.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "platform/CallLog.h"
#include "platform/win32/profile.h"
#include "platform/win32/user/commctrl.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/GConfigureWrappers.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;

// The disk wrapper's table also holds the Other Options group box.
constexpr GItemEntry kDiskItems[] = {{IDC_OTHER_OPTIONS_GROUP, 0}, {IDC_HARD_DISK, 0}, {0, 0}};
constexpr GItemEntry kDimmItems[] = {{IDC_FONT_DIMM, 0}, {0, 0}};
constexpr GItemEntry kDuplexItems[] = {{IDC_DUPLEX_UNIT, 0}, {0, 0}};
// The work space wrapper drives both the edit and its up-down control.
constexpr GItemEntry kWorkSpaceItems[] = {
    {IDC_WORK_SPACE_EDIT, 0}, {IDC_WORK_SPACE_UPDOWN, 0}, {0, 0}};
constexpr GItemEntry kUpdateItems[] = {{IDC_UPDATE_NOW, 0}, {0, 0}};
constexpr GItemEntry kCompressionItems[] = {
    {IDC_NO_COMPRESSION, 0}, {IDC_RLE_COMPRESSION, 0}, {0, 0}};

// TearDown also resets the profile, because tests set the intl sDecimal string, which would
// otherwise carry into the next test.
class ConfigureTest : public PageControlsTest {
 protected:
  void TearDown() override {
    PageControlsTest::TearDown();
    platform::ResetProfile();
  }
  // The work space wrapper is also kept in work_space_, so tests can ask it for its range, step
  // and KeepsPageOpen.
  void OpenConfigure() {
    AddControl(new GDuplexUnitWrapper(kDuplexItems, new GDuplexUnitBinding(session_.get())));
    AddControl(new GPrinterHardDiskWrapper(kDiskItems,
                                           new GPrinterHardDiskBinding(session_.get())));
    AddControl(new GFontDimmWrapper(kDimmItems, new GFontDimmBinding(session_.get())));
    work_space_ = new GDriverWorkSpaceWrapper(kWorkSpaceItems,
                                              new GDriverWorkSpaceBinding(session_.get()));
    AddControl(work_space_);
    AddControl(new GUpdateNowWrapper(kUpdateItems, new GUpdateNowBinding(session_.get())));
    Open(IDD_CONFIGURE);
  }
  // Null until OpenConfigure sets it.
  GDriverWorkSpaceWrapper* work_space_ = nullptr;
};

// The edit shows the stored value divided by 100, with two decimals and the profile's separator.
// Turning the hard disk on moves 414 ("4.14") to 1157 ("11.57"), and turning it off brings back
// 414.
TEST_F(ConfigureTest, HardDiskMovesTheWorkSpace) {
  for (const std::u16string separator : {u".", u","}) {
    SCOPED_TRACE(std::string(separator.begin(), separator.end()));
    TearDown();
    SetUp();
    // Set before opening, so the edit text is formatted with this separator.
    platform::SetProfileString(u"intl", u"sDecimal", separator);
    OpenConfigure();
    EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), u"4" + separator + u"14");
    ASSERT_TRUE(user_.Check(IDC_HARD_DISK, true));
    EXPECT_EQ(Value(k::kPrinterHardDisk), 1);
    EXPECT_EQ(Value(k::kDriverWorkSpace), 1157);
    EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), u"11" + separator + u"57");
    ASSERT_TRUE(user_.Check(IDC_HARD_DISK, false));
    EXPECT_EQ(Value(k::kDriverWorkSpace), 414);
    EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), u"4" + separator + u"14");
  }
}

// A work space in the range is read; one outside it, or no number, is refused with a box that
// says the range and the decimal separator, and stays typed while the value is kept.
TEST_F(ConfigureTest, TypedWorkSpaceIsReadInTheRangeOrRefusedWithIt) {
  platform::SetProfileString(u"intl", u"sDecimal", u",");
  OpenConfigure();
  EXPECT_EQ(work_space_->Minimum(), 100);
  EXPECT_EQ(work_space_->Maximum(), 2000);
  EXPECT_EQ(work_space_->StepSize(), 25);
  // UDM_GETRANGE puts the maximum in the low word and the minimum in the high word, hence
  // MAKELONG(2000, 100).
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_WORK_SPACE_UPDOWN, UDM_GETRANGE, 0, 0),
            MAKELONG(2000, 100));
  struct Case {
    std::u16string typed;
    std::uint16_t stored;  // 0: refused, the value before kept
    std::u16string shown;
  };
  // Typed text is taken times 100, so "7,5" gives 750, shown as "7,50". More than two decimals
  // ("12,345"), anything outside 1 to 20 ("20,01" is 2001), a minus sign, or trailing text other
  // than spaces is refused. "." is read like ",", and leading spaces, a plus sign and a trailing
  // separator are accepted.
  const Case cases[] = {
      {u"7,5", 750, u"7,50"},   {u"12,345", 0, u"12,345"},   {u"1", 100, u"1,00"},
      {u"20", 2000, u"20,00"},  {u"20,01", 0, u"20,01"},     {u"0,99", 0, u"0,99"},
      {u"-3", 0, u"-3"},        {u"abc", 0, u"abc"},         {u"1e300", 0, u"1e300"},
      {u"  9,9", 990, u"9,90"}, {u"7.5", 750, u"7,50"},      {u"+3,", 300, u"3,00"},
      // What follows the number is no part of it: it is refused, never dropped.
      {u"11,57,3", 0, u"11,57,3"}, {u"11x", 0, u"11x"},      {u"9,5 ", 950, u"9,50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Refused cases are compared with whatever the last accepted case stored.
    const std::uint16_t before = Value(k::kDriverWorkSpace);
    // The box is expected before the edit is left, because leaving it runs the check.
    if (c.stored == 0) {
      user_.ExpectMessageBox(u"The driver work space is a number from 1,00 to 20,00, with at most "
                             u"two decimals after \",\".  Please type a number in that range.",
                             u"Number Out of Range", MB_ICONHAND, IDOK);
    }
    ASSERT_TRUE(user_.Set(IDC_WORK_SPACE_EDIT, c.typed));
    ASSERT_TRUE(user_.Leave(IDC_WORK_SPACE_EDIT));
    EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
    EXPECT_EQ(Value(k::kDriverWorkSpace), c.stored == 0 ? before : c.stored);
    EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), c.shown);
  }
}

// A hand-edited store's work space of 9999 opens as 99.99: closing the page refuses it with the
// range instead of storing it back, until it is corrected.
TEST_F(ConfigureTest, AStoredWorkSpaceOutOfRangeIsNotStoredBack) {
  // 9999 is above 2000. With the profile reset, the separator is ".", so it shows as "99.99".
  Put(k::kDriverWorkSpace, 9999);
  OpenConfigure();
  EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), u"99.99");
  user_.ExpectMessageBox(u"The driver work space is a number from 1.00 to 20.00, with at most "
                         u"two decimals after \".\".  Please type a number in that range.",
                         u"Number Out of Range", MB_ICONHAND, IDOK);
  // KeepsPageOpen shows the range box and holds the page open while the text is out of range. Once
  // 12.5 is accepted, it lets the page close and stores 1250.
  EXPECT_TRUE(work_space_->KeepsPageOpen());
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  ASSERT_TRUE(user_.Set(IDC_WORK_SPACE_EDIT, u"12.5"));
  ASSERT_TRUE(user_.Leave(IDC_WORK_SPACE_EDIT));
  EXPECT_FALSE(work_space_->KeepsPageOpen());
  EXPECT_EQ(Value(k::kDriverWorkSpace), 1250);
}

// The arrows stop at the ends of the range, and bring a stored value from outside it in.
TEST_F(ConfigureTest, UpDownStepsAndStopsAtTheEnds) {
  OpenConfigure();
  struct Case {
    std::uint16_t before;
    int delta;
    std::uint16_t after;
  };
  // Each step is 25: 414 moves to 439 or 389. Results clamp to 100 and 2000, so 1990+25 gives
  // 2000, and 9999 comes to 2000 in either direction.
  const Case cases[] = {{414, 1, 439},    {414, -1, 389},   {1990, 1, 2000}, {2000, 1, 2000},
                        {100, -1, 100},   {110, -1, 100},   {1975, 1, 2000}, {9999, -1, 2000},
                        {9999, 1, 2000}};
  for (const Case& c : cases) {
    // Put before each step, so each case starts from its own value.
    Put(k::kDriverWorkSpace, c.before);
    ASSERT_TRUE(user_.Step(IDC_WORK_SPACE_UPDOWN, c.delta));
    EXPECT_EQ(Value(k::kDriverWorkSpace), c.after) << c.before << " " << c.delta;
  }
  // The last case left 2000.
  EXPECT_EQ(Text(IDC_WORK_SPACE_EDIT), u"20.00");
}

// The font DIMM box is visible only when the slot configuration is 1. A stored 1 does not check it
// while it is hidden.
TEST_F(ConfigureTest, FontDimmOnlyWithItsSlot) {
  for (const std::uint16_t slot : {0, 1, 2}) {
    SCOPED_TRACE(slot);
    TearDown();
    SetUp();
    PutConfiguration(k::kFontDimmSlot, slot);
    Put(k::kFontDimm, 1);
    OpenConfigure();
    EXPECT_EQ(Visible(IDC_FONT_DIMM), slot == 1);
    if (slot == 1) {
      EXPECT_TRUE(Checked(IDC_FONT_DIMM));
      ASSERT_TRUE(user_.Check(IDC_FONT_DIMM, false));
      EXPECT_EQ(Value(k::kFontDimm), 0);
    } else {
      // Hidden: never shown checked and never read.
      EXPECT_FALSE(Checked(IDC_FONT_DIMM));
      // A click is sent straight to the dialog. For a hidden box it must leave the stored 1
      // unchanged.
      SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_FONT_DIMM, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_FONT_DIMM)));
      EXPECT_EQ(Value(k::kFontDimm), 1);
    }
  }
}

TEST_F(ConfigureTest, DuplexUnitBox) {
  OpenConfigure();
  ASSERT_TRUE(user_.Check(IDC_DUPLEX_UNIT, true));
  EXPECT_EQ(Value(k::kDuplexUnitInstalled), 1);
  ASSERT_TRUE(user_.Check(IDC_DUPLEX_UNIT, false));
  EXPECT_EQ(Value(k::kDuplexUnitInstalled), 0);
}

// With the status value 0, Update Now is disabled. The fresh store after SetUp enables it.
TEST_F(ConfigureTest, UpdateNowNeedsTheAgentAndTellsAFailure) {
  Put(k::kStatusAgentAvailable, 0);
  OpenConfigure();
  EXPECT_FALSE(Enabled(IDC_UPDATE_NOW));
  TearDown();
  SetUp();
  OpenConfigure();
  ASSERT_TRUE(Enabled(IDC_UPDATE_NOW));
  // Without a printer to ask the update fails: the box, and nothing changed.
  user_.ExpectMessageBox(
      u"The command could not be completed because a printer communication error occurred.",
      u"For Your Information", MB_ICONHAND, IDOK);
  // Cleared so the search below sees only calls made by the click.
  platform::ClearCallLog();
  ASSERT_TRUE(user_.Click(IDC_UPDATE_NOW));
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  // The failed update records no change and leaves the work space at its default of 414.
  EXPECT_TRUE(session_->Changes().empty());
  EXPECT_EQ(Value(k::kDriverWorkSpace), 414);
  std::string log;
  for (const std::string& line : platform::CallLogSnapshot()) {
    log += line + "\n";
  }
  // The click must show up in the call log as a SetCursor call with this id.
  EXPECT_NE(log.find("SetCursor(cursor 32514)"), std::string::npos) << log;
}

// Runs on the base fixture with the Debug template. RLE stores 3, none stores 0, and checking one
// radio unchecks the other.
TEST_F(PageControlsTest, CompressionRadios) {
  AddControl(new GCompressionWrapper(kCompressionItems,
                                     new GCompressionBinding(session_.get())));
  Open(IDD_DEBUG);
  EXPECT_TRUE(Checked(IDC_NO_COMPRESSION));
  ASSERT_TRUE(user_.Check(IDC_RLE_COMPRESSION, true));
  EXPECT_EQ(Value(k::kImageCompression), 3);
  EXPECT_FALSE(Checked(IDC_NO_COMPRESSION));
  ASSERT_TRUE(user_.Check(IDC_NO_COMPRESSION, true));
  EXPECT_EQ(Value(k::kImageCompression), 0);
}

}  // namespace
}  // namespace vel::test
