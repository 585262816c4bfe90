// Whole jobs through the driver data file's chain (the vel-laser model saved and read back: the
// page filters, the printer, the PJL envelope and the back end) for both back ends: n-up, booklet,
// scale-page, fit-to-size, a landscape page and page copies. Each logical page carries marks that
// show where it landed: its number in squares, a triangle in its top left corner and a frame. The
// PostScript jobs are rendered by Ghostscript and probed where the marks must be; the PCL XL jobs
// are decoded and their page transforms read. Both are held to one table of placements, so the
// same commands print the same pages in both languages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/GShapeGraphic.h"
#include "tests/framework/pipeline/BookletFixture.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/FwTestShape.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlDecoder.h"
#include "tools/veldata/DriverData.h"

namespace {

namespace key = vel::key;
using vel::data::Language;
using vel::test::GsOptions;
using vel::test::GsPage;
using vel::test::GsRun;
using vel::test::JobHarness;

// ---------------------------------------------------------------------------------------------
// Papers and pages

// A page of a job: its number, the way its media and orientation make it a landscape page, and
// its copy count.
enum class Lie {
  kPortrait,
  // Orientation 90 on the media pool's turned Letter (6600 x 5100, orientation 90).
  kLandscape,
  // Orientation 90 on a Letter media of orientation 90 that holds the upright size.
  kLandscapeUprightMedia,
};

struct PageSpec {
  int number = 1;
  Lie lie = Lie::kPortrait;
  std::optional<std::uint16_t> copies;
};

// Letter at 600 dpi: upright as the driver's media pool holds it for portrait pages, turned as it
// holds it for landscape pages (width and height exchanged, orientation 90), or upright under
// orientation 90. Paper id 2 is Letter in both languages.
GMedia* Letter(std::uint32_t media_key, Lie lie = Lie::kPortrait) {
  const std::int16_t size[2] = {5100, 6600};
  const std::int16_t printable[2] = {4860, 6360};
  const std::int16_t origin[2] = {120, 120};
  if (lie != Lie::kLandscape) {
    return new GMedia("Letter", size, printable, origin, lie == Lie::kPortrait ? 0 : 90, 2, 600,
                      600, media_key, 0, "Letter", "Plain");
  }
  const std::int16_t turned_size[2] = {size[1], size[0]};
  const std::int16_t turned_printable[2] = {printable[1], printable[0]};
  return new GMedia("Letter", turned_size, turned_printable, origin, 90, 2, 600, 600, media_key, 0,
                    "Letter", "Plain");
}

// A4 at 600 dpi.
GMedia* A4(std::uint32_t media_key) {
  const std::int16_t size[2] = {4960, 7015};
  const std::int16_t printable[2] = {4720, 6775};
  const std::int16_t origin[2] = {120, 120};
  return new GMedia("A4", size, printable, origin, 0, 26, 600, 600, media_key, 0, "A4", "Plain");
}

GGraphicBundle* Filled() {
  auto* bundle = new GGraphicBundle;
  bundle->SetPen(new GNoPen);
  bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255))));
  bundle->SetFillMode(new GFillMode(1));
  return bundle;
}

GGraphicBundle* Stroked() {
  auto* bundle = new GGraphicBundle;
  bundle->SetPen(new GPen(40, new GColorPaint(new GRGBColor(0, 0, 0, 255))));
  bundle->SetBrush(new GNoBrush);
  bundle->SetFillMode(new GFillMode(1));
  return bundle;
}

// Where the marks of a page stand, in page units: square k of the page's number, the corner
// triangle and the frame.
GPoint SquareCentre(int k) {
  return GPoint{static_cast<std::int16_t>(2000 + (k % 4) * 600),
                static_cast<std::int16_t>(500 + (k / 4) * 600)};
}
const GPoint kTriangleInside{600, 600};
// Inside the page, clear of every mark.
const GPoint kBlank{2400, 3000};

// The marks of page `number` on a page of `width` x `height` units.
std::vector<GCommand*> Marks(int number, std::int16_t width, std::int16_t height) {
  std::vector<GCommand*> marks;
  marks.push_back(new GRectangleGraphic(
      GRect{60, 60, static_cast<std::int16_t>(width - 60), static_cast<std::int16_t>(height - 60)},
      Stroked(), 0));
  const GPoint triangle[] = {{300, 300}, {1500, 300}, {300, 1500}};
  marks.push_back(new FwTestShape(GPointList::CopyOf(triangle, 3), Filled(), 0));
  for (int k = 0; k < number; ++k) {
    const GPoint c = SquareCentre(k);
    marks.push_back(new GRectangleGraphic(
        GRect{static_cast<std::int16_t>(c.x - 200), static_cast<std::int16_t>(c.y - 200),
              static_cast<std::int16_t>(c.x + 200), static_cast<std::int16_t>(c.y + 200)},
        Filled(), 0));
  }
  return marks;
}

// ---------------------------------------------------------------------------------------------
// The chain and the jobs

// The vel-laser chain for `language`, saved in a driver data file and read back.
GPeripheralComposite* SavedChain(Language language) {
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel, language));
  const std::string bytes = vel::data::DriverDataBytes(*model);
  std::unique_ptr<GBaseObject> restored(vel::data::DriverDataFromBytes(bytes));
  if (restored == nullptr) {
    return nullptr;
  }
  return dynamic_cast<GPeripheralComposite*>(
      static_cast<MPersistentComposite*>(restored.get())->RemoveByKey(key::kHeadPeripheral));
}

// Where a logical page lands on its sheet, as the page transform says in both languages: page
// point p goes to origin + R(s p), where R turns by the rotation counter-clockwise on the sheet,
// (x, y) -> (x cos a + y sin a, -x sin a + y cos a) with y growing downwards.
struct Placement {
  int number;
  GPoint origin;
  int rotation;
  double scale;

  bool Identity() const { return origin.x == 0 && origin.y == 0 && rotation == 0 && scale == 1.0; }
  // The sheet point, in 600 dpi units, of page point `p`.
  void Place(GPoint p, double& x, double& y) const {
    const double a = rotation * 3.14159265358979323846 / 180.0;
    const double px = scale * p.x;
    const double py = scale * p.y;
    x = origin.x + px * std::cos(a) + py * std::sin(a);
    y = origin.y - px * std::sin(a) + py * std::cos(a);
  }
};

// One printed sheet: its size in points, its pages, and how many times it comes out.
struct Sheet {
  int width_points;
  int height_points;
  std::vector<Placement> pages;
  int copies = 1;
  // Sheet points (600 dpi units) where nothing may stand: where a page drawn full size would have
  // put its marks, or the margins around a fitted page.
  std::vector<GPoint> blank = {};
};

struct JobCase {
  const char* name;
  // Adds the filters' settings to the document group (which holds Letter, portrait).
  void (*settings)(GState& group);
  std::vector<PageSpec> pages;
  std::vector<Sheet> sheets;
};

void PrintTo(const JobCase& job, std::ostream* out) {
  *out << job.name;
}

// ---------------------------------------------------------------------------------------------
// Probes of a sheet rendered at 50 dpi

constexpr int kDpi = 50;

bool DarkAt(const GsPage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) {
    return false;
  }
  const std::uint32_t rgb = page.Pixel(x, y);
  const int luminance =
      (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
  return luminance < 128;
}

// Whether a pixel within `radius` pixels of the sheet point (600 dpi units) is dark.
bool DarkNear(const GsPage& page, double x, double y, int radius) {
  const int cx = static_cast<int>(std::lround(x * kDpi / 600.0));
  const int cy = static_cast<int>(std::lround(y * kDpi / 600.0));
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (DarkAt(page, cx + dx, cy + dy)) {
        return true;
      }
    }
  }
  return false;
}

// The marks of one logical page where its placement puts them, and nothing where it has none.
void ExpectPageMarks(const GsPage& page, const Placement& placement, GPoint extent) {
  SCOPED_TRACE("page " + std::to_string(placement.number));
  double x = 0;
  double y = 0;
  placement.Place(kTriangleInside, x, y);
  EXPECT_TRUE(DarkNear(page, x, y, 0)) << "corner triangle at " << x << ", " << y;
  for (int k = 0; k < 8; ++k) {
    placement.Place(SquareCentre(k), x, y);
    EXPECT_EQ(DarkNear(page, x, y, 0), k < placement.number)
        << "square " << k << " at " << x << ", " << y;
  }
  placement.Place(kBlank, x, y);
  EXPECT_FALSE(DarkNear(page, x, y, 1)) << "the page's middle at " << x << ", " << y;
  // The frame: the middle of each side.
  const std::int16_t right = static_cast<std::int16_t>(extent.x - 60);
  const std::int16_t bottom = static_cast<std::int16_t>(extent.y - 60);
  const std::int16_t mid_x = static_cast<std::int16_t>(extent.x / 2);
  const std::int16_t mid_y = static_cast<std::int16_t>(extent.y / 2);
  for (const GPoint side :
       {GPoint{mid_x, 60}, GPoint{mid_x, bottom}, GPoint{60, mid_y}, GPoint{right, mid_y}}) {
    placement.Place(side, x, y);
    EXPECT_TRUE(DarkNear(page, x, y, 2)) << "frame at " << x << ", " << y;
  }
}

// ---------------------------------------------------------------------------------------------
// The page transforms of a PCL XL job

struct XlPage {
  int orientation = -1;
  int copies = -1;
  std::vector<Placement> transforms;  // the ones that are not the identity
};

std::vector<XlPage> XlPages(const vel::test::Bytes& bytes) {
  const vel::test::XlDecoded decoded = vel::test::DecodePclXl(bytes);
  EXPECT_EQ(decoded.error, "");
  std::vector<XlPage> pages;
  std::vector<double> value;
  std::vector<std::pair<std::uint8_t, std::vector<double>>> attributes;
  const auto attribute = [&](std::uint8_t id) {
    for (const auto& [code, values] : attributes) {
      if (code == id && !values.empty()) {
        return values;
      }
    }
    return std::vector<double>{};
  };
  Placement transform{0, {}, 0, 1.0};
  for (const vel::test::XlItem& item : decoded.items) {
    if (item.kind == vel::test::XlItemKind::kValue) {
      value = item.values;
    } else if (item.kind == vel::test::XlItemKind::kAttribute) {
      attributes.emplace_back(item.code, value);
    } else if (item.kind == vel::test::XlItemKind::kOperator) {
      switch (item.code) {
        case 0x43:  // BeginPage
          pages.emplace_back();
          if (const auto v = attribute(0x28); !v.empty()) {
            pages.back().orientation = static_cast<int>(v[0]);
          }
          break;
        case 0x44:  // EndPage
          if (const auto v = attribute(0x31); !v.empty() && !pages.empty()) {
            pages.back().copies = static_cast<int>(v[0]);
          }
          break;
        case 0x75:  // SetPageOrigin
          if (const auto v = attribute(0x2A); v.size() == 2) {
            transform.origin =
                GPoint{static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1])};
          }
          break;
        case 0x76:  // SetPageRotation
          if (const auto v = attribute(0x29); !v.empty()) {
            transform.rotation = static_cast<int>(v[0]);
          }
          break;
        case 0x77:  // SetPageScale, the last of the three
          if (const auto v = attribute(0x2B); v.size() == 2 && !pages.empty()) {
            transform.scale = v[0];
            if (!transform.Identity()) {
              pages.back().transforms.push_back(transform);
            }
          }
          transform = Placement{0, {}, 0, 1.0};
          break;
        default:
          break;
      }
      attributes.clear();
    }
  }
  return pages;
}

// ---------------------------------------------------------------------------------------------
// The jobs

class FilteredJobsTest : public booklet_test::BookletTestBase,
                         public ::testing::WithParamInterface<JobCase> {
 protected:
  // What the job printed in `language`.
  vel::test::JobOutput Print(Language language, const JobCase& job) {
    GPeripheralComposite* head = SavedChain(language);
    EXPECT_NE(head, nullptr);
    if (head == nullptr) {
      return {};
    }
    JobHarness harness(JobHarness::OverChain{head});
    auto* group = new GState(key::kDocumentGroup);
    group->Add(Letter(key::kSelectedMedia));
    group->Add(new GValueAttribute(0, key::kOrientation));
    if (job.settings != nullptr) {
      job.settings(*group);
    }
    // The booklet filter records its pages in files of the render device's job.
    EXPECT_EQ(harness.Send(new GDocumentStart(u"filtered", u"vel-laser", device_.get(), group, 0)),
              0);
    for (const PageSpec& page : job.pages) {
      const bool landscape = page.lie != Lie::kPortrait;
      auto* bundle = new GState(key::kPageGroup);
      bundle->Add(Letter(key::kSelectedMedia, page.lie));
      bundle->Add(new GValueAttribute(landscape ? 90 : 0, key::kOrientation));
      if (page.copies) {
        bundle->Add(new GValueAttribute(*page.copies, key::kPageCopies));
      }
      EXPECT_EQ(harness.Send(new GPageStart(bundle, key::kPageGroup)), 0);
      const GPoint extent = Extent(page);
      for (GCommand* mark : Marks(page.number, extent.x, extent.y)) {
        EXPECT_EQ(harness.Send(mark), 0);
      }
      EXPECT_EQ(harness.Send(new GPageEnd), 0);
    }
    EXPECT_EQ(harness.Send(new GDocumentEnd), 0);
    EXPECT_TRUE(harness.Statuses().empty());
    return harness.LastJob();
  }

  // The drawing extent of a page: its printable area.
  static GPoint Extent(const PageSpec& page) {
    return page.lie == Lie::kPortrait ? GPoint{4860, 6360} : GPoint{6360, 4860};
  }
  GPoint ExtentOf(const JobCase& job, int number) const {
    for (const PageSpec& page : job.pages) {
      if (page.number == number) {
        return Extent(page);
      }
    }
    return GPoint{4860, 6360};
  }
};

TEST_P(FilteredJobsTest, PostScriptPagesLandWhereThePageTransformsPutThem) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const JobCase& job = GetParam();
  const vel::test::JobOutput output = Print(Language::kPostScript, job);
  GsOptions options;
  options.device = "ppmraw";
  options.resolution = kDpi;
  const GsRun run = vel::test::RunGhostscript(output.Text(), options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  EXPECT_EQ(run.output, "");
  std::size_t expected = 0;
  for (const Sheet& sheet : job.sheets) {
    expected += static_cast<std::size_t>(sheet.copies);
  }
  ASSERT_EQ(run.pages.size(), expected);
  std::size_t index = 0;
  for (std::size_t s = 0; s < job.sheets.size(); ++s) {
    const Sheet& sheet = job.sheets[s];
    for (int copy = 0; copy < sheet.copies; ++copy, ++index) {
      SCOPED_TRACE("sheet " + std::to_string(s + 1) + " copy " + std::to_string(copy + 1));
      const GsPage& page = run.pages[index];
      EXPECT_EQ(page.width, static_cast<int>(std::lround(sheet.width_points * kDpi / 72.0)));
      EXPECT_EQ(page.height, static_cast<int>(std::lround(sheet.height_points * kDpi / 72.0)));
      for (const Placement& placement : sheet.pages) {
        ExpectPageMarks(page, placement, ExtentOf(job, placement.number));
      }
      for (const GPoint blank : sheet.blank) {
        EXPECT_FALSE(DarkNear(page, blank.x, blank.y, 1)) << blank.x << ", " << blank.y;
      }
    }
  }
}

TEST_P(FilteredJobsTest, PclXlPagesCarryThePageTransforms) {
  const JobCase& job = GetParam();
  const std::vector<XlPage> pages = XlPages(Print(Language::kPclXl, job).XLPart());
  ASSERT_EQ(pages.size(), job.sheets.size());
  for (std::size_t s = 0; s < pages.size(); ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    const Sheet& sheet = job.sheets[s];
    EXPECT_EQ(pages[s].orientation, sheet.width_points > sheet.height_points ? 1 : 0);
    std::vector<Placement> expected;
    for (const Placement& placement : sheet.pages) {
      if (!placement.Identity()) {
        expected.push_back(placement);
      }
    }
    ASSERT_EQ(pages[s].transforms.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(pages[s].transforms[i].origin, expected[i].origin) << i;
      EXPECT_EQ(pages[s].transforms[i].rotation, expected[i].rotation) << i;
      EXPECT_NEAR(pages[s].transforms[i].scale, expected[i].scale, 1e-5) << i;
    }
    if (sheet.copies > 1) {
      EXPECT_EQ(pages[s].copies, sheet.copies);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The cases

void NUp(GState& group, std::uint16_t pages) {
  auto* nup = new GState(key::kNupGroup);
  nup->Add(new GValueAttribute(pages, key::kPagesPerSheet));
  nup->Add(new GValueAttribute(0, key::kPageOrder));
  nup->Add(new GValueAttribute(1, key::kNupFrames));
  group.Add(nup);
}

std::vector<PageSpec> Numbered(int count) {
  std::vector<PageSpec> pages;
  for (int i = 1; i <= count; ++i) {
    pages.push_back(PageSpec{i});
  }
  return pages;
}

// Letter pages, portrait and landscape, and A4, in points.
constexpr int kLetterShort = 612;
constexpr int kLetterLong = 792;

// 2 pages a sheet: one row of two cells of 3165 x 4860 on the turned sheet; a page is scaled by
// 3165 / 5100 and centred in its cell, shifted by its printable origin.
constexpr double k2Up = 0.620588;
Placement Left(int number) {
  return Placement{number, {194, 576}, 0, k2Up};
}
Placement Right(int number) {
  return Placement{number, {3389, 576}, 0, k2Up};
}
// 4 pages a sheet: 2 x 2 cells of 2415 x 3165 on the upright sheet, pages scaled by 2415 / 5100.
constexpr double k4Up = 0.473529;
// A page drawn full size would put its first squares here: above the pages of a 2-up sheet and
// between the marks of the first cell of a 4-up sheet.
const std::vector<GPoint> kFullSizeSquares = {SquareCentre(0), SquareCentre(1)};

const JobCase kCases[] = {
    {"TwoUp",
     [](GState& g) { NUp(g, 2); },
     Numbered(4),
     {{kLetterLong, kLetterShort, {Left(1), Right(2)}, 1, kFullSizeSquares},
      {kLetterLong, kLetterShort, {Left(3), Right(4)}, 1, kFullSizeSquares}}},
    {"FourUp",
     [](GState& g) { NUp(g, 4); },
     Numbered(4),
     {{kLetterShort,
       kLetterLong,
       {{1, {176, 196}, 0, k4Up},
        {2, {2621, 196}, 0, k4Up},
        {3, {176, 3391}, 0, k4Up},
        {4, {2621, 3391}, 0, k4Up}},
       1,
       kFullSizeSquares}}},
    // A landscape page in a cell of a portrait document turns a quarter counter-clockwise: its
    // origin is the cell's lower left corner.
    {"TwoUpWithALandscapePage",
     [](GState& g) { NUp(g, 2); },
     {PageSpec{1}, PageSpec{2, Lie::kLandscape}},
     {{kLetterLong, kLetterShort, {Left(1), {2, {3389, 4524}, 90, k2Up}}}}},
    // 8 pages folded: the sheets' sides carry 8 | 1, 2 | 7, 6 | 3 and 4 | 5.
    {"Booklet",
     [](GState& g) {
       g.Add(new GValueAttribute(1, key::kBookletMode));
       g.Add(Letter(key::kBookletSheetMedia));
     },
     Numbered(8),
     {{kLetterLong, kLetterShort, {Left(8), Right(1)}, 1, kFullSizeSquares},
      {kLetterLong, kLetterShort, {Left(2), Right(7)}},
      {kLetterLong, kLetterShort, {Left(6), Right(3)}},
      {kLetterLong, kLetterShort, {Left(4), Right(5)}}}},
    // Half size from the top left corner: the page stays in the upper left quarter.
    {"ScalePage",
     [](GState& g) { g.Add(new GValueAttribute(50, key::kScalePercentage)); },
     Numbered(2),
     {{kLetterShort,
       kLetterLong,
       {{1, {0, 0}, 0, 0.5}},
       1,
       {SquareCentre(0), SquareCentre(1), {4800, 3180}, {2430, 6300}}},
      {kLetterShort, kLetterLong, {{2, {0, 0}, 0, 0.5}}, 1, {SquareCentre(2), {4800, 3180}}}}},
    // Letter pages on A4: scaled to the width (4960 / 5100) and centred from top to bottom.
    {"FitToSize",
     [](GState& g) {
       g.Add(new GValueAttribute(1, key::kSecondMediaRequest));
       g.Add(new GValueAttribute(1, key::kScaleToFit));
       g.Add(A4(key::kSecondMedia));
     },
     Numbered(2),
     {{595, 842, {{1, {120, 414}, 0, 0.972549}}, 1, {kTriangleInside, {2480, 250}, {2480, 6800}}},
      {595, 842, {{2, {120, 414}, 0, 0.972549}}, 1, {{2480, 250}, {2480, 6800}}}}},
    // Landscape pages between portrait ones, on the pool's turned Letter and on a Letter of
    // orientation 90 that holds the upright size: each sheet is as wide as the page.
    {"LandscapePages",
     nullptr,
     {PageSpec{1}, PageSpec{2, Lie::kLandscape}, PageSpec{3, Lie::kLandscapeUprightMedia},
      PageSpec{4}},
     {{kLetterShort, kLetterLong, {{1, {0, 0}, 0, 1.0}}},
      {kLetterLong, kLetterShort, {{2, {0, 0}, 0, 1.0}}},
      {kLetterLong, kLetterShort, {{3, {0, 0}, 0, 1.0}}},
      {kLetterShort, kLetterLong, {{4, {0, 0}, 0, 1.0}}}}},
    // Three copies of the first page; the next page, without a count, once.
    {"PageCopies",
     nullptr,
     {PageSpec{1, Lie::kPortrait, 3}, PageSpec{2}},
     {{kLetterShort, kLetterLong, {{1, {0, 0}, 0, 1.0}}, 3},
      {kLetterShort, kLetterLong, {{2, {0, 0}, 0, 1.0}}, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Jobs,
                         FilteredJobsTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
