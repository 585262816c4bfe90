// GPagesPerSheetRule's layout of the Finishing tab: the pages-per-sheet group placed under the
// Staple box by dialog units of the page (the stand-in's base units: y * 13 / 8 pixels, cut).
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/ui/RuleTestSupport.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using namespace vel::key;

// The procedure returns FALSE for every message, so nothing but the rule under test moves the
// items.
INT_PTR CALLBACK NoProcedure(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// GetWindowRect gives screen coordinates, and MapWindowPoints converts both corners, as two
// points, into the dialog's client coordinates. A missing item fails the EXPECT with its id.
RECT ItemRect(HWND dialog, int id) {
  RECT rect{};
  EXPECT_TRUE(GetWindowRect(GetDlgItem(dialog, id), &rect)) << id;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class GPagesPerSheetLayoutTest : public RuleTest {
 protected:
  // The frame is created first because the Finishing dialog is created as its child. The page
  // object is then bound to that dialog with SetWindow, so the rule can move its items.
  void SetUp() override {
    RuleTest::SetUp();
    // A page is a child dialog: it needs a parent, as the sheet's frame is for it.
    DialogTemplateBuilder frame(WS_POPUP, u"Frame", 0, 0, 300, 250);
    frame_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(frame.Template()),
                                        nullptr, NoProcedure, 0);
    ASSERT_NE(frame_, nullptr);
    dialog_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(IDD_FINISHING), frame_,
                                 NoProcedure, 0);
    ASSERT_NE(dialog_, nullptr);
    page_ = std::make_unique<GPropertyPage>(&record_, &page_record_, IDD_FINISHING, session_.get(),
                                            0, 300);
    page_->SetWindow(dialog_);
  }
  // The page is released while its window still exists, and the child dialog is destroyed before
  // its frame.
  void TearDown() override {
    page_.reset();
    DestroyWindow(dialog_);
    DestroyWindow(frame_);
    RuleTest::TearDown();
  }

  HWND frame_ = nullptr;
  HWND dialog_ = nullptr;
  PROPSHEETPAGEW record_{};
  GPageRecord page_record_;
  std::unique_ptr<GPropertyPage> page_;
};

TEST_F(GPagesPerSheetLayoutTest, ItemsFollowTheStapleBox) {
  // The gaps in pixels: dialog units 18 (with the stapler) or 12, 0, 0, 1, 16, 12 and 10.
  struct Move {
    int item;
    int anchor;
    int below_with_stapler;  // pixels
    int below_without;
  };
  // With y * 13 / 8 cut: 18 units give 29 (234 / 8), 12 give 19 (156 / 8), 16 give 26, 10 give 16
  // and 1 gives 1.
  const Move moves[] = {
      {IDC_PAGES_PER_SHEET_EDIT, IDC_STAPLE, 29, 19},
      {IDC_PAGES_PER_SHEET_UPDOWN, IDC_PAGES_PER_SHEET_EDIT, 0, 0},
      {IDC_PAGES_PER_SHEET_TIP, IDC_PAGES_PER_SHEET_EDIT, 0, 0},
      {IDC_PAGES_PER_SHEET_LABEL, IDC_PAGES_PER_SHEET_EDIT, 1, 1},
      {IDC_PAGE_BORDERS, IDC_PAGES_PER_SHEET_EDIT, 26, 26},
      {IDC_PAGE_ORDER_LABEL, IDC_PAGE_BORDERS, 19, 19},
      {IDC_PAGE_ORDER_COMBO, IDC_PAGE_ORDER_LABEL, 16, 16},
  };
  // The rectangles are taken before any rule runs. Left, width and height must keep these values,
  // and only the top may move.
  std::vector<RECT> original;
  for (const Move& move : moves) {
    original.push_back(ItemRect(dialog_, move.item));
  }
  // The session is remade between the two passes, but the dialog keeps what the first pass moved.
  // Each top is therefore checked against its anchor's current top, not against an absolute
  // position.
  for (const std::uint16_t stapler : {1, 0}) {
    SCOPED_TRACE(stapler != 0 ? "with the stapler" : "without the stapler");
    Apply({{kStaplerInstalled, stapler}});
    session_->AddListener(new GPagesPerSheetRule(session_.get(), page_.get()));
    session_->Notify(1);
    for (std::size_t i = 0; i < std::size(moves); ++i) {
      const Move& move = moves[i];
      const int below = stapler != 0 ? move.below_with_stapler : move.below_without;
      const RECT item = ItemRect(dialog_, move.item);
      EXPECT_EQ(item.top, ItemRect(dialog_, move.anchor).top + below) << move.item;
      EXPECT_EQ(item.left, original[i].left) << move.item;
      EXPECT_EQ(item.right - item.left, original[i].right - original[i].left) << move.item;
      EXPECT_EQ(item.bottom - item.top, original[i].bottom - original[i].top) << move.item;
    }
    MakeSession();
  }
}

// With no window set on the page, the rule has nothing to move, and the edit's top stays where the
// template put it.
TEST_F(GPagesPerSheetLayoutTest, NoWindowNoMoves) {
  const RECT before = ItemRect(dialog_, IDC_PAGES_PER_SHEET_EDIT);
  page_->SetWindow(nullptr);
  session_->AddListener(new GPagesPerSheetRule(session_.get(), page_.get()));
  session_->Notify(1);
  const RECT after = ItemRect(dialog_, IDC_PAGES_PER_SHEET_EDIT);
  EXPECT_EQ(after.top, before.top);
}

}  // namespace
}  // namespace vel::test
