// A stroke's pen in device pixels, as the print path can carry it: the dash pattern reduced to
// the pattern a printer draws as MuPDF draws the document's, or the answer that the stroke is
// not drawn, or has no pen and is drawn by MuPDF as a region.
#pragma once

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// What becomes of a stroke.
enum class PenUse {
  kStroke,   // stroked with the pen made
  kNothing,  // draws nothing (a pattern of dashes all of length zero)
  kRegion,   // past what a printer's pen carries: drawn by MuPDF as a region
};

// The widest line and the longest dash (device pixels) a printer's pen carries; the printers'
// languages keep at most kMaxDashEntries entries in a pattern.
inline constexpr double kMaxPenPixels = 32767;
inline constexpr int kMaxDashEntries = 20;

// Sets `pen`'s dashes and phase from the document's `count` dash lengths and phase (user units,
// `scale` device pixels each), and says what becomes of the stroke (its width is judged too):
// - dashes all zero draw nothing; a negative dash, or a whole pattern shorter than two pixels,
//   strokes solid (as MuPDF draws them);
// - a pattern that repeats itself is kept as one repetition (an odd pattern stands: on and off
//   alternate through it twice), the phase brought into the pattern's length;
// - a pattern longer than kMaxDashEntries after that, a dash or width past kMaxPenPixels, or
//   values that are not finite: a region.
[[nodiscard]] PenUse DashPen(const float* dashes, int count, double phase, double scale, Pen* pen);

}  // namespace vel::pdfin
