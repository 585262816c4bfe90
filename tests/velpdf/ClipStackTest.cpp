// The clip stack: nested clips resolve to the one clip a print job takes.
#include "tools/velpdf/ClipStack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vel::pdfin {
namespace {

Path Polygon(std::initializer_list<Point> points) {
  Path path;
  bool first = true;
  for (const Point& p : points) {
    PathPart part;
    part.kind = first ? PathPart::Kind::kMove : PathPart::Kind::kLine;
    part.points[0] = p;
    path.push_back(part);
    first = false;
  }
  PathPart close;
  close.kind = PathPart::Kind::kClose;
  path.push_back(close);
  return path;
}

Path Circle(double cx, double cy, double r) {
  Path path;
  const double k = 0.5523 * r;
  auto part = [&](PathPart::Kind kind, std::initializer_list<Point> pts) {
    PathPart p;
    p.kind = kind;
    int i = 0;
    for (const Point& q : pts) p.points[i++] = q;
    path.push_back(p);
  };
  part(PathPart::Kind::kMove, {{cx + r, cy}});
  part(PathPart::Kind::kCurve, {{cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}});
  part(PathPart::Kind::kCurve, {{cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}});
  part(PathPart::Kind::kCurve, {{cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}});
  part(PathPart::Kind::kCurve, {{cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}});
  part(PathPart::Kind::kClose, {});
  return path;
}

Box BoundsOf(const Path& path) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const auto& polygon : Flatten(path)) {
    for (const Point& p : polygon) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
  }
  return b;
}

TEST(ClipStackTest, BoxesIntersectAndPopRestores) {
  ClipStack clips;
  EXPECT_FALSE(clips.Current().box || clips.Current().path || clips.Current().empty);
  clips.PushBox({0, 0, 100, 100});
  clips.PushPath(Polygon({{50, 50}, {150, 50}, {150, 150}, {50, 150}}), FillRule::kNonZero);
  ASSERT_TRUE(clips.Current().box);
  EXPECT_DOUBLE_EQ(clips.Current().box->left, 50);
  EXPECT_DOUBLE_EQ(clips.Current().box->right, 100);
  clips.PushBox({200, 200, 300, 300});
  EXPECT_TRUE(clips.Current().empty);
  clips.Pop();
  clips.Pop();
  ASSERT_TRUE(clips.Current().box);
  EXPECT_DOUBLE_EQ(clips.Current().box->left, 0);
}

TEST(ClipStackTest, CurvedPathIsCutByTheBoxAroundIt) {
  ClipStack clips;
  clips.PushBox({0, 0, 100, 100});
  clips.PushPath(Circle(100, 100, 60), FillRule::kNonZero);
  ASSERT_TRUE(clips.Current().path);
  const Box b = BoundsOf(*clips.Current().path);
  EXPECT_GE(b.left, 40 - 1e-6);
  EXPECT_LE(b.right, 100 + 1e-6);
  EXPECT_LE(b.bottom, 100 + 1e-6);
  EXPECT_FALSE(clips.Approximated());
}

TEST(ClipStackTest, ConcavePathIsCutByAConvexOneInEitherOrder) {
  // An L shape (concave) inside a triangle (convex): the intersection keeps the L within the
  // triangle, whichever was pushed first.
  const Path l_shape = Polygon({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}});
  const Path triangle = Polygon({{0, 0}, {60, 0}, {0, 60}});
  for (bool triangle_first : {true, false}) {
    ClipStack clips;
    clips.PushPath(triangle_first ? triangle : l_shape, FillRule::kNonZero);
    clips.PushPath(triangle_first ? l_shape : triangle, FillRule::kEvenOdd);
    ASSERT_TRUE(clips.Current().path);
    const Box b = BoundsOf(*clips.Current().path);
    EXPECT_LE(b.right, 60 + 1e-6);
    EXPECT_LE(b.bottom, 60 + 1e-6);
    // The concave path's own fill rule stays.
    EXPECT_EQ(clips.Current().rule, triangle_first ? FillRule::kEvenOdd : FillRule::kNonZero);
    EXPECT_FALSE(clips.Approximated());
  }
}

TEST(ClipStackTest, TwoConcavePathsKeepTheInnerAndSaySo) {
  const Path l_shape = Polygon({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}});
  const Path other = Polygon({{0, 0}, {50, 0}, {50, 50}, {40, 50}, {40, 10}, {0, 10}});
  ClipStack clips;
  clips.PushPath(l_shape, FillRule::kNonZero);
  clips.PushPath(other, FillRule::kNonZero);
  ASSERT_TRUE(clips.Current().path);
  EXPECT_LE(BoundsOf(*clips.Current().path).right, 50 + 1e-6);
  EXPECT_TRUE(clips.Approximated());
}

Path Join(const Path& a, const Path& b) {
  Path joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

bool InBoxes(const std::vector<Box>& boxes, double x, double y) {
  for (const Box& b : boxes) {
    if (x > b.left && x < b.right && y > b.top && y < b.bottom) return true;
  }
  return false;
}

double SignedArea(const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& p = polygon[i];
    const Point& q = polygon[(i + 1) % polygon.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return area / 2;
}

// A rectangle with a hole (re re W* n) is a frame of boxes: the hole stays out, under the
// even-odd rule; under the non-zero rule two rectangles run the same way cover the outer one.
// Frames nested in each other intersect as boxes, exactly.
TEST(ClipStackTest, RectanglesResolveToTheBoxesTheirRuleCovers) {
  const Path outer = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const Path hole = Polygon({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
  const Path frame = Join(outer, hole);
  {
    ClipStack clips;
    clips.PushPath(frame, FillRule::kEvenOdd);
    const Clip& clip = clips.Current();
    EXPECT_FALSE(clip.path);
    ASSERT_GE(clip.boxes.size(), 2u);
    EXPECT_FALSE(InBoxes(clip.boxes, 50, 50));
    EXPECT_TRUE(InBoxes(clip.boxes, 10, 50));
    EXPECT_TRUE(InBoxes(clip.boxes, 50, 90));
  }
  {
    ClipStack clips;
    clips.PushPath(frame, FillRule::kNonZero);
    ASSERT_TRUE(clips.Current().box);
    EXPECT_EQ(clips.Current().box->right, 100);
  }
  {
    // The inner rectangle running the other way: a hole under the non-zero rule too.
    ClipStack clips;
    clips.PushPath(Join(outer, Polygon({{40, 40}, {40, 60}, {60, 60}, {60, 40}})),
                   FillRule::kNonZero);
    EXPECT_FALSE(InBoxes(clips.Current().boxes, 50, 50));
  }
  {
    ClipStack clips;
    clips.PushPath(frame, FillRule::kEvenOdd);
    clips.PushPath(Join(Polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}}),
                        Polygon({{15, 45}, {25, 45}, {25, 55}, {15, 55}})),
                   FillRule::kEvenOdd);
    const Clip& clip = clips.Current();
    EXPECT_FALSE(InBoxes(clip.boxes, 50, 50));
    EXPECT_FALSE(InBoxes(clip.boxes, 20, 50));
    EXPECT_FALSE(InBoxes(clip.boxes, 5, 50));
    EXPECT_TRUE(InBoxes(clip.boxes, 30, 50));
    EXPECT_FALSE(clips.Approximated());
    clips.Pop();
    EXPECT_TRUE(InBoxes(clips.Current().boxes, 20, 50));
  }
}

// An even-odd path of several figures reaches the print job with its rule and its figures as they
// run, whether they nest (a disc with a hole) or cross (a rectangle over a disc: the overlap is
// outside). Turning the figures for the non-zero rule once filled the overlap of crossing ones.
TEST(ClipStackTest, EvenOddPathOfSeveralFiguresKeepsItsRule) {
  const Path cases[] = {
      Join(Circle(50, 50, 40), Polygon({{40, 40}, {60, 40}, {60, 60}, {40, 60}})),
      Join(Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}}), Circle(70, 50, 30)),
  };
  for (const Path& path : cases) {
    ClipStack clips;
    clips.PushPath(path, FillRule::kEvenOdd);
    const Clip& clip = clips.Current();
    ASSERT_TRUE(clip.path);
    EXPECT_EQ(clip.rule, FillRule::kEvenOdd);
    const auto given = Flatten(path);
    const auto kept = Flatten(*clip.path);
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_GT(SignedArea(kept[i]) * SignedArea(given[i]), 0) << "figure " << i;
    }
  }
}

// A curve of any length flattens into a bounded number of pieces (its length once became an int
// out of range).
TEST(ClipStackTest, HugeCurveFlattensInBoundedPieces) {
  Path path = Circle(0, 0, 1e11);
  const auto polygons = Flatten(path);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_LE(polygons[0].size(), 4u * 256 + 1);
}

}  // namespace
}  // namespace vel::pdfin
