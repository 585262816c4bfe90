// Page set-up: paper names, the nearest paper, and where a page lands on the surface.
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PageSink.h"

#include <gtest/gtest.h>

namespace vel::pdfin {
namespace {

TEST(PageSetupTest, PapersByName) {
  struct Case {
    const char* name;
    bool found;
    int id;
    double width, height;
  } cases[] = {
      {"A4", true, 9, 595.28, 841.89},         {"letter", true, 1, 612, 792},
      {"Ledger", true, 3, 792, 1224},          {"Custom.5x7in", true, 256, 360, 504},
      {"Custom.7x5in", true, 256, 360, 504},   {"Custom.100x150mm", true, 256, 283.46, 425.2},
      {"Custom.200x300", true, 256, 200, 300}, {"Custom.5in", false, 0, 0, 0},
      {"Custom.0x7in", false, 0, 0, 0},        {"Custom.5x7yd", false, 0, 0, 0},
      {"Custom.99x99in", false, 0, 0, 0},      {"Napkin", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto paper = PaperByName(c.name);
    ASSERT_EQ(paper.has_value(), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(paper->id, c.id) << c.name;
      EXPECT_NEAR(paper->width, c.width, 0.05) << c.name;
      EXPECT_NEAR(paper->height, c.height, 0.05) << c.name;
    }
  }
}

TEST(PageSetupTest, NearestPaperEitherWayRound) {
  EXPECT_EQ(NearestPaper(595, 842).name, "A4");
  EXPECT_EQ(NearestPaper(842, 595).name, "A4");
  EXPECT_EQ(NearestPaper(612, 792).name, "Letter");
  EXPECT_EQ(NearestPaper(600, 1000).name, "Legal");
  EXPECT_EQ(NearestPaper(100, 100).name, "EnvMonarch");
}

Point At(const Matrix& m, double x, double y) {
  return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

TEST(PageSetupTest, PortraitPageCentredAtItsSize) {
  Placement p{0, 0, 595, 842, 612, 792, 600, 600, 100, 50};
  bool turned = true;
  const Matrix m = PageToDevice(p, &turned);
  EXPECT_FALSE(turned);
  // The A4 page is centred on the Letter surface: 8.5 points in, 25 points up.
  const Point corner = At(m, 0, 0);
  EXPECT_NEAR(corner.x, 8.5 * 600 / 72.0 - 100, 1e-6);
  EXPECT_NEAR(corner.y, -25 * 600 / 72.0 - 50, 1e-6);
}

TEST(PageSetupTest, LandscapePageTurnsCounterClockwiseOntoPortrait) {
  Placement p{0, 0, 792, 612, 612, 792, 72, 72, 0, 0};
  bool turned = false;
  const Matrix m = PageToDevice(p, &turned);
  EXPECT_TRUE(turned);
  // The page's top-left corner goes to the bottom-left, its top-right to the top-left.
  const Point top_left = At(m, 0, 0);
  const Point top_right = At(m, 792, 0);
  EXPECT_NEAR(top_left.x, 0, 1e-9);
  EXPECT_NEAR(top_left.y, 792, 1e-9);
  EXPECT_NEAR(top_right.x, 0, 1e-9);
  EXPECT_NEAR(top_right.y, 0, 1e-9);
  // On a landscape surface the same page stays as it is.
  Placement wide{0, 0, 792, 612, 792, 612, 72, 72, 0, 0};
  PageToDevice(wide, &turned);
  EXPECT_FALSE(turned);
}

// Pages laid out several to a sheet stay upright on their cell (the driver turns the cells): a
// landscape page on a portrait surface is scaled down to its width, a small page keeps its size.
TEST(PageSetupTest, UprightPlacementScalesDownInsteadOfTurning) {
  Placement p{0, 0, 792, 612, 612, 792, 72, 72, 0, 0};
  p.upright = true;
  bool turned = true;
  const Matrix m = PageToDevice(p, &turned);
  EXPECT_FALSE(turned);
  const double scale = 612.0 / 792.0;
  const Point top_left = At(m, 0, 0);
  const Point bottom_right = At(m, 792, 612);
  EXPECT_NEAR(top_left.x, 0, 1e-9);
  EXPECT_NEAR(top_left.y, (792 - 612 * scale) / 2, 1e-9);
  EXPECT_NEAR(bottom_right.x, 612, 1e-9);
  EXPECT_NEAR(bottom_right.y, (792 + 612 * scale) / 2, 1e-9);
  Placement small{0, 0, 300, 200, 612, 792, 72, 72, 0, 0};
  small.upright = true;
  const Matrix same = PageToDevice(small);
  EXPECT_NEAR(At(same, 300, 200).x - At(same, 0, 0).x, 300, 1e-9);
}

}  // namespace
}  // namespace vel::pdfin
