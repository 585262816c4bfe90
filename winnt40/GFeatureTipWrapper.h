// GFeatureTipWrapper: the owner-drawn Feature Tip button beside a feature that a rule can block.
// It shows while its binding says so; a click shows the rule's message in a box captioned
// "Feature Tip". Style 0 draws the tip bitmaps, style 1 the note bitmaps; the hand cursor of the
// resource module shows while the pointer is over the button.
#pragma once

#include <cstdint>

#include "platform/win32/user/winuser.h"
#include "winnt40/GWrapper.h"

class GFeatureTipBinding;

class GFeatureTipWrapper : public GWrapper {
 public:
  // One button item; the wrapper takes the binding over.
  GFeatureTipWrapper(const GItemEntry* table, GFeatureTipBinding* binding, std::uint16_t style);

  // Loads the hot cursor, clears the button's class cursor and shows the arrow.
  void InitControls() override;
  void Display(std::int32_t /*force*/) override {}
  void Read() override {}
  void UpdateState() override;
  // Draws the button, shows the message on a click and sets the hot cursor; answers 0.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  HCURSOR HotCursor() const { return hot_cursor_; }

 private:
  GFeatureTipBinding* TipBinding() const;
  void Draw(const void* draw_item);
  void ShowTip();

  std::uint16_t style_;
  HCURSOR hot_cursor_ = nullptr;
};
