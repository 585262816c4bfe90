// The accessory controls of the Configure tab on the resource module's template.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GAccessoryWrappers.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;

// The output accessory combo shares its table with the operation mode label and combo, so the
// wrapper can enable or disable the mode controls with it; like every table here, it closes with a
// {0, 0} entry.
constexpr GItemEntry kOutputItems[] = {{IDC_OUTPUT_ACCESSORY_COMBO, 0},
                                       {IDC_OPERATION_MODE_LABEL, 0},
                                       {IDC_OPERATION_MODE_COMBO, 0},
                                       {0, 0}};
// The input accessory wrapper drives only its own combo.
constexpr GItemEntry kInputItems[] = {{IDC_INPUT_ACCESSORY_COMBO, 0}, {0, 0}};

// Tests put their starting values into the store before OpenConfigure, so the page opens showing
// them.
class AccessoryTest : public PageControlsTest {
 protected:
  // Both wrappers are added before Open, and each binding works on the same session, so any change
  // either makes shows up in that session's values, UI state and change list.
  void OpenConfigure() {
    AddControl(new GOutputAccessoryWrapper(kOutputItems,
                                           new GOutputAccessoryBinding(session_.get())));
    AddControl(new GInputAccessoryWrapper(kInputItems,
                                          new GInputAccessoryBinding(session_.get())));
    Open(IDD_CONFIGURE);
  }
  // 0xFFFF comes back when the UI state holds no kDestinationChanged value, which differs from the
  // 0 and 5 the tests expect, so a missing key can pass as neither.
  std::uint16_t DestinationChanged() {
    return session_->GetUIState().ValueOr(k::kDestinationChanged, 0xFFFF);
  }
};

// Name and index round-trip for every index below each count.
TEST_F(AccessoryTest, TablesMapStringsAndIndices) {
  for (std::uint16_t i = 0; i < kOutputAccessoryCount; ++i) {
    EXPECT_EQ(OutputAccessoryIndex(OutputAccessoryName(i)), i);
  }
  for (std::uint16_t i = 0; i < kInputAccessoryCount; ++i) {
    EXPECT_EQ(InputAccessoryIndex(InputAccessoryName(i)), i);
  }
  // Indices 8 and 7 give empty names, and a name that does not match exactly (an unknown model, or
  // a lowercase one) gives index 0.
  EXPECT_EQ(OutputAccessoryName(8), "");
  EXPECT_EQ(InputAccessoryName(7), "");
  EXPECT_EQ(OutputAccessoryIndex("X5107"), 0);
  EXPECT_EQ(InputAccessoryIndex("x5101"), 0);
}

// Four offered output indices give only three entries, and three offered modes give two, so an
// offered index with no text is left out rather than listed blank.
TEST_F(AccessoryTest, ListsOnlyWhatTheModelOffers) {
  Offer(k::kOfferedOutputAccessories, {0, 2, 4, 9});
  Offer(k::kOfferedOperationModes, {0, 1, 3});
  Offer(k::kOfferedInputAccessories, {0, 5});
  OpenConfigure();
  EXPECT_EQ(Entries(IDC_OUTPUT_ACCESSORY_COMBO),
            (std::vector<std::u16string>{u"(None)", u"7-Bin Mailbox",
                                         u"Brenna KBM-20 Booklet Maker"}));
  // Mode 1 has no text.
  EXPECT_EQ(Entries(IDC_OPERATION_MODE_COMBO),
            (std::vector<std::u16string>{u"Mailbox", u"Stacker"}));
  EXPECT_EQ(Entries(IDC_INPUT_ACCESSORY_COMBO),
            (std::vector<std::u16string>{u"(None)", u"6x500-Sheet Feedspire 66"}));
  // With no accessory stored, the output combo selects "(None)".
  EXPECT_EQ(Selected(IDC_OUTPUT_ACCESSORY_COMBO), u"(None)");
}

TEST_F(AccessoryTest, OutputAccessoryWritesStaplerAndDestination) {
  PutString(k::kOutputAccessory, "X5108");
  Put(k::kStaplerInstalled, 1);
  Put(k::kStapling, 1);
  OpenConfigure();
  EXPECT_EQ(Selected(IDC_OUTPUT_ACCESSORY_COMBO), u"5-Bin Mailbox with Stapler");
  // The 5 marks the UI state, so the steps below can show whether a selection resets it.
  ASSERT_EQ(session_->GetUIState().SetValue(k::kDestinationChanged, 5), 1);

  // The same accessory again changes neither the bin nor the UI state.
  ASSERT_TRUE(user_.SelectText(IDC_OUTPUT_ACCESSORY_COMBO, u"5-Bin Mailbox with Stapler"));
  // Picking the entry already selected leaves bin 2, destination flag 5 and stapling 1 as they
  // were.
  EXPECT_EQ(Value(k::kOutputBin), 2);
  EXPECT_EQ(DestinationChanged(), 5);
  EXPECT_EQ(Value(k::kStapling), 1);

  // A real change does several things: it stores the model string, clears both stapler values,
  // moves the bin to 1 and resets the destination flag to 0.
  ASSERT_TRUE(user_.SelectText(IDC_OUTPUT_ACCESSORY_COMBO, u"7-Bin Mailbox"));
  EXPECT_EQ(String(k::kOutputAccessory), "X5105");
  EXPECT_EQ(Value(k::kStaplerInstalled), 0);
  EXPECT_EQ(Value(k::kStapling), 0);
  EXPECT_EQ(Value(k::kOutputBin), 1);
  EXPECT_EQ(DestinationChanged(), 0);

  struct Case {
    std::u16string entry;
    std::string stored;
    std::uint16_t stapler;
  };
  // Only the booklet maker marks a stapler as installed, and "(None)" stores an empty string.
  const Case cases[] = {{u"Brenna KBM-20 Booklet Maker", "KBM-20", 1},
                        {u"2500-Sheet Stackora", "2500SHEET OUTPUT TRAY", 0},
                        {u"2000-Sheet Stackmount", "STACKMOUNT 2000", 0},
                        {u"3000-Sheet Stackmount", "STACKMOUNT 3000", 0},
                        {u"8-Bin Mailbox", "X5106", 0},
                        {u"(None)", "", 0}};
  // The cases run in order on one page, so each selection starts from the state the previous case
  // left.
  for (const Case& c : cases) {
    ASSERT_TRUE(user_.SelectText(IDC_OUTPUT_ACCESSORY_COMBO, c.entry));
    EXPECT_EQ(String(k::kOutputAccessory), c.stored);
    EXPECT_EQ(Value(k::kStaplerInstalled), c.stapler) << c.stored;
  }
}

// The mode controls are enabled only for the mailbox models X5105, X5106 and X5108, and only while
// the status value is 0 or 1. Status 2 disables them even for a mailbox. The accessory combo stays
// enabled in every case.
TEST_F(AccessoryTest, OperationModeFollowsTheMailboxesAndTheAutomaticConfiguration) {
  struct Case {
    std::string accessory;
    std::uint16_t status;
    bool enabled;
  };
  const Case cases[] = {{"X5108", 1, true},   {"X5105", 0, true},  {"X5106", 1, true},
                        {"", 1, false},       {"KBM-20", 1, false}, {"STACKMOUNT 2000", 1, false},
                        {"X5108", 2, false},  {"X5106", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessory + " " + std::to_string(c.status));
    // TearDown and SetUp give each case a fresh store and page, because the enabled state is
    // checked right after opening.
    TearDown();
    SetUp();
    PutString(k::kOutputAccessory, c.accessory);
    Put(k::kStatusAgentAvailable, c.status);
    OpenConfigure();
    EXPECT_EQ(Enabled(IDC_OPERATION_MODE_COMBO), c.enabled);
    EXPECT_EQ(Enabled(IDC_OPERATION_MODE_LABEL), c.enabled);
    EXPECT_TRUE(Enabled(IDC_OUTPUT_ACCESSORY_COMBO));
  }
}

TEST_F(AccessoryTest, OperationModeMovesTheDestinationFirst) {
  PutString(k::kOutputAccessory, "X5106");
  OpenConfigure();
  ASSERT_EQ(session_->GetUIState().SetValue(k::kDestinationChanged, 3), 1);
  // Reselecting the current mode leaves the bin at 2.
  ASSERT_TRUE(user_.SelectText(IDC_OPERATION_MODE_COMBO, u"Mailbox"));  // the same mode
  EXPECT_EQ(Value(k::kOutputBin), 2);
  // Job Separator stores mode 4 and moves the bin to 1. The bin's change must come first in the
  // session's change list.
  ASSERT_TRUE(user_.SelectText(IDC_OPERATION_MODE_COMBO, u"Job Separator"));
  EXPECT_EQ(Value(k::kOutputOperationMode), 4);
  EXPECT_EQ(Value(k::kOutputBin), 1);
  EXPECT_EQ(DestinationChanged(), 0);
  // The destination's change was announced before the mode's.
  ASSERT_GE(session_->Changes().size(), 2U);
  EXPECT_EQ(session_->Changes().front().key, k::kOutputBin);
  EXPECT_EQ(session_->Changes().back().key, k::kOutputOperationMode);
}

// Changing the input accessory clears the later-pages tray use and sets both tray selections to
// 19.
TEST_F(AccessoryTest, InputAccessoryResetsThePaperSources) {
  PutString(k::kInputAccessory, "X5102");
  Put(k::kUseLaterPagesTray, 1);
  Put(k::kLaterPagesTraySelection, 20);
  OpenConfigure();
  EXPECT_EQ(Selected(IDC_INPUT_ACCESSORY_COMBO), u"2x500-Sheet Input Tray");
  // The same accessory: nothing moves.
  ASSERT_TRUE(user_.SelectText(IDC_INPUT_ACCESSORY_COMBO, u"2x500-Sheet Input Tray"));
  // Tray 6 is what the page opened with; reselecting the same accessory keeps it.
  EXPECT_EQ(Value(k::kTraySelection), 6);
  EXPECT_EQ(Value(k::kUseLaterPagesTray), 1);

  ASSERT_TRUE(user_.SelectText(IDC_INPUT_ACCESSORY_COMBO, u"4x500-Sheet Feedspire 44"));
  EXPECT_EQ(String(k::kInputAccessory), "FEEDSPIRE 4-BIN");
  EXPECT_EQ(Value(k::kUseLaterPagesTray), 0);
  EXPECT_EQ(Value(k::kTraySelection), 19);
  EXPECT_EQ(Value(k::kLaterPagesTraySelection), 19);

  // Tray 13 is put after opening, and "(None)" still resets it to 19, so the reset does not depend
  // on the value before.
  Put(k::kTraySelection, 13);
  ASSERT_TRUE(user_.SelectText(IDC_INPUT_ACCESSORY_COMBO, u"(None)"));
  EXPECT_EQ(String(k::kInputAccessory), "");
  EXPECT_EQ(Value(k::kTraySelection), 19);
}

}  // namespace
}  // namespace vel::test
