// GTabStrip: widths, rectangles, hit test and drawing of the owner-drawn tab strip.
#include "ui/pages/GTabStrip.h"

#include <algorithm>

#include "platform/win32/user/winuser.h"

namespace {

// The text's distance below the tab's top.
constexpr int kTextTop = 3;
// The focus rectangle's distance inside the tab.
constexpr int kFocusInset = 3;

}  // namespace

// client_ is zeroed first, so a missing button leaves right at 0. DrawTab reads that as "no button
// width known" and then clips text to the tab alone.
void GTabStrip::Attach(HWND dialog, std::uint16_t button_id) {
  dialog_ = dialog;
  button_id_ = button_id;
  client_ = RECT{};
  if (HWND button = Button()) {
    GetClientRect(button, &client_);
  }
}

HWND GTabStrip::Button() const {
  return dialog_ != nullptr ? GetDlgItem(dialog_, button_id_) : nullptr;
}

SIZE GTabStrip::TextExtent(std::u16string_view text) const {
  HWND button = Button();
  HDC dc = GetDC(button);
  // The stock ANSI_VAR_FONT is the font DrawTab draws with, so measured widths match the drawn
  // text.
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  // For empty text the extent call gives no usable height. TabRect relies on this branch, since it
  // measures u"" to get the strip's height.
  if (text.empty()) {
    // The height of the font even without text.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    size.cy = metrics.tmHeight;
  }
  SelectObject(dc, old_font);
  ReleaseDC(button, dc);
  return size;
}

std::uint16_t GTabStrip::AddTab(std::u16string_view text) {
  // Once kMaxTabs are held, nothing is added and the index of the last tab is returned.
  if (count_ >= kMaxTabs) {
    return static_cast<std::uint16_t>(count_ - 1);
  }
  texts_[count_] = std::u16string(text);
  const int width = std::max<int>(kMinimumWidth, TextExtent(text).cx + kMargin);
  widths_[count_] = static_cast<std::uint16_t>(width);
  return count_++;
}

void GTabStrip::RemoveTab(std::uint16_t index) {
  if (index >= count_) {
    return;
  }
  for (std::uint16_t i = index; i + 1 < count_; ++i) {
    texts_[i] = texts_[i + 1];
    widths_[i] = widths_[i + 1];
  }
  --count_;
  texts_[count_].clear();
  widths_[count_] = 0;
  // current_ is pulled back only when it now lies past the end. For example, with 3 tabs and the
  // third current, removing it leaves 2 tabs with current_ 1.
  if (current_ >= count_ && current_ > 0) {
    current_ = static_cast<std::uint16_t>(count_ == 0 ? 0 : count_ - 1);
  }
}

RECT GTabStrip::TabRect(std::uint16_t index) const {
  // The current tab starts at the plain sum of the earlier widths and is 4 wider, while other tabs
  // are inset 2 from left and top. With widths 50 and 60 and tab 1 current, tab 0 spans 2..52 and
  // tab 1 spans 50..114, overlapping by 2. The height is font height * 3 / 2 + 2 with integer
  // division, so a height of 13 gives 21.
  int left = 0;
  for (std::uint16_t i = 0; i < index && i < count_; ++i) {
    left += widths_[i];
  }
  const bool current = index == current_;
  RECT rect{};
  rect.left = left + (current ? 0 : 2);
  rect.top = current ? 0 : 2;
  rect.right = rect.left + (index < count_ ? widths_[index] : 0) + (current ? 4 : 0);
  rect.bottom = TextExtent(u"").cy * 3 / 2 + 2;
  return rect;
}

std::uint16_t GTabStrip::HitTest(POINT point) const {
  // Tabs are tried in index order, so the first rectangle holding the point wins.
  for (std::uint16_t i = 0; i < count_; ++i) {
    const RECT rect = TabRect(i);
    if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
        point.y < rect.bottom) {
      return i;
    }
  }
  return kNoTab;
}

void GTabStrip::Repaint() const {
  if (HWND button = Button()) {
    InvalidateRect(button, nullptr, TRUE);
  }
}

void GTabStrip::NextTab() {
  // Neither direction wraps, and the strip repaints only when current_ actually moves.
  if (current_ + 1 < count_) {
    ++current_;
    Repaint();
  }
}

void GTabStrip::PreviousTab() {
  if (current_ > 0) {
    --current_;
    Repaint();
  }
}

void GTabStrip::SetCurrent(std::uint16_t index) {
  if (index < count_ && index != current_) {
    current_ = index;
    Repaint();
  }
}

void GTabStrip::DrawTab(HDC dc, std::uint16_t index, bool focus) const {
  const RECT rect = TabRect(index);
  const bool current = index == current_;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rect, face);
  DeleteObject(face);

  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  const int right = rect.right - 1;
  const int bottom = rect.bottom - 1;
  // Raised outline: light left and top with cut corners, dark right inside a black edge.
  HGDIOBJ old_pen = SelectObject(dc, highlight);
  MoveToEx(dc, rect.left, bottom, nullptr);
  LineTo(dc, rect.left, rect.top + 2);
  LineTo(dc, rect.left + 2, rect.top);
  LineTo(dc, right - 1, rect.top);
  SelectObject(dc, shadow);
  MoveToEx(dc, right - 1, rect.top + 1, nullptr);
  LineTo(dc, right - 1, bottom);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, right - 1, rect.top, nullptr);
  LineTo(dc, right, rect.top + 1);
  LineTo(dc, right, bottom);
  // The current tab gets no base line, so it stays open toward the page beneath it.
  if (!current) {
    // The base line under a tab that is not in front.
    SelectObject(dc, highlight);
    MoveToEx(dc, rect.left, bottom, nullptr);
    LineTo(dc, right + 1, bottom);
  }
  SelectObject(dc, old_pen);
  DeleteObject(highlight);
  DeleteObject(shadow);

  HGDIOBJ old_font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  // The text fits the tab and the part of the tab that lies inside the button.
  const int visible_right =
      client_.right > 0 ? std::min<int>(rect.right, client_.right) : rect.right;
  // This leaves 4 pixels of padding inside the visible width.
  const int room = visible_right - rect.left - 4;
  std::u16string text = texts_[index];
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // Characters are dropped from the end until the text fits. If even one character is too wide,
  // nothing is drawn.
  while (!text.empty() && extent.cx > room) {
    text.pop_back();
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  }
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  // The text is centred within the visible part of the tab, not the whole tab.
  const int x = rect.left + (visible_right - rect.left - extent.cx) / 2;
  ExtTextOutW(dc, x, rect.top + kTextTop, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
              nullptr);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_font);

  if (current && focus) {
    RECT inner = rect;
    InflateRect(&inner, -kFocusInset, -kFocusInset);
    DrawFocusRect(dc, &inner);
  }
}

void GTabStrip::Draw(HDC dc, bool focus) const {
  for (std::uint16_t i = 0; i < count_; ++i) {
    if (i != current_) {
      DrawTab(dc, i, focus);
    }
  }
  // The current tab last, in front of its neighbours.
  if (current_ < count_) {
    DrawTab(dc, current_, focus);
  }
}
