// The paper-type combo box, the check-box family of the paper features and the quality summary,
// on the resource module's Paper and Print Quality Details templates.
#include <gtest/gtest.h>

#include <array>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/GMediaTypeWrapper.h"
#include "ui/pages/GQualitySummaryWrapper.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;

// Like every item list here, it ends with a {0, 0} entry.
constexpr GItemEntry kTypeItems[] = {{IDC_TYPE_COMBO, 0}, {0, 0}};

// Twelve fixed entries take indices 0 to 11, so the fixture's two user types follow at 12 and 13.
const std::vector<std::u16string> kFixedEntries = {
    u"Auto Select", u"Plain",    u"Preprinted", u"Letterhead", u"Transparency", u"Prepunched",
    u"Labels",      u"Bond",     u"Recycled",   u"Color",      u"Cardstock",    u"Rough"};

using PaperTypeTest = PageControlsTest;

TEST_F(PaperTypeTest, ListsTheFixedTypesThenTheUserTypes) {
  AddControl(new GMediaTypeWrapper(kTypeItems, new GMediaTypeBinding(session_.get())));
  Open(IDD_PAPER);
  // The expected list is the fixed entries followed by the settings' media names in their stored
  // order, duplicate "Plain" included.
  std::vector<std::u16string> expected = kFixedEntries;
  expected.push_back(u"Glossy");
  expected.push_back(u"Plain");
  EXPECT_EQ(Entries(IDC_TYPE_COMBO), expected);
  // The user type named "Plain" is listed, but the stored "Plain" is the fixed entry.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_TYPE_COMBO, CB_GETCURSEL, 0, 0), 1);
  // Indices 12 and 13 are the two user types, and their item data are consecutive numbers in list
  // order.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_TYPE_COMBO, CB_GETITEMDATA, 12, 0), 11113);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_TYPE_COMBO, CB_GETITEMDATA, 13, 0), 11114);
}

TEST_F(PaperTypeTest, StoresAndShowsTypesByTheirNames) {
  struct Case {
    const char* name;
    std::uint16_t page_set;     // 0x40000043
    std::uint16_t different;    // 264
    std::u16string chosen;      // the entry picked
    std::string first;          // 261 afterwards
    std::string other;          // 262 afterwards
  };
  // The page set decides which key is written: with set 1 only the other pages' type changes, even
  // when kUseLaterPagesTray is 0. With set 0 and a separate first page, only the first page's type
  // changes. "Cardstock" is stored under its other spelling, "Card Stock".
  const Case cases[] = {
      {"fixed type, all pages", 0, 0, u"Transparency", "Transparency", "Transparency"},
      {"display text differs", 0, 0, u"Cardstock", "Card Stock", "Card Stock"},
      {"automatic", 0, 0, u"Auto Select", "", ""},
      {"user type", 0, 0, u"Glossy", "Glossy", "Glossy"},
      {"first page only", 0, 1, u"Labels", "Labels", "Plain"},
      {"other pages", 1, 1, u"Bond", "Plain", "Bond"},
      {"other pages, same paper", 1, 0, u"Bond", "Plain", "Bond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh session and dialog; TearDown deletes the previous page together with
    // its wrappers.
    TearDown();
    SetUp();
    Put(k::kUseLaterPagesTray, c.different);
    // The page set is stored before Open, so the combo follows it from the start.
    ASSERT_EQ(session_->GetUIState().SetValue(k::kPaperTabPageSet, c.page_set), 1);
    AddControl(new GMediaTypeWrapper(kTypeItems, new GMediaTypeBinding(session_.get())));
    Open(IDD_PAPER);
    ASSERT_TRUE(user_.SelectText(IDC_TYPE_COMBO, c.chosen));
    EXPECT_EQ(String(k::kFirstPageMediaType), c.first);
    EXPECT_EQ(String(k::kLaterPagesMediaType), c.other);
    EXPECT_EQ(Selected(IDC_TYPE_COMBO), c.chosen);
  }
}

TEST_F(PaperTypeTest, StoredCardStockShowsItsDisplayText) {
  PutString(k::kFirstPageMediaType, "Card Stock");
  auto* binding = new GMediaTypeBinding(session_.get());
  AddControl(new GMediaTypeWrapper(kTypeItems, binding));
  Open(IDD_PAPER);
  // The stored spelling "Card Stock" reads back as the display text "Cardstock".
  EXPECT_EQ(binding->GetText(), u"Cardstock");
  EXPECT_EQ(Selected(IDC_TYPE_COMBO), u"Cardstock");
  // The other pages' type when the tab edits them.
  PutString(k::kLaterPagesMediaType, "Glossy");
  ASSERT_EQ(session_->GetUIState().SetValue(k::kPaperTabPageSet, 1), 1);
  // GetText follows the UI state's page set without the page being reopened.
  EXPECT_EQ(binding->GetText(), u"Glossy");
}

// The check boxes: checked and unchecked values, and what the box shows.
TEST_F(PageControlsTest, CheckBoxesWriteTheirValues) {
  struct Case {
    const char* name;
    int item;
    std::uint32_t key;
    std::uint16_t checked;
    std::uint16_t unchecked;
  };
  // Optimize-for-speed writes 2 when checked and 1 when unchecked, unlike the 1 and 0 of the other
  // two boxes.
  const Case cases[] = {
      {"TrueType as bitmaps", IDC_TRUETYPE_AS_BITMAPS, k::kTrueTypeAsBitmaps, 1, 0},
      {"scale patterns", IDC_SCALE_PATTERNS, k::kScalePatterns, 1, 0},
      {"optimize for speed", IDC_OPTIMIZE_FOR_SPEED, k::kOptimizeForSpeed, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddControl(new GTrueTypeBitmapsWrapper(
        std::array<GItemEntry, 2>{GItemEntry{IDC_TRUETYPE_AS_BITMAPS, 0}, {0, 0}}.data(),
        new GTrueTypeBitmapsBinding(session_.get())));
    AddControl(new GScalePatternsWrapper(
        std::array<GItemEntry, 2>{GItemEntry{IDC_SCALE_PATTERNS, 0}, {0, 0}}.data(),
        new GScalePatternsBinding(session_.get())));
    AddControl(new GOptimizeForSpeedWrapper(
        std::array<GItemEntry, 2>{GItemEntry{IDC_OPTIMIZE_FOR_SPEED, 0}, {0, 0}}.data(),
        new GOptimizeForSpeedBinding(session_.get())));
    Open(IDD_QUALITY_DETAILS);
    // Every box starts unchecked: the fixture stores 0 for the first two keys and 1 for
    // optimize-for-speed, which reads as unchecked.
    EXPECT_FALSE(Checked(c.item));
    ASSERT_TRUE(user_.Check(c.item, true));
    EXPECT_EQ(Value(c.key), c.checked);
    ASSERT_TRUE(user_.Check(c.item, false));
    EXPECT_EQ(Value(c.key), c.unchecked);
  }
}

TEST_F(PageControlsTest, OptimizeForSpeedWithoutAValueIsUnavailableAndWritesNothing) {
  Put(k::kOptimizeForSpeed, 0);
  auto* binding = new GOptimizeForSpeedBinding(session_.get());
  constexpr GItemEntry kItems[] = {{IDC_OPTIMIZE_FOR_SPEED, 0}, {0, 0}};
  AddControl(new GOptimizeForSpeedWrapper(kItems, binding));
  Open(IDD_QUALITY_DETAILS);
  // With the stored value 0 the box is hidden, and toggling its binding both ways leaves the key
  // at 0 with no change recorded.
  EXPECT_FALSE(Visible(IDC_OPTIMIZE_FOR_SPEED));
  binding->SetChecked(true);
  binding->SetChecked(false);
  EXPECT_EQ(Value(k::kOptimizeForSpeed), 0);
  EXPECT_TRUE(session_->Changes().empty());
}

TEST_F(PageControlsTest, ReplicorWritesBothKeys) {
  // Both keys start at 1, so the single box starts checked; unchecking and rechecking it writes
  // the two keys together.
  Put(k::kDeviceMakesCopies, 1);
  Put(k::kCollate, 1);
  constexpr GItemEntry kItems[] = {{IDC_REPLICOR, 0}, {0, 0}};
  AddControl(new GReplicorEnabledWrapper(kItems, new GReplicorEnabledBinding(session_.get())));
  constexpr GItemEntry kFeeder[] = {{IDC_ENVELOPE_FEEDER, 0}, {0, 0}};
  AddControl(new GEnvelopeFeederWrapper(kFeeder, new GEnvelopeFeederBinding(session_.get())));
  Open(IDD_CONFIGURE);
  EXPECT_TRUE(Checked(IDC_REPLICOR));
  ASSERT_TRUE(user_.Check(IDC_REPLICOR, false));
  EXPECT_EQ(Value(k::kDeviceMakesCopies), 0);
  EXPECT_EQ(Value(k::kCollate), 0);
  ASSERT_TRUE(user_.Check(IDC_REPLICOR, true));
  EXPECT_EQ(Value(k::kDeviceMakesCopies), 1);
  EXPECT_EQ(Value(k::kCollate), 1);
  // The envelope-feeder box on the same page writes only its own key.
  ASSERT_TRUE(user_.Check(IDC_ENVELOPE_FEEDER, true));
  EXPECT_EQ(Value(k::kEnvelopeFeeder), 1);
}

// A binding whose value is the print-quality state the test sets.
class QualityState : public GBinding {
 public:
  // The test drives the value and the change flag directly through the public fields below.
  explicit QualityState(GUISession* session) : GBinding(session) {}
  std::uint16_t GetValue() override { return state; }
  bool HasChanged() override { return changed; }
  std::uint16_t state = 0;
  bool changed = false;
};

TEST_F(PageControlsTest, QualitySummaryNamesTheState) {
  auto* state = new QualityState(session_.get());
  constexpr GItemEntry kItems[] = {{IDC_QUALITY_SUMMARY, 0}, {0, 0}};
  auto* summary = new GQualitySummaryWrapper(kItems, state);
  AddControl(summary);
  Open(IDD_QUALITY_DETAILS);
  // The starting state is 0.
  EXPECT_EQ(Text(IDC_QUALITY_SUMMARY), u"This is the \"Best Quality\" setting");
  state->state = 1;
  summary->Display(0);  // no change reported: the text stays
  EXPECT_EQ(Text(IDC_QUALITY_SUMMARY), u"This is the \"Best Quality\" setting");
  // Once a change is reported, the new state 1 is shown.
  state->changed = true;
  summary->Display(0);
  EXPECT_EQ(Text(IDC_QUALITY_SUMMARY), u"This is the \"600 dpi\" setting");
  // States 2 and 7 both produce the same "Custom" text.
  for (const std::uint16_t custom : {2, 7}) {
    state->state = custom;
    summary->Display(1);
    EXPECT_EQ(Text(IDC_QUALITY_SUMMARY), u"This is a \"Custom\" setting");
  }
}

}  // namespace
}  // namespace vel::test
