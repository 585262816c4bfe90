// GPrinterPictureWrapper: the picture of the printer with its installed accessories in the owner-
// drawn button 2021 of the Paper, Destination and Configure tabs.
//
// The picture is composed in a memory bitmap: the base bitmap 2100 (its size is the picture's),
// the overlays of the configuration mask drawn transparently in a fixed order, the tall tower's
// overlays 15 pixels higher, then the painter's mark of the chosen area. It is centred in the
// item, recomposed when what it shows (the mask and the chosen area) differs from what was last
// composed, and copied to the item on WM_DRAWITEM. A page refreshes its controls on every
// activation: the picture's bitmaps are decoded again only when the picture would change.
//
// With the hot style (Paper and Destination tabs) the painter's areas are hot: over one the
// pointer is the resource module's hand cursor (11220), elsewhere the arrow, and a click chooses
// the area. The Configure tab's picture (plain style) only shows the configuration.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/wingdi.h"
#include "winnt40/GWrapper.h"

class GPrinterPicturePainter;

class GPrinterPictureWrapper : public GWrapper {
 public:
  static constexpr std::int32_t kPlainStyle = 0;
  static constexpr std::int32_t kHotStyle = 1;

  // Overlays in drawing order, with their mask bits.
  struct Overlay {
    std::uint16_t bit;
    std::uint16_t bitmap;
  };

  GPrinterPictureWrapper(const GItemEntry* table, GPrinterPicturePainter* painter,
                         std::int32_t style);
  ~GPrinterPictureWrapper() override;

  void InitControls() override;
  // WM_DRAWITEM of the item: the picture copied in. WM_SETCURSOR over the item: the hand over an
  // area, else the arrow (answer 1: the cursor is set). BN_CLICKED of the item: the area under
  // the pointer chosen (answer 1).
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override {}
  void UpdateState() override;

  // The area under a point of the item's client area (the painter's kNoArea when none).
  std::int32_t AreaAt(POINT client_point);
  // The composed picture (null before the wrapper is attached) and its place in the item.
  HBITMAP Picture() const { return picture_; }
  POINT Origin() const { return origin_; }
  std::uint16_t Mask() const { return mask_; }

 private:
  GPrinterPicturePainter* Painter() const;
  void Compose();
  // The pointer's position in the item's client area.
  POINT PointerInItem();

  std::int32_t style_;
  HBITMAP picture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  POINT origin_{0, 0};
  std::uint16_t mask_ = 0;
  // The chosen area drawn in picture_ (valid while composed_).
  std::int32_t selection_ = 0;
  bool composed_ = false;
  HCURSOR hand_ = nullptr;
};
