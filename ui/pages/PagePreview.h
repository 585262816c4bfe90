// The page preview picture: the printed sheet as an owner-drawn button shows it. The paper in its
// orientation, the page images of pages per sheet or a booklet with sample contents, the
// watermark, page numbers, the two-sided binding marks, the staple and the paper's dimensions.
//
// `PreviewPicture` is what the picture shows, read from the settings being edited at each display;
// `DrawPagePreview` paints it into the button's rectangle of a DC with integer arithmetic in a
// square isotropic logical window. Every pen, brush, font and region a painter makes is selected
// out and deleted before it returns, and the clip is reset after each page image.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/gdi/wingdi.h"

namespace vel::pages {

// The watermark as the picture draws it. `selected` false draws none.
struct PreviewWatermark {
  bool selected = false;
  std::u16string text;
  std::u16string face;
  std::uint8_t charset = DEFAULT_CHARSET;
  std::int32_t size = 0;      // points
  std::uint16_t style = 0;    // string id: 11062 bold, 11063 italic, 11064 bold italic
  std::uint16_t shading = 0;  // string id 11065 to 11070
  bool horizontal = false;    // else diagonal
};

struct PreviewPicture {
  std::int32_t pages_per_sheet = 1;
  bool page_borders = false;
  std::int32_t page_order = 0;   // 0 right then down, 1 down then right, 2 left then down, 3 down then left
  std::int32_t orientation = 0;  // 0, 90 or 270
  std::int32_t percent = 100;    // % of normal size
  bool print_on = false;         // Print Document On
  bool scale_to_fit = false;
  bool staple = false;
  std::int32_t booklet_paper = 0;  // media id, 0 without booklet printing
  bool right_binding = false;
  bool first_page_only = false;  // the watermark
  bool grey = false;             // grey pictures
  bool envelope = false;
  std::int32_t two_sided = 0;  // 0 off, 1 long edge, 2 short edge
  bool disabled = false;       // washes the colours
  // Sizes in media units at the orientation; 0 when the medium is missing from the pool.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t target_width = 0;  // the paper Print Document On prints on
  std::int32_t target_height = 0;
  std::int32_t booklet_width = 0;
  std::int32_t booklet_height = 0;
  std::int32_t resolution = 600;        // media units per inch
  std::int32_t reference_extent = 0;    // from Letter at the orientation
  std::u16string dimension_text;
  PreviewWatermark watermark;
};

// Where the picture can be clicked, in device units of the DC (empty when not drawn).
struct PreviewAreas {
  RECT paper{};
  RECT dimension{};
};

// The colour wash of a disabled picture: each channel c becomes ((c - 255) / 2 - 1) mod 256.
COLORREF WashColour(COLORREF colour);

// The larger of the long side and twice the short side of a paper.
std::int32_t ReferenceExtent(std::int32_t width, std::int32_t height);

// Paints the picture into `button` (device units of the DC); keeps the click areas in `areas`.
// A button of 15 pixels or less, or a paper missing from the pool, gets only the face colour.
void DrawPagePreview(HDC dc, const RECT& button, const PreviewPicture& picture,
                     PreviewAreas* areas);

}  // namespace vel::pages
