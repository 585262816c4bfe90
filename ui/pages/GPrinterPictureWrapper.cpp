// GPrinterPictureWrapper: composing, painting and the hot areas of the printer picture.
#include "ui/pages/GPrinterPictureWrapper.h"

#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "ui/pages/GPrinterPicturePainter.h"
#include "winnt40/PageUtilities.h"

namespace {

namespace pic = vel::picture;

// Overlays in drawing order, each laid transparently over the base whenever its bit is in the
// mask, a later one over an earlier one. The stand (0x0100) is drawn right after the Envelope
// Feeder, so the input overlays that follow are drawn over it. kTower6Bit has no entry: Compose
// draws the tall tower separately, shifted up.
constexpr GPrinterPictureWrapper::Overlay kOverlays[] = {
    {pic::kEnvelopeFeederBit, 2101},    {pic::kStandBit, 2109},
    {pic::kX5102Bit, 2102},             {pic::kX5101Bit, 2103},
    {pic::kTower4Bit, 2110},            {pic::kX5108Bit, 2106},
    {pic::kX5105AloneBit, 2107},        {pic::kX5105WithInputBit, 2108},
    {pic::kX5106Bit, 2104},             {pic::kBookletMakerBit, 2113},
    {pic::kStackerAloneBit, 2114},      {pic::kStackerWithInputBit, 2115},
    {pic::kStackmount2000Bit, 2116},    {pic::kStackmount3000Bit, 2117}};
// The tall tower and its cap are drawn after every entry of kOverlays, at -kTowerShift vertically.
constexpr UINT kTallTower = 2111;
constexpr UINT kTowerCap = 2112;

}  // namespace

GPrinterPictureWrapper::GPrinterPictureWrapper(const GItemEntry* table,
                                               GPrinterPicturePainter* painter,
                                               std::int32_t style)
    : GWrapper(table, painter), style_(style) {}

// picture_ belongs to the wrapper. Compose creates it once and reuses it for each recomposition.
GPrinterPictureWrapper::~GPrinterPictureWrapper() {
  if (picture_ != nullptr) {
    DeleteObject(picture_);
  }
}

GPrinterPicturePainter* GPrinterPictureWrapper::Painter() const {
  return static_cast<GPrinterPicturePainter*>(Binding());
}

// The base bitmap's size sets the picture's size, and origin_ centres the picture in the item. For
// example, a 200-pixel-wide client and a 160-pixel-wide picture give origin x 20. Compose comes
// last because it needs width_ and height_.
void GPrinterPictureWrapper::InitControls() {
  hand_ = LoadCursorW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND));
  const RECT size = vel::GetResourceBitmapSize(IDB_PRINTER);
  width_ = size.right - size.left;
  height_ = size.bottom - size.top;
  RECT client{};
  GetClientRect(GetItem(0), &client);
  origin_ = POINT{(client.right - client.left - width_) / 2,
                  (client.bottom - client.top - height_) / 2};
  Compose();
}

void GPrinterPictureWrapper::Compose() {
  // Until InitControls has set the size, nothing is composed and picture_ stays null, so
  // WM_DRAWITEM draws nothing.
  if (width_ <= 0 || height_ <= 0) {
    return;
  }
  // The picture is the base, the overlays of the mask and the mark of the chosen area: the same
  // two give the same pixels.
  const std::uint16_t mask = Painter()->GetConfigurationMask();
  const std::int32_t selection = Painter()->GetSelection();
  // Recomposes only when the mask or the chosen area differs from what is drawn. composed_ stays
  // false until a bitmap exists, so the first call always draws.
  if (composed_ && picture_ != nullptr && mask == mask_ && selection == selection_) {
    return;
  }
  // The screen DC is needed only to make a compatible bitmap and DC, and it is released as soon as
  // the memory DC exists.
  HDC screen = GetDC(nullptr);
  if (picture_ == nullptr) {
    picture_ = CreateCompatibleBitmap(screen, width_, height_);
  }
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, picture_);
  mask_ = mask;
  selection_ = selection;
  // composed_ is true only when the bitmap was created, so a failed creation is tried again on the
  // next Compose.
  composed_ = picture_ != nullptr;
  // The base is copied opaque and covers the whole previous composition. The overlays then change
  // only their non-transparent pixels.
  vel::DrawResourceBitmapAt(dc, 0, 0, IDB_PRINTER, 0, vel::BitmapMode::kCopy);
  for (const Overlay& overlay : kOverlays) {
    if ((mask_ & overlay.bit) != 0) {
      vel::DrawResourceBitmapAt(dc, 0, 0, overlay.bitmap, 0, vel::BitmapMode::kTransparent);
    }
  }
  // The tall tower is drawn 15 pixels up. Its cap is added only when the mask also holds a bit of
  // 0xF8E8: with X5106 (0x0008) the cap is drawn, with only the Envelope Feeder (0x0001) it is
  // not.
  if ((mask_ & pic::kTower6Bit) != 0) {
    vel::DrawResourceBitmapAt(dc, 0, -pic::kTowerShift, kTallTower, 0,
                              vel::BitmapMode::kTransparent);
    if ((mask_ & pic::kTowerCapBits) != 0) {
      vel::DrawResourceBitmapAt(dc, 0, -pic::kTowerShift, kTowerCap, 0,
                                vel::BitmapMode::kTransparent);
    }
  }
  // The marks go on top of everything and use the mask just stored, so a tray's mark follows the
  // tower's shift.
  Painter()->DrawMarks(dc, mask_);
  // The old bitmap is put back before the DC is deleted, so picture_ is not left selected into it.
  SelectObject(dc, old);
  DeleteDC(dc);
}

POINT GPrinterPictureWrapper::PointerInItem() {
  POINT point{0, 0};
  GetCursorPos(&point);
  ScreenToClient(GetItem(0), &point);
  return point;
}

// Only the hot style has areas. The point is made relative to the picture and clipped to it: with
// origin (20,10), client point (25,12) becomes (5,2). mask_ is the mask last composed, so the
// areas match the picture on screen.
std::int32_t GPrinterPictureWrapper::AreaAt(POINT client_point) {
  if (style_ != kHotStyle) {
    return GPrinterPicturePainter::kNoArea;
  }
  const POINT in_picture{client_point.x - origin_.x, client_point.y - origin_.y};
  if (in_picture.x < 0 || in_picture.y < 0 || in_picture.x >= width_ ||
      in_picture.y >= height_) {
    return GPrinterPicturePainter::kNoArea;
  }
  return Painter()->HitTest(in_picture, mask_);
}

std::int32_t GPrinterPictureWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // An answer of 0 leaves messages for other items to their own handlers.
      if (item == nullptr || item->CtlID != GetItemId(0) || picture_ == nullptr) {
        return 0;
      }
      // The whole item is filled first, so the margins around the centred picture are painted too.
      vel::FillWithFaceColour(item->hDC, item->rcItem);
      HDC source = CreateCompatibleDC(item->hDC);
      HGDIOBJ old = SelectObject(source, picture_);
      BitBlt(item->hDC, origin_.x, origin_.y, width_, height_, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
      return 0;
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wparam) != GetItem(0)) {
        return 0;
      }
      SetCursor(AreaAt(PointerInItem()) != GPrinterPicturePainter::kNoArea
                    ? hand_
                    : LoadCursorW(nullptr, IDC_ARROW));
      return 1;  // the cursor is set: no window after the page replaces it
    case WM_COMMAND: {
      // Only a click of the picture item itself chooses an area.
      if (LOWORD(wparam) != GetItemId(0) || HIWORD(wparam) != BN_CLICKED) {
        return 0;
      }
      const std::int32_t area = AreaAt(PointerInItem());
      if (area == GPrinterPicturePainter::kNoArea) {
        return 0;
      }
      Painter()->Select(area);
      return 1;
    }
    default:
      return 0;
  }
}

// A non-zero force recomposes and repaints even without a pending change. FALSE skips erasing,
// because WM_DRAWITEM paints the whole item.
void GPrinterPictureWrapper::Display(std::int32_t force) {
  if (force == 0 && !Painter()->HasChanged()) {
    return;
  }
  Compose();
  InvalidateRect(GetItem(0), nullptr, FALSE);
}

void GPrinterPictureWrapper::UpdateState() {
  SetState(Binding()->GetState());
}
