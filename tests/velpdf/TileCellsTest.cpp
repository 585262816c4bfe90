// The cells a tiling pattern lays over the area it fills: the count that decides whether MuPDF
// draws it cell by cell.
#include "tools/velpdf/TileCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vel::pdfin {
namespace {

TEST(TileCellsTest, CellsOverTheArea) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const fz_rect area = fz_make_rect(0, 0, 1000, 1000);  // a million pixels
  const fz_matrix at_ten = fz_scale(10, 10);            // ten pixels a unit
  struct Case {
    const char* name;
    fz_rect area;
    float xstep, ystep;
    fz_matrix ctm;
    double cells;  // infinity: no cell of any size
  } const cases[] = {
      {"a plain step", area, 10, 10, at_ten, 100},
      {"negative steps", area, -10, -10, at_ten, 100},
      {"a turned and mirrored transform", area, 10, 10, fz_make_matrix(0, -10, -10, 0, 5, 5), 100},
      {"a step of a millionth", area, 1e-6f, 1e-6f, at_ten, 1e16},
      {"a step of zero", area, 0, 10, at_ten, std::numeric_limits<double>::infinity()},
      {"a singular transform", area, 10, 10, fz_make_matrix(1, 0, 2, 0, 0, 0),
       std::numeric_limits<double>::infinity()},
      {"a step that is not a number", area, nan, 10, at_ten,
       std::numeric_limits<double>::infinity()},
      {"a step of 1e30 (one cell past the area)", area, 1e30f, 1e30f, at_ten, 0},
      {"an infinite step", area, inf, 10, at_ten, 0},
      {"an empty area", fz_empty_rect, 1e-6f, 1e-6f, at_ten, 0},
  };
  for (const Case& c : cases) {
    const double cells = TileCells(c.area, c.xstep, c.ystep, c.ctm);
    if (std::isinf(c.cells)) {
      EXPECT_TRUE(std::isinf(cells)) << c.name << ": " << cells;
    } else {
      EXPECT_NEAR(cells, c.cells, c.cells * 1e-6 + 1e-9) << c.name;
    }
  }
  // The count is the same at any resolution: what the sink and a region drawn smaller decide
  // agrees.
  EXPECT_NEAR(TileCells(fz_make_rect(0, 0, 250, 250), 10, 10, fz_scale(2.5f, 2.5f)),
              TileCells(area, 10, 10, at_ten), 1e-9);
}

}  // namespace
}  // namespace vel::pdfin
