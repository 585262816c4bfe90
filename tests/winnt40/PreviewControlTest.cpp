// The page preview control on a small dialog: clicks on the paper and on the dimension text, the
// hand cursor over those areas only, a read-only page, the swallowed right click, and repaints
// when the picture's settings change.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/profile.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "ui/pages/BasicsControls.h"
#include "ui/pages/PreviewControl.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// The control id of the owner-drawn button that the preview wrapper is attached to.
constexpr int kPreview = 1070;

GMedia* Letter(std::int32_t orientation) {
  const bool upright = orientation == 0;
  // 5100 x 6600 is Letter's 8.5 x 11 inches at 600 dpi. Any orientation other than 0 swaps the two
  // sides.
  const std::int16_t size[2] = {static_cast<std::int16_t>(upright ? 5100 : 6600),
                                static_cast<std::int16_t>(upright ? 6600 : 5100)};
  const std::int16_t origin[2] = {0, 0};
  return new GMedia("Letter", size, size, origin, orientation, 1, 600, 600, vel::key::kMedia, 0,
                    "Letter", "Plain");
}

// The dialog procedure has no way to reach the fixture, so SetUp stores the wrapper here and
// TearDown clears it before the wrapper is destroyed.
pages::GPreviewWrapper* g_wrapper = nullptr;

INT_PTR CALLBACK ForwardProc(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    return TRUE;
  }
  // Every message except WM_INITDIALOG is passed to the wrapper. The procedure still returns
  // FALSE, so default dialog handling goes on regardless of the wrapper's answer.
  if (g_wrapper != nullptr) {
    (void)g_wrapper->HandleMessage(message, wparam, lparam);
  }
  return FALSE;
}

class PreviewControlTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
    platform::ResetGdi();
    auto* pool = new GMediaPool(vel::key::kMediaPool);
    pool->Add(Letter(0));
    // The pool holds Letter in both orientations, so a switch of orientation finds a matching
    // media.
    pool->Add(Letter(90));
    settings_->Add(pool);
    MakeSession();
    DialogTemplateBuilder page(WS_POPUP | WS_VISIBLE, u"Preview", 0, 0, 200, 160);
    page.Item(kPreview, DialogTemplateBuilder::kButton, u"", WS_VISIBLE | BS_OWNERDRAW, 10, 10, 120,
              130);
    dialog_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(page.Template()),
                                         nullptr, ForwardProc, 0);
    ASSERT_NE(dialog_, nullptr);
    wrapper_.reset(pages::MakePreviewWrapper(session_.get(), kPreview));
    ASSERT_NE(wrapper_, nullptr);
    g_wrapper = wrapper_.get();
    wrapper_->Attach(dialog_);
    // The paper and dimension-text rectangles used by the clicks below only exist after this
    // refresh and the paint that follows.
    wrapper_->Refresh(1);
    (void)platform::PaintWindowTree(dialog_);  // the click areas come from the drawing
    user_.PushTarget(dialog_);
  }
  void TearDown() override {
    user_.PopTarget();
    g_wrapper = nullptr;
    wrapper_.reset();
    platform::ResetWindowing();
    platform::ResetGdi();
    platform::ResetProfile();
    UiSessionTest::TearDown();
  }
  // 0xffff marks a key missing from the settings.
  std::uint16_t Value(std::uint32_t key) { return session_->GetSettings().ValueOr(key, 0xffff); }
  POINT PaperMiddle() const {
    const RECT& paper = wrapper_->Areas().paper;
    return POINT{(paper.left + paper.right) / 2, (paper.top + paper.bottom) / 2};
  }
  POINT TextMiddle() const {
    const RECT& text = wrapper_->Areas().dimension;
    return POINT{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
  }

  HWND dialog_ = nullptr;
  std::unique_ptr<pages::GPreviewWrapper> wrapper_;
  ScriptedUser user_;
};

TEST_F(PreviewControlTest, ClicksOnThePaperSwitchTheOrientation) {
  ASSERT_GT(wrapper_->Areas().paper.right, wrapper_->Areas().paper.left);
  EXPECT_EQ(session_->GetUIState().ValueOr(pages::kPreviewContextKey, 9), 1);  // added with 1
  // Starting from 0, each click on the paper flips between 0 and 90. The repaint after each click
  // renews the click areas.
  const std::uint16_t expected[] = {90, 0, 90};
  for (const std::uint16_t orientation : expected) {
    EXPECT_TRUE(user_.MouseClick(kPreview, PaperMiddle()));
    EXPECT_EQ(Value(vel::key::kOrientation), orientation);
    (void)platform::PaintWindowTree(dialog_);
  }
  // Any orientation other than 0, including 270, switches to 0 on the next click.
  ASSERT_EQ(session_->GetSettings().SetValue(vel::key::kOrientation, 270), 1);
  wrapper_->Refresh(1);
  (void)platform::PaintWindowTree(dialog_);
  EXPECT_TRUE(user_.MouseClick(kPreview, PaperMiddle()));
  EXPECT_EQ(Value(vel::key::kOrientation), 0);
  // Outside both areas nothing changes.
  EXPECT_TRUE(user_.MouseClick(kPreview, POINT{1, 1}));
  EXPECT_EQ(Value(vel::key::kOrientation), 0);
}

TEST_F(PreviewControlTest, ClicksOnTheDimensionTextSwitchTheUnit) {
  struct Case {
    int measure;  // the profile's [intl] iMeasure
    std::uint16_t first;
    std::uint16_t second;
  };
  // With iMeasure 1 the first click sets 2 and the second sets 1. With iMeasure 0 the order is 1
  // then 2. Each run starts from 0.
  const Case cases[] = {{1, 2, 1}, {0, 1, 2}};
  for (const Case& c : cases) {
    platform::SetProfileString(u"intl", u"iMeasure", c.measure == 1 ? u"1" : u"0");
    GSettingsRef settings = session_->GetSettings();
    // The key may already exist from the previous case, so it is set if present and added
    // otherwise.
    if (settings.Has(285)) {
      ASSERT_EQ(settings.SetValue(285, 0), 1);
    } else {
      ASSERT_EQ(settings.AddValue(285, 0), 1);
    }
    wrapper_->Refresh(1);
    (void)platform::PaintWindowTree(dialog_);
    ASSERT_GT(wrapper_->Areas().dimension.right, wrapper_->Areas().dimension.left);
    EXPECT_TRUE(user_.MouseClick(kPreview, TextMiddle()));
    EXPECT_EQ(Value(285), c.first) << c.measure;
    wrapper_->Refresh(1);
    (void)platform::PaintWindowTree(dialog_);
    EXPECT_TRUE(user_.MouseClick(kPreview, TextMiddle()));
    EXPECT_EQ(Value(285), c.second) << c.measure;
  }
  // After both cases the dimension text still reads in inches.
  EXPECT_EQ(wrapper_->Picture().dimension_text, u"8.5 by 11 inches");
}

TEST_F(PreviewControlTest, HandCursorOnlyOverTheTwoAreas) {
  HWND button = GetDlgItem(dialog_, kPreview);
  const auto hand = reinterpret_cast<ULONG_PTR>(wrapper_->HandCursor());
  ASSERT_NE(hand, 0U);
  EXPECT_EQ(hand, reinterpret_cast<ULONG_PTR>(
                      LoadCursorW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND))));
  struct Case {
    const char* name;
    POINT point;
    bool hand;
  };
  const Case cases[] = {{"paper", PaperMiddle(), true},
                        {"corner", POINT{1, 1}, false},
                        {"dimension text", TextMiddle(), true}};
  for (const Case& c : cases) {
    EXPECT_TRUE(user_.MouseMove(kPreview, c.point));
    // Moving the mouse sets the button's class cursor: to the hand over the paper or the dimension
    // text, and to 0 elsewhere.
    EXPECT_EQ(GetClassLongPtrW(button, GCLP_HCURSOR), c.hand ? hand : 0U) << c.name;
  }
}

TEST_F(PreviewControlTest, ReadOnlyPageIgnoresClicksAndRightClickIsSwallowed) {
  ASSERT_EQ(session_->GetSettings().AddValue(285, 0), 1);
  // permissions 1 makes the page read-only. Both clicks are then still delivered but change
  // neither orientation nor key 285.
  data_.permissions = 1;
  EXPECT_TRUE(user_.MouseClick(kPreview, PaperMiddle()));
  EXPECT_TRUE(user_.MouseClick(kPreview, TextMiddle()));
  EXPECT_EQ(Value(vel::key::kOrientation), 0);
  EXPECT_EQ(Value(285), 0);
  data_.permissions = 0;
  // The right click is answered with 1 and resets kPreviewContextKey from its initial 1 to 0.
  EXPECT_EQ(wrapper_->HandleMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_), 0), 1);
  EXPECT_EQ(session_->GetUIState().ValueOr(pages::kPreviewContextKey, 9), 0);
  // Messages outside 32 to 273 are not looked at.
  EXPECT_EQ(wrapper_->HandleMessage(WM_NOTIFY, 0, 0), 0);
}

TEST_F(PreviewControlTest, ChangesOfThePicturesSettingsRepaint) {
  GSettingsRef settings = session_->GetSettings();
  ASSERT_EQ(settings.AddValue(vel::key::kPagesPerSheet, 1), 1);
  // Key 9999 is added only as a setting that is not part of the picture.
  ASSERT_EQ(settings.AddValue(9999, 0), 1);
  (void)platform::PaintMarkedWindows();
  session_->BeginUpdate(dialog_);
  ASSERT_EQ(settings.SetValue(9999, 1), 1);  // not one of the picture's keys
  wrapper_->Refresh(0);
  // Changing a key outside the picture marks no window for repainting. Changing pages per sheet
  // marks exactly one and reaches Picture().
  EXPECT_EQ(platform::PaintMarkedWindows(), 0);
  ASSERT_EQ(settings.SetValue(vel::key::kPagesPerSheet, 4), 1);
  wrapper_->Refresh(0);
  EXPECT_EQ(platform::PaintMarkedWindows(), 1);
  EXPECT_EQ(wrapper_->Picture().pages_per_sheet, 4);
  (void)session_->EndUpdate();
}

TEST(TypedCountTest, ParsedWideAndClamped) {
  struct Case {
    const char16_t* text;
    bool readable;
    std::uint32_t value;
  };
  // Surrounding spaces are skipped. Empty, blank, negative or trailing-letter text is unreadable,
  // and a number past 32 bits saturates at 0xffffffff.
  const Case cases[] = {
      {u"99999", true, 99999},        {u" 12 ", true, 12},   {u"0", true, 0},
      {u"4294967296000", true, 0xffffffffU}, {u"", false, 0}, {u"  ", false, 0},
      {u"-1", false, 0},             {u"1a", false, 0},     {u"70000", true, 70000},
  };
  for (const Case& c : cases) {
    std::uint32_t value = 0;
    EXPECT_EQ(pages::ParseTypedCount(c.text, &value), c.readable);
    if (c.readable) {
      EXPECT_EQ(value, c.value);
    }
  }
  // 70000 would wrap to 4464 in 16 bits; compared wide it is the maximum.
  EXPECT_EQ(pages::ClampCount(70000, 1, 999), 999);
  // Values below the range are raised to its minimum of 1, and values inside it are kept.
  EXPECT_EQ(pages::ClampCount(0, 1, 999), 1);
  EXPECT_EQ(pages::ClampCount(500, 1, 999), 500);
}

}  // namespace
}  // namespace vel::test
