// Fills under a device pixel set on the pixels their centre line crosses, so that each prints as
// one pixel where the print path's rounding would drop some.
#include "tools/velpdf/ThinFills.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel::pdfin {
namespace {

Path Box(double x0, double y0, double x1, double y1) {
  using K = PathPart::Kind;
  return {{K::kMove, {{x0, y0}}}, {K::kLine, {{x1, y0}}}, {K::kLine, {{x1, y1}}},
          {K::kLine, {{x0, y1}}}, {K::kClose, {}}};
}

// The box of the points of a path of one subpath.
std::vector<double> BoxOf(const Path& path) {
  std::vector<double> box{1e9, 1e9, -1e9, -1e9};
  for (const PathPart& part : path) {
    if (part.kind == PathPart::Kind::kClose) continue;
    box[0] = std::min(box[0], part.points[0].x);
    box[1] = std::min(box[1], part.points[0].y);
    box[2] = std::max(box[2], part.points[0].x);
    box[3] = std::max(box[3], part.points[0].y);
  }
  return box;
}

TEST(ThinFillsTest, ThinFillsCoverThePixelsTheirCentreCrosses) {
  struct Case {
    const char* name;
    Path path;
    std::vector<double> box;  // empty: taken out
  } const cases[] = {
      // A bar of a dotted rule at 600 dpi whose sides both round down to pixel 6 printed nothing.
      {"a bar within one pixel", Box(6.1, 10, 6.93, 19.2), {6, 10, 7, 19.2}},
      {"a bar across two pixels", Box(6.7, 10, 7.53, 19.2), {7, 10, 8, 19.2}},
      {"a flat bar", Box(3, 4.6, 40, 5.3), {3, 4, 40, 5}},
      {"a dot", Box(2.2, 2.3, 2.4, 2.5), {2, 2, 3, 3}},
      {"a fill of a pixel and more stays", Box(6.1, 10.2, 7.3, 19.2), {6.1, 10.2, 7.3, 19.2}},
      {"a line encloses nothing", Box(5, 5, 9, 5), {}},
      {"a point encloses nothing", Box(5, 5, 5, 5), {}},
  };
  for (const Case& c : cases) {
    Path path = c.path;
    WidenThinFills(&path);
    if (c.box.empty()) {
      EXPECT_TRUE(path.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(path.size(), c.path.size()) << c.name;
    EXPECT_EQ(BoxOf(path), c.box) << c.name;
  }
}

TEST(ThinFillsTest, EachSubpathOnItsOwn) {
  // A rule's fill: bars, and lines between them that enclose nothing.
  Path path = Box(0.2, 0, 0.9, 9);
  const Path line = Box(1, 4, 3, 4);
  const Path wide = Box(10, 10, 20, 20);
  path.insert(path.end(), line.begin(), line.end());
  path.insert(path.end(), wide.begin(), wide.end());
  WidenThinFills(&path);
  ASSERT_EQ(path.size(), 10u);
  EXPECT_EQ(BoxOf(Path(path.begin(), path.begin() + 5)), (std::vector<double>{0, 0, 1, 9}));
  EXPECT_EQ(BoxOf(Path(path.begin() + 5, path.end())), (std::vector<double>{10, 10, 20, 20}));
}

}  // namespace
}  // namespace vel::pdfin
