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

}  // namespace
}  // namespace vel::pdfin
