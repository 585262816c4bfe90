// Fills thinner than a device pixel, made to print as a printer draws them: at least the pixels
// their centre line crosses.
//
// The print path places a path's points on whole device pixels, each rounded down: a fill under
// a pixel wide whose two sides round to the same pixel prints nothing, one whose sides round
// apart prints a pixel. A row of 0.1-point bars (a form's dotted rule, 0.83 pixels wide at 600
// dpi) then printed two bars of every three. MuPDF draws each such bar as a fraction of a pixel.
#pragma once

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// Each subpath of `path` (device pixels) whose box is under a pixel wide is set on the column of
// pixels its centre line crosses, its points moved to that column's two edges; one under a pixel
// high, on that row. A subpath of no width or no height (a line, a point) encloses nothing and is
// taken out, as MuPDF fills nothing for it.
void WidenThinFills(Path* path);

}  // namespace vel::pdfin
