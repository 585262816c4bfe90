// The Finishing tab's controls and the Print Quality Details dialog on the resource module's
// templates: the print-quality states and presets, two-sided printing by orientation, the booklet
// list, pages per sheet, and the resolution and ELX coupling.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/user/commctrl.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GFinishingWrappers.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;
namespace q = vel::quality;

// Each set has seven values in q::Values order. kBest and kDraft differ only in the last value, 2
// against 1.
constexpr q::Values kBest = {4, 1, 1, 0, 600, 600, 2};
constexpr q::Values kDraft = {4, 1, 1, 0, 600, 600, 1};
// The values the settings take when Custom is picked while the settings hold no Custom group of
// their own.
constexpr q::Values kStartCustom = {0, 0, 1, 0, 600, 600, 1};

// Puts values 0 to 3 straight into the preset group under kPresetKeys[i], and values 4 to 6 into a
// kPresetResolution subgroup inside it. The caller hands the group to configuration_->Add.
GAttributeComposite* Preset(std::uint32_t key, const q::Values& values) {
  auto* group = new GAttributeComposite(key);
  auto* resolution = new GAttributeComposite(q::kPresetResolution);
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto* value = new GValueAttribute(values[i], q::kPresetKeys[i]);
    if (i >= 4) {
      resolution->Add(value);
    } else {
      group->Add(value);
    }
  }
  group->Add(resolution);
  return group;
}

class FinishingTest : public PageControlsTest {
 protected:
  // Each key is set or added through Ensure. The resolution and pages-per-sheet groups are added
  // only when missing, so no key appears twice. Then three presets go into the configuration, and
  // RevertChanges runs last.
  void SetUp() override {
    PageControlsTest::SetUp();
    for (const auto& [key, value] :
         std::vector<std::pair<std::uint32_t, std::uint16_t>>{{k::kResolutionEnhancement, 4},
                                                              {k::kPageProtection, 1},
                                                              {k::kTonerSaving, 0},
                                                              {k::kDuplex, 0},
                                                              {k::kOrientation, 0},
                                                              {k::kBookletMode, 0},
                                                              {k::kThirdMediaPaperId, 1},
                                                              {k::kPaperId, 1},
                                                              {k::kDuplexUnitInstalled, 1},
                                                              {k::kStaplerInstalled, 1}}) {
      // Puts the value when the key already exists, and adds a new attribute only when it does
      // not.
      Ensure(key, value);
    }
    Put(k::kScalePatterns, 1);
    if (!session_->GetSettings().Has(k::kResolutionX)) {
      auto* resolution = new GAttributeComposite(k::kPageStartGroup);
      resolution->Add(new GValueAttribute(600, k::kResolutionX));
      resolution->Add(new GValueAttribute(600, k::kResolutionY));
      resolution->Add(new GValueAttribute(2, k::kBitsPerPixel));
      settings_->Add(resolution);
    }
    if (!session_->GetSettings().Has(k::kPagesPerSheet)) {
      auto* nup = new GAttributeComposite(k::kNupGroup);
      nup->Add(new GValueAttribute(1, k::kPagesPerSheet));
      nup->Add(new GValueAttribute(0, k::kNupFrames));
      nup->Add(new GValueAttribute(0, k::kPageOrder));
      settings_->Add(nup);
    }
    configuration_->Add(Preset(q::kBestQuality, kBest));
    configuration_->Add(Preset(q::kDraft600, kDraft));
    configuration_->Add(Preset(q::kCustom, kStartCustom));
    session_->RevertChanges();
  }
  void Ensure(std::uint32_t key, std::uint16_t value) {
    if (session_->GetSettings().Has(key)) {
      Put(key, value);
    } else {
      settings_->Add(new GValueAttribute(value, key));
    }
  }
  // Writes the values through kSettingsKeys in the same order Preset uses, so Quality() can be
  // compared with the preset constants directly.
  void PutQuality(const q::Values& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      Put(q::kSettingsKeys[i], values[i]);
    }
  }
  // Reads the seven keys back in that same order.
  q::Values Quality() { return q::ReadSettings(session_->GetSettings()); }

  // Each item list ends with {0, 0}. The details wrapper gets its own GPrintQualityBinding on the
  // same session as the radios, and Open runs only after every wrapper is added.
  void OpenFinishing() {
    GUISession* session = session_.get();
    const GItemEntry duplex[] = {{IDC_BOTH_SIDES, 0}, {IDC_FLIP_PAGES_UP, 0}, {0, 0}};
    const GItemEntry booklet[] = {{IDC_BOOKLET_LABEL, 0}, {IDC_BOOKLET_COMBO, 0}, {0, 0}};
    const GItemEntry pages[] = {{IDC_PAGES_PER_SHEET_EDIT, 0},
                                {IDC_PAGES_PER_SHEET_UPDOWN, 0},
                                {IDC_PAGES_PER_SHEET_LABEL, 0},
                                {IDC_PAGE_BORDERS, 0},
                                {IDC_PAGE_ORDER_LABEL, 0},
                                {IDC_PAGE_ORDER_COMBO, 0},
                                {0, 0}};
    const GItemEntry staple[] = {{IDC_STAPLE, 0}, {0, 0}};
    const GItemEntry quality[] = {
        {IDC_BEST_QUALITY, 0}, {IDC_600_DPI, 0}, {IDC_CUSTOM_QUALITY, 0}, {0, 0}};
    const GItemEntry details[] = {{IDC_QUALITY_DETAILS, 0}, {0, 0}};
    const GItemEntry tonersave[] = {{IDC_TONERSAVE, 0}, {0, 0}};
    const GItemEntry layout[] = {{IDC_DOCUMENT_OPTIONS, 0}, {IDC_QUALITY_GROUP, 0}, {0, 0}};
    AddControl(new GFinishingLayoutWrapper(layout, new GFinishingLayoutBinding(session)));
    AddControl(new GDuplexWrapper(duplex, new GDuplexBinding(session)));
    AddControl(new GBookletWrapper(booklet, new GBookletBinding(session)));
    AddControl(new GPagesPerSheetWrapper(pages, new GPagesPerSheetBinding(session)));
    AddControl(new GStapleWrapper(staple, new GStapleBinding(session)));
    AddControl(new GPrintQualityWrapper(quality, new GPrintQualityBinding(session)));
    AddControl(new GQualityDetailsWrapper(details, new GPrintQualityBinding(session)));
    AddControl(new GTonersaveWrapper(tonersave, new GTonersaveBinding(session)));
    Open(IDD_FINISHING);
  }
  // Relies on the three quality radios having consecutive ids starting at IDC_BEST_QUALITY.
  // Returns 0, 1 or 2, or -1 when no radio is checked.
  int CheckedQuality() const {
    for (int i = 0; i < 3; ++i) {
      if (Checked(IDC_BEST_QUALITY + i)) {
        return i;
      }
    }
    return -1;
  }
};

TEST_F(FinishingTest, QualityStateOverTheSevenKeys) {
  struct Case {
    q::Values settings;
    int state;
  };
  // State 0 is Best and 1 is the Draft preset. Any departure from a preset gives 2: ELX 0, the
  // third value 0, the fourth value 1, or 1200 by 1200.
  const Case cases[] = {
      {kBest, 0},
      {{1, 1, 1, 0, 600, 600, 2}, 0},  // any positive ELX counts as 4
      {kDraft, 1},
      {{0, 1, 1, 0, 600, 600, 1}, 2},
      {{4, 1, 0, 0, 600, 600, 2}, 2},
      {{4, 1, 1, 1, 600, 600, 2}, 2},
      {{0, 1, 1, 0, 1200, 1200, 1}, 2},
  };
  for (const Case& c : cases) {
    PutQuality(c.settings);
    EXPECT_EQ(q::StateOf(session_->GetSettings(), session_->GetConfiguration()), c.state)
        << c.settings[0] << " " << c.settings[6];
  }
  // The Draft settings also check the middle radio once the page is open.
  PutQuality(kDraft);
  OpenFinishing();
  EXPECT_EQ(CheckedQuality(), 1);
}

TEST_F(FinishingTest, RadiosCopyThePresetsAndTheSettingsCustomGroup) {
  // This mix matches no preset, so it opens as Custom. Picking Best or 600 dpi then copies that
  // preset's seven values into the settings.
  PutQuality({0, 0, 0, 1, 1200, 1200, 1});
  OpenFinishing();
  EXPECT_EQ(CheckedQuality(), 2);
  ASSERT_TRUE(user_.Check(IDC_BEST_QUALITY, true));
  EXPECT_EQ(Quality(), kBest);
  ASSERT_TRUE(user_.Check(IDC_600_DPI, true));
  EXPECT_EQ(Quality(), kDraft);
  // Without a Custom group of its own the settings take the configuration's starting value.
  ASSERT_TRUE(user_.Check(IDC_CUSTOM_QUALITY, true));
  EXPECT_EQ(Quality(), kStartCustom);
  EXPECT_EQ(CheckedQuality(), 2);
}

TEST_F(FinishingTest, DetailsCancelKeepsEverythingOkStoresTheMixAsCustom) {
  PutQuality(kBest);
  OpenFinishing();
  const q::Values before = Quality();
  bool shown = false;
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    shown = true;
    EXPECT_TRUE(user.Check(IDC_MORE_MEMORY, true));
    EXPECT_TRUE(user.Check(IDC_ELX_OFF, true));
    EXPECT_TRUE(user.Check(IDC_SCALE_PATTERNS, false));
    EXPECT_TRUE(user.Cancel());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  EXPECT_TRUE(shown);
  // Cancel discards all three changes and writes no Custom group, so Best stays checked.
  EXPECT_EQ(Quality(), before);
  EXPECT_FALSE(session_->GetSettings().Has(q::kCustom));
  EXPECT_EQ(CheckedQuality(), 0);

  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    EXPECT_TRUE(user.Check(IDC_MORE_MEMORY, true));
    EXPECT_TRUE(user.Check(IDC_RESOLUTION_600, true));
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  // More Memory turns the third value from 1 to 0, and 600 dpi turns the last value from 2 to 1.
  // This matches no preset, so OK stores it as Custom.
  const q::Values mix = {4, 1, 0, 0, 600, 600, 1};
  EXPECT_EQ(Quality(), mix);
  // ReadPreset finds the mix stored as a Custom group in the settings. That group is what picking
  // Custom again restores below.
  EXPECT_EQ(q::ReadPreset(session_->GetSettings(), q::kCustom), mix);
  EXPECT_EQ(CheckedQuality(), 2);
  // Best Quality and back to Custom restores the mix.
  ASSERT_TRUE(user_.Check(IDC_BEST_QUALITY, true));
  ASSERT_TRUE(user_.Check(IDC_CUSTOM_QUALITY, true));
  EXPECT_EQ(Quality(), mix);
}

TEST_F(FinishingTest, DetailsOkMatchingAPresetStoresNoCustomGroup) {
  PutQuality(kBest);
  OpenFinishing();
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    // Best with 600 dpi gives exactly kDraft, so OK checks the Draft radio instead of storing a
    // Custom group.
    EXPECT_TRUE(user.Check(IDC_RESOLUTION_600, true));
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  EXPECT_EQ(Quality(), kDraft);
  EXPECT_FALSE(session_->GetSettings().Has(q::kCustom));
  EXPECT_EQ(CheckedQuality(), 1);
}

TEST_F(FinishingTest, ResolutionAndElxCoupling) {
  PutQuality(kBest);
  OpenFinishing();
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    // kBest is 600 by 600 with a last value of 2, and it opens with the 1200 radio checked.
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_RESOLUTION_1200), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_ELX_ON), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_USE_MEMORA), BST_CHECKED);
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  // True 1200 dpi: ELX is stored off and shown Off even when 250 says 4.
  PutQuality({4, 1, 1, 0, 1200, 1200, 1});
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_ELX_OFF), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_RESOLUTION_600), BST_CHECKED);
    EXPECT_TRUE(user.Cancel());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  // A binding on the same session, used without the dialog. Value 0 stores a Y of 600 and 2 in
  // kBitsPerPixel; 1 stores an X of 1200 and clears ELX; 2 stores an X of 600 and 1 in
  // kBitsPerPixel. Each SetValue returns 1.
  GResolutionBinding resolution(session_.get());
  EXPECT_EQ(resolution.GetValue(), 1);
  ASSERT_EQ(resolution.SetValue(2), 1);
  EXPECT_EQ(Value(k::kResolutionX), 600);
  EXPECT_EQ(Value(k::kBitsPerPixel), 1);
  ASSERT_EQ(resolution.SetValue(1), 1);
  EXPECT_EQ(Value(k::kResolutionX), 1200);
  EXPECT_EQ(Value(k::kResolutionEnhancement), 0);
  ASSERT_EQ(resolution.SetValue(0), 1);
  EXPECT_EQ(Value(k::kResolutionY), 600);
  EXPECT_EQ(Value(k::kBitsPerPixel), 2);
}

TEST_F(FinishingTest, TwoSidedByOrientationAndBookletOff) {
  struct Case {
    std::uint16_t orientation;
    bool both;
    bool flip;
    std::uint16_t stored;
  };
  // Portrait (0) stores 2 for both sides without Flip Pages Up and 1 with it; landscape (90) swaps
  // the two. One-sided stores 0.
  const Case cases[] = {{0, true, false, 2},
                        {0, true, true, 1},
                        {0, false, false, 0},
                        {90, true, false, 1},
                        {90, true, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + (c.both ? " both" : "") + (c.flip ? " flip" : ""));
    TearDown();
    SetUp();
    Put(k::kOrientation, c.orientation);
    // The stored value starts away from the expected one, so the clicks must change it: 1 when 0
    // is expected, otherwise 0.
    Put(k::kDuplex, c.stored == 0 ? 1 : 0);
    OpenFinishing();
    // Flip is set first; Both Sides is clicked only when its state differs from the case.
    ASSERT_TRUE(user_.Check(IDC_FLIP_PAGES_UP, c.flip));
    if (Checked(IDC_BOTH_SIDES) != c.both) {
      ASSERT_TRUE(user_.Check(IDC_BOTH_SIDES, c.both));
    }
    EXPECT_EQ(Value(k::kDuplex), c.stored);
  }
  // Reading back: stored 1 in portrait shows Flip Pages Up.
  for (const auto& [stored, flip] : {std::pair{1, true}, std::pair{2, false}}) {
    // In portrait the stored 1 and 2 read back swapped; at 90 the stored value reads back as it
    // is.
    EXPECT_EQ(vel::finishing::DuplexFromStored(stored, 0), flip ? 2 : 1);
    EXPECT_EQ(vel::finishing::DuplexFromStored(stored, 90), stored);
  }
  // Switching two-sided printing off ends booklet printing.
  Put(k::kBookletMode, 1);
  Put(k::kDuplex, 1);
  // The binding is used directly: SetValue(0) clears duplex and also turns booklet mode off.
  GDuplexBinding duplex(session_.get());
  ASSERT_EQ(duplex.SetValue(0), 1);
  EXPECT_EQ(Value(k::kDuplex), 0);
  EXPECT_EQ(Value(k::kBookletMode), 0);
}

TEST_F(FinishingTest, BookletListByPaperSize) {
  OpenFinishing();
  EXPECT_EQ(Entries(IDC_BOOKLET_COMBO),
            (std::vector<std::u16string>{u"Off", u"Letter (Left Binding)", u"11x17 (Left Binding)",
                                         u"Letter (Right Binding)", u"11x17 (Right Binding)"}));
  // With the same second argument, paper 1 offers entries 0, 1 and 2, and paper 23 offers 0, 3 and
  // 4.
  EXPECT_EQ(vel::finishing::OfferedBooklets(1, 2), (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(vel::finishing::OfferedBooklets(23, 2), (std::vector<std::uint16_t>{0, 3, 4}));
  struct Case {
    std::u16string entry;
    std::uint16_t binding;
    std::uint16_t paper;
  };
  for (const Case& c :
       {Case{u"11x17 (Left Binding)", 1, 21}, Case{u"Letter (Right Binding)", 2, 1}}) {
    // Duplex is reset to 0 before each pick, so the 1 read afterwards comes from the booklet
    // choice. For example, "11x17 (Left Binding)" stores binding 1 and paper 21.
    Put(k::kDuplex, 0);
    ASSERT_TRUE(user_.SelectText(IDC_BOOKLET_COMBO, c.entry));
    EXPECT_EQ(Value(k::kBookletMode), c.binding);
    EXPECT_EQ(Value(k::kThirdMediaPaperId), c.paper);
    EXPECT_EQ(Value(k::kDuplex), 1);
  }
  ASSERT_TRUE(user_.SelectText(IDC_BOOKLET_COMBO, u"Off"));
  EXPECT_EQ(Value(k::kBookletMode), 0);
  EXPECT_EQ(Value(k::kThirdMediaPaperId), 1);  // unchanged
  EXPECT_EQ(Value(k::kDuplex), 2);

  // Another paper size offers the A4 and A3 entries; an unknown pair reads as Off.
  Put(k::kPaperId, 23);
  Put(k::kBookletMode, 2);
  Put(k::kThirdMediaPaperId, 22);
  GBookletBinding booklet(session_.get());
  EXPECT_EQ(booklet.GetValue(), 8);
  EXPECT_EQ(booklet.Offered(), (std::vector<std::uint16_t>{0, 3, 4, 7, 8}));
  Put(k::kThirdMediaPaperId, 6);
  EXPECT_EQ(booklet.GetValue(), 0);
}

TEST_F(FinishingTest, PagesPerSheetSnapsAndWraps) {
  // Snaps to the nearest of 1, 2, 4, 6, 9 and 16, taking the higher count on a tie: 3 gives 4 and
  // 5 gives 6, while 7 gives 6 and 12 gives 9. Anything below 1 gives 1, and anything above 16,
  // even INT64_MAX, gives 16.
  const std::pair<std::int64_t, std::uint16_t> snaps[] = {
      {-5, 1}, {0, 1}, {1, 1},  {2, 2},   {3, 4},   {5, 6},
      {7, 6},  {8, 9}, {12, 9}, {13, 16}, {16, 16}, {INT64_MAX, 16}};
  for (const auto& [typed, pages] : snaps) {
    EXPECT_EQ(vel::finishing::SnapPagesPerSheet(typed), pages) << typed;
  }
  // Steps to the neighbouring count, so 4 up is 6, and wraps at the ends: 16 up is 1 and 1 down is
  // 16.
  EXPECT_EQ(vel::finishing::StepPagesPerSheet(16, 1), 1);
  EXPECT_EQ(vel::finishing::StepPagesPerSheet(1, -1), 16);
  EXPECT_EQ(vel::finishing::StepPagesPerSheet(4, 1), 6);
  EXPECT_EQ(vel::finishing::StepPagesPerSheet(6, -1), 4);

  OpenFinishing();
  // UDM_GETRANGE puts the maximum in the low word and the minimum in the high word, so this is a
  // range of 1 to 16.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_PAGES_PER_SHEET_UPDOWN, UDM_GETRANGE, 0, 0),
            MAKELONG(16, 1));
  // A count the page offers is taken; any other is refused with the counts, stays typed and is
  // never put right (3 is not 4, 0 is not 1), and closing the page says it again.
  const std::pair<std::u16string, std::uint16_t> typed[] = {
      {u"9", 9},  {u"7", 0},  {u"3", 0},   {u"17", 0}, {u"0", 0},
      {u"-4", 0}, {u"abc", 0}, {u"99999999999999999999", 0}, {u" 16 ", 16}};
  for (const auto& [text, stored] : typed) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    // Read before typing so that a refused entry can be checked against the value it left
    // unchanged.
    const std::uint16_t before = static_cast<std::uint16_t>(Value(k::kPagesPerSheet));
    if (stored == 0) {
      // Registered before the text is typed, so the box is answered when Leave raises it. The
      // pending count of 0 afterwards shows it was shown.
      user_.ExpectMessageBox(u"Pages per Sheet is one of 1, 2, 4, 6, 9 and 16.  Please type one "
                             u"of those numbers, in digits only.",
                             u"Number Out of Range", MB_ICONHAND, IDOK);
    }
    // " 16 " with its spaces is still taken as 16.
    ASSERT_TRUE(user_.Set(IDC_PAGES_PER_SHEET_EDIT, text));
    ASSERT_TRUE(user_.Leave(IDC_PAGES_PER_SHEET_EDIT));
    EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
    EXPECT_EQ(Value(k::kPagesPerSheet), stored == 0 ? before : stored);
    if (stored == 0) {
      EXPECT_EQ(Text(IDC_PAGES_PER_SHEET_EDIT), text);
    }
  }
  // The up-down control wraps as well: up from 16 gives 1, then down gives 16 again.
  ASSERT_TRUE(user_.Step(IDC_PAGES_PER_SHEET_UPDOWN, 1));
  EXPECT_EQ(Value(k::kPagesPerSheet), 1);
  ASSERT_TRUE(user_.Step(IDC_PAGES_PER_SHEET_UPDOWN, -1));
  EXPECT_EQ(Value(k::kPagesPerSheet), 16);
  // Above one page per sheet the borders and the order are written.
  EXPECT_EQ(Entries(IDC_PAGE_ORDER_COMBO).size(), 4u);
  // With 16 pages per sheet, picking the fourth order stores 3 and checking borders stores
  // kNupFrames 1.
  ASSERT_TRUE(user_.SelectIndex(IDC_PAGE_ORDER_COMBO, 3));
  ASSERT_TRUE(user_.Check(IDC_PAGE_BORDERS, true));
  EXPECT_EQ(Value(k::kPageOrder), 3);
  EXPECT_EQ(Value(k::kNupFrames), 1);
}

TEST_F(FinishingTest, StapleTonersaveAndMemora) {
  OpenFinishing();
  ASSERT_TRUE(user_.Check(IDC_STAPLE, true));
  ASSERT_TRUE(user_.Check(IDC_TONERSAVE, true));
  EXPECT_EQ(Value(k::kStapling), 1);
  EXPECT_EQ(Value(k::kTonerSaving), 1);
  ASSERT_TRUE(user_.Check(IDC_TONERSAVE, false));
  EXPECT_EQ(Value(k::kTonerSaving), 0);
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](platform::ScriptedUser& user) {
    EXPECT_TRUE(user.Check(IDC_MORE_MEMORY, true));
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_TRUE(user_.Click(IDC_QUALITY_DETAILS));
  // OK with More Memory checked stores kPageProtection 0.
  EXPECT_EQ(Value(k::kPageProtection), 0);
}

// Each group box encloses the items of its group.
TEST_F(FinishingTest, GroupBoxesEncloseTheirItems) {
  OpenFinishing();
  const auto rect_of = [&](int id) {
    RECT rect{};
    GetWindowRect(Item(id), &rect);
    return rect;
  };
  // Each group box is listed with some of its items. Enclosure is strict on all four sides, in
  // screen coordinates.
  const std::pair<int, std::vector<int>> groups[] = {
      {IDC_DOCUMENT_OPTIONS, {IDC_BOTH_SIDES, IDC_BOOKLET_COMBO, IDC_STAPLE, IDC_PAGE_ORDER_LABEL}},
      {IDC_QUALITY_GROUP, {IDC_BEST_QUALITY, IDC_QUALITY_DETAILS, IDC_TONERSAVE}}};
  for (const auto& [group, items] : groups) {
    const RECT box = rect_of(group);
    for (const int item : items) {
      const RECT inner = rect_of(item);
      EXPECT_TRUE(inner.left > box.left && inner.right < box.right && inner.top > box.top &&
                  inner.bottom < box.bottom)
          << group << " " << item;
    }
  }
  // kGroups[1] is in dialog units, and MapDialogRect turns it into pixels for this dialog. The
  // box's screen origin is turned into client coordinates to compare with it, and only left, top
  // and width are checked.
  RECT expected = GFinishingLayoutWrapper::kGroups[1];
  MapDialogRect(dialog_, &expected);
  RECT box = rect_of(IDC_QUALITY_GROUP);
  POINT origin{box.left, box.top};
  ScreenToClient(dialog_, &origin);
  EXPECT_EQ(origin.x, expected.left);
  EXPECT_EQ(origin.y, expected.top);
  EXPECT_EQ(box.right - box.left, expected.right - expected.left);
}

}  // namespace
}  // namespace vel::test
