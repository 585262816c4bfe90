// The PostScript back end's drawing: figures, paths, pens, brushes, clips, images, patterns and
// scan-line rasters, written through the real printer head, checked as text where the bytes
// matter, run through Ghostscript, and rendered where the result must land on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GPostScript.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GClipToPath.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GClipToSingleRectangle.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GDashedPen.h"
#include "framework/pipeline/GEllipseGraphic.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GMarkerCommands.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GPolyBezierGraphic.h"
#include "framework/pipeline/GPolyLineGraphic.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "framework/pipeline/GRasterOperation.h"
#include "framework/pipeline/GRasterPaint.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/GTransformAttribute.h"
#include "tests/framework/output/OutputTestParts.h"
#include "tests/framework/output/PSTestSink.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/FwTestShape.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {
namespace {

// A shape of the render module's kinds (arcs, chords, pies, polygons, rounded rectangles and the
// scan-line steps), which no framework class dispatches: it calls the handler it is made with.
using ShapeHandler = std::uint16_t (GTypedHandlers::*)(GGraphic&);

// A shape whose Accept calls the handler it is built with, through a pointer to a member of
// GTypedHandlers. This lets a test send shape kinds that no framework class dispatches. Its points
// are copied into the base FwTestShape. Clone goes through the copy constructor, so a clone keeps
// the same handler and dispatches the same way.
class RenderShape : public FwTestShape {
 public:
  // The vector's points are copied into a fresh GPointList, sized by a 32-bit count. The bundle
  // goes to FwTestShape unchanged.
  RenderShape(ShapeHandler handler, const std::vector<GPoint>& points, GGraphicBundle* bundle)
      : FwTestShape(GPointList::CopyOf(points.data(), static_cast<std::uint32_t>(points.size())),
                    bundle, 0),
        handler_(handler) {}
  // The defaulted copy copies handler_ along with the base, which is what Clone relies on.
  RenderShape(const RenderShape& other) = default;
  RWCollectable* Clone() const override { return new RenderShape(*this); }
  // The handler's status is returned as it stands, so a failing handler shows up as a non-zero
  // status from Send in Job::Run.
  std::uint16_t Accept(GTypedHandlers& handlers) override { return (handlers.*handler_)(*this); }

 private:
  // The handler Accept calls on the visitor it receives. It is set once in the constructor and
  // copied by Clone.
  ShapeHandler handler_;
};

// An arc-like shape over `bounds` from `start` to `end` in `direction`.
RenderShape* ArcShape(ShapeHandler handler, GRect bounds, GPoint start, GPoint end,
                      std::int32_t direction, GGraphicBundle* bundle = nullptr) {
  // The bounds are stored as the shape's two points, top-left then bottom-right. Start point, end
  // point and direction are set afterwards, on top of them.
  auto* shape = new RenderShape(handler, {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}},
                                bundle);
  shape->SetStartPoint(start);
  shape->SetEndPoint(end);
  shape->SetArcDirection(direction);
  return shape;
}

GColorPaint* Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Alpha is always 255, so every colour paint made here is opaque.
  return new GColorPaint(new GRGBColor(r, g, b, 255));
}

// A bundle of the attributes given (each taken over; null ones skipped).
GGraphicBundle* Bundle(GPen* pen, GBrush* brush, GClipAttribute* clip = nullptr) {
  // Each argument is handed straight to its setter, null or not. The clip is left out of most
  // bundles.
  auto* bundle = new GGraphicBundle;
  bundle->SetPen(pen);
  bundle->SetBrush(brush);
  bundle->SetClip(clip);
  return bundle;
}

GGraphicBundle* Filled(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // No pen, so only the fill is painted.
  return Bundle(new GNoPen, new GBrush(Colour(r, g, b)));
}

// The 8 x 8 checker of 0xAA and 0x55 rows, one bit per pixel, white and black.
GBitmap Checker() {
  // Each row is the one before shifted by one pixel, so set bits form a checkerboard. Palette
  // entry 0 is white and entry 1 is black.
  return MakeBitmap(1, 8, 8, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                    {GRGBColor(255, 255, 255, 255), GRGBColor(0, 0, 0, 255)});
}

// The job settings of a resolution.
void SetResolution(JobHarness& harness, std::uint16_t dpi) {
  // X and Y get the same value, so job pixels are square. Both values go into one page-start group
  // that becomes a job setting.
  auto* group = new GAttributeComposite(vel::key::kPageStartGroup);
  group->Add(new GValueAttribute(dpi, vel::key::kResolutionX));
  group->Add(new GValueAttribute(dpi, vel::key::kResolutionY));
  harness.SetJobSetting(group);
}

std::shared_ptr<const GMedia> Letter(std::uint16_t dpi) {
  // 8.5 by 11 inches in job pixels, in integer arithmetic. At 300 dpi that is 85 * 300 / 10 = 2550
  // across and 3300 down; at 600 dpi it is 5100 by 6600.
  return MakeTestMedia(2, static_cast<std::int16_t>(85 * dpi / 10),
                       static_cast<std::int16_t>(11 * dpi), nullptr, dpi);
}

std::shared_ptr<const GMedia> A3(std::uint16_t dpi) {
  // 297 x 420 mm.
  return MakeTestMedia(8, static_cast<std::int16_t>(297 * dpi * 10 / 254),
                       static_cast<std::int16_t>(420 * dpi * 10 / 254), nullptr, dpi);
}

// One job: a document of the pages given (media per page, the commands of each), at `dpi`.
struct Page {
  // Null means Letter at the job's resolution; Run fills it in.
  std::shared_ptr<const GMedia> media;
  // Sent to the harness in order, one Send each.
  std::vector<GCommand*> commands;
};

class Job {
 public:
  // The harness is built on the PostScript driver data. The resolution is set as a job setting
  // before any document starts, and kGreyPictures is 1 when colour is false.
  explicit Job(std::uint16_t dpi = 300, bool colour = true)
      : harness_(vel::data::BuildPostScript(nullptr)), dpi_(dpi) {
    SetResolution(harness_, dpi);
    harness_.SetJobValue(vel::key::kGreyPictures, colour ? 0 : 1);
  }
  JobHarness& Harness() { return harness_; }

  // Runs the pages; every status must be 0.
  void Run(std::vector<Page> pages) {
    // ASSERT_EQ inside this void helper only returns from Run. The test keeps going and then sees
    // missing or partial output, on top of the recorded failure.
    ASSERT_EQ(harness_.StartDocument(u"Drawing"), 0);
    for (Page& page : pages) {
      // A null media falls back to Letter at the job's own dpi, so the page size and the
      // resolution agree.
      ASSERT_EQ(harness_.StartPage(PageSettings{0, {}, {}, page.media ? page.media : Letter(dpi_)}),
                0);
      for (GCommand* command : page.commands) {
        ASSERT_EQ(harness_.Send(command), 0);
      }
      ASSERT_EQ(harness_.EndPage(), 0);
    }
    ASSERT_EQ(harness_.EndDocument(), 0);
  }

  // The PostScript of the last job, without the PJL envelope.
  std::string PostScript() const {
    // The harness's last job is the only job read here. Earlier jobs, such as an aborted one, are
    // reached through Harness().Jobs().
    const std::string text = harness_.LastJob().Text();
    const std::size_t start = text.find("%!PS-Adobe");
    // This finds the first "%%EOF\r\n" in the whole text.
    const std::size_t end = text.find("%%EOF\r\n");
    if (start == std::string::npos || end == std::string::npos) {
      return {};
    }
    // The 7 is the length of "%%EOF\r\n", so the returned text ends with the trailer included.
    return text.substr(start, end + 7 - start);
  }

  // The drawing of the first page, decoded: after the page setup, before the page trailer (whose
  // first line scales by the resolution / 72).
  std::string FirstPageBody() const {
    // The page bodies are decoded first, so the body can be compared as plain text.
    const std::string text = vel::test::DecodedPageBodies(PostScript());
    const std::size_t start = text.find("%%EndPageSetup\r\n");
    // The constant is about 1/72, so factor is dpi / 72. At 300 dpi that is 4.1666665.
    const float factor = static_cast<float>(dpi_) * 0.013888889f;
    // The expected trailer opener is made by the same writer the back end uses. The float then
    // prints in the same digits as in the job.
    const std::string trailer = EmitPS([&](GPSLibWriter& w) { return w.Scale(factor, -factor); });
    // The search starts at the page setup and also needs "0 -" after the scale, so an earlier
    // scale elsewhere in the text cannot match.
    const std::size_t end = text.find(trailer + "0 -", start);
    if (start == std::string::npos || end == std::string::npos) {
      return {};
    }
    // The 16 is the length of "%%EndPageSetup\r\n". A missing marker gives an empty body rather
    // than a throw.
    return text.substr(start + 16, end - start - 16);
  }

 private:
  // This is built in the constructor and reused by every Run. That lets one Job hold several jobs
  // in a row.
  JobHarness harness_;
  // Used for the default Letter page and for the trailer's scale factor.
  std::uint16_t dpi_;
};

// --- What is written -----------------------------------------------------------------------------

TEST(GPostScriptDrawingTest, FiguresWriteTheirPathsAndPaintOnlyAtTheTop) {
  // A 10 by 10 rectangle as the back end writes its outline: moveto, three linetos, then
  // closepath.
  const std::string rectangle =
      "0 0 M 10 0 L\r\n10 10 L\r\n0 10 L\r\ncp ";
  struct Case {
    const char* name;
    std::vector<GCommand*> commands;
    std::string body;
  };
  // The inner rectangle has a null bundle, so any painting can only come from the path's own
  // bundle.
  auto* path = new GPathGraphic(Bundle(new GNoPen, new GNoBrush), 0);
  path->Add(new GRectangleGraphic(GRect{0, 0, 10, 10}, nullptr, 0));
  auto* poly_line = new GPolyLineGraphic(
      GPointList::CopyOf(std::vector<GPoint>{{1, 2}, {3, 4}, {5, 6}}.data(), 3),
      Bundle(new GNoPen, new GNoBrush), 0);
  // With no pen and no brush, every case expects the newpath, the outline and closepaths only,
  // with no fill or stroke after them.
  Case cases[] = {
      {"no pen and no brush: the path and closepath",
       {new GRectangleGraphic(GRect{0, 0, 10, 10}, Bundle(new GNoPen, new GNoBrush), 0)},
       "n " + rectangle + "cp "},
      {"a rectangle inside a path: one newpath, one paint",
       {path},
       "n " + rectangle + "cp "},
      {"a poly-line starts at its start point",
       {poly_line},
       "n 1 2 M 3 4 L\r\n5 6 L\r\ncp "},
      {"a cap of 3 and a raster operation write nothing",
       {new GRectangleGraphic(GRect{0, 0, 10, 10}, [] {
          // A cap value of 3 and a raster operation are set, to show they add nothing to the
          // written body.
          GGraphicBundle* bundle = Bundle(new GNoPen, new GNoBrush);
          bundle->SetCap(new GCap(3));
          bundle->SetRasterOperation(new GRasterOperation(0xCC, 1));
          return bundle;
        }(), 0)},
       "n " + rectangle + "cp "},
      {"a round rectangle with a corner of height 0 is a rectangle",
       {[] {
          // The corner size has a height of 0, so this shape is expected to come out as a plain
          // rectangle.
          auto* shape = new RenderShape(&GTypedHandlers::HandleRoundRectangle, {{0, 0}, {10, 10}},
                                        Bundle(new GNoPen, new GNoBrush));
          shape->SetCornerSize(GPoint{4, 0});
          return shape;
        }()},
       "n " + rectangle + "cp "},
      {"an arc of width 0 is its bounding path",
       {ArcShape(&GTypedHandlers::HandleArc, GRect{5, 0, 5, 10}, {5, 0}, {5, 10}, 1,
                 Bundle(new GNoPen, new GNoBrush))},
       "n 5 0 M 5 0 L\r\n5 10 L\r\n5 10 L\r\ncp cp "},
  };
  // Each case gets a fresh Job, so the first page body holds only that case's commands.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.Run({Page{nullptr, c.commands}});
    EXPECT_EQ(job.FirstPageBody(), c.body);
  }
}

// The page rectangle that goes around an excluding single-rectangle clip must follow the job's dpi
// and media. Only the start of the body is compared.
TEST(GPostScriptDrawingTest, AnExcludingClipSurroundsItWithThePageAtTheJobsResolution) {
  struct Case {
    std::uint16_t dpi;
    bool a3;
    const char* page;
  };
  // The page corners are the media size in points scaled by dpi / 72. A3 at 600 dpi is 842 * 600 /
  // 72 = 7016.7, written as 7017; Letter at 300 dpi is 612 * 300 / 72 = 2550.
  const Case cases[] = {
      {600, false, "0 0 M 5100 0 L\r\n5100 6600 L\r\n0 6600 L\r\n"},
      {300, false, "0 0 M 2550 0 L\r\n2550 3300 L\r\n0 3300 L\r\n"},
      // A3: 842 x 1191 points at 600 dpi, 842 x 1190 at 300 (the media's pixels rounded).
      {600, true, "0 0 M 7017 0 L\r\n7017 9925 L\r\n0 9925 L\r\n"},
      {300, true, "0 0 M 3508 0 L\r\n3508 4958 L\r\n0 4958 L\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Job job(c.dpi);
    job.Run({Page{c.a3 ? A3(c.dpi) : Letter(c.dpi),
                  {new GRectangleGraphic(
                      GRect{10, 10, 20, 20},
                      Bundle(new GNoPen, new GNoBrush,
                             new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 1, 1, 0)),
                      0)}}});
    // The clip rectangle and the page rectangle form one path, clipped with eoclip. With the
    // even-odd rule, the inside of the clip rectangle is left out of the clip.
    const std::string clip =
        "initclip n 1 2 M 3 2 L\r\n3 4 L\r\n1 4 L\r\ncp " +
        std::string(c.page) + "cp eoclip n ";
    // Comparing a prefix lets the figure's own path after the clip vary without breaking the test.
    EXPECT_EQ(job.FirstPageBody().substr(0, clip.size()), clip);
  }
}

// --- Ghostscript runs ----------------------------------------------------------------------------

// Every figure, degenerate ones included, paths inside paths, line state and every clip.
std::vector<Page> FigurePages(std::uint16_t dpi) {
  // Fresh objects for each figure, since each bundle takes its own pen and brush.
  auto pen = [] { return new GPen(4, Colour(0, 0, 0)); };
  auto brush = [] { return new GBrush(Colour(0, 128, 255)); };
  std::vector<GCommand*> figures;
  figures.push_back(new GRectangleGraphic(GRect{100, 100, 400, 300}, Bundle(pen(), brush()), 0));
  // The corner sizes include a zero width, and one larger than the 300 by 200 rectangle.
  for (const GPoint corner : {GPoint{60, 40}, GPoint{40, 60}, GPoint{0, 30}, GPoint{900, 900}}) {
    auto* round = new RenderShape(&GTypedHandlers::HandleRoundRectangle, {{500, 100}, {800, 300}},
                                  Bundle(pen(), brush()));
    round->SetCornerSize(corner);
    figures.push_back(round);
  }
  figures.push_back(new GEllipseGraphic(GRect{100, 400, 400, 600}, Bundle(pen(), brush()), 0));
  // An ellipse of zero size, followed by one of zero width.
  figures.push_back(new GEllipseGraphic(GRect{450, 450, 450, 450}, Bundle(pen(), brush()), 0));
  figures.push_back(new GEllipseGraphic(GRect{450, 400, 450, 600}, Bundle(pen(), brush()), 0));
  // Each arc kind in both directions. Then each kind over bounds of zero width and over bounds of
  // zero height with the start and end equal.
  for (const ShapeHandler handler :
       {&GTypedHandlers::HandleArc, &GTypedHandlers::HandleChord, &GTypedHandlers::HandlePie}) {
    for (const std::int32_t direction : {1, 2}) {
      figures.push_back(ArcShape(handler, GRect{500, 400, 800, 600}, {800, 500}, {650, 400},
                                 direction, Bundle(pen(), brush())));
    }
    figures.push_back(ArcShape(handler, GRect{500, 700, 500, 900}, {500, 700}, {500, 900}, 1,
                               Bundle(pen(), brush())));
    figures.push_back(ArcShape(handler, GRect{500, 700, 800, 700}, {650, 700}, {650, 700}, 1,
                               Bundle(pen(), brush())));
  }
  figures.push_back(new RenderShape(&GTypedHandlers::HandlePolygon,
                                    {{100, 700}, {300, 650}, {400, 900}, {150, 850}},
                                    Bundle(pen(), brush())));
  // A polygon with no points.
  figures.push_back(new RenderShape(&GTypedHandlers::HandlePolygon, {}, Bundle(pen(), brush())));
  const std::vector<GPoint> line = {{100, 1000}, {300, 1100}, {500, 1000}, {700, 1100}};
  figures.push_back(new GPolyLineGraphic(GPointList::CopyOf(line.data(), 4),
                                         Bundle(pen(), new GNoBrush), 0));
  figures.push_back(new GPolyLineToGraphic(GPointList::CopyOf(line.data(), 4),
                                           Bundle(pen(), new GNoBrush), 0));
  figures.push_back(new GPolyBezierGraphic(GPointList::CopyOf(line.data(), 4),
                                           Bundle(pen(), new GNoBrush), 0));
  // Bezier runs of three points and of one point, alongside the full four-point runs.
  figures.push_back(new GPolyBezierToGraphic(GPointList::CopyOf(line.data(), 3),
                                             Bundle(pen(), new GNoBrush), 0));
  figures.push_back(new GPolyBezierGraphic(GPointList::CopyOf(line.data(), 1),
                                           Bundle(pen(), new GNoBrush), 0));
  // A closed path holding a rectangle, an ellipse and a nested open path of two poly-lines.
  auto* outer = new GPathGraphic(Bundle(pen(), brush()), 0);
  // The outer path is closed. The inner path is open and made with no bundle.
  outer->SetClosed(1);
  outer->Add(new GRectangleGraphic(GRect{100, 1200, 300, 1400}, nullptr, 0));
  outer->Add(new GEllipseGraphic(GRect{150, 1250, 250, 1350}, nullptr, 0));
  auto* inner = new GPathGraphic(0);
  inner->Add(new GPolyLineGraphic(GPointList::CopyOf(line.data(), 3), nullptr, 0));
  inner->Add(new GPolyLineToGraphic(GPointList::CopyOf(line.data() + 1, 3), nullptr, 0));
  outer->Add(inner);
  figures.push_back(outer);
  // Line state: caps, joints, a miter limit, fill modes, a dashed pen, raster operations.
  for (std::int32_t value = 0; value < 4; ++value) {
    GGraphicBundle* bundle = Bundle(pen(), brush());
    bundle->SetCap(new GCap(value));
    bundle->SetJoint(new GJoint(value));
    bundle->SetFillMode(new GFillMode(value % 2));
    bundle->SetRasterOperation(new GRasterOperation(0xCC, value % 2));
    figures.push_back(new GRectangleGraphic(GRect{400, 1200, 600, 1400}, bundle, 0));
  }
  // The dashed pen gets a two-entry dash array with its count, a red paint and a miter joint limit
  // of 0.5.
  GGraphicBundle* mitred = Bundle(
      new GDashedPen(std::unique_ptr<std::uint16_t[]>(new std::uint16_t[2]{20, 10}), 2, 6,
                     Colour(255, 0, 0), 5),
      brush());
  mitred->SetJoint(new GMiterJoint(0.5f));
  figures.push_back(new GRectangleGraphic(GRect{700, 1200, 900, 1400}, mitred, 0));

  // Every clip, each followed by a figure that it clips.
  std::vector<GCommand*> clips;
  // Every clip is attached to a 1000 by 1000 pen-and-brush rectangle, so the clip has something to
  // cut.
  auto clipped = [&](GClipAttribute* clip) {
    clips.push_back(new GRectangleGraphic(GRect{0, 0, 1000, 1000}, Bundle(pen(), brush(), clip), 0));
  };
  clipped(new GClipToPage);
  // Regions 0 to 2 crossed with rules 0 and 1 give six pairs. Each pair adds four clips: an
  // ellipse path, two overlapping rectangles, an empty rectangle list and a single rectangle.
  for (const std::int32_t region : {0, 1, 2}) {
    for (const std::int32_t rule : {0, 1}) {
      auto* clip_path = new GPathGraphic(0);
      clip_path->SetClosed(1);
      clip_path->Add(new GEllipseGraphic(GRect{100, 100, 600, 500}, nullptr, 0));
      clipped(new GClipToPath(clip_path, region, rule, 0));
      GRectOrderedVector two;
      two.insert(GRect{100, 100, 300, 300});
      two.insert(GRect{200, 200, 500, 400});
      clipped(new GClipToRectangle(two, region, rule, 0));
      clipped(new GClipToRectangle(GRectOrderedVector(), region, rule, 0));
      clipped(new GClipToSingleRectangle(GRect{300, 300, 700, 700}, region, rule, 0));
    }
  }
  // A clip path that is null.
  clipped(new GClipToPath(nullptr, 0, 1, 0));
  // The figures go on Letter and the clips on A3, so the clip page rectangles also run at a size
  // other than Letter.
  return {Page{Letter(dpi), figures}, Page{A3(dpi), clips}};
}

TEST(GPostScriptDrawingTest, FiguresPathsAndClipsRunInGhostscript) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  // Both resolutions run, since page rectangles and scale factors depend on dpi. Only a clean
  // Ghostscript run is checked.
  for (const std::uint16_t dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    Job job(dpi);
    job.Run(FigurePages(dpi));
    const GsRun run = RunGhostscript(job.PostScript());
    EXPECT_TRUE(run.Succeeded()) << run.output;
  }
}

// Images at 1, 4, 8 and 24 bits, with and without palettes; pattern pens and brushes; scan-line
// rasters.
std::vector<GCommand*> RasterCommands() {
  // Every command is new, for one job.
  std::vector<GCommand*> commands;
  const std::vector<GRGBColor> two = {GRGBColor(255, 0, 0, 255), GRGBColor(0, 0, 255, 255)};
  const std::vector<GRGBColor> three = {GRGBColor(255, 0, 0, 255), GRGBColor(0, 255, 0, 255),
                                        GRGBColor(0, 0, 255, 255)};
  std::vector<std::uint8_t> rgb;
  // Forty-five bytes: 5 by 3 pixels at three bytes each.
  for (int i = 0; i < 5 * 3 * 3; ++i) {
    rgb.push_back(static_cast<std::uint8_t>(i * 17));
  }
  // Each depth comes twice, once with a palette and once with an empty palette.
  const GBitmap images[] = {
      MakeBitmap(1, 5, 3, {0xA8, 0x50, 0xF8}, two),
      MakeBitmap(1, 5, 3, {0xA8, 0x50, 0xF8}, {}),
      MakeBitmap(4, 5, 3, {0x01, 0x20, 0x10, 0x12, 0x00, 0x10, 0x22, 0x11, 0x00}, three),
      MakeBitmap(4, 5, 3, {0x01, 0x23, 0x40, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xE0}, {}),
      MakeBitmap(8, 5, 3, {0, 1, 2, 1, 0, 2, 2, 2, 1, 1, 0, 0, 0, 0, 2}, three),
      MakeBitmap(8, 5, 3, {0, 64, 128, 192, 255, 1, 2, 3, 4, 5, 9, 8, 7, 6, 5}, {}),
      MakeBitmap(24, 5, 3, rgb, {}),
  };
  // Images are laid out 150 pixels apart across the page.
  std::int16_t x = 100;
  for (const GBitmap& image : images) {
    // The whole 5 by 3 source is stretched onto a 100 by 60 destination.
    commands.push_back(new GRasterGraphic(image, Filled(0, 0, 0), GRect{0, 0, 5, 3},
                                          GRect{x, 100, static_cast<std::int16_t>(x + 100), 160},
                                          GBitmap()));
    // Part of the image, and an image partly off the printable area.
    commands.push_back(new GRasterGraphic(image, Filled(0, 0, 0), GRect{1, 1, 4, 3},
                                          GRect{x, 200, static_cast<std::int16_t>(x + 60), 240},
                                          GBitmap()));
    // The destination runs from x - 150 to x and from -50 to 40. For the first image it starts at
    // (-50, -50), past the top and left edges.
    commands.push_back(new GRasterGraphic(image, Filled(0, 0, 0), GRect{0, 0, 5, 3},
                                          GRect{static_cast<std::int16_t>(x - 150), -50, x, 40},
                                          GBitmap()));
    x = static_cast<std::int16_t>(x + 150);
  }
  // Pattern brushes and pens, of each depth.
  std::int16_t y = 400;
  for (const GBitmap& image : images) {
    commands.push_back(new GRectangleGraphic(
        GRect{100, y, 500, static_cast<std::int16_t>(y + 80)},
        Bundle(new GPen(12, new GRasterPaint(Checker())), new GBrush(new GRasterPaint(image))), 0));
    y = static_cast<std::int16_t>(y + 100);
  }
  // A brush of a default-constructed raster paint.
  commands.push_back(new GRectangleGraphic(GRect{600, 400, 700, 500},
                                           Bundle(new GNoPen, new GBrush(new GRasterPaint())), 0));
  // A scan-line raster of three lines.
  GGraphicBundle* fill = Filled(0, 160, 0);
  commands.push_back(new RenderShape(&GTypedHandlers::HandleRasterBegin, {}, fill));
  // The rows are at y 1200 to 1202, each with the same two point pairs after its first point.
  for (std::int16_t line = 0; line < 3; ++line) {
    commands.push_back(new RenderShape(
        &GTypedHandlers::HandleRasterRow,
        {{0, static_cast<std::int16_t>(1200 + line)}, {600, 650}, {700, 720}}, nullptr));
  }
  commands.push_back(new RenderShape(&GTypedHandlers::HandleRasterEnd, {}, nullptr));
  return commands;
}

TEST(GPostScriptDrawingTest, ImagesPatternsAndScanLinesRunInGhostscriptInColourAndGrey) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  // Grey is chosen through kGreyPictures in the Job constructor. Both settings must give
  // PostScript that Ghostscript runs cleanly.
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    Job job(300, colour);
    job.Run({Page{nullptr, RasterCommands()}});
    const GsRun run = RunGhostscript(job.PostScript());
    EXPECT_TRUE(run.Succeeded()) << run.output;
  }
}

TEST(GPostScriptDrawingTest, TwoJobsWithAJobAbortBetweenThemRunInGhostscript) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  JobHarness& harness = job.Harness();
  // The first job is aborted mid-page, after one figure has been sent.
  ASSERT_EQ(harness.StartDocument(u"First"), 0);
  ASSERT_EQ(harness.StartPage(PageSettings{0, {}, {}, Letter(300)}), 0);
  ASSERT_EQ(harness.Send(new GEllipseGraphic(GRect{0, 0, 100, 50}, Filled(0, 0, 0), 0)), 0);
  ASSERT_EQ(harness.AbortJob(), 0);
  // The same harness then runs a second, complete job, which becomes LastJob.
  job.Run({Page{nullptr, {new GEllipseGraphic(GRect{0, 0, 100, 50}, Filled(0, 0, 0), 0)}}});
  const std::vector<JobOutput> jobs = harness.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  // The aborted job must contain no PostScript header at all.
  EXPECT_EQ(jobs[0].Text().find("%!PS"), std::string::npos);
  // Only the second job goes to Ghostscript, since PostScript() reads the last job.
  const GsRun run = RunGhostscript(job.PostScript());
  EXPECT_TRUE(run.Succeeded()) << run.output;
}

// --- Rendered pages ------------------------------------------------------------------------------

// Renders the job's first page at 50 dpi (a job at 300 dpi: 6 job pixels per rendered pixel).
GsPage Render(const Job& job) {
  // ppmraw gives pixels that Pixel reads as 0xRRGGBB.
  GsOptions options;
  options.device = "ppmraw";
  options.resolution = 50;
  // At 50 dpi a 300 dpi job maps 6 job pixels to 1 rendered pixel, and a 600 dpi job maps 12.
  const GsRun run = RunGhostscript(job.PostScript(), options);
  // EXPECT rather than ASSERT lets Render return. Callers check the page's size before reading
  // pixels.
  EXPECT_TRUE(run.Succeeded()) << run.output;
  // With no pages, an empty GsPage is returned.
  return run.pages.empty() ? GsPage() : run.pages.front();
}

// Pixel value of white in the 0xRRGGBB form Pixel returns.
constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST(GPostScriptDrawingTest, ARectangleLandsAtItsPositionInItsColour) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  // At 300 dpi the rectangle becomes 100 to 200 across and 100 to 150 down when rendered.
  job.Run({Page{nullptr,
                {new GRectangleGraphic(GRect{600, 600, 1200, 900}, Filled(255, 0, 0), 0)}}});
  const GsPage page = Render(job);
  // 8.5 inches at 50 dpi is 425 pixels, which confirms the Letter page and the scale.
  ASSERT_EQ(page.width, 425);
  EXPECT_EQ(page.Pixel(150, 125), 0xFF0000u);
  // The other three probes sit 5 pixels outside the left, bottom and right edges.
  EXPECT_EQ(page.Pixel(95, 125), kWhite);
  EXPECT_EQ(page.Pixel(150, 155), kWhite);
  EXPECT_EQ(page.Pixel(205, 125), kWhite);
}

TEST(GPostScriptDrawingTest, AnImageLandsInItsRowsAndWhatFollowsItInItsOwnPlace) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  // Rows of blue, green, red bytes: green everywhere.
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 4; ++i) {
    pixels.insert(pixels.end(), {0, 255, 0});
  }
  // The image's destination renders at 50 to 100 across and 100 to 150 down. The blue rectangle
  // renders at 150 to 200 both ways.
  job.Run({Page{nullptr,
                {new GRasterGraphic(MakeBitmap(24, 2, 2, pixels, {}), Filled(0, 0, 0),
                                    GRect{0, 0, 2, 2}, GRect{300, 600, 600, 900}, GBitmap()),
                 new GRectangleGraphic(GRect{900, 900, 1200, 1200}, Filled(0, 0, 255), 0)}}});
  const GsPage page = Render(job);
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(page.Pixel(75, 125), 0x00FF00u);  // inside the destination
  EXPECT_EQ(page.Pixel(75, 95), kWhite);      // one destination height higher
  // This checks that the rectangle after the image is not moved by the image's placement.
  EXPECT_EQ(page.Pixel(175, 175), 0x0000FFu);
  // Below the image and left of the blue rectangle, so it must be unpainted.
  EXPECT_EQ(page.Pixel(75, 175), kWhite);
}

// A half-size page is cut at the edge of its printable area drawn at half size: an image beyond
// the full-size page's printable right edge still prints (as in PCL XL).
TEST(GPostScriptDrawingTest, AnImageOfAHalfSizePageIsCutAtTheHalfSizePagesEdgeOnly) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  // The scale of 0.5 rides on a null command's bundle, so it applies to the commands after it.
  auto* placing = new GGraphicBundle;
  placing->SetAttribute(new GTransformAttribute(0, GPoint{0, 0}, GScale{0.5f, 0.5f}));
  // Letter at 300 dpi: printable from 100 to 2450 across; the image lies at 2700 to 3300.
  const std::vector<std::uint8_t> black(12, 0);
  // Halved, the image lies at 1350 to 1650 across and 300 to 600 down. That is 225 to 275 by 50 to
  // 100 when rendered.
  job.Run({Page{nullptr,
                {new GNullCommand(placing, 0),
                 new GRasterGraphic(MakeBitmap(24, 2, 2, black, {}), Filled(0, 0, 0),
                                    GRect{0, 0, 2, 2}, GRect{2700, 600, 3300, 1200}, GBitmap())}}});
  const GsPage page = Render(job);
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(page.Pixel(250, 75), 0x000000u);  // (1500, 450) at 300 dpi
  // 125 rendered is 750 job pixels, below the halved image's bottom at 600.
  EXPECT_EQ(page.Pixel(250, 125), kWhite);
}

TEST(GPostScriptDrawingTest, AOneBitCheckerPatternRendersBlackAndWhiteOnly) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  // Patterns scaled by the resolution: at 300 dpi each bit of the checker is 2 x 2 pixels, one
  // pixel of a rendering at 150 dpi.
  Job job;
  // kScalePatterns set to 1 scales the pattern by the resolution. That makes each checker bit a
  // whole rendered pixel at 150 dpi.
  job.Harness().SetJobValue(vel::key::kScalePatterns, 1);
  job.Run({Page{nullptr,
                {new GRectangleGraphic(GRect{600, 600, 1200, 1200},
                                       Bundle(new GNoPen, new GBrush(new GRasterPaint(Checker()))),
                                       0)}}});
  GsOptions options;
  options.device = "ppmraw";
  // At 150 dpi the 600 to 1200 rectangle becomes 300 to 600 both ways.
  options.resolution = 150;
  const GsRun run = RunGhostscript(job.PostScript(), options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  ASSERT_FALSE(run.pages.empty());
  const GsPage& page = run.pages.front();
  int black = 0;
  int white = 0;
  // The scan keeps 3 pixels in from each edge, covering 294 by 294 = 86436 pixels. The first pixel
  // that is neither black nor white ends the test.
  for (int y = 303; y < 597; ++y) {
    for (int x = 303; x < 597; ++x) {
      const std::uint32_t pixel = page.Pixel(x, y);
      ASSERT_TRUE(pixel == 0 || pixel == kWhite) << std::hex << pixel << " at " << x << "," << y;
      (pixel == 0 ? black : white) += 1;
    }
  }
  // Each colour must cover a little under half, as a checker does. A solid fill of either colour
  // fails.
  EXPECT_GT(black, 40000);
  EXPECT_GT(white, 40000);
}

TEST(GPostScriptDrawingTest, AnExcludingClipOnA3LeavesNothingPaintedInsideIt) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job(600);
  const std::shared_ptr<const GMedia> a3 = A3(600);
  // The red rectangle covers the whole page. The clip rectangle 1200 to 2400 renders at 100 to 200
  // at 50 dpi, 12 job pixels per rendered pixel.
  job.Run({Page{a3,
                {new GRectangleGraphic(
                    GRect{0, 0, 7016, 9921},
                    Bundle(new GNoPen, new GBrush(Colour(255, 0, 0)),
                           new GClipToSingleRectangle(GRect{1200, 1200, 2400, 2400}, 1, 1, 0)),
                    0)}}});
  const GsPage page = Render(job);
  // A3 at 50 dpi is about 827 rendered pixels tall, so this checks the page is A3 and not Letter.
  ASSERT_GT(page.height, 800);
  EXPECT_EQ(page.Pixel(150, 150), kWhite);        // inside the clip
  EXPECT_EQ(page.Pixel(50, 50), 0xFF0000u);       // outside, near the top left
  // In job pixels this is (6840, 9600), past Letter's 5100 by 6600 at 600 dpi. So the page
  // rectangle around the clip must be A3's.
  EXPECT_EQ(page.Pixel(570, 800), 0xFF0000u);     // outside, beyond a Letter page
}

TEST(GPostScriptDrawingTest, APieRunsCounterClockwiseFromItsStartPoint) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  // The quarter from the right (start) up to the top (end), counter-clockwise on the page.
  job.Run({Page{nullptr,
                {ArcShape(&GTypedHandlers::HandlePie, GRect{600, 600, 1200, 1200}, {1200, 900},
                          {900, 600}, 1, Filled(255, 0, 0))}}});
  const GsPage page = Render(job);
  ASSERT_GT(page.width, 0);
  // The probes are 20 pixels from the centre, one in each quarter being tested.
  EXPECT_EQ(page.Pixel(170, 130), 0xFF0000u);  // upper right quarter
  EXPECT_EQ(page.Pixel(170, 170), kWhite);     // lower right
  EXPECT_EQ(page.Pixel(130, 130), kWhite);     // upper left
}

TEST(GPostScriptDrawingTest, APolyLinesFirstSegmentStartsAtItsStartPoint) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  Job job;
  const std::vector<GPoint> points = {{300, 300}, {900, 300}, {900, 900}};
  // The points render at (50, 50), (150, 50) and (150, 150). The 30-pixel pen renders 5 pixels
  // wide.
  job.Run({Page{nullptr,
                {new GPolyLineGraphic(GPointList::CopyOf(points.data(), 3),
                                      Bundle(new GPen(30, Colour(0, 0, 0)), new GNoBrush), 0)}}});
  const GsPage page = Render(job);
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(page.Pixel(100, 50), 0u);   // on the first segment
  EXPECT_EQ(page.Pixel(150, 100), 0u);  // on the second
  // This point lies inside the bend, away from both segments.
  EXPECT_EQ(page.Pixel(100, 100), kWhite);
}

}  // namespace
}  // namespace vel::test
