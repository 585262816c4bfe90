// GTabStrip: a small strip of up to five tabs drawn into an owner-drawn button of a page (the
// first page / other pages pane of the Paper tab).
//
// A tab is as wide as its text in the stock ANSI variable font plus a margin, at least 42 pixels.
// The current tab stands 2 pixels higher and 4 wider than the others; every tab is 1.5 times the
// text height plus 2 pixels tall. A text that does not fit the part of its tab inside the button
// loses characters from its end until it does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/gdi/wingdi.h"

class GTabStrip {
 public:
  static constexpr std::uint16_t kMaxTabs = 5;
  static constexpr int kMinimumWidth = 42;
  // Added to the text's width.
  static constexpr int kMargin = 12;
  // What HitTest answers off every tab.
  static constexpr std::uint16_t kNoTab = 65535;

  GTabStrip() = default;
  // The button that hosts the strip: its window and client rectangle.
  void Attach(HWND dialog, std::uint16_t button_id);

  // Adds a tab: its index, or the last index when five exist already.
  std::uint16_t AddTab(std::u16string_view text);
  // Removes a tab; the later ones move down.
  void RemoveTab(std::uint16_t index);
  RECT TabRect(std::uint16_t index) const;
  // The first tab whose rectangle holds the point (button client coordinates), or kNoTab.
  std::uint16_t HitTest(POINT point) const;
  // Move the current tab by one within the range and repaint.
  void NextTab();
  void PreviousTab();
  void SetCurrent(std::uint16_t index);
  // Draws every tab on the button's DC; with focus the current tab gets a focus rectangle.
  void Draw(HDC dc, bool focus) const;

  std::uint16_t Count() const { return count_; }
  std::uint16_t Current() const { return current_; }
  std::uint16_t Width(std::uint16_t index) const { return widths_[index]; }
  const std::u16string& Text(std::uint16_t index) const { return texts_[index]; }

 private:
  HWND Button() const;
  // The text's extent in the stock ANSI variable font.
  SIZE TextExtent(std::u16string_view text) const;
  void DrawTab(HDC dc, std::uint16_t index, bool focus) const;
  void Repaint() const;

  HWND dialog_ = nullptr;
  std::uint16_t button_id_ = 0;
  RECT client_{};
  std::uint16_t count_ = 0;
  std::uint16_t current_ = 0;
  std::array<std::u16string, kMaxTabs> texts_;
  std::array<std::uint16_t, kMaxTabs> widths_{};
};
