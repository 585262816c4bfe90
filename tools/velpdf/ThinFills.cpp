// Fills thinner than a device pixel set on the pixels their centre line crosses (see ThinFills.h).
#include "tools/velpdf/ThinFills.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vel::pdfin {
namespace {

int PointsOf(const PathPart& part) {
  switch (part.kind) {
    case PathPart::Kind::kCurve: return 3;
    case PathPart::Kind::kClose: return 0;
    default: return 1;
  }
}

// The subpath's points on one axis, moved onto the one pixel its centre lies in: those before the
// centre to the pixel's first edge, the others to its second.
template <typename Coordinate>
void SetOnPixel(PathPart* first, PathPart* end, double low, double high, Coordinate coordinate) {
  const double centre = (low + high) / 2;
  const double edge = std::floor(centre);
  for (PathPart* part = first; part != end; ++part) {
    for (int i = 0; i < PointsOf(*part); ++i) {
      double& v = coordinate(part->points[i]);
      v = v < centre ? edge : edge + 1;
    }
  }
}

}  // namespace

void WidenThinFills(Path* path) {
  std::size_t kept = 0;
  std::size_t start = 0;
  while (start < path->size()) {
    std::size_t end = start + 1;
    while (end < path->size() && (*path)[end].kind != PathPart::Kind::kMove) ++end;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t k = start; k < end; ++k) {
      const PathPart& part = (*path)[k];
      for (int i = 0; i < PointsOf(part); ++i) {
        x0 = std::min(x0, part.points[i].x);
        x1 = std::max(x1, part.points[i].x);
        y0 = std::min(y0, part.points[i].y);
        y1 = std::max(y1, part.points[i].y);
      }
    }
    // The points have been checked finite by the caller; a subpath of no points keeps nothing.
    const bool encloses = x1 > x0 && y1 > y0;
    if (encloses) {
      PathPart* first = path->data() + start;
      PathPart* last = path->data() + end;
      if (x1 - x0 < 1) SetOnPixel(first, last, x0, x1, [](Point& p) -> double& { return p.x; });
      if (y1 - y0 < 1) SetOnPixel(first, last, y0, y1, [](Point& p) -> double& { return p.y; });
      if (kept != start) std::move(path->begin() + start, path->begin() + end, path->begin() + kept);
      kept += end - start;
    }
    start = end;
  }
  path->resize(kept);
}

}  // namespace vel::pdfin
