// How many cells a tiling pattern lays over the area it fills, in device pixels: whether they can
// be drawn one by one.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// The most cells a pattern is drawn with: MuPDF's draw device places every cell over the area in
// turn, so a step that vanishes would keep it placing cells for ever. The count does not change
// with the resolution the area is drawn at (area and cell scale alike).
inline constexpr double kMaxTileCells = double{1 << 22};

// The cells of a pattern of steps `xstep` and `ystep` (its own space, moved to the device's by
// `ctm`) over `area` (device pixels): the area over one cell's, the cell being the parallelogram
// of the two steps. Infinite when the steps lay no cell of any size (a step of zero, a singular
// transform) or are not numbers; 0 for an empty area or a cell past any size.
[[nodiscard]] double TileCells(fz_rect area, float xstep, float ystep, fz_matrix ctm);

}  // namespace vel::pdfin
