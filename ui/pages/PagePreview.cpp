// The page preview painters: frame, layout, page images, envelope faces, watermark, page numbers,
// two-sided marks, staple and the dimension text.
#include "ui/pages/PagePreview.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/PageUtilities.h"

namespace vel::pages {
namespace {

// COLORREF stores blue in the high byte, so 0xff0000 draws pure blue; the page numbers use it over
// a white halo.
constexpr COLORREF kGreyRef = 0x808080;
constexpr COLORREF kWhiteRef = 0xffffff;
constexpr COLORREF kBlueNumber = 0xff0000;

// Booklet media ids 21 and 22 get cells of half the page and no gap, instead of the inset grid
// used for other booklet paper.
bool IsLargeBooklet(std::int32_t paper) {
  return paper == 21 || paper == 22;
}

// A pen or brush selected for the lifetime of the object, then selected out and deleted.
class Selected {
 public:
  // A null object selects nothing, and the destructor then skips both restoring and deleting;
  // copying is deleted so the object is released once.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object) {
    old_ = object_ != nullptr ? SelectObject(dc_, object_) : nullptr;
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  // The old object is selected back first because GDI does not delete an object that is still
  // selected into a DC.
  ~Selected() {
    if (object_ != nullptr) {
      SelectObject(dc_, old_);
      DeleteObject(object_);
    }
  }

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_ = nullptr;
};

// What the painters share while one picture is drawn.
struct Frame {
  // DrawPagePreview fills dc, picture, pages, paper size, extent, pixel, page, sheet and percent;
  // DrawLayout adds gap, wc, hc, margin and step before the first cell is painted, so every cell
  // painter relies on that sizing.
  HDC dc = nullptr;
  const PreviewPicture* picture = nullptr;
  // Side of the square logical window, equal to pixel times the button's shorter side.
  std::int32_t extent = 0;  // E
  std::int32_t pixel = 1;   // one device pixel in logical units
  // The paper rectangle, centred in the logical window.
  RECT page{};
  // The paper printed on: the page itself, or the Print Document On target paper, centred the same
  // way.
  RECT sheet{};
  std::int32_t pages = 1;  // pages per sheet (2 with booklet paper)
  // Spacing between cells: (w + h) / 28 of the page, or 0 for large booklets.
  std::int32_t gap = 0;
  // Cell width and height.
  std::int32_t wc = 0;
  std::int32_t hc = 0;
  // Inset of the contents inside a cell: wc / 28 + hc / 28.
  std::int32_t margin = 0;
  // Line spacing of the sample text, a whole number of pixels.
  std::int32_t step = 0;
  std::int32_t percent = 100;  // effective
  // True when the Print Document On target is exactly 100 % of the paper both ways.
  bool unscaled = false;
  std::int32_t paper_w = 0;  // (w, h) of the frame
  std::int32_t paper_h = 0;

  COLORREF Colour(COLORREF colour) const {
    return picture->disabled ? WashColour(colour) : colour;
  }
  bool Booklet() const { return picture->booklet_paper != 0; }
  // The shift of the contents below 100 %.
  std::int32_t Shift() const { return percent < 100 ? gap - margin : 0; }
};

// Both ends use the same half difference, so the rectangle sits symmetrically; extent 100, across
// 30 and down 50 give (35, 25, 65, 75). An odd difference truncates the inset on both sides, so
// across 31 yields a width of 32.
RECT MakeCentred(std::int32_t extent, std::int32_t across, std::int32_t down) {
  return RECT{(extent - across) / 2, (extent - down) / 2, extent - (extent - across) / 2,
              extent - (extent - down) / 2};
}

// Converting only the two corners is enough because the isotropic mapping only scales and offsets.
RECT ToDevice(HDC dc, const RECT& logical) {
  POINT points[2] = {{logical.left, logical.top}, {logical.right, logical.bottom}};
  LPtoDP(dc, points, 2);
  return RECT{points[0].x, points[0].y, points[1].x, points[1].y};
}

void Line(HDC dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Only the border is drawn, because the hollow stock brush is selected; both old objects are
// restored and the caller keeps ownership of the pen.
void Outline(HDC dc, const RECT& rect, HPEN pen) {
  const HGDIOBJ old_pen = SelectObject(dc, pen);
  const HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

// If the brush cannot be created, nothing is drawn.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) {
    return;
  }
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The clip of a page image or envelope face: the cell within the sheet, or the page, in device
// units shrunk by one pixel at the left and top and two at the right and bottom.
void ClipTo(const Frame& frame, const RECT& cell) {
  // With one page per sheet and no Print Document On the clip is the whole page; otherwise it is
  // the part of the cell inside the sheet, and a cell wholly outside the sheet gets an empty area.
  RECT area = frame.page;
  if (frame.pages > 1 || frame.picture->print_on) {
    if (IntersectRect(&area, &cell, &frame.sheet) == FALSE) {
      area = RECT{};
    }
  }
  // The trims are applied after conversion, so they are device pixels whatever the logical scale.
  RECT device = ToDevice(frame.dc, area);
  device.left += 1;
  device.top += 1;
  device.right -= 2;
  device.bottom -= 2;
  // SelectClipRgn keeps a copy of the region, so it can be deleted at once; the page and envelope
  // painters reset the clip with a null region when they finish.
  if (HRGN region = CreateRectRgnIndirect(&device)) {
    SelectClipRgn(frame.dc, region);
    DeleteObject(region);
  }
}

void DrawWatermark(const Frame& frame, const RECT& cell) {
  const PreviewPicture& picture = *frame.picture;
  const PreviewWatermark& mark = picture.watermark;
  if (!mark.selected) {
    return;
  }
  std::int32_t weight = FW_NORMAL;
  BYTE italic = FALSE;
  // style holds string ids counted from IDS_STYLE_BASE: +1 is bold, +2 italic, +3 both, and any
  // other value is normal and upright.
  if (mark.style == IDS_STYLE_BASE + 1 || mark.style == IDS_STYLE_BASE + 3) {
    weight = FW_BOLD;
  }
  if (mark.style == IDS_STYLE_BASE + 2 || mark.style == IDS_STYLE_BASE + 3) {
    italic = TRUE;
  }
  // Shading id offsets 0 to 5 pick one grey level for all three channels; IDS_SHADING_BASE + 3
  // draws RGB(150, 150, 150), and ids outside the range fall back to 190.
  static constexpr std::int32_t kLevels[] = {241, 220, 190, 150, 110, 0};
  std::int32_t level = 190;
  if (mark.shading >= IDS_SHADING_BASE && mark.shading < IDS_SHADING_BASE + 6) {
    level = kLevels[mark.shading - IDS_SHADING_BASE];
  }
  std::int32_t angle = 0;
  // A diagonal mark follows the paper's diagonal at atan(h / w) degrees, truncated; 3000 by 4000
  // units gives atan(1.333) = 53.13, so 53.
  if (!mark.horizontal && frame.paper_w > 0) {
    angle = static_cast<std::int32_t>(std::atan(static_cast<double>(frame.paper_h) / frame.paper_w) *
                                      180.0 / std::numbers::pi);
  }
  std::int32_t across = frame.page.right - frame.page.left;
  std::int32_t down = frame.page.bottom - frame.page.top;
  // For large booklets the font is sized against one cell instead of the whole page.
  if (frame.pages > 1 && IsLargeBooklet(picture.booklet_paper)) {
    across = frame.wc;
    down = frame.hc;
  }
  const std::int32_t smaller = std::min(across, down);
  if (smaller <= 0) {
    return;
  }
  // Points are turned into media units (resolution / 72 per point) and then scaled by the cell's
  // short side over the page's short side. Resolution 600 and size 72 give 600, and cells half the
  // page's short side give 300. The product is formed in 64 bits.
  const std::int64_t height = static_cast<std::int64_t>(picture.resolution) * mark.size / 72 *
                              std::min(frame.wc, frame.hc) / smaller;
  LOGFONTW font{};
  // A negative height asks for that character height rather than cell height.
  font.lfHeight = -static_cast<LONG>(height);
  // Escapement and orientation are given in tenths of a degree.
  font.lfEscapement = angle * 10;
  font.lfOrientation = angle * 10;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfCharSet = mark.charset;
  font.lfOutPrecision = OUT_TT_PRECIS;
  // The face is cut to LF_FACESIZE - 1 characters; the zero-initialised LOGFONT supplies the
  // terminator.
  const std::size_t face_length = std::min<std::size_t>(mark.face.size(), LF_FACESIZE - 1);
  std::copy_n(mark.face.data(), face_length, font.lfFaceName);
  HFONT handle = CreateFontIndirectW(&font);
  if (handle == nullptr) {
    return;
  }
  const HGDIOBJ old_font = SelectObject(frame.dc, handle);
  SIZE size{};
  GetTextExtentPoint32W(frame.dc, mark.text.c_str(), static_cast<int>(mark.text.size()), &size);
  const double radians = angle * std::numbers::pi / 180.0;
  // The cell centre, moved by the same shift as the other page contents below 100 %.
  const double cx = (cell.left + cell.right) / 2 + frame.Shift();
  const double cy = (cell.top + cell.bottom) / 2 + frame.Shift();
  // Text runs along (cos, -sin) and its box grows along (sin, cos) with y pointing down.
  const double x = cx - size.cx / 2.0 * std::cos(radians) - size.cy / 2.0 * std::sin(radians);
  // x and y are the start corner that centres the rotated text box on (cx, cy); at angle 0 they
  // reduce to cx - width / 2 and cy - height / 2.
  const double y = cy + size.cx / 2.0 * std::sin(radians) - size.cy / 2.0 * std::cos(radians);
  // The grey is washed when the picture is disabled, and transparent mode leaves the text lines
  // behind the mark visible.
  const COLORREF old_colour = SetTextColor(frame.dc, frame.Colour(RGB(level, level, level)));
  const int old_mode = SetBkMode(frame.dc, TRANSPARENT);
  TextOutW(frame.dc, static_cast<int>(x), static_cast<int>(y), mark.text.c_str(),
           static_cast<int>(mark.text.size()));
  // The DC's text state and font are restored before the font is deleted.
  SetBkMode(frame.dc, old_mode);
  SetTextColor(frame.dc, old_colour);
  SelectObject(frame.dc, old_font);
  DeleteObject(handle);
}

void DrawPageNumber(const Frame& frame, const RECT& cell, std::int32_t number) {
  const std::int32_t across = frame.page.right - frame.page.left;
  const std::int32_t down = frame.page.bottom - frame.page.top;
  const std::int32_t smaller = std::min(across, down);
  if (smaller <= 0) {
    return;
  }
  // A fixed 400-point size, scaled like the watermark; resolution 600 gives 600 * 400 / 72 = 3333
  // before the cell ratio.
  const std::int64_t height = static_cast<std::int64_t>(frame.picture->resolution) * 400 / 72 *
                              std::min(frame.wc, frame.hc) / smaller;
  HFONT handle = CreateFontW(-static_cast<int>(height), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_TT_PRECIS, 0, 0, 0, u"Arial");
  if (handle == nullptr) {
    return;
  }
  const HGDIOBJ old_font = SelectObject(frame.dc, handle);
  // std::to_string yields only ASCII digits and a minus sign, so widening each char to char16_t
  // keeps it exact.
  const std::u16string text = [number] {
    std::u16string out;
    for (char c : std::to_string(number)) {
      out.push_back(static_cast<char16_t>(c));
    }
    return out;
  }();
  SIZE size{};
  GetTextExtentPoint32W(frame.dc, text.c_str(), static_cast<int>(text.size()), &size);
  const std::int32_t x = (cell.left + cell.right) / 2 + frame.Shift() - size.cx / 2;
  const std::int32_t y = (cell.top + cell.bottom) / 2 + frame.Shift() - size.cy / 2;
  const int old_mode = SetBkMode(frame.dc, TRANSPARENT);
  const COLORREF old_colour = SetTextColor(frame.dc, kWhiteRef);
  const int n = static_cast<int>(text.size());
  // White copies offset one pixel up-left and one down-right are drawn under the blue number,
  // which gives it a light outline on both diagonals.
  TextOutW(frame.dc, x - frame.pixel, y - frame.pixel, text.c_str(), n);
  TextOutW(frame.dc, x + frame.pixel, y + frame.pixel, text.c_str(), n);
  SetTextColor(frame.dc, kBlueNumber);
  TextOutW(frame.dc, x, y, text.c_str(), n);
  SetTextColor(frame.dc, old_colour);
  SetBkMode(frame.dc, old_mode);
  SelectObject(frame.dc, old_font);
  DeleteObject(handle);
}

// The outlines of Print Document On around a cell that does not fill the sheet.
void PrintOnOutlines(const Frame& frame, const RECT& cell) {
  // Nothing is drawn without Print Document On, or at exactly 100 % both ways, where the cell
  // equals the sheet.
  if (!frame.picture->print_on || frame.unscaled) {
    return;
  }
  // The cell gets a dotted grey outline, and then the sheet gets a solid black one drawn over it.
  if (HPEN dotted = CreatePen(PS_DOT, 1, kGreyRef)) {
    Outline(frame.dc, cell, dotted);
    DeleteObject(dotted);
  }
  Outline(frame.dc, frame.sheet, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
}

void DrawEmblem(const Frame& frame, const RECT& cell) {
  const std::int32_t m = frame.margin;
  const std::int32_t p = frame.pixel;
  // u is a fifth of a quarter of the cell's inner short side, rounded to whole pixels; an inner
  // side of 800 with pixel 3 gives 40, which becomes (40 + 1) / 3 * 3 = 39.
  std::int32_t u = std::min(frame.wc - 2 * m, frame.hc - 2 * m) / 4 / 5;
  u = (u + p / 2) / p * p;
  // Cells too small for one unit get no emblem.
  if (u <= 0) {
    return;
  }
  const std::int32_t x0 = cell.left + m + frame.Shift();
  const std::int32_t y0 = cell.top + m + frame.Shift();
  // The white square is one pixel larger on each side, and two below, so it clears the text lines
  // under the shape.
  const RECT square{x0 - p, y0 - p, x0 + 5 * u + p, y0 + 5 * u + 2 * p};
  FillRect(frame.dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The twelve corners, in units of u with one-pixel adjustments, form one closed outline inside
  // the 5u square.
  const POINT corners[12] = {
      {x0, y0},                   {x0, y0 + 5 * u + p},          {x0 + u + p, y0 + 5 * u + p},
      {x0 + u + p, y0 + 3 * u + p}, {x0 + 3 * u, y0 + 3 * u + p}, {x0 + 3 * u, y0 + 5 * u + p},
      {x0 + 4 * u + p, y0 + 5 * u + p}, {x0 + 4 * u + p, y0},     {x0 + 3 * u, y0},
      {x0 + 3 * u, y0 + 2 * u},   {x0 + u + p, y0 + 2 * u},      {x0 + u + p, y0}};
  // Grey pictures use dark grey instead of blue; either colour is washed when the picture is
  // disabled.
  const COLORREF fill = frame.picture->grey ? RGB(64, 64, 64) : RGB(0, 0, 255);
  HBRUSH brush = CreateSolidBrush(frame.Colour(fill));
  if (brush == nullptr) {
    return;
  }
  // Selected owns the brush until the end of scope; the null pen stops Polygon from outlining the
  // shape.
  Selected selected_brush(frame.dc, brush);
  const HGDIOBJ old_pen = SelectObject(frame.dc, GetStockObject(NULL_PEN));
  Polygon(frame.dc, corners, 12);
  SelectObject(frame.dc, old_pen);
}

void DrawChart(const Frame& frame, const RECT& cell) {
  const std::int32_t m = frame.margin;
  // b is half the cell's inner short side and v a tenth of b, so the bars sit on a 10 by 10 grid;
  // an inner side of 800 gives b = 400 and v = 40.
  const std::int32_t b = std::min(frame.hc - 2 * m, frame.wc - 2 * m) / 2;
  const std::int32_t v = b / 10;
  const std::int32_t x = cell.left + m + frame.Shift();
  const std::int32_t bottom = cell.bottom - m + frame.Shift();
  const std::int32_t top = bottom - b;
  // The chart is skipped when its top would fall below the page's bottom less the gap.
  if (b <= 0 || frame.page.bottom - frame.gap < top) {
    return;
  }
  RECT background{x, top, x + b, bottom};
  // The white background reaches two pixels beyond the chart on every side.
  InflateRect(&background, 2 * frame.pixel, 2 * frame.pixel);
  FillRect(frame.dc, &background, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  struct Bar {
    std::int32_t from, to, height;
    COLORREF colour;
    std::uint8_t grey;
  };
  // Each bar spans tenths from..to across and runs from height tenths below the top down to the
  // bottom, so height 7 is 3 tenths tall and height 2 is 8 tenths; grey is the level used for grey
  // pictures.
  const Bar bars[] = {{1, 3, 7, RGB(255, 0, 0), 117},
                      {3, 5, 4, RGB(255, 255, 0), 243},
                      {5, 7, 5, RGB(0, 255, 0), 204},
                      {7, 9, 2, RGB(0, 0, 255), 64}};
  for (const Bar& bar : bars) {
    const COLORREF colour =
        frame.picture->grey ? RGB(bar.grey, bar.grey, bar.grey) : bar.colour;
    const RECT area{x + bar.from * v, top + bar.height * v, x + bar.to * v, bottom};
    FillSolid(frame.dc, area, frame.Colour(colour));
  }
  // The frame is drawn after the bars, so it lies on top of them.
  Outline(frame.dc, RECT{x, top, x + b, bottom}, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
}

// The text lines of a page image, in paragraphs.
void DrawTextLines(const Frame& frame, const RECT& cell, std::int32_t number) {
  const std::int32_t m = frame.margin;
  const std::int32_t shift = frame.Shift();
  // Lines run from the cell's inner left to its inner right, shifted like the other contents;
  // middle is where each paragraph's shorter last line ends.
  std::int32_t left = cell.left + m + shift;
  std::int32_t right = cell.right - m + shift;
  std::int32_t middle = left / 2 + right / 2;
  // Above 100 % the lines run to the page's right edge, and middle falls back to that edge when it
  // lies outside the line.
  if (frame.percent > 100) {
    right = frame.page.right;
    if (middle < left || middle > right) {
      middle = frame.page.right;
    }
  }
  std::int32_t y = cell.top + m + shift;
  // Lines stop at whichever is higher: the cell's inner bottom or the page's bottom less the gap.
  const std::int32_t limit = std::min(cell.bottom - m, frame.page.bottom - frame.gap) + shift;
  // A paragraph spans a quarter of the inner height, but at least three steps, so it gets an
  // indented first line, at least one full line and a short last line while the limit allows.
  const std::int32_t paragraph = std::max((cell.bottom - m - (cell.top + m)) / 4, 3 * frame.step);
  // A zero step would never advance y, so the function returns before the loop.
  if (frame.step <= 0) {
    return;
  }
  const std::int32_t indent = left + m;
  // On booklet paper, page 1 stops after two paragraphs.
  const bool short_text = frame.Booklet() && number == 1;
  for (int paragraphs = 0; y < limit; ++paragraphs) {
    if (short_text && paragraphs == 2) {
      break;
    }
    const std::int32_t start = y;
    Line(frame.dc, indent, y, right, y);
    y += frame.step;
    // Full lines continue while one more step still fits inside the paragraph.
    while (y - start + frame.step < paragraph && y < limit) {
      Line(frame.dc, left, y, right, y);
      y += frame.step;
    }
    if (y < limit) {
      Line(frame.dc, left, y, middle, y);
      y += frame.step;
    }
  }
}

// With first-page-only set, the watermark appears only on the page numbered 2 for booklet paper,
// or 1 otherwise, which is the same page that gets the emblem and chart.
bool WatermarkOnPage(const Frame& frame, std::int32_t number) {
  if (!frame.picture->first_page_only) {
    return true;
  }
  return number == (frame.Booklet() ? 2 : 1);
}

void DrawPageImage(const Frame& frame, const RECT& cell, std::int32_t number) {
  HDC dc = frame.dc;
  // Cell borders are drawn only with several pages per sheet, and never for booklets.
  if (frame.picture->page_borders && frame.pages > 1 && !frame.Booklet()) {
    if (HPEN pen = CreatePen(PS_SOLID, 1, frame.Colour(RGB(0, 0, 0)))) {
      Outline(dc, cell, pen);
      DeleteObject(pen);
    }
  }
  // The outlines are drawn before the clip is set, so they are not clipped; everything after is
  // confined to the cell inside the sheet.
  PrintOnOutlines(frame, cell);
  ClipTo(frame, cell);
  // The grey pen is released when the text lines are done, before the emblem selects its own
  // brush.
  if (HPEN pen = CreatePen(PS_SOLID, 1, frame.Colour(RGB(128, 128, 128)))) {
    Selected selected(dc, pen);
    DrawTextLines(frame, cell, number);
  }
  if (number == (frame.Booklet() ? 2 : 1)) {
    DrawEmblem(frame, cell);
    DrawChart(frame, cell);
  }
  if (WatermarkOnPage(frame, number)) {
    DrawWatermark(frame, cell);
  }
  if (frame.pages > 1 && !frame.Booklet()) {
    DrawPageNumber(frame, cell, number);
  }
  // The clip is reset so the next cell and the two-sided marks draw unclipped.
  SelectClipRgn(dc, nullptr);
}

void DrawEnvelopeFace(const Frame& frame, const RECT& cell, std::int32_t number) {
  HDC dc = frame.dc;
  if (frame.pages > 1) {
    // Several faces per sheet each get a white background, which page images do not.
    FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (frame.picture->page_borders) {
      if (HPEN pen = CreatePen(PS_SOLID, 1, frame.Colour(RGB(0, 0, 0)))) {
        Outline(dc, cell, pen);
        DeleteObject(pen);
      }
    }
  }
  PrintOnOutlines(frame, cell);
  ClipTo(frame, cell);
  const std::int32_t m = frame.margin;
  const std::int32_t shift = frame.Shift();
  const std::int32_t fifth = frame.wc / 5;
  const std::int32_t bottom = cell.bottom - m;
  if (HPEN pen = CreatePen(PS_SOLID, 1, frame.Colour(RGB(128, 128, 128)))) {
    Selected selected(dc, pen);
    // Three short lines are drawn at the top-left, then four lines across the middle fifths
    // starting two fifths down; each loop also stops at the cell's inner bottom.
    std::int32_t y = cell.top + m + shift;
    for (int line = 0; line < 3 && y <= bottom; ++line, y += frame.step) {
      Line(dc, cell.left + m + shift, y, cell.left + m + fifth + shift, y);
    }
    y = cell.top + m + 2 * frame.hc / 5;
    for (int line = 0; line < 4 && y <= bottom; ++line, y += frame.step) {
      Line(dc, cell.left + m + 2 * fifth, y, cell.left + m + 4 * fifth, y);
    }
  }
  // Here first-page-only means face 1, whatever the paper.
  if (!frame.picture->first_page_only || number == 1) {
    DrawWatermark(frame, cell);
  }
  if (frame.pages > 1) {
    DrawPageNumber(frame, cell, number);
  }
  SelectClipRgn(dc, nullptr);
}

// Rows and columns of cells for a pages-per-sheet count, and which ratio of page sides shapes a
// cell.
struct Grid {
  std::int32_t rows;
  std::int32_t columns;
  bool ratio_by_width;  // r = W x 100 / H, else H x 100 / W
};

// The sheet is turned for 2 and 6 pages, so portrait puts those cells side by side; any count not
// listed gets one cell.
Grid GridFor(std::int32_t pages, bool portrait) {
  switch (pages) {
    case 2:
      return portrait ? Grid{1, 2, true} : Grid{2, 1, true};
    case 4:
      return Grid{2, 2, false};
    case 6:
      return portrait ? Grid{2, 3, true} : Grid{3, 2, true};
    case 9:
      return Grid{3, 3, false};
    case 16:
      return Grid{4, 4, false};
    default:
      return Grid{1, 1, true};
  }
}

// The cells in walking order: (row, column) from 1.
std::vector<std::pair<std::int32_t, std::int32_t>> WalkCells(const Grid& grid, std::int32_t order) {
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  const std::int32_t r = grid.rows;
  const std::int32_t k = grid.columns;
  // Orders 1 and 3 go down each column first, 1 from the left and 3 from the right; any other
  // order goes across each row, 2 from the right. A 2 by 2 grid with order 3 yields (1,2), (2,2),
  // (1,1), (2,1).
  if (order == 1 || order == 3) {
    for (std::int32_t n = 0; n < k; ++n) {
      const std::int32_t column = order == 1 ? n + 1 : k - n;
      for (std::int32_t row = 1; row <= r; ++row) {
        cells.emplace_back(row, column);
      }
    }
  } else {
    for (std::int32_t row = 1; row <= r; ++row) {
      for (std::int32_t n = 0; n < k; ++n) {
        cells.emplace_back(row, order == 2 ? k - n : n + 1);
      }
    }
  }
  return cells;
}

void DrawLayout(Frame& frame) {
  const PreviewPicture& picture = *frame.picture;
  HDC dc = frame.dc;
  const std::int32_t w = frame.page.right - frame.page.left;
  const std::int32_t h = frame.page.bottom - frame.page.top;
  const bool large_booklet = IsLargeBooklet(picture.booklet_paper);
  // The gap is a 28th of width plus height; 1000 and 1300 give 82.
  frame.gap = large_booklet ? 0 : (w + h) / 28;
  const std::int32_t g = frame.gap;
  {
    // The sheet is drawn first as a white rectangle with a black border, as the background for
    // every cell.
    const HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, frame.sheet.left, frame.sheet.top, frame.sheet.right, frame.sheet.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
  }
  const bool portrait = picture.orientation == 0;
  const Grid grid = GridFor(frame.pages, portrait);
  // Cell aspect ratio in percent; a zero side makes it 0, which falls back to square.
  std::int32_t ratio = grid.ratio_by_width ? w * 100 / std::max(h, 1) : h * 100 / std::max(w, 1);
  if (ratio <= 0) {
    ratio = 100;
  }
  const std::int32_t rows = grid.rows;
  const std::int32_t columns = grid.columns;
  std::int32_t wc = 0;
  std::int32_t hc = 0;
  std::int32_t hspace = 0;
  std::int32_t vspace = 0;
  if (large_booklet) {
    wc = portrait ? w / 2 : w;
    hc = portrait ? h : h / 2;
  } else if (rows * columns == 1) {
    wc = w;
    hc = h;
    // A single page is scaled by the effective percent.
    if (frame.percent != 100) {
      wc = wc * frame.percent / 100;
      hc = hc * frame.percent / 100;
    }
  } else {
    // The cells are first fitted by height, with width following the ratio, and fitted by width
    // instead if the horizontal spacing comes out under half a gap. For a 2 by 2 grid with w = h =
    // 1000 and g = 71: hc = (1000 - 213) / 2 = 393, wc = 393, and both spacings are 71.
    hc = (h - (rows + 1) * g) / rows;
    wc = hc * 100 / ratio;
    vspace = (h - hc * rows) / (rows + 1);
    hspace = (w - wc * columns) / (columns + 1);
    if (g / 2 > hspace) {
      wc = (w - (columns + 1) * g) / columns;
      hc = ratio * wc / 100;
      vspace = (h - hc * rows) / (rows + 1);
      hspace = (w - wc * columns) / (columns + 1);
    }
  }
  // Print Document On at 100 % makes the single cell the whole sheet.
  if (picture.print_on && frame.unscaled) {
    wc = frame.sheet.right - frame.sheet.left;
    hc = frame.sheet.bottom - frame.sheet.top;
  }
  frame.wc = wc;
  frame.hc = hc;
  frame.margin = wc / 28 + hc / 28;
  // The step is a 24th of the cell's longer side but at least two pixels, rounded to whole pixels;
  // 393 with pixel 3 gives 16, which becomes 15.
  std::int32_t step = std::max(std::max(wc, hc) / 24, 2 * frame.pixel);
  frame.step = (step + frame.pixel / 2) / frame.pixel * frame.pixel;
  std::int32_t order = picture.page_order;
  // Booklets ignore the page order: right binding goes across rows from the right.
  if (frame.Booklet()) {
    order = picture.right_binding ? 2 : 0;
  }
  std::int32_t number = 0;
  for (const auto& [row, column] : WalkCells(grid, order)) {
    ++number;
    // Each column adds one cell width and one spacing, and a spacing also comes before the first
    // cell.
    RECT cell{frame.page.left + (column - 1) * wc + column * hspace,
              frame.page.top + (row - 1) * hc + row * vspace, 0, 0};
    // With Print Document On below or above 100 %, every cell is centred on the sheet.
    if (picture.print_on && frame.percent != 100) {
      cell.left = frame.sheet.left + (frame.sheet.right - frame.sheet.left - wc) / 2;
      cell.top = frame.sheet.top + (frame.sheet.bottom - frame.sheet.top - hc) / 2;
    }
    cell.right = cell.left + wc;
    cell.bottom = cell.top + hc;
    if (picture.envelope) {
      DrawEnvelopeFace(frame, cell, number);
    } else {
      DrawPageImage(frame, cell, number);
    }
  }
}

// Picks the binding icon: for booklets by side and orientation; otherwise long edge (1) uses the
// portrait images and short edge the landscape ones.
UINT TwoSidedIcon(const Frame& frame, bool right_side) {
  const PreviewPicture& picture = *frame.picture;
  const bool landscape = picture.orientation != 0;
  if (frame.Booklet()) {
    if (right_side) {
      return landscape ? IDB_BOOKLET_RIGHT_LANDSCAPE : IDB_BOOKLET_RIGHT_PORTRAIT;
    }
    return landscape ? IDB_BOOKLET_LEFT_LANDSCAPE : IDB_BOOKLET_LEFT_PORTRAIT;
  }
  if (right_side) {
    return picture.two_sided == 1 ? IDB_BOOKLET_RIGHT_PORTRAIT : IDB_BOOKLET_RIGHT_LANDSCAPE;
  }
  return picture.two_sided == 1 ? IDB_BOOKLET_LEFT_PORTRAIT : IDB_BOOKLET_LEFT_LANDSCAPE;
}

// One binding mark at `along` on an edge: `out` points away from the sheet, across the edge.
// `edge` is the edge's coordinate; horizontal edges run along x.
void BindingMark(const Frame& frame, HPEN const pens[3], bool top_edge, std::int32_t edge,
                 std::int32_t out, std::int32_t along) {
  const std::int32_t p = frame.pixel;
  struct Piece {
    std::int32_t offset;  // along, in pixels
    std::int32_t from;    // outside the edge, in pixels (negative: inside)
    std::int32_t to;
    int pen;  // 0 black, 1 grey, 2 white
  };
  // Five pieces per mark: grey, white and grey runs outside the edge, a grey run one pixel along,
  // and a black line one pixel along that crosses from three pixels outside to three inside.
  static constexpr Piece kPieces[] = {
      {0, 7, 5, 1}, {0, 5, 3, 2}, {0, 3, 1, 1}, {1, 5, 3, 1}, {1, 3, -3, 0}};
  for (const Piece& piece : kPieces) {
    // Selecting the pieces' pens leaves the last one selected; DrawTwoSided restores the DC's pen
    // afterwards.
    SelectObject(frame.dc, pens[piece.pen]);
    const std::int32_t a = along + piece.offset * p;
    const std::int32_t from = edge + out * piece.from * p;
    const std::int32_t to = edge + out * piece.to * p;
    if (top_edge) {
      Line(frame.dc, a, from, a, to);
    } else {
      Line(frame.dc, from, a, to, a);
    }
  }
}

void DrawTwoSided(const Frame& frame) {
  const PreviewPicture& picture = *frame.picture;
  HDC dc = frame.dc;
  // Without booklet paper, orders 2 and 3, which start from the right, put the binding on the
  // right.
  const bool right_side = frame.Booklet() ? picture.right_binding
                                          : (picture.page_order == 2 || picture.page_order == 3);
  const RECT& sheet = frame.sheet;
  if (frame.Booklet()) {
    // Booklets get a dotted fold through the middle: vertical in portrait, horizontal otherwise.
    if (HPEN pen = CreatePen(PS_DOT, 1, kGreyRef)) {
      Selected selected(dc, pen);
      if (picture.orientation == 0) {
        const std::int32_t x = (sheet.left + sheet.right) / 2;
        Line(dc, x, sheet.top, x, sheet.bottom);
      } else {
        const std::int32_t y = (sheet.top + sheet.bottom) / 2;
        Line(dc, sheet.left, y, sheet.right, y);
      }
    }
  } else if (!picture.staple) {
    // Black, grey and white pens, in the index order BindingMark's pieces use; marks are drawn
    // only if all three exist, and any that were created are deleted.
    HPEN pens[3] = {CreatePen(PS_SOLID, 1, 0), CreatePen(PS_SOLID, 1, kGreyRef),
                    CreatePen(PS_SOLID, 1, kWhiteRef)};
    if (pens[0] != nullptr && pens[1] != nullptr && pens[2] != nullptr) {
      const HGDIOBJ old_pen = SelectObject(dc, pens[0]);
      const std::int32_t spacing = 5 * frame.pixel;
      const std::int32_t g2 = frame.gap / 2;
      // Short-edge marks run along the top edge and point up; long-edge marks run down the left or
      // right edge. Both are spaced five pixels apart, starting half a gap in.
      if (picture.two_sided == 2) {
        for (std::int32_t x = sheet.left + g2; x <= sheet.right - g2; x += spacing) {
          BindingMark(frame, pens, true, sheet.top, -1, x);
        }
      } else {
        const std::int32_t edge = right_side ? sheet.right : sheet.left;
        const std::int32_t out = right_side ? 1 : -1;
        for (std::int32_t y = sheet.top + g2; y <= sheet.bottom - g2; y += spacing) {
          BindingMark(frame, pens, false, edge, out, y);
        }
      }
      SelectObject(dc, old_pen);
    }
    for (HPEN pen : pens) {
      if (pen != nullptr) {
        DeleteObject(pen);
      }
    }
  }
  const UINT icon = TwoSidedIcon(frame, right_side);
  const RECT size = GetResourceBitmapSize(icon);
  const RECT device = ToDevice(dc, sheet);
  // The icon sits at the sheet's bottom corner on the side away from the binding.
  const std::int32_t x = right_side ? device.left : device.right - (size.right - size.left);
  const std::int32_t y = device.bottom - (size.bottom - size.top);
  // The bitmap is placed in device pixels, so MM_TEXT is set inside a saved DC and the mapping is
  // restored afterwards.
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  DrawResourceBitmapAt(dc, x, y, icon, IDB_BOOKLET_MASK, BitmapMode::kTransparent);
  RestoreDC(dc, saved);
}

void DrawStaple(const Frame& frame) {
  const PreviewPicture& picture = *frame.picture;
  HDC dc = frame.dc;
  HPEN pen = CreatePen(PS_SOLID, 2 * frame.pixel, 0);
  if (pen == nullptr) {
    return;
  }
  Selected selected(dc, pen);
  // At resolution 600 the staple is 456 units long and inset 120.
  const std::int32_t length = picture.resolution * 19 / 25;
  const std::int32_t inset = picture.resolution * 5 / 25;
  const std::int32_t p = frame.pixel;
  std::int32_t angle = picture.orientation;
  // 2 and 6 pages turn the sheet, so the staple turns with it: portrait uses the 90 case and
  // landscape the 0 case.
  if (frame.pages == 2 || frame.pages == 6) {
    angle = picture.orientation == 0 ? 90 : 0;
  }
  const RECT& sheet = frame.sheet;
  // Angle 0 puts a horizontal staple at the top-left, or at the bottom-right for orientation 270;
  // 90 puts a vertical one at the top-right, and 270 one at the bottom-left.
  if (angle == 0) {
    if (picture.orientation == 270) {
      const std::int32_t x = sheet.right - 2 * p - inset;
      const std::int32_t y = sheet.bottom - p - inset;
      Line(dc, x, y, x - length, y);
    } else {
      const std::int32_t x = sheet.left + p + inset;
      const std::int32_t y = sheet.top + p + inset;
      Line(dc, x, y, x + length, y);
    }
  } else if (angle == 90) {
    const std::int32_t x = sheet.right - p - inset;
    const std::int32_t y = sheet.top + p + inset;
    Line(dc, x, y, x, y + length);
  } else if (angle == 270) {
    const std::int32_t x = sheet.left + p + inset;
    const std::int32_t y = sheet.bottom - 2 * p - inset;
    Line(dc, x, y, x, y - length);
  }
}

// The dimension text in device units at the bottom of the button, centred.
RECT DrawDimensionText(HDC dc, const RECT& button, const std::u16string& text) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  // The stock font needs no deletion; RestoreDC brings back the previous font, mode and colour.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  const int n = static_cast<int>(text.size());
  GetTextExtentPoint32W(dc, text.c_str(), n, &size);
  const std::int32_t x = (button.left + button.right - size.cx) / 2;
  const std::int32_t y = button.bottom - size.cy - 1;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  TextOutW(dc, x, y, text.c_str(), n);
  RestoreDC(dc, saved);
  // An empty string gives an empty area.
  return text.empty() ? RECT{} : RECT{x, y, x + size.cx, y + size.cy};
}

}  // namespace

// C++ division truncates toward zero: 255 gives (0 / 2 - 1) & 0xff = 255, and 0 gives (-127 - 1) &
// 0xff = 128, so white stays white and black turns mid grey.
COLORREF WashColour(COLORREF colour) {
  const auto wash = [](std::int32_t channel) {
    return static_cast<std::uint8_t>(((channel - 255) / 2 - 1) & 0xff);
  };
  return RGB(wash(GetRValue(colour)), wash(GetGValue(colour)), wash(GetBValue(colour)));
}

// 1000 by 1300 gives max(1300, 2000) = 2000.
std::int32_t ReferenceExtent(std::int32_t width, std::int32_t height) {
  return std::max(std::max(width, height), 2 * std::min(width, height));
}

void DrawPagePreview(HDC dc, const RECT& button, const PreviewPicture& picture,
                     PreviewAreas* areas) {
  // kept starts empty and is written to areas on every return, so nothing drawn means empty areas.
  PreviewAreas kept;
  FillWithFaceColour(dc, button);
  std::int32_t w = picture.width;
  std::int32_t h = picture.height;
  std::int32_t pages = picture.pages_per_sheet;
  if (picture.booklet_paper != 0) {
    w = picture.booklet_width;
    h = picture.booklet_height;
    pages = 2;
  }
  const std::int32_t bw = button.right - button.left;
  const std::int32_t bh = button.bottom - button.top;
  const std::int32_t s = std::min(bw, bh);
  const bool target_missing =
      picture.print_on && (picture.target_width <= 0 || picture.target_height <= 0);
  // Buttons of 15 pixels or less, a missing paper, or a missing Print Document On target get only
  // the face colour.
  if (s <= 15 || w <= 0 || h <= 0 || target_missing) {
    if (areas != nullptr) {
      *areas = kept;
    }
    return;
  }
  Frame frame;
  frame.dc = dc;
  frame.picture = &picture;
  frame.pages = pages;
  frame.paper_w = w;
  frame.paper_h = h;
  // k is the number of logical units per device pixel, chosen so the largest measure fits in the
  // button's short side less 15; reference 2000 with s = 100 gives 2000 / 85 + 1 = 24 and an
  // extent of 2400.
  const std::int32_t k = std::max({picture.reference_extent, w, h}) / (s - 15) + 1;
  frame.extent = k * s;
  frame.pixel = k;
  const int saved = SaveDC(dc);
  // The isotropic mode keeps equal scales on both axes, fitting the square window to the button's
  // shorter side.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, frame.extent, frame.extent, nullptr);
  SetViewportExtEx(dc, bw, bh, nullptr);
  SetViewportOrgEx(dc, button.left, button.top, nullptr);

  const std::int32_t short_side = std::min(w, h);
  const std::int32_t long_side = std::max(w, h);
  std::int32_t sheet_short = short_side;
  std::int32_t sheet_long = long_side;
  frame.percent = picture.percent;
  if (picture.print_on) {
    // Percent of the target over the paper; a target of 500 on paper of 1000 gives 50. Scale to
    // fit takes the smaller of the two, and otherwise the contents stay at 100.
    const std::int32_t px = picture.target_width * 100 / w;
    const std::int32_t py = picture.target_height * 100 / h;
    frame.unscaled = px == 100 && py == 100;
    frame.percent = picture.scale_to_fit ? std::min(px, py) : 100;
    sheet_short = std::min(picture.target_width, picture.target_height);
    sheet_long = std::max(picture.target_width, picture.target_height);
  }
  // The long side runs down in portrait and across in landscape; 2 and 6 pages turn the sheet.
  bool upright = picture.orientation == 0;
  if (pages == 2 || pages == 6) {
    upright = !upright;
  }
  const std::int32_t e = frame.extent;
  // The page uses the paper's sides and the sheet uses the target's, both centred in the same
  // window.
  frame.page = upright ? MakeCentred(e, short_side, long_side) : MakeCentred(e, long_side, short_side);
  frame.sheet =
      upright ? MakeCentred(e, sheet_short, sheet_long) : MakeCentred(e, sheet_long, sheet_short);
  // The paper area is converted to device units while the isotropic mapping is still in force.
  kept.paper = ToDevice(dc, frame.sheet);

  // The layout comes first, then the binding marks, then the staple, each drawn over the previous
  // one.
  DrawLayout(frame);
  if (picture.two_sided != 0) {
    DrawTwoSided(frame);
  }
  if (picture.staple) {
    DrawStaple(frame);
  }
  // The mapping is restored before the dimension text, which draws in device units.
  RestoreDC(dc, saved);
  kept.dimension = DrawDimensionText(dc, button, picture.dimension_text);
  if (areas != nullptr) {
    *areas = kept;
  }
}

}  // namespace vel::pages
