// How many cells a tiling pattern lays over the area it fills (see TileCells.h).
#include "tools/velpdf/TileCells.h"

#include <cmath>
#include <limits>

namespace vel::pdfin {
namespace {

// One cell's area in device pixels: the parallelogram of the two steps moved by `ctm`.
double CellPixels(float xstep, float ystep, fz_matrix ctm) {
  const double determinant = static_cast<double>(ctm.a) * ctm.d - static_cast<double>(ctm.b) * ctm.c;
  return std::fabs(static_cast<double>(xstep) * static_cast<double>(ystep) * determinant);
}

}  // namespace

double TileCells(fz_rect area, float xstep, float ystep, fz_matrix ctm) {
  if (fz_is_empty_rect(area)) return 0;
  const double cell = CellPixels(xstep, ystep, ctm);
  if (!std::isfinite(cell)) {
    // A step past any size: a single cell, unless the steps themselves are not numbers.
    return std::isnan(cell) ? std::numeric_limits<double>::infinity() : 0;
  }
  if (cell == 0) return std::numeric_limits<double>::infinity();
  const double width = static_cast<double>(area.x1) - area.x0;
  const double height = static_cast<double>(area.y1) - area.y0;
  const double cells = width * height / cell;
  return std::isnan(cells) ? std::numeric_limits<double>::infinity() : cells;
}

}  // namespace vel::pdfin
