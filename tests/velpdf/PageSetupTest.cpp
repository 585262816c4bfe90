// Page set-up: paper names, the paper a page prints on, and where a page lands on the surface.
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
      {"Ledger", true, 17, 792, 1224},         {"11x17", true, 17, 792, 1224},
      {"Tabloid", true, 17, 792, 1224},        {"Folio", true, 14, 612, 936},
      {"EnvC6", true, 31, 323.15, 459.21},     {"10x14", true, 16, 720, 1008},
      {"Custom.5x7in", true, 256, 360, 504},   {"Custom.7x5in", true, 256, 360, 504},
      {"Custom.100x150mm", true, 256, 283.46, 425.2},
      {"Custom.200x300", true, 256, 200, 300},
      // A custom size of a paper the printer has is that paper (print systems name some papers
      // by their size).
      {"Custom.720x1008", true, 16, 720, 1008}, {"Custom.210x297mm", true, 9, 595.28, 841.89},
      {"Custom.5in", false, 0, 0, 0},          {"Custom.0x7in", false, 0, 0, 0},
      {"Custom.5x7yd", false, 0, 0, 0},        {"Custom.999x999in", false, 0, 0, 0},
      {"Napkin", false, 0, 0, 0},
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

// The paper a page prints on without media=: its own size's (an envelope only so), else the
// smallest everyday paper that holds it either way round, else the one it shrinks least on.
TEST(PageSetupTest, PaperForPage) {
  struct Case {
    double width, height;
    const char* paper;
    bool fits;
  } cases[] = {
      {595, 842, "A4", true},          {842, 595, "A4", true},
      {612, 792, "Letter", true},      {792, 612, "Letter", true},
      {612.5, 792.4, "Letter", true},  {297, 684, "Env10", true},
      {279, 540, "EnvMonarch", true},  {720, 1008, "10x14", true},
      // Small pages go on the smallest everyday paper that holds them, never an envelope.
      {187, 242, "Statement", true},   {362.8, 272.1, "Statement", true},
      {360, 504, "Statement", true},   {100, 100, "Statement", true},
      // A 16:9 slide of 11 inches fits Letter turned, not Executive (10.5 inches).
      {792, 445.5, "Letter", true},    {600, 800, "Legal", true},
      {792, 1224, "Tabloid", true},    {1224, 792, "Tabloid", true},
      {842, 1191, "A3", true},
      // Larger than every paper: the one the page shrinks least to fit.
      {1500, 1500, "A3", false},       {800, 1300, "Tabloid", false},
  };
  for (const Case& c : cases) {
    bool fits = !c.fits;
    EXPECT_EQ(PaperForPage(c.width, c.height, &fits).name, c.paper) << c.width << "x" << c.height;
    EXPECT_EQ(fits, c.fits) << c.width << "x" << c.height;
  }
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

// Turned a half turn, mirrored, or both, the page's corners land where the paper turned or
// seen from behind puts them (a page placed off centre, at the top left, shows where).
TEST(PageSetupTest, HalfTurnAndMirrorMoveThePageAboutThePaper) {
  struct Case {
    bool half_turn, mirror;
    Point top_left, bottom_right;  // where the page's corners go, in points on the paper
  } cases[] = {
      {false, false, {0, 0}, {100, 200}},
      {true, false, {612, 792}, {512, 592}},
      {false, true, {612, 0}, {512, 200}},
      {true, true, {0, 792}, {100, 592}},
  };
  for (const Case& c : cases) {
    Placement p{0, 0, 100, 200, 612, 792, 72, 72, 0, 0};
    p.position = Position::kTopLeft;
    p.half_turn = c.half_turn;
    p.mirror = c.mirror;
    const Matrix m = PageToDevice(p);
    const Point top_left = At(m, 0, 0);
    const Point bottom_right = At(m, 100, 200);
    EXPECT_NEAR(top_left.x, c.top_left.x, 1e-9) << c.half_turn << c.mirror;
    EXPECT_NEAR(top_left.y, c.top_left.y, 1e-9) << c.half_turn << c.mirror;
    EXPECT_NEAR(bottom_right.x, c.bottom_right.x, 1e-9) << c.half_turn << c.mirror;
    EXPECT_NEAR(bottom_right.y, c.bottom_right.y, 1e-9) << c.half_turn << c.mirror;
  }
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

// print-scaling on a Letter surface whose printable area starts 18 points in (0.25 in at 72 dpi):
// the size and corner each mode gives an A4 page, a small page and an oversized one; where a
// position puts a page at its size, and where margins move the area a fitted page fills.
TEST(PageSetupTest, ScalingModes) {
  struct Case {
    Scaling scaling;
    double page_width, page_height;
    double placed_width, left, top;  // points from the paper's corner
    Position position = Position::kCenter;
    Margins margins = {};
    double natural = 1;
  } cases[] = {
      // auto: a smaller page at its size, centred on the paper; a larger one fitted to the
      // printable area (576 x 756), centred on it.
      {Scaling::kAuto, 300, 400, 300, 156, 196},
      {Scaling::kAuto, 612, 792, 612, 0, 0},
      {Scaling::kAuto, 595.28, 841.89, 595.28 * 756 / 841.89, (612 - 595.28 * 756 / 841.89) / 2, 18},
      {Scaling::kNone, 595.28, 841.89, 595.28, 8.36, -24.945},
      {Scaling::kFit, 300, 400, 567, (612 - 567) / 2.0, 18},
      {Scaling::kFill, 300, 400, 612, 0, -12},
      // A page at its size goes against the paper's edges the position names; a fitted one
      // stays centred on the printable area.
      {Scaling::kAuto, 300, 400, 300, 0, 0, Position::kTopLeft},
      {Scaling::kNone, 300, 400, 300, 312, 392, Position::kBottomRight},
      {Scaling::kAuto, 300, 400, 300, 156, 0, Position::kTop},
      {Scaling::kFit, 300, 400, 567, (612 - 567) / 2.0, 18, Position::kTopLeft},
      // Margins of 72 (left) and 100 (top) points: the area is 522 x 674 from (72, 100); the
      // page fills its height and is centred across it. Margins leave a page at its size alone.
      {Scaling::kFit, 300, 400, 300 * 674 / 400.0, 72 + (522 - 300 * 674 / 400.0) / 2, 100,
       Position::kCenter, {72, 100, -1, -1}},
      {Scaling::kAuto, 300, 400, 300, 156, 196, Position::kCenter, {72, 100, -1, -1}},
      // Sized by a natural scale first: at 150 % an A4 page is larger than the paper and cut
      // evenly on every side; asked to fit, the scale is the fit's.
      {Scaling::kNone, 595.28, 841.89, 892.92, (612 - 892.92) / 2, (792 - 1262.835) / 2,
       Position::kCenter, {}, 1.5},
      {Scaling::kFit, 300, 400, 567, (612 - 567) / 2.0, 18, Position::kCenter, {}, 0.5},
  };
  for (const Case& c : cases) {
    Placement p{0, 0, c.page_width, c.page_height, 612, 792, 72, 72, 18, 18};
    p.scaling = c.scaling;
    p.position = c.position;
    p.margins = c.margins;
    p.natural = c.natural;
    p.printable_width = 576;
    p.printable_height = 756;
    const Matrix m = PageToDevice(p);
    const Point corner = At(m, 0, 0);
    EXPECT_NEAR(At(m, c.page_width, 0).x - corner.x, c.placed_width, 0.01) << c.page_width;
    // The device's pixels start at the printable area's corner.
    EXPECT_NEAR(corner.x + 18, c.left, 0.01) << c.page_width;
    EXPECT_NEAR(corner.y + 18, c.top, 0.01) << c.page_width;
  }
  // A landscape page larger than the paper is turned and then fitted.
  Placement wide{0, 0, 1224, 792, 612, 792, 72, 72, 0, 0};
  wide.scaling = Scaling::kAuto;
  bool turned = false;
  const Matrix m = PageToDevice(wide, &turned);
  EXPECT_TRUE(turned);
  EXPECT_NEAR(At(m, 0, 0).y - At(m, 1224, 0).y, 792, 0.01);
}

// natural-scaling=150 of an A6 page on Letter once scaled it about the paper's corner: off
// centre, its right and bottom cut though it fits. It is centred as every page at its size is.
TEST(PageSetupTest, NaturalScalingPlacedTheA6PageOffCentreAndCut) {
  Placement p{0, 0, 297.64, 419.53, 612, 792, 600, 600, 100, 100};
  p.printable_width = 612 - 2 * 12;
  p.printable_height = 792 - 2 * 12;
  p.natural = 1.5;
  const Matrix m = PageToDevice(p);
  // Device pixels at 600 dpi start at the printable area's corner, 100 pixels in.
  const Point corner = At(m, 0, 0);
  const Point far = At(m, 297.64, 419.53);
  EXPECT_NEAR((far.x - corner.x) * 72 / 600, 297.64 * 1.5, 0.01);
  EXPECT_NEAR((corner.x + 100) * 72 / 600, (612 - 297.64 * 1.5) / 2, 0.01);
  EXPECT_NEAR((corner.y + 100) * 72 / 600, (792 - 419.53 * 1.5) / 2, 0.01);
}

}  // namespace
}  // namespace vel::pdfin
