// GPagesPerSheetRule: the layout conflicts of pages per sheet and the Finishing tab's layout.
#include "ui/pages/GPagesPerSheetRule.h"

#include "framework/core/FrameworkIds.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/GPropertyPage.h"

namespace {

// Each item is placed with its top edge `below` dialog units under the top edge of another item,
// in this order (later rows follow the items placed before them).
struct Placement {
  int item;
  int anchor;
  int below;
};

constexpr int kWithStapler = -1;  // 18 with the stapler installed, else 12

constexpr Placement kPlacements[] = {
    {IDC_PAGES_PER_SHEET_EDIT, IDC_STAPLE, kWithStapler},
    {IDC_PAGES_PER_SHEET_UPDOWN, IDC_PAGES_PER_SHEET_EDIT, 0},
    {IDC_PAGES_PER_SHEET_TIP, IDC_PAGES_PER_SHEET_EDIT, 0},
    {IDC_PAGES_PER_SHEET_LABEL, IDC_PAGES_PER_SHEET_EDIT, 1},
    {IDC_PAGE_BORDERS, IDC_PAGES_PER_SHEET_EDIT, 16},
    {IDC_PAGE_ORDER_LABEL, IDC_PAGE_BORDERS, 12},
    {IDC_PAGE_ORDER_COMBO, IDC_PAGE_ORDER_LABEL, 10},
};

// The item's rectangle in the dialog's client coordinates.
bool ItemRect(HWND dialog, int id, RECT* rect) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr || GetWindowRect(item, rect) == FALSE) {
    return false;
  }
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

}  // namespace

void GPagesPerSheetRule::Reset() {
  ResetPair(vel::key::kPagesPerSheetTipState, vel::key::kPagesPerSheetTipMessage);
}

void GPagesPerSheetRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  using namespace vel::key;
  const std::uint16_t message = Value(kScalePercentage, 100) != 100 ? IDS_SET_SCALE_TO_100
                                : Value(kBookletMode) != 0          ? IDS_TURN_BOOKLET_OFF
                                : Value(kSecondMediaRequest) == 1   ? IDS_TURN_PRINT_DOCUMENT_ON_OFF
                                                                    : 0;
  Raise(kPagesPerSheetTipState, kPagesPerSheetTipMessage, message);
  LayOut();
}

void GPagesPerSheetRule::LayOut() {
  HWND dialog = page_ != nullptr ? page_->GetWindow() : nullptr;
  if (dialog == nullptr) {
    return;
  }
  const int stapler_gap = Value(vel::key::kStaplerInstalled) == 1 ? 18 : 12;
  for (const Placement& placement : kPlacements) {
    RECT anchor{};
    RECT item{};
    if (!ItemRect(dialog, placement.anchor, &anchor) || !ItemRect(dialog, placement.item, &item)) {
      continue;
    }
    RECT gap{0, 0, 0, placement.below == kWithStapler ? stapler_gap : placement.below};
    MapDialogRect(dialog, &gap);
    MoveWindow(GetDlgItem(dialog, placement.item), item.left, anchor.top + gap.bottom,
               item.right - item.left, item.bottom - item.top, FALSE);
  }
}
