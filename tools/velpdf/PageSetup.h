// Page set-up: the papers a page may print on, the paper nearest to a page's size, and the
// transform that places a page (after its own rotation) whole on the paper's printable surface.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
struct Paper {
  std::string name;
  int id = 0;
  double width = 0;
  double height = 0;
};

// The standard papers, named as print systems name them (Letter, Legal, Executive, A3, A4, A5,
// B5, Tabloid, ...).
const std::vector<Paper>& StandardPapers();

// A paper by name, compared ignoring case: a standard one, or "Custom.WxH" with a unit (in, mm,
// cm, pt; points without one), e.g. "Custom.5x7in". nullopt for a name of neither kind or a size
// outside 1 to 2000 points.
std::optional<Paper> PaperByName(std::string_view name);

// The standard paper whose size is nearest to a page of width × height points, either way round.
const Paper& NearestPaper(double width, double height);

// Where a page goes: the page's box (points, y down, as its reader bounds it after its rotation),
// the surface (points, its width and height as the device sees them), the device resolution and
// the surface's offset from the paper's corner (device pixels). The page is centred at its own
// size; a page whose long side runs across the surface's long side is turned a quarter turn
// counter-clockwise, as landscape pages are. An upright placement never turns the page: one larger
// than the surface is scaled down to fit it, keeping its shape (pages that the driver lays out
// several to a sheet, which turns the sheet's cells itself).
struct Placement {
  double page_x0 = 0, page_y0 = 0, page_x1 = 0, page_y1 = 0;
  double surface_width = 0;
  double surface_height = 0;
  double dpi_x = 600;
  double dpi_y = 600;
  double offset_x = 0;
  double offset_y = 0;
  bool upright = false;
};
Matrix PageToDevice(const Placement& placement, bool* turned = nullptr);

}  // namespace vel::pdfin
