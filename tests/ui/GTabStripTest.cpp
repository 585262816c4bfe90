// The owner-drawn tab strip: tab count, widths and rectangles in the stand-in's font, hit tests
// and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/pages/GTabStrip.h"

namespace vel::test {
namespace {

// Exercises GTabStrip on a real dialog built from an in-memory template whose only control is an
// owner-drawn button with this ID. The fixture stores the strip's address in the dialog's
// DWLP_USER slot and attaches the strip to the button, and the dialog procedure forwards
// WM_DRAWITEM to the strip's Draw. The tests check the five-tab limit, widths and rectangles
// against the measured font extent, hit testing and tab stepping. They also check the GDI calls
// one Draw makes and that no GDI object is left behind.
constexpr std::uint16_t kButton = 2030;

// A draw is skipped while DWLP_USER is still zero, which holds for any WM_DRAWITEM that arrives
// before SetUp stores the pointer. Only the focus bit of itemState is passed on.
INT_PTR CALLBACK StripProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* strip = reinterpret_cast<GTabStrip*>(GetWindowLongPtrW(dialog, DWLP_USER));
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (strip != nullptr) {
      strip->Draw(item->hDC, (item->itemState & ODS_FOCUS) != 0);
    }
    return TRUE;
  }
  return FALSE;
}

class GTabStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windowing and GDI state are reset before and after each test so that the journal, object
    // counts and faults cover only this test.
    platform::ResetWindowing();
    platform::ResetGdi();
    DialogTemplateBuilder page(WS_POPUP | WS_VISIBLE, u"Strip", 0, 0, 200, 60);
    // The button sits at 4,4 and is 180 by 20 dialog units inside a 200 by 60 popup. The long-name
    // drawing test relies on this width to shorten the second tab's text.
    page.Item(kButton, DialogTemplateBuilder::kButton, u"", WS_VISIBLE | BS_OWNERDRAW, 4, 4, 180,
              20);
    dialog_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(page.Template()),
                                         nullptr, StripProc, 0);
    ASSERT_NE(dialog_, nullptr);
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(&strip_));
    strip_.Attach(dialog_, kButton);
  }
  void TearDown() override {
    platform::ResetWindowing();
    platform::ResetGdi();
  }

  // The text's extent in the stand-in's ANSI variable font.
  SIZE Extent(const std::u16string& text) {
    HDC dc = GetDC(GetDlgItem(dialog_, kButton));
    // The strip's widths match extents measured in the ANSI variable stock font, so measuring
    // happens in that font too. The old font is selected back and the DC released so the GDI
    // object count stays balanced.
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(GetDlgItem(dialog_, kButton), dc);
    return size;
  }

  HWND dialog_ = nullptr;
  GTabStrip strip_;
};

TEST_F(GTabStripTest, AtMostFiveTabs) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(strip_.AddTab(u"Tab " + std::u16string(1, u'1' + i)), i);
  }
  // A sixth AddTab is refused: it returns the last index, 4, and leaves the count and the fifth
  // text unchanged.
  EXPECT_EQ(strip_.AddTab(u"Sixth"), 4);
  EXPECT_EQ(strip_.Count(), 5);
  EXPECT_EQ(strip_.Text(4), u"Tab 5");
  strip_.RemoveTab(1);
  EXPECT_EQ(strip_.Count(), 4);
  EXPECT_EQ(strip_.Text(1), u"Tab 3");
  for (int i = 0; i < 6; ++i) {
    strip_.RemoveTab(0);
  }
  EXPECT_EQ(strip_.Count(), 0);
}

TEST_F(GTabStripTest, WidthsAndRectanglesFromTheFont) {
  const std::u16string first = u"First Page";
  ASSERT_EQ(strip_.AddTab(first), 0);
  ASSERT_EQ(strip_.AddTab(u"Pg"), 1);
  const SIZE extent = Extent(first);
  EXPECT_EQ(strip_.Width(0), std::max<int>(42, extent.cx + GTabStrip::kMargin));
  EXPECT_EQ(strip_.Width(1), 42);  // a short text gets the minimum
  // Pinned for the stand-in's ANSI variable font (DejaVu Sans at 13 pixels): "First Page" is 63
  // pixels wide, a line 17 pixels high.
  EXPECT_EQ(extent.cx, 63);
  // 75 = 63 + kMargin, so kMargin is 12 here. For "Pg" the extent plus 12 is at most 42, so the
  // minimum wins.
  EXPECT_EQ(strip_.Width(0), 75);
  const int bottom = 27;  // 1.5 x 17 + 2
  EXPECT_EQ(Extent(u"").cy * 3 / 2 + 2, bottom);
  const RECT current = strip_.TabRect(0);
  EXPECT_EQ(current.left, 0);
  EXPECT_EQ(current.top, 0);
  // The current tab starts at left 0 and top 0 and is 4 wider than its width. Other tabs start 2
  // lower and begin at the current tab's width plus 2.
  EXPECT_EQ(current.right, strip_.Width(0) + 4);
  EXPECT_EQ(current.bottom, bottom);
  const RECT other = strip_.TabRect(1);
  EXPECT_EQ(other.left, strip_.Width(0) + 2);
  EXPECT_EQ(other.top, 2);
  EXPECT_EQ(other.right, other.left + 42);
  EXPECT_EQ(other.bottom, bottom);

  struct Hit {
    POINT point;
    std::uint16_t tab;
  };
  // Right and bottom edges are exclusive, so x = width + 44 and y = 27 fall outside every tab.
  const Hit hits[] = {
      {{0, 0}, 0},
      {{strip_.Width(0) + 1, 1}, 0},  // the current tab is 4 wider
      {{strip_.Width(0) + 5, 3}, 1},
      {{strip_.Width(0) + 5, 1}, GTabStrip::kNoTab},  // above the other tab
      {{strip_.Width(0) + 2 + 42, 5}, GTabStrip::kNoTab},
      {{5, bottom}, GTabStrip::kNoTab},
  };
  for (const Hit& hit : hits) {
    EXPECT_EQ(strip_.HitTest(hit.point), hit.tab) << hit.point.x << "," << hit.point.y;
  }
  // Stepping stops at the ends rather than wrapping. Once tab 1 is current, tab 0 loses the
  // current tab's extra size and moves to left 2.
  strip_.NextTab();
  EXPECT_EQ(strip_.Current(), 1);
  strip_.NextTab();
  EXPECT_EQ(strip_.Current(), 1);
  EXPECT_EQ(strip_.TabRect(0).left, 2);
  strip_.PreviousTab();
  strip_.PreviousTab();
  EXPECT_EQ(strip_.Current(), 0);
}

TEST_F(GTabStripTest, DrawingJournalAndPicture) {
  ASSERT_EQ(strip_.AddTab(u"First Page"), 0);
  const std::u16string long_name = u"Other Pages, with a name far too long for the button";
  ASSERT_EQ(strip_.AddTab(long_name), 1);
  const int objects_before = platform::LiveGdiObjects();
  platform::ClearGdiJournal();
  HWND button = GetDlgItem(dialog_, kButton);
  HDC dc = GetDC(button);
  // With two tabs, one draw makes two fills and two text calls. The focus rectangle is drawn once,
  // for the current tab, because the focus flag is passed as true.
  strip_.Draw(dc, true);
  ReleaseDC(button, dc);
  const std::vector<std::string> journal = platform::GdiJournal();
  const auto count = [&](const std::string& call) {
    return std::count_if(journal.begin(), journal.end(),
                         [&](const std::string& line) { return line.rfind(call, 0) == 0; });
  };
  EXPECT_EQ(count("FillRect"), 2);
  EXPECT_EQ(count("CreatePen"), 4);  // highlight and shadow for each tab
  EXPECT_EQ(count("ExtTextOutW"), 2);
  EXPECT_EQ(count("DrawFocusRect"), 1);
  // The long text was shortened until it fit the part of its tab inside the button.
  std::string drawn_second;
  for (const std::string& line : journal) {
    if (line.rfind("ExtTextOutW", 0) == 0 && drawn_second.empty()) {
      drawn_second = line;  // the other tab is drawn first
    }
  }
  EXPECT_NE(drawn_second.find("\"Other Pages"), std::string::npos) << drawn_second;
  EXPECT_EQ(drawn_second.find("for the button"), std::string::npos) << drawn_second;
  const RECT focus = [&] {
    // The expected focus rectangle is the current tab's rectangle shrunk by 3 on each side: (0, 0,
    // 79, 27) becomes (3, 3, 76, 24).
    RECT r = strip_.TabRect(0);
    InflateRect(&r, -3, -3);
    return r;
  }();
  const std::string focus_line = "(" + std::to_string(focus.left) + ", " +
                                 std::to_string(focus.top) + ", " + std::to_string(focus.right) +
                                 ", " + std::to_string(focus.bottom) + ")";
  bool focus_found = false;
  for (const std::string& line : journal) {
    if (line.rfind("DrawFocusRect", 0) == 0) {
      focus_found = line.find(focus_line) != std::string::npos;
      EXPECT_TRUE(focus_found) << line << " wants " << focus_line;
    }
  }
  EXPECT_TRUE(focus_found);
  EXPECT_EQ(platform::LiveGdiObjects(), objects_before);
  EXPECT_TRUE(platform::GdiFaults().empty());

  // A picture for people, kept where VEL_SHEET_PNG_DIR names; written to a folder of the test's
  // own otherwise, so that the run leaves nothing behind.
  InvalidateRect(button, nullptr, TRUE);
  const platform::Image image = platform::PaintWindowTree(dialog_);
  EXPECT_GT(image.width, 0);
  const TempDir folder;
  EXPECT_TRUE(platform::WritePng(image, folder.File("tab_strip.png")));
  if (const char* keep = std::getenv("VEL_SHEET_PNG_DIR")) {
    EXPECT_TRUE(platform::WritePng(image, std::string(keep) + "/tab_strip.png"));
  }
}

}  // namespace
}  // namespace vel::test
