// The Paper tab's source and size combos, the size text, "Use different paper for first page" and
// the first page / other pages tab strip on the resource module's Paper template, over the media
// pool, paper sources and tray names of the fixture model.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/profile.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "tools/veldata/DriverData.h"
#include "ui/pages/GPaperControls.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;

constexpr GItemEntry kSourceItems[] = {{IDC_SOURCE_COMBO, 0}, {0, 0}};
constexpr GItemEntry kSizeItems[] = {{IDC_SIZE_COMBO, 0}, {IDC_SIZE_TEXT, 0}, {0, 0}};
constexpr GItemEntry kFirstPageItems[] = {{IDC_FIRST_PAGE_CHECK, 0},
                                          {IDC_FIRST_PAGE_TEXT, 0},
                                          {0, 0}};
constexpr GItemEntry kTabItems[] = {{IDC_PAGE_TABS, 0}, {IDC_PAGE_TABS_PANE, 0}, {0, 0}};

class PaperControlsTest : public PageControlsTest {
 protected:
  void SetUp() override {
    PageControlsTest::SetUp();
    // The model's media pool and paper sources, and its tray names through the tray mappings.
    const std::unique_ptr<GConfiguration> printer(
        vel::data::BuildPrinterConfiguration("vel-laser"));
    for (const std::uint32_t key : {k::kMediaPool, k::kPaperSources}) {
      configuration_->Add(printer->RemoveByKey(key));
    }
    model_.reset(vel::data::BuildModel("vel-laser"));
    vel::data::FillSession(driver_session_, *model_);
    for (const auto& [key, value] : std::vector<std::pair<std::uint32_t, std::uint16_t>>{
             {k::kBookletMode, 1}, {k::kPaperMeasure, 1}}) {
      settings_->Add(new GValueAttribute(value, key));
    }
    platform::ResetProfile();
    MakeSession();
  }
  void TearDown() override {
    PageControlsTest::TearDown();
    platform::ResetProfile();
  }
  std::unique_ptr<MPersistentComposite> model_;
};

TEST_F(PaperControlsTest, SourcesFromTheListOrTheUIStateOverride) {
  AddControl(new GPaperSourceWrapper(kSourceItems, new GPaperSourceBinding(session_.get())));
  Put(k::kTraySelection, 18);
  Open(IDD_PAPER);
  // In the order of the list, automatic selection first.
  EXPECT_EQ(Entries(IDC_SOURCE_COMBO),
            (std::vector<std::u16string>{u"Auto Select", u"Tray 1", u"Manual Feed", u"Tray 2",
                                         u"Middle Tray", u"Tray 3", u"Tray 4", u"Tray 5", u"Tray 6",
                                         u"Tray 7", u"Tray 8", u"Tray 9", u"Tray 10",
                                         u"Envelope Feeder"}));
  EXPECT_EQ(Selected(IDC_SOURCE_COMBO), u"Manual Feed");

  // The narrowed list of the UI state, as the input accessory rule stores it (a group keyed by the
  // source ids), replaces the configuration's; a source without a name (0 has no tray mapping) is
  // left out.
  ASSERT_EQ(session_->GetUIState().AddGroup(k::kOfferedSources, {3, 0, 18}), 1);
  ASSERT_TRUE(user_.SelectText(IDC_SOURCE_COMBO, u"Middle Tray"));
  EXPECT_EQ(Value(k::kTraySelection), 3);
  EXPECT_EQ(Entries(IDC_SOURCE_COMBO),
            (std::vector<std::u16string>{u"Middle Tray", u"Manual Feed"}));
}

TEST_F(PaperControlsTest, SourceWritesByTheEditedPages) {
  struct Case {
    const char* name;
    std::uint16_t page_set;   // 0x40000043
    std::uint16_t different;  // 264
    std::uint16_t first;      // 258 afterwards
    std::uint16_t other;      // 263 afterwards
  };
  const Case cases[] = {
      {"all pages", 0, 0, 1, 1},
      {"first page", 0, 1, 1, 6},
      {"other pages", 1, 1, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* binding = new GPaperSourceBinding(session_.get());
    Put(k::kTraySelection, 6);
    Put(k::kLaterPagesTraySelection, 6);
    Put(k::kUseLaterPagesTray, c.different);
    (void)session_->GetUIState().SetValue(k::kPaperTabPageSet, c.page_set);
    EXPECT_EQ(binding->SetValue(1), 1);
    EXPECT_EQ(Value(k::kTraySelection), c.first);
    EXPECT_EQ(Value(k::kLaterPagesTraySelection), c.other);
    EXPECT_EQ(binding->GetValue(), 1);
    delete binding;
  }
}

TEST_F(PaperControlsTest, NoSelectionReadsAsAutomatic) {
  auto* wrapper = new GPaperSourceWrapper(kSourceItems, new GPaperSourceBinding(session_.get()));
  AddControl(wrapper);
  Open(IDD_PAPER);
  SendDlgItemMessageW(dialog_, IDC_SOURCE_COMBO, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  session_->BeginUpdate(dialog_);
  wrapper->Read();
  (void)session_->EndUpdate();
  EXPECT_EQ(Value(k::kTraySelection), GPaperSourceBinding::kNoSource);
}

TEST_F(PaperControlsTest, SizeChoiceTurnsBookletOffAndShowsTheSizeText) {
  AddControl(new GPaperSizeWrapper(kSizeItems, new GPaperSizeSelectionBinding(session_.get())));
  Open(IDD_PAPER);
  EXPECT_EQ(Selected(IDC_SIZE_COMBO), u"Letter");
  EXPECT_EQ(Text(IDC_SIZE_TEXT), u"8.5 by 11 inches");
  ASSERT_TRUE(user_.SelectText(IDC_SIZE_COMBO, u"Letter"));
  EXPECT_EQ(Value(k::kBookletMode), 1) << "the same size keeps booklet printing";
  ASSERT_TRUE(user_.SelectText(IDC_SIZE_COMBO, u"Legal"));
  EXPECT_EQ(Value(k::kPaperId), 6);
  EXPECT_EQ(Value(k::kBookletMode), 0);
  EXPECT_EQ(Text(IDC_SIZE_TEXT), u"8.5 by 14 inches");

  // A click on the text switches to millimetres and back (the page gets the click of the text).
  RECT text{};
  GetWindowRect(Item(IDC_SIZE_TEXT), &text);
  POINT centre{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
  ScreenToClient(dialog_, &centre);
  const auto click = [&] {
    SendMessageW(dialog_, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(centre.x), static_cast<WORD>(centre.y)));
  };
  click();
  EXPECT_EQ(Value(k::kPaperMeasure), 2);
  EXPECT_EQ(Text(IDC_SIZE_TEXT), u"216 by 356 mm.");
  click();
  EXPECT_EQ(Value(k::kPaperMeasure), 1);
}

// The measure switch that the size text and the page preview share: 0 (or no key) first takes
// the system's measure, 1 and 2 change places, and a missing key is added.
TEST_F(PaperControlsTest, MeasureToggleTable) {
  struct Case {
    const char* name;
    int stored;  // -1: no key
    const char16_t* system;
    std::uint16_t after;
  };
  const Case cases[] = {
      {"inches to millimetres", 1, u"0", 2},  {"millimetres to inches", 2, u"1", 1},
      {"system inches", 0, u"1", 2},          {"system millimetres", 0, u"0", 1},
      {"no key, system inches", -1, u"1", 2}, {"no key, system millimetres", -1, u"0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetProfileString(u"intl", u"iMeasure", c.system);
    delete settings_->RemoveByKey(k::kPaperMeasure);
    GSettingsRef settings = session_->GetSettings();
    if (c.stored >= 0) {
      ASSERT_EQ(settings.AddValue(k::kPaperMeasure, static_cast<std::uint16_t>(c.stored)), 1);
    }
    EXPECT_EQ(vel::pages::ToggleMeasure(settings), c.after);
    EXPECT_EQ(Value(k::kPaperMeasure), c.after);
  }
}

// Without the key a click on the size text still switches (to millimetres, from the system's
// inches).
TEST_F(PaperControlsTest, SizeTextClickAddsTheMissingMeasure) {
  delete settings_->RemoveByKey(k::kPaperMeasure);
  platform::SetProfileString(u"intl", u"iMeasure", u"1");
  AddControl(new GPaperSizeWrapper(kSizeItems, new GPaperSizeSelectionBinding(session_.get())));
  Open(IDD_PAPER);
  EXPECT_EQ(Text(IDC_SIZE_TEXT), u"8.5 by 11 inches");
  RECT text{};
  GetWindowRect(Item(IDC_SIZE_TEXT), &text);
  POINT centre{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
  ScreenToClient(dialog_, &centre);
  SendMessageW(dialog_, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(static_cast<WORD>(centre.x), static_cast<WORD>(centre.y)));
  EXPECT_EQ(Value(k::kPaperMeasure), 2);
  EXPECT_EQ(Text(IDC_SIZE_TEXT), u"216 by 279 mm.");
}

TEST_F(PaperControlsTest, SizeTextFollowsTheSystemAndTheEffectivePaper) {
  Put(k::kPaperMeasure, 0);
  platform::SetProfileString(u"intl", u"iMeasure", u"1");
  platform::SetProfileString(u"intl", u"sDecimal", u",");
  EXPECT_EQ(GPaperSizeSelectionBinding::FormatSizeText(*session_, 0), u"8,5 by 11 inches");
  Put(k::kOrientation, 90);
  EXPECT_EQ(GPaperSizeSelectionBinding::FormatSizeText(*session_, 0), u"11 by 8,5 inches");
  platform::SetProfileString(u"intl", u"iMeasure", u"0");
  EXPECT_EQ(GPaperSizeSelectionBinding::FormatSizeText(*session_, 0), u"279 by 216 mm.");
}

// With the effective flag (the page preview's) the text names the paper printed on: the other
// paper while printing on one, else the booklet paper turned; 2 or 6 pages per sheet swap it.
TEST_F(PaperControlsTest, EffectiveSizeTextNamesThePaperPrintedOn) {
  auto* nup = new GAttributeComposite(k::kNupGroup);
  nup->Add(new GValueAttribute(1, k::kPagesPerSheet));
  settings_->Add(nup);
  for (const auto& [key, value] : std::vector<std::pair<std::uint32_t, std::uint16_t>>{
           {k::kSecondMediaRequest, 0}, {k::kSecondMediaPaperId, 23}, {k::kThirdMediaPaperId, 21}}) {
    settings_->Add(new GValueAttribute(value, key));
  }
  struct Case {
    std::uint16_t print_on;  // 270
    std::uint16_t booklet;   // 279
    std::uint16_t pages;     // 266
    std::uint16_t orientation;
    std::int32_t effective;
    std::u16string expected;
  };
  const Case cases[] = {
      {1, 1, 2, 0, 0, u"8.5 by 11 inches"},     // the Paper tab's own text ignores them all
      {0, 0, 1, 0, 1, u"8.5 by 11 inches"},
      {1, 1, 1, 0, 1, u"8.27 by 11.69 inches"},  // A4, before the booklet
      {2, 1, 1, 0, 1, u"17 by 11 inches"},       // 11x17 turned to landscape
      {0, 1, 1, 90, 1, u"11 by 17 inches"},      // and landscape turned to portrait
      {0, 0, 2, 0, 1, u"11 by 8.5 inches"},
      {0, 0, 6, 90, 1, u"8.5 by 11 inches"},
      {0, 0, 4, 0, 1, u"8.5 by 11 inches"},
      {1, 0, 2, 90, 1, u"8.27 by 11.69 inches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.print_on << " " << c.booklet << " " << c.pages << " "
                                      << c.orientation << " " << c.effective);
    Put(k::kSecondMediaRequest, c.print_on);
    Put(k::kBookletMode, c.booklet);
    Put(k::kPagesPerSheet, c.pages);
    Put(k::kOrientation, c.orientation);
    EXPECT_EQ(GPaperSizeSelectionBinding::FormatSizeText(*session_, c.effective), c.expected);
  }
}

TEST_F(PaperControlsTest, FirstPageOffCopiesTheFirstPagesPaper) {
  AddControl(new GFirstPageWrapper(kFirstPageItems, new GFirstPageBinding(session_.get())));
  Open(IDD_PAPER);
  Put(k::kTraySelection, 1);
  PutString(k::kLaterPagesMediaType, "Glossy");
  ASSERT_TRUE(user_.Check(IDC_FIRST_PAGE_CHECK, true));
  EXPECT_EQ(Value(k::kUseLaterPagesTray), 1);
  EXPECT_EQ(Value(k::kLaterPagesTraySelection), 6) << "switching on copies nothing";
  EXPECT_EQ(String(k::kLaterPagesMediaType), "Glossy");
  ASSERT_TRUE(user_.Check(IDC_FIRST_PAGE_CHECK, false));
  EXPECT_EQ(Value(k::kUseLaterPagesTray), 0);
  EXPECT_EQ(Value(k::kLaterPagesTraySelection), 1);
  EXPECT_EQ(String(k::kLaterPagesMediaType), "Plain");
}

TEST_F(PaperControlsTest, TabStripByMouseAndArrowKeys) {
  auto* tabs = new GDiffFirstTabsWrapper(kTabItems, new GDiffFirstTabsBinding(session_.get()));
  AddControl(tabs);
  AddControl(new GFirstPageWrapper(kFirstPageItems, new GFirstPageBinding(session_.get())));
  Open(IDD_PAPER);
  ASSERT_EQ(tabs->Strip().Count(), 1);
  EXPECT_EQ(tabs->Strip().Text(0), u"All Pages");
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_PAGE_TABS, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS,
            DLGC_WANTARROWS);

  ASSERT_TRUE(user_.Check(IDC_FIRST_PAGE_CHECK, true));
  ASSERT_EQ(tabs->Strip().Count(), 2);
  EXPECT_EQ(tabs->Strip().Text(0), u"First Page");
  EXPECT_EQ(tabs->Strip().Text(1), u"Other Pages");
  EXPECT_EQ(tabs->Strip().Current(), 0);

  ASSERT_TRUE(user_.Key(IDC_PAGE_TABS, VK_RIGHT));
  EXPECT_EQ(session_->GetUIState().ValueOr(k::kPaperTabPageSet, 9), 1);
  EXPECT_EQ(tabs->Strip().Current(), 1) << "the other pages are tab 1";
  ASSERT_TRUE(user_.Key(IDC_PAGE_TABS, VK_RIGHT));
  EXPECT_EQ(tabs->Strip().Current(), 1);
  ASSERT_TRUE(user_.Key(IDC_PAGE_TABS, VK_LEFT));
  EXPECT_EQ(session_->GetUIState().ValueOr(k::kPaperTabPageSet, 9), 0);

  const RECT second = tabs->Strip().TabRect(1);
  ASSERT_TRUE(user_.MouseClick(
      IDC_PAGE_TABS, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2}));
  EXPECT_EQ(session_->GetUIState().ValueOr(k::kPaperTabPageSet, 9), 1);
}

}  // namespace
}  // namespace vel::test
