// The clip stack: intersection of boxes, and of paths by boxes and convex paths.
#include "tools/velpdf/ClipStack.h"

#include <algorithm>
#include <cmath>

namespace vel::pdfin {
namespace {

// The sign of this cross product tells on which side of the line o→a the point b lies; it is zero
// when the three points are collinear.
double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A clip path counts as convex only when it is a single polygon of at least three points whose
// turns all go the same way. Nearly collinear triples (|c| < 1e-9) are skipped, so a polygon whose
// points all lie on one line ends with sign 0 and is not convex.
bool IsConvex(const std::vector<std::vector<Point>>& polygons) {
  if (polygons.size() != 1 || polygons[0].size() < 3) {
    return false;
  }
  const std::vector<Point>& p = polygons[0];
  int sign = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double c = Cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
    if (std::fabs(c) < 1e-9) {
      continue;
    }
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) {
      return false;
    }
    sign = s;
  }
  return sign != 0;
}

// Cuts `subject` by the half-plane left of a→b (or right, for a clockwise clip polygon).
std::vector<Point> CutByEdge(const std::vector<Point>& subject, Point a, Point b, double side) {
  std::vector<Point> out;
  if (subject.empty()) {
    return out;
  }
  // Points on the line count as inside (>= 0); `side` multiplies the cross value, so -1 keeps the
  // other half-plane.
  auto inside = [&](Point p) { return Cross(a, b, p) * side >= 0; };
  auto meet = [&](Point p, Point q) {
    const double d1 = Cross(a, b, p);
    const double d2 = Cross(a, b, q);
    // meet is only called when one end is inside and the other is not, so d1 and d2 differ. For
    // example, d1 = 2 and d2 = -1 give t = 2/3, two thirds of the way from p to q.
    const double t = d1 / (d1 - d2);
    return Point{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
  };
  // Starting from the last point makes the first step the closing edge from last to first.
  Point previous = subject.back();
  for (const Point& point : subject) {
    if (inside(point)) {
      if (!inside(previous)) {
        out.push_back(meet(previous, point));
      }
      out.push_back(point);
    } else if (inside(previous)) {
      out.push_back(meet(previous, point));
    }
    previous = point;
  }
  return out;
}

// Clips each subject polygon by every edge of the convex polygon in turn. The sign of the shoelace
// sum picks the kept side, so a clip polygon running either way cuts from its inside. Pieces left
// with fewer than three points are dropped.
std::vector<std::vector<Point>> CutByConvex(const std::vector<std::vector<Point>>& subject,
                                            const std::vector<Point>& convex) {
  double area = 0;
  for (std::size_t i = 0; i < convex.size(); ++i) {
    const Point& p = convex[i];
    const Point& q = convex[(i + 1) % convex.size()];
    area += p.x * q.y - q.x * p.y;
  }
  const double side = area >= 0 ? 1 : -1;
  std::vector<std::vector<Point>> out;
  // The polygon is taken by value because each edge replaces it with what survives the cut.
  for (std::vector<Point> polygon : subject) {
    for (std::size_t i = 0; i < convex.size() && !polygon.empty(); ++i) {
      polygon = CutByEdge(polygon, convex[i], convex[(i + 1) % convex.size()], side);
    }
    if (polygon.size() >= 3) {
      out.push_back(std::move(polygon));
    }
  }
  return out;
}

// The corners run left-top, right-top, right-bottom, left-bottom, the order PathAsBox and
// CutByConvex expect of a polygon.
std::vector<Point> BoxPolygon(const Box& b) {
  return {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
}

// Boxes that do not overlap give an inverted box (left past right or top past bottom), which
// callers test with Empty.
Box Meet(const Box& a, const Box& b) {
  return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
}

Box Bounds(const std::vector<std::vector<Point>>& polygons) {
  // The box starts inverted so that the first point sets every side; with no points it stays
  // inverted.
  Box box{1e300, 1e300, -1e300, -1e300};
  for (const auto& polygon : polygons) {
    for (const Point& p : polygon) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
  }
  return box;
}

// The intersection of two sets of boxes apart from each other (the pieces stay apart).
std::vector<Box> MeetAll(const std::vector<Box>& a, const std::vector<Box>& b) {
  std::vector<Box> out;
  for (const Box& x : a) {
    for (const Box& y : b) {
      const Box piece = Meet(x, y);
      if (!piece.Empty()) out.push_back(piece);
    }
  }
  return out;
}

// The most rectangles a path may have to be resolved as boxes, and the most boxes a clip keeps.
constexpr std::size_t kMostRectangles = 64;
// When Resolve's intersection of box entries exceeds this count, the boxes are replaced by their
// bounds.
constexpr std::size_t kMostBoxes = 4096;

// Half the shoelace sum: a signed area whose sign gives the direction the polygon runs.
double Area(const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& p = polygon[i];
    const Point& q = polygon[(i + 1) % polygon.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return area / 2;
}

}  // namespace

// Each figure must be an upright rectangle, with at most kMostRectangles of them, or nullopt. Each
// cell of the grid is tested at its centre, and the cells are merged into row spans and then into
// taller boxes. For [0,10]x[0,10] and [5,15]x[0,10] running the same way, the cells score 1, 2, 1:
// nonzero gives one box from 0 to 15, even-odd gives 0–5 and 10–15.
std::optional<std::vector<Box>> PathAsBoxes(const Path& path, FillRule rule) {
  // The path's figures, each an upright rectangle, with the way it runs round.
  struct Rectangle {
    Box box;
    // +1 or -1 by the sign of the figure's area, so a rectangle running the other way cancels
    // under the nonzero rule.
    int turn = 1;
  };
  std::vector<Rectangle> rectangles;
  Path figure;
  auto take = [&]() {
    if (figure.empty()) return true;
    auto box = PathAsBox(figure);
    if (!box || rectangles.size() == kMostRectangles) return false;
    std::vector<Point> corners;
    for (const PathPart& part : figure) {
      if (part.kind != PathPart::Kind::kClose) corners.push_back(part.points[0]);
    }
    rectangles.push_back({*box, Area(corners) >= 0 ? 1 : -1});
    figure.clear();
    return true;
  };
  for (const PathPart& part : path) {
    // A move begins a new figure, so the one gathered so far is resolved first.
    if (part.kind == PathPart::Kind::kMove && !take()) return std::nullopt;
    figure.push_back(part);
  }
  // A path with no figures at all has nothing to resolve as boxes.
  if (!take() || rectangles.empty()) return std::nullopt;
  // The grid of the rectangles' edges: each cell is in or out as a whole.
  std::vector<double> xs, ys;
  for (const Rectangle& r : rectangles) {
    xs.insert(xs.end(), {r.box.left, r.box.right});
    ys.insert(ys.end(), {r.box.top, r.box.bottom});
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Box> boxes;
  std::vector<std::pair<double, double>> spans, previous;
  std::size_t previous_first = 0;
  for (std::size_t row = 0; row + 1 < ys.size(); ++row) {
    const double top = ys[row];
    const double bottom = ys[row + 1];
    spans.clear();
    for (std::size_t column = 0; column + 1 < xs.size(); ++column) {
      // The cell's edges are grid lines, so each cell lies wholly inside or wholly outside each
      // rectangle. Strict comparisons at the centre decide which.
      const double x = (xs[column] + xs[column + 1]) / 2;
      const double y = (top + bottom) / 2;
      int winding = 0;
      int count = 0;
      for (const Rectangle& r : rectangles) {
        if (x > r.box.left && x < r.box.right && y > r.box.top && y < r.box.bottom) {
          winding += r.turn;
          ++count;
        }
      }
      if (rule == FillRule::kEvenOdd ? count % 2 == 1 : winding != 0) {
        // A cell touching the last span extends it rather than starting a new one.
        if (!spans.empty() && spans.back().second == xs[column]) {
          spans.back().second = xs[column + 1];
        } else {
          spans.emplace_back(xs[column], xs[column + 1]);
        }
      }
    }
    // A row with the spans of the row above grows that row's boxes.
    if (!spans.empty() && spans == previous && !boxes.empty() && boxes.back().bottom == top) {
      // previous_first marks the first box of the row above; all its boxes grow. The check on
      // bottom == top keeps an empty row in between from joining rows that are not adjacent.
      for (std::size_t i = previous_first; i < boxes.size(); ++i) boxes[i].bottom = bottom;
      continue;
    }
    previous_first = boxes.size();
    for (const auto& [left, right] : spans) boxes.push_back(Box{left, top, right, bottom});
    previous = spans;
  }
  return boxes;
}

// Each subpath becomes a polygon with an implied closing edge. A curve is sampled in steps of half
// the length of its control polygon, clamped to 4..256: length 100 gives 50 steps, length 1000
// gives 256.
std::vector<std::vector<Point>> Flatten(const Path& path) {
  std::vector<std::vector<Point>> polygons;
  Point at;
  for (const PathPart& part : path) {
    switch (part.kind) {
      case PathPart::Kind::kMove:
        polygons.push_back({part.points[0]});
        at = part.points[0];
        break;
      case PathPart::Kind::kLine:
        // A line or curve with no move before it starts from `at`, a default Point.
        if (polygons.empty()) polygons.push_back({at});
        polygons.back().push_back(part.points[0]);
        at = part.points[0];
        break;
      case PathPart::Kind::kCurve: {
        if (polygons.empty()) polygons.push_back({at});
        const Point p0 = at, p1 = part.points[0], p2 = part.points[1], p3 = part.points[2];
        const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) +
                              std::hypot(p2.x - p1.x, p2.y - p1.y) +
                              std::hypot(p3.x - p2.x, p3.y - p2.y);
        // The length is clamped before it becomes a count: a curve may span any distance.
        const int steps = static_cast<int>(std::clamp(length / 2, 4.0, 256.0));
        for (int i = 1; i <= steps; ++i) {
          const double t = static_cast<double>(i) / steps, u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          polygons.back().push_back(Point{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                                          w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
        }
        at = p3;
        break;
      }
      // A close adds no point; it only returns the current point to the polygon's start.
      case PathPart::Kind::kClose:
        if (!polygons.empty() && !polygons.back().empty()) {
          at = polygons.back().front();
        }
        break;
    }
  }
  // Subpaths with fewer than three points enclose nothing and are dropped.
  std::erase_if(polygons, [](const std::vector<Point>& p) { return p.size() < 3; });
  return polygons;
}

// polygon[0] is read without a check, so each polygon must have a point. Flatten and CutByConvex
// only yield polygons of three or more.
Path PolygonPath(const std::vector<std::vector<Point>>& polygons) {
  Path path;
  for (const auto& polygon : polygons) {
    PathPart move;
    move.points[0] = polygon[0];
    path.push_back(move);
    for (std::size_t i = 1; i < polygon.size(); ++i) {
      PathPart line;
      line.kind = PathPart::Kind::kLine;
      line.points[0] = polygon[i];
      path.push_back(line);
    }
    PathPart close;
    close.kind = PathPart::Kind::kClose;
    path.push_back(close);
  }
  return path;
}

// For example, (0,0) (10,0) (10,5) (0,5) (0,0) has five corners; the last repeats the first and is
// dropped. The edges alternate horizontal and vertical, so the result is Box{0,0,10,5}, taken from
// opposite corners 0 and 2.
std::optional<Box> PathAsBox(const Path& path) {
  std::vector<Point> corners;
  for (const PathPart& part : path) {
    if (part.kind == PathPart::Kind::kCurve) {
      return std::nullopt;
    }
    if (part.kind == PathPart::Kind::kClose) {
      continue;
    }
    if (part.kind == PathPart::Kind::kMove && !corners.empty()) {
      return std::nullopt;
    }
    corners.push_back(part.points[0]);
  }
  if (corners.size() == 5 && std::fabs(corners[4].x - corners[0].x) < 1e-6 &&
      std::fabs(corners[4].y - corners[0].y) < 1e-6) {
    corners.pop_back();
  }
  if (corners.size() != 4) {
    return std::nullopt;
  }
  auto same = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
  const bool horizontal_first = same(corners[0].y, corners[1].y) && same(corners[1].x, corners[2].x) &&
                                same(corners[2].y, corners[3].y) && same(corners[3].x, corners[0].x);
  const bool vertical_first = same(corners[0].x, corners[1].x) && same(corners[1].y, corners[2].y) &&
                              same(corners[2].x, corners[3].x) && same(corners[3].y, corners[0].y);
  if (!horizontal_first && !vertical_first) {
    return std::nullopt;
  }
  return Box{std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y),
             std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y)};
}

// An empty box gives an entry with no boxes, which Resolve meets into an empty clip.
void ClipStack::PushBox(const Box& box) {
  Entry entry;
  if (!box.Empty()) entry.boxes.push_back(box);
  entries_.push_back(std::move(entry));
  dirty_ = true;
}

// Tries the cheapest form first: one box, then a set of boxes, and only then flattened polygons.
void ClipStack::PushPath(const Path& path, FillRule rule) {
  if (auto box = PathAsBox(path)) {
    PushBox(*box);
    return;
  }
  if (auto boxes = PathAsBoxes(path, rule)) {
    Entry entry;
    entry.boxes = std::move(*boxes);
    entries_.push_back(std::move(entry));
    dirty_ = true;
    return;
  }
  Entry entry;
  entry.is_box = false;
  entry.polygons = Flatten(path);
  entry.rule = rule;
  entry.convex = IsConvex(entry.polygons);
  entries_.push_back(std::move(entry));
  dirty_ = true;
}

// The entry keeps pushes and pops paired but changes no clip: Resolve skips it, so the cache stays
// valid.
void ClipStack::PushNothing() {
  Entry entry;
  entry.nothing = true;
  entries_.push_back(std::move(entry));
}

// A Pop with nothing pushed is ignored.
void ClipStack::Pop() {
  if (!entries_.empty()) {
    entries_.pop_back();
    dirty_ = true;
  }
}

// The clip is only recomputed after a push or pop that can change it.
const Clip& ClipStack::Current() {
  if (dirty_) {
    Resolve();
    dirty_ = false;
  }
  return current_;
}

// Box entries are intersected in push order, and path entries are gathered to be cut against each
// other and the boxes.
void ClipStack::Resolve() {
  current_ = Clip{};
  std::optional<std::vector<Box>> boxes;
  std::vector<const Entry*> paths;
  for (const Entry& entry : entries_) {
    if (entry.nothing) {
      continue;
    }
    if (entry.is_box) {
      boxes = boxes ? MeetAll(*boxes, entry.boxes) : entry.boxes;
      // approximated_ is set here and never cleared by this class.
      if (boxes->size() > kMostBoxes) {
        // Too fine to follow: the boxes' bounds stand for them.
        approximated_ = true;
        std::vector<std::vector<Point>> corners;
        for (const Box& b : *boxes) corners.push_back(BoxPolygon(b));
        boxes = std::vector<Box>{Bounds(corners)};
      }
    } else {
      paths.push_back(&entry);
    }
  }
  // Box entries that meet in nothing make the clip empty, whatever the paths are.
  if (boxes && boxes->empty()) {
    current_.empty = true;
    return;
  }
  if (paths.empty()) {
    if (boxes && boxes->size() == 1) {
      current_.box = boxes->front();
    } else if (boxes) {
      current_.boxes = std::move(*boxes);
    }
    return;
  }
  // The innermost concave path (else the innermost) is the subject; the convex ones and the boxes
  // cut it.
  const Entry* subject = paths.back();
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    if (!(*it)->convex) {
      subject = *it;
      break;
    }
  }
  std::vector<std::vector<Point>> polygons = subject->polygons;
  for (const Entry* other : paths) {
    if (other == subject) {
      continue;
    }
    if (other->convex) {
      polygons = CutByConvex(polygons, other->polygons[0]);
    } else {
      // Only one concave path can be followed exactly; any other concave path is left out and the
      // clip marked approximated.
      approximated_ = true;
    }
  }
  if (boxes) {
    const Box bounds = Bounds(polygons);
    // With several boxes, the polygons are cut by each box and the pieces gathered. A single box
    // only cuts when the polygons reach past it.
    if (boxes->size() > 1) {
      std::vector<std::vector<Point>> pieces;
      for (const Box& box : *boxes) {
        for (auto& piece : CutByConvex(polygons, BoxPolygon(box))) pieces.push_back(std::move(piece));
      }
      polygons = std::move(pieces);
    } else if (const Box& box = boxes->front(); bounds.left < box.left || bounds.top < box.top ||
                                                  bounds.right > box.right ||
                                                  bounds.bottom > box.bottom) {
      polygons = CutByConvex(polygons, BoxPolygon(box));
    }
  }
  if (polygons.empty()) {
    current_.empty = true;
    return;
  }
  if (polygons.size() == 1) {
    // A single rectangular polygon is returned as a box, the simpler form of clip.
    if (auto as_box = PathAsBox(PolygonPath(polygons))) {
      current_.box = as_box;
      return;
    }
  }
  // The subject's fill rule decides the inside of the result.
  current_.rule = subject->rule;
  current_.path = PolygonPath(polygons);
}

}  // namespace vel::pdfin
