// GFeatureTipWrapper: drawing, cursor and message box of a Feature Tip button.
#include "winnt40/GFeatureTipWrapper.h"

#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/GFeatureTipBinding.h"
#include "winnt40/PageUtilities.h"

GFeatureTipWrapper::GFeatureTipWrapper(const GItemEntry* table,
                                       GFeatureTipBinding* binding,
                                       std::uint16_t style)
    : GWrapper(table, binding), style_(style) {}

GFeatureTipBinding* GFeatureTipWrapper::TipBinding() const {
  return static_cast<GFeatureTipBinding*>(binding_.get());
}

void GFeatureTipWrapper::InitControls() {
  // The hand cursor is loaded once here and reused on every cursor message.
  hot_cursor_ = LoadCursorW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND));
  if (HWND button = GetItem(0)) {
    // With the class cursor cleared, the cursor is left to the WM_SETCURSOR handling in
    // HandleMessage.
    SetClassLongPtrW(button, GCLP_HCURSOR, 0);
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GFeatureTipWrapper::UpdateState() {
  // A wrapper without a tip binding stays hidden.
  SetState(TipBinding() != nullptr ? TipBinding()->GetState() : GBinding::kHidden);
}

void GFeatureTipWrapper::Draw(const void* draw_item) {
  const auto* item = static_cast<const DRAWITEMSTRUCT*>(draw_item);
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  UINT bitmap = 0;
  // Style 0 draws the tip bitmaps, and any other style draws the note bitmaps.
  if (style_ == 0) {
    bitmap = pressed ? IDB_TIP_DOWN : IDB_TIP_UP;
  } else {
    bitmap = pressed ? IDB_NOTE_DOWN : IDB_NOTE_UP;
  }
  vel::DrawResourceBitmapAt(item->hDC, item->rcItem.left, item->rcItem.top, bitmap, 0,
                            vel::BitmapMode::kCopy);
  // The focus rectangle goes over the bitmap after it is drawn.
  if ((item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
}

void GFeatureTipWrapper::ShowTip() {
  // Without a binding, string id 0 is loaded.
  const std::uint16_t message = TipBinding() != nullptr ? TipBinding()->GetMessageId() : 0;
  const std::u16string text = vel::LoadResourceString(message);
  const std::u16string caption = vel::LoadResourceString(IDS_FEATURE_TIP);
  ShowMessage(window_, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

std::int32_t GFeatureTipWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The first item's id is matched against both draw and click messages.
  const DWORD item = GetItemId(0);
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    // Only this button's own draw request is painted. Others are ignored and still answer 0.
    if (draw != nullptr && draw->CtlID == item) {
      Draw(draw);
    }
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == item && HIWORD(wparam) == BN_CLICKED) {
    ShowTip();
  }
  // The hand is set on every WM_COMMAND, not only this button's.
  if (message == WM_COMMAND || message == WM_SETCURSOR) {
    SetCursor(hot_cursor_);
  }
  // 1 for WM_SETCURSOR: the hand is set, and no window after the page may replace it.
  return message == WM_SETCURSOR ? 1 : 0;
}
