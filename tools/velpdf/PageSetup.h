// Page set-up: the papers a page may print on, the paper a page is printed on when none is asked
// for, and the transform that places a page (after its own rotation) on the paper.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vocabulary/PrintRequest.h"

namespace vel::pdfin {

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
};

// A paper in portrait, in points; `id` is its DEVMODE paper number (256 for a custom size).
// `everyday`: a paper a page of another size may be put on (not an envelope, card or rare size).
struct Paper {
  std::string name;
  int id = 0;
  double width = 0;
  double height = 0;
  bool everyday = false;
};
inline constexpr int kCustomPaper = 256;

// The standard papers the printer models feed, named as print systems name them (Letter, Legal,
// Executive, A3, A4, A5, B4, B5, Tabloid, the envelopes).
const std::vector<Paper>& StandardPapers();

// A paper by name, compared ignoring case: a standard one (Ledger and 11x17 are Tabloid), a
// common paper the models have no form of (Statement, B4 by its ISO size, ...) as a custom size
// of its own size, or "Custom.WxH" with a unit (in, mm, cm, pt; points without one), e.g.
// "Custom.5x7in". nullopt for a name of neither kind or a size outside 1 to 14400 points.
std::optional<Paper> PaperByName(std::string_view name);

// The paper a page of width × height points prints on when the user names none: a paper of the
// page's own size (an envelope only so); else the smallest everyday paper that holds the page,
// either way round (a landscape page turns onto it). When none holds the page, *fits is false
// and the paper is the everyday one that the page shrinks least to fit.
const Paper& PaperForPage(double width, double height, bool* fits = nullptr);

// How a page is sized to its paper, as the print request asks (vocabulary/PrintRequest.h).
using Scaling = vocabulary::Scaling;

// Where a page at a size of its own goes, and the margins of the area a fitted page fills, as
// the print request asks (vocabulary/PrintRequest.h).
using Position = vocabulary::Position;
using Margins = vocabulary::PageMargins;

// Where a page goes: the page's box (points, y down, as its reader bounds it after its rotation),
// the surface (the paper, in points, its width and height as the device sees them), the device
// resolution and the printable area's offset from the paper's corner (device pixels) and size
// (points; 0: the whole surface). A page whose long side runs across the surface's long side is
// turned a quarter turn counter-clockwise, as landscape pages are; it is sized as `scaling` says
// and placed on the paper at `position` (fitted: centred on the printable area, whose edges the
// margins move). `natural` sizes the page first, a fraction of its own size (1.5: 150 %): the
// page so sized is what `scaling` fits, fills or prints as it is. An upright placement never
// turns the page: one larger than the surface is scaled down to fit it, keeping its shape, and
// it is centred (pages that the driver lays out several to a sheet, which turns the sheet's
// cells itself). Placed so, the page is then turned a half turn about the paper's centre
// (`half_turn`: reverse portrait and landscape), or mirrored left to right (`mirror`), or both.
struct Placement {
  double page_x0 = 0, page_y0 = 0, page_x1 = 0, page_y1 = 0;
  double surface_width = 0;
  double surface_height = 0;
  double dpi_x = 600;
  double dpi_y = 600;
  double offset_x = 0;
  double offset_y = 0;
  bool upright = false;
  Scaling scaling = Scaling::kNone;
  double printable_width = 0;
  double printable_height = 0;
  double natural = 1;
  Position position = Position::kCenter;
  Margins margins;
  bool half_turn = false;
  bool mirror = false;
};
Matrix PageToDevice(const Placement& placement, bool* turned = nullptr);

}  // namespace vel::pdfin
