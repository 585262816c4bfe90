// A stroke's pen as a printer carries it (see DevicePen.h).
#include "tools/velpdf/DevicePen.h"

#include <cmath>
#include <vector>

namespace vel::pdfin {
namespace {

// The shortest repetition the pattern is made of (its own length when none is shorter).
std::size_t Repetition(const std::vector<double>& dashes) {
  const std::size_t n = dashes.size();
  for (std::size_t p = 1; p < n; ++p) {
    if (n % p != 0) continue;
    bool repeats = true;
    for (std::size_t i = p; i < n && repeats; ++i) repeats = dashes[i] == dashes[i - p];
    if (repeats) return p;
  }
  return n;
}

}  // namespace

PenUse DashPen(const float* dashes, int count, double phase, double scale, Pen* pen) {
  pen->dashes.clear();
  pen->dash_phase = 0;
  if (!std::isfinite(pen->width) || pen->width > kMaxPenPixels) return PenUse::kRegion;
  if (count <= 0) return PenUse::kStroke;
  double length = 0;
  for (int i = 0; i < count; ++i) {
    const double dash = static_cast<double>(dashes[i]) * scale;
    if (!std::isfinite(dash)) return PenUse::kRegion;
    if (dash < 0) return PenUse::kStroke;
    length += dash;
  }
  if (length == 0) return PenUse::kNothing;
  if (length < 2) return PenUse::kStroke;
  std::vector<double>& out = pen->dashes;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<double>(dashes[i]) * scale);
  const std::size_t repetition = Repetition(out);
  out.resize(repetition);
  if (static_cast<int>(out.size()) > kMaxDashEntries) {
    out.clear();
    return PenUse::kRegion;
  }
  for (double dash : out) {
    if (dash > kMaxPenPixels) {
      out.clear();
      return PenUse::kRegion;
    }
  }
  // On and off go through an odd pattern twice before it starts again.
  double period = 0;
  for (double dash : out) period += dash;
  if (out.size() % 2 == 1) period *= 2;
  const double start = phase * scale;
  pen->dash_phase = std::isfinite(start) ? std::fmod(start, period) : 0;
  if (pen->dash_phase < 0) pen->dash_phase += period;
  return PenUse::kStroke;
}

}  // namespace vel::pdfin
