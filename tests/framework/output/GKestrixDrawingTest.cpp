// The PCL XL back end's drawing: the operators and values of every shape, path, pen, brush,
// colour, line and fill attribute and clip, the path position they leave, long poly-lines, the
// attributes written only when the printer does not hold them yet, and the graphics state of a
// second page. Every job is checked by the independent job checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/output/GKestrix.h"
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
#include "framework/pipeline/GPassThroughCommand.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GPolyBezierGraphic.h"
#include "framework/pipeline/GPolyLineGraphic.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterOperation.h"
#include "framework/pipeline/GRectOrderedVector.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/GTransformAttribute.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/PclXlCheckRules.h"
#include "tests/support/PclXlChecker.h"

namespace vel::test {
namespace {

// "Name Attr=v,v Attr=v data[n]".
std::string Describe(const XlOperation& operation) {
  // Each attribute is appended as its name and its values joined by commas. Every value goes
  // through a cast to long, so the expected strings below hold only whole numbers.
  std::string text = XlOperatorName(operation.code);
  for (const XlAttribute& a : operation.attributes) {
    text += " " + XlAttributeName(a.id) + "=";
    for (std::size_t i = 0; i < a.values.size(); ++i) {
      text += (i == 0 ? "" : ",") + std::to_string(static_cast<long>(a.values[i]));
    }
  }
  // Only the size of a data block is shown, never its bytes. Two relative points in data[8] take 4
  // bytes each, while the two in data[4] take 2 each, matching PointType 3 and 1.
  if (operation.has_data) {
    text += " data[" + std::to_string(operation.data.size()) + "]";
  }
  return text;
}

// The single page setting every job in this file starts its pages with.
const PageSettings kPage{0, {}, {}, MakeTestMedia(2, 5100, 6600)};

// Options of one drawing case. Grey mode is the default, which is why the colours below come out
// as GrayLevel values under ColorSpace=1.
struct DrawOptions {
  bool rgb = false;  // colour mode 1 (job setting 296 = 0)
  // When true, the checker's warnings do not fail the job. The cases that set it draw from a path
  // position the page never set, or write a path with nothing in it.
  bool warnings_allowed = false;
};

// Draws on the only page of a job and answers the page's operations after BeginPage and
// SetClipMode, up to EndPage; the job must pass the checker.
std::vector<std::string> Drawn(const std::function<void(GKestrix&)>& draw,
                               const DrawOptions& options = {}) {
  // Each call builds a fresh job, so no printer state carries over from one case to the next.
  JobHarness harness;
  if (options.rgb) {
    harness.SetJobValue(vel::key::kGreyPictures, 0);
  }
  // The order is fixed: document, page, drawing, end of page, end of document. The job's bytes are
  // read only after the document ends.
  EXPECT_EQ(harness.StartDocument(), 0);
  EXPECT_EQ(harness.StartPage(kPage), 0);
  draw(*harness.Kestrix());
  EXPECT_EQ(harness.EndPage(), 0);
  EXPECT_EQ(harness.EndDocument(), 0);
  const Bytes bytes = harness.LastJob().bytes;
  // The bytes are checked twice. First they must pass the rule check, where warnings count as
  // failures unless allowed. Then they are parsed again to read the page's operations.
  EXPECT_TRUE(PassesPclXlCheck(bytes, {}, !options.warnings_allowed));
  const XlCheckResult result = PclXlChecker().Check(bytes);
  std::vector<std::string> seen;
  // Exactly one page is expected. Otherwise an empty list comes back, so the caller's comparison
  // fails as well.
  if (result.job.pages.size() != 1) {
    ADD_FAILURE() << "pages: " << result.job.pages.size();
    return seen;
  }
  const std::vector<XlOperation>& ops = result.job.pages[0].operations;
  // Starting at 2 skips BeginPage and SetClipMode, and `i + 1 < size` leaves out the final
  // EndPage. A page of three or fewer operations gives an empty list.
  for (std::size_t i = 2; i + 1 < ops.size(); ++i) {
    seen.push_back(Describe(ops[i]));
  }
  return seen;
}

// Builds a GPointList from braces through CopyOf. Every caller passes the result straight into a
// graphic's constructor.
GPointList* Points(std::initializer_list<GPoint> points) {
  return GPointList::CopyOf(points.begin(), static_cast<std::uint32_t>(points.size()));
}

// The BoundingBox in the expected strings repeats these four values in this order, as does every
// GRect written below.
constexpr GRect kBox{10, 20, 110, 220};

// A shape of the bounds with a start and an end point, as the render side builds arcs, chords
// and pies.
std::unique_ptr<GEllipseGraphic> ArcShape(std::int32_t direction) {
  // The start point is (110, 120) and the end point (60, 20), both on the edge of kBox.
  auto shape = std::make_unique<GEllipseGraphic>(kBox, nullptr, 0);
  shape->SetStartPoint({110, 120});
  shape->SetEndPoint({60, 20});
  // With direction 0, the chord and pie cases expect StartPoint and EndPoint swapped. With 1 or 2
  // they keep their order. Arcs keep the points either way and send the direction instead: 0 as
  // ArcDirection=0, 2 as ArcDirection=1.
  shape->SetArcDirection(direction);
  return shape;
}

GColorPaint* Paint(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // In grey mode the expected levels are 76 for red (255, 0, 0), 255 for white and 0 for black. In
  // RGB mode the three samples are sent as they are.
  return new GColorPaint(new GRGBColor(r, g, b, 0));
}

// A path of one figure, a triangle from (x, 1000), closed or not.
std::unique_ptr<GPathGraphic> Triangle(bool closed, std::int16_t x = 1000) {
  // An outer path holding one figure path, so the figure's closed flag decides whether
  // CloseSubPath is written. Only the first x varies, and a different x makes a different path for
  // the fill-and-stroke cases.
  auto path = std::make_unique<GPathGraphic>(nullptr, 0);
  auto* figure = new GPathGraphic(nullptr, 0);
  figure->Add(new GPolyLineGraphic(Points({{x, 1000}, {1500, 1000}, {1500, 1600}}), nullptr, 0));
  figure->SetClosed(closed ? 1 : 0);
  path->Add(figure);
  return path;
}

// `fill` painted with a red brush and no pen, then `stroke` with no brush and a black pen of
// width 4, `between` (when given) run before the stroke's attributes.
void FillThenStroke(GKestrix& k, std::unique_ptr<GPathGraphic> fill,
                    std::unique_ptr<GPathGraphic> stroke,
                    const std::function<void(GKestrix&)>& between) {
  // The order is brush, no pen, fill, no brush, `between`, pen, stroke. In the merged case no
  // PaintPath appears until after the pen's operators, and the NullBrush for the fill's brush
  // follows that single paint. The fill is therefore held until the back end sees what comes next.
  GBrush brush(Paint(255, 0, 0));
  EXPECT_EQ(k.HandleBrush(brush), 0);
  GNoPen no_pen;
  EXPECT_EQ(k.HandleNoPen(no_pen), 0);
  EXPECT_EQ(k.HandlePathGraphic(*fill), 0);
  GNoBrush no_brush;
  EXPECT_EQ(k.HandleNoBrush(no_brush), 0);
  if (between) {
    between(k);
  }
  GPen pen(4, Paint(0, 0, 0));
  EXPECT_EQ(k.HandlePen(pen), 0);
  EXPECT_EQ(k.HandlePathGraphic(*stroke), 0);
}

// One table case: a drawing and the operations Describe should give for it, between SetClipMode
// and EndPage.
struct HandlerCase {
  // Used only to read the table; test names come from the index.
  const char* name;
  std::function<void(GKestrix&)> draw;
  std::vector<std::string> ops;
  DrawOptions options = {};
};

const std::vector<HandlerCase>& HandlerCases() {
  // Built once and kept static, so ValuesIn reads the same vector on every instantiation.
  static const std::vector<HandlerCase> cases = {
      {"rectangle",
       [](GKestrix& k) {
         // A lone shape opens its own NewPath and ends with its own PaintPath.
         GRectangleGraphic g(kBox, nullptr, 0);
         EXPECT_EQ(k.HandleRectangleGraphic(g), 0);
       },
       {"NewPath", "RectanglePath BoundingBox=10,20,110,220", "PaintPath"}},
      {"ellipse",
       [](GKestrix& k) {
         GEllipseGraphic g(kBox, nullptr, 0);
         EXPECT_EQ(k.HandleEllipseGraphic(g), 0);
       },
       {"NewPath", "EllipsePath BoundingBox=10,20,110,220", "PaintPath"}},
      {"round rectangle",
       [](GKestrix& k) {
         GRectangleGraphic g(kBox, nullptr, 0);
         // The corner size goes out as EllipseDimension=30,40.
         g.SetCornerSize({30, 40});
         EXPECT_EQ(k.HandleRoundRectangle(g), 0);
       },
       {"NewPath", "RoundRectanglePath BoundingBox=10,20,110,220 EllipseDimension=30,40",
        "PaintPath"}},
      {"clockwise chord runs from its end point",
       [](GKestrix& k) { EXPECT_EQ(k.HandleChord(*ArcShape(0)), 0); },
       {"NewPath", "ChordPath BoundingBox=10,20,110,220 StartPoint=60,20 EndPoint=110,120",
        "PaintPath"}},
      {"counter-clockwise chord",
       [](GKestrix& k) { EXPECT_EQ(k.HandleChord(*ArcShape(1)), 0); },
       {"NewPath", "ChordPath BoundingBox=10,20,110,220 StartPoint=110,120 EndPoint=60,20",
        "PaintPath"}},
      {"clockwise pie runs from its end point",
       [](GKestrix& k) { EXPECT_EQ(k.HandlePie(*ArcShape(0)), 0); },
       {"NewPath", "PiePath BoundingBox=10,20,110,220 StartPoint=60,20 EndPoint=110,120",
        "PaintPath"}},
      {"counter-clockwise pie",
       [](GKestrix& k) { EXPECT_EQ(k.HandlePie(*ArcShape(2)), 0); },
       {"NewPath", "PiePath BoundingBox=10,20,110,220 StartPoint=110,120 EndPoint=60,20",
        "PaintPath"}},
      {"arcs keep their points and send the direction",
       [](GKestrix& k) {
         EXPECT_EQ(k.HandleArc(*ArcShape(0)), 0);
         EXPECT_EQ(k.HandleArc(*ArcShape(2)), 0);
       },
       {"NewPath",
        "ArcPath BoundingBox=10,20,110,220 StartPoint=110,120 EndPoint=60,20 ArcDirection=0",
        "PaintPath", "NewPath",
        "ArcPath BoundingBox=10,20,110,220 StartPoint=110,120 EndPoint=60,20 ArcDirection=1",
        "PaintPath"}},
      {"poly-line from its start point",
       [](GKestrix& k) {
         // The first point becomes SetCursor. The other two go as offsets (200, 0) and (0, 300) in
         // one LineRelPath of 2 points at 4 bytes each.
         GPolyLineGraphic g(Points({{1000, 1000}, {1200, 1000}, {1200, 1300}}), nullptr, 0);
         EXPECT_EQ(k.HandlePolyLineGraphic(g), 0);
       },
       {"NewPath", "SetCursor Point=1000,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "PaintPath"}},
      {"poly-line-to continues from the path position",
       [](GKestrix& k) {
         // No NewPath or SetCursor is written: the points continue from wherever the path stands.
         // Small offsets go in the narrower PointType=1, 4 bytes for 2 points.
         GPolyLineToGraphic g(Points({{5, 5}, {10, 10}}), nullptr, 0);
         EXPECT_EQ(k.HandlePolyLineToGraphic(g), 0);
       },
       {"LineRelPath NumberOfPoints=2 PointType=1 data[4]", "PaintPath"},
       {.warnings_allowed = true}},
      {"polygon of one point",
       [](GKestrix& k) {
         // A single point still makes a closed figure: the cursor, a line to the same point, then
         // CloseSubPath.
         GPolyLineToGraphic g(Points({{300, 400}}), nullptr, 0);
         EXPECT_EQ(k.HandlePolygon(g), 0);
       },
       {"NewPath", "SetCursor Point=300,400", "LinePath EndPoint=300,400", "CloseSubPath",
        "PaintPath"}},
      {"polygon without points",
       [](GKestrix& k) {
         // A graphic with no points gives only the NewPath, with no figure and no paint.
         GEllipseGraphic g(kBox, nullptr, 0);
         EXPECT_EQ(k.HandlePolygon(g), 0);
       },
       {"NewPath"}},
      {"poly-Bezier of 3n + 1 points",
       [](GKestrix& k) {
         // Seven points are 3 × 2 + 1. The first sets the cursor and the other six go as two
         // relative curves, 24 bytes at 4 per point.
         GPolyBezierGraphic g(
             Points({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {-300, 300}, {-300, 0}, {0, 0}}),
             nullptr, 0);
         EXPECT_EQ(k.HandlePolyBezierGraphic(g), 0);
       },
       {"NewPath", "SetCursor Point=0,0", "BezierRelPath NumberOfPoints=6 PointType=3 data[24]",
        "PaintPath"}},
      {"poly-Bezier of 3n + 2 points drops the last",
       [](GKestrix& k) {
         // Five points are 3 + 2. After the cursor, the next three make one absolute BezierPath
         // and (5, 5) is left out.
         GPolyBezierGraphic g(Points({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {5, 5}}), nullptr, 0);
         EXPECT_EQ(k.HandlePolyBezierGraphic(g), 0);
       },
       {"NewPath", "SetCursor Point=0,0",
        "BezierPath ControlPoint1=300,0 ControlPoint2=300,300 EndPoint=0,300", "PaintPath"}},
      {"poly-Bezier-to of 3n + 2 points drops the last two",
       [](GKestrix& k) {
         // With no starting point in the list, the first three points make the curve and the last
         // two are dropped. Like other "to" graphics, no NewPath is written.
         GPolyBezierToGraphic g(Points({{300, 0}, {300, 300}, {0, 300}, {5, 5}, {6, 6}}), nullptr,
                                0);
         EXPECT_EQ(k.HandlePolyBezierToGraphic(g), 0);
       },
       {"BezierPath ControlPoint1=300,0 ControlPoint2=300,300 EndPoint=0,300", "PaintPath"},
       {.warnings_allowed = true}},
      {"poly-Bezier of one point writes an empty path",
       [](GKestrix& k) {
         // One point leaves no curve to write, yet the path is still opened and painted.
         GPolyBezierGraphic g(Points({{7, 7}}), nullptr, 0);
         EXPECT_EQ(k.HandlePolyBezierGraphic(g), 0);
       },
       {"NewPath", "PaintPath"},
       {.warnings_allowed = true}},
      {"a path paints its members once and closes a closed subpath",
       [](GKestrix& k) {
         // The rectangle and the closed polyline figure share one NewPath and one PaintPath. Only
         // the nested figure gets CloseSubPath.
         GPathGraphic path(nullptr, 0);
         path.Add(new GRectangleGraphic(kBox, nullptr, 0));
         auto* figure = new GPathGraphic(nullptr, 0);
         figure->Add(new GPolyLineGraphic(Points({{0, 0}, {500, 0}, {500, 500}}), nullptr, 0));
         figure->SetClosed(1);
         path.Add(figure);
         EXPECT_EQ(k.HandlePathGraphic(path), 0);
         // The nesting depth is back at zero after the outer path, so a later graphic starts a
         // fresh path.
         EXPECT_EQ(k.GetPathDepth(), 0);
       },
       {"NewPath", "RectanglePath BoundingBox=10,20,110,220", "SetCursor Point=0,0",
        "LineRelPath NumberOfPoints=2 PointType=3 data[8]", "CloseSubPath", "PaintPath"}},
      {"pen with a gray paint: red is 76",
       [](GKestrix& k) {
         // A plain pen writes its dash as solid, its width, the colour space and then its source,
         // in that order.
         GPen pen(5, Paint(255, 0, 0));
         EXPECT_EQ(k.HandlePen(pen), 0);
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=5", "SetColorSpace ColorSpace=1",
        "SetPenSource GrayLevel=76"}},
      {"dashed pen",
       [](GKestrix& k) {
         std::unique_ptr<std::uint16_t[]> dashes(new std::uint16_t[2]{30, 10});
         // The arguments are the dashes, their count, pen width 3, the paint and offset 7, as the
         // expected line shows.
         GDashedPen pen(std::move(dashes), 2, 3, Paint(0, 0, 0), 7);
         EXPECT_EQ(k.HandleDashedPen(pen), 0);
       },
       {"SetLineDash LineDashStyle=30,10 DashOffset=7", "SetPenWidth PenWidth=3",
        "SetColorSpace ColorSpace=1", "SetPenSource GrayLevel=0"}},
      // SetLineDash takes up to 20 entries, not all zero: a pattern of repetitions goes as one,
      // a longer pattern as its first 20 entries, zeros as a solid line; the offset is brought
      // into the pattern.
      {"dashed pen of a pattern repeated twelve times",
       [](GKestrix& k) {
         std::unique_ptr<std::uint16_t[]> dashes(new std::uint16_t[36]);
         // The 36 entries are 9, 9, 4 repeated twelve times, so the pattern goes as three entries.
         for (int i = 0; i < 36; ++i) dashes[i] = i % 3 == 2 ? 4 : 9;
         // Offset 50 within a pattern of length 22 becomes 50 − 2 × 22 = 6. A null paint writes no
         // colour operators.
         GDashedPen pen(std::move(dashes), 36, 3, nullptr, 50);
         EXPECT_EQ(k.HandleDashedPen(pen), 0);
       },
       {"SetLineDash LineDashStyle=9,9,4 DashOffset=6", "SetPenWidth PenWidth=3"}},
      {"dashed pen of 22 entries",
       [](GKestrix& k) {
         std::unique_ptr<std::uint16_t[]> dashes(new std::uint16_t[22]);
         // Entries 1 to 22: only the first 20 go, and the offset stays 0.
         for (int i = 0; i < 22; ++i) dashes[i] = static_cast<std::uint16_t>(i + 1);
         GDashedPen pen(std::move(dashes), 22, 3, nullptr, 0);
         EXPECT_EQ(k.HandleDashedPen(pen), 0);
       },
       {"SetLineDash LineDashStyle=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20 "
        "DashOffset=0",
        "SetPenWidth PenWidth=3"}},
      {"dashed pen of zeros draws solid",
       [](GKestrix& k) {
         std::unique_ptr<std::uint16_t[]> dashes(new std::uint16_t[2]{0, 0});
         GDashedPen pen(std::move(dashes), 2, 3, nullptr, 0);
         EXPECT_EQ(k.HandleDashedPen(pen), 0);
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=3"}},
      {"dashed pen without dashes draws solid",
       [](GKestrix& k) {
         // No dash array and a count of 0 give a solid line, as the all-zero pattern does.
         GDashedPen pen(nullptr, 0, 2, nullptr, 0);
         EXPECT_EQ(k.HandleDashedPen(pen), 0);
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=2"}},
      {"brush in gray: white is 255",
       [](GKestrix& k) {
         // White becomes grey level 255. Its colour space is written once here.
         GBrush brush(Paint(255, 255, 255));
         EXPECT_EQ(k.HandleBrush(brush), 0);
         // A brush without a paint, and a paint without a colour, add no operators at all.
         GBrush bare(nullptr);
         EXPECT_EQ(k.HandleBrush(bare), 0);
         GColorPaint colourless;
         EXPECT_EQ(k.HandleColorBrushPaint(colourless), 0);
       },
       {"SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=255"}},
      {"brush and pen in RGB",
       [](GKestrix& k) {
         // In RGB mode the brush writes ColorSpace=2 once. The pen that follows sets no colour
         // space again.
         GBrush brush(Paint(255, 0, 0));
         EXPECT_EQ(k.HandleBrush(brush), 0);
         GPen pen(1, Paint(1, 2, 3));
         EXPECT_EQ(k.HandlePen(pen), 0);
       },
       {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=255,0,0", "SetLineDash SolidLine=0",
        "SetPenWidth PenWidth=1", "SetPenSource RGBColor=1,2,3"},
       {.rgb = true}},
      {"no pen, no brush",
       [](GKestrix& k) {
         // Having no pen or brush is written as NullPen and NullBrush sources.
         GNoPen pen;
         GNoBrush brush;
         EXPECT_EQ(k.HandleNoPen(pen), 0);
         EXPECT_EQ(k.HandleNoBrush(brush), 0);
       },
       {"SetPenSource NullPen=0", "SetBrushSource NullBrush=0"}},
      {"caps 0 to 3",
       [](GKestrix& k) {
         // Four caps give three operators: caps 0, 1 and 2 appear as styles 1, 2 and 0, and cap 3
         // adds none.
         for (int cap = 0; cap < 4; ++cap) {
           GCap attribute(cap);
           EXPECT_EQ(k.HandleCap(attribute), 0);
         }
       },
       {"SetLineCap LineCapStyle=1", "SetLineCap LineCapStyle=2", "SetLineCap LineCapStyle=0"}},
      {"joints 0 to 4 and a miter joint",
       [](GKestrix& k) {
         // Five joints give four SetLineJoin operators, styles 0 to 3. The miter joint of 4.7 then
         // writes MiterLength=4 followed by join style 0.
         for (int joint = 0; joint < 5; ++joint) {
           GJoint attribute;
           attribute.SetJoint(joint);
           EXPECT_EQ(k.HandleJoint(attribute), 0);
         }
         GMiterJoint miter(4.7f);
         EXPECT_EQ(k.HandleMiterJoint(miter), 0);
       },
       {"SetLineJoin LineJoinStyle=0", "SetLineJoin LineJoinStyle=1", "SetLineJoin LineJoinStyle=2",
        "SetLineJoin LineJoinStyle=3", "SetMiterLimit MiterLength=4",
        "SetLineJoin LineJoinStyle=0"}},
      {"fill modes 0 to 2 and a raster operation",
       [](GKestrix& k) {
         // Three fill modes give two operators, FillMode 1 and then 0. Raster operation 0xCC is
         // written in decimal as ROP3=204.
         for (int mode = 0; mode < 3; ++mode) {
           GFillMode attribute(mode);
           EXPECT_EQ(k.HandleFillMode(attribute), 0);
         }
         GRasterOperation rop(0xCC, 0);
         EXPECT_EQ(k.HandleRasterOperation(rop), 0);
       },
       {"SetFillMode FillMode=1", "SetFillMode FillMode=0", "SetROP ROP3=204"}},
      {"clip to the page and to a single rectangle",
       [](GKestrix& k) {
         // Clipping to the page writes SetClipToPage.
         GClipToPage page;
         EXPECT_EQ(k.HandleClipToPage(page), 0);
         // This rectangle first switches the clip mode to 1, then writes ClipRegion=1.
         GClipToSingleRectangle single(kBox, 1, 0, 0);
         EXPECT_EQ(k.HandleClipToSingleRectangle(single), 0);
         // These arguments write ClipRegion=0 and no clip mode.
         GClipToSingleRectangle neither(kBox, 2, 2, 0);
         EXPECT_EQ(k.HandleClipToSingleRectangle(neither), 0);
       },
       {"SetClipToPage", "SetClipMode ClipMode=1",
        "SetClipRectangle BoundingBox=10,20,110,220 ClipRegion=1",
        "SetClipRectangle BoundingBox=10,20,110,220 ClipRegion=0"}},
      {"clips to zero, one and three rectangles",
       [](GKestrix& k) {
         GRectOrderedVector none;
         // A clip to an empty rectangle list writes nothing.
         GClipToRectangle empty(none, 0, 1, 0);
         EXPECT_EQ(k.HandleClipToRectangle(empty), 0);
         // A single rectangle goes as one SetClipRectangle.
         GClipToRectangle one(kBox, 0, 1, 0);
         EXPECT_EQ(k.HandleClipToRectangle(one), 0);
         GRectOrderedVector three;
         for (std::int16_t i = 0; i < 3; ++i) {
           (void)three.insert(GRect{std::int16_t(100 * i), 0, std::int16_t(100 * i + 50), 50});
         }
         // Several rectangles are built as a path of RectanglePaths and replace the clip with
         // SetClipReplace, after the clip mode is set to 1.
         GClipToRectangle many(three, 1, 0, 0);
         EXPECT_EQ(k.HandleClipToRectangle(many), 0);
       },
       // The page began in ClipMode 0.
       {"SetClipRectangle BoundingBox=10,20,110,220 ClipRegion=0", "SetClipMode ClipMode=1",
        "NewPath", "RectanglePath BoundingBox=0,0,50,50", "RectanglePath BoundingBox=100,0,150,50",
        "RectanglePath BoundingBox=200,0,250,50", "SetClipReplace ClipRegion=1"}},
      {"clip to a path builds it without painting",
       [](GKestrix& k) {
         // The ellipse is built into a path and becomes the clip through SetClipReplace, with no
         // PaintPath.
         auto* path = new GPathGraphic(nullptr, 0);
         path->Add(new GEllipseGraphic(kBox, nullptr, 0));
         GClipToPath clip(path, 0, 1, 0);
         EXPECT_EQ(k.HandleClipToPath(clip), 0);
         // The clip-path flag is back at 0 once the clip has been handled.
         EXPECT_EQ(k.GetClipPathFlag(), 0);
       },
       {"NewPath", "EllipsePath BoundingBox=10,20,110,220", "SetClipReplace ClipRegion=0"}},
      {"clip to no path still replaces the clip",
       [](GKestrix& k) {
         // With a null path no path operators appear. The clip mode and the replace are still
         // written.
         GClipToPath clip(nullptr, 0, 0, 0);
         EXPECT_EQ(k.HandleClipToPath(clip), 0);
       },
       {"SetClipMode ClipMode=1", "SetClipReplace ClipRegion=0"},
       {.warnings_allowed = true}},
      // The printer keeps what it was told: an attribute goes again only when it changes, or
      // when something has made the printer's value unknown.
      {"repeated attributes are written once",
       [](GKestrix& k) {
         // The second round writes only the pen source. NoPen and Pen keep replacing it, while
         // every other attribute still matches what the printer holds.
         for (int i = 0; i < 2; ++i) {
           GPen pen(5, Paint(0, 0, 0));
           EXPECT_EQ(k.HandlePen(pen), 0);
           GBrush brush(Paint(255, 255, 255));
           EXPECT_EQ(k.HandleBrush(brush), 0);
           GNoPen no_pen;
           EXPECT_EQ(k.HandleNoPen(no_pen), 0);
           GCap cap(0);
           EXPECT_EQ(k.HandleCap(cap), 0);
           GMiterJoint miter(4.0f);
           EXPECT_EQ(k.HandleMiterJoint(miter), 0);
           GFillMode fill(0);
           EXPECT_EQ(k.HandleFillMode(fill), 0);
           GRasterOperation rop(0xCC, 0);
           EXPECT_EQ(k.HandleRasterOperation(rop), 0);
         }
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=5", "SetColorSpace ColorSpace=1",
        "SetPenSource GrayLevel=0", "SetBrushSource GrayLevel=255", "SetPenSource NullPen=0",
        "SetLineCap LineCapStyle=1", "SetMiterLimit MiterLength=4", "SetLineJoin LineJoinStyle=0",
        "SetFillMode FillMode=1", "SetROP ROP3=204",
        // The second round: only the pen's sources, each replacing the other.
        "SetPenSource GrayLevel=0", "SetPenSource NullPen=0"}},
      {"only the attribute that changed is written",
       [](GKestrix& k) {
         // Going from width 1 to width 3 writes only the new width.
         GPen thin(1, Paint(0, 0, 0));
         EXPECT_EQ(k.HandlePen(thin), 0);
         GPen thick(3, Paint(0, 0, 0));
         EXPECT_EQ(k.HandlePen(thick), 0);
         // The repeated offset 0 writes nothing more, and offset 5 writes the whole SetLineDash
         // again.
         for (std::uint16_t offset : {0, 0, 5}) {
           std::unique_ptr<std::uint16_t[]> dashes(new std::uint16_t[2]{30, 10});
           GDashedPen dashed(std::move(dashes), 2, 3, Paint(0, 0, 0), offset);
           EXPECT_EQ(k.HandleDashedPen(dashed), 0);
         }
         // A dashed pen without dashes returns the dash to solid. The plain pen after it then adds
         // nothing.
         GDashedPen undashed(nullptr, 0, 3, Paint(0, 0, 0), 0);
         EXPECT_EQ(k.HandleDashedPen(undashed), 0);
         GPen solid(3, Paint(0, 0, 0));
         EXPECT_EQ(k.HandlePen(solid), 0);
         // Red and then blue each write a brush source, but the colour space is not written again.
         GBrush red(Paint(255, 0, 0));
         EXPECT_EQ(k.HandleBrush(red), 0);
         GBrush blue(Paint(0, 0, 255));
         EXPECT_EQ(k.HandleBrush(blue), 0);
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=1", "SetColorSpace ColorSpace=2",
        "SetPenSource RGBColor=0,0,0", "SetPenWidth PenWidth=3",
        "SetLineDash LineDashStyle=30,10 DashOffset=0", "SetLineDash LineDashStyle=30,10 DashOffset=5",
        "SetLineDash SolidLine=0", "SetBrushSource RGBColor=255,0,0",
        "SetBrushSource RGBColor=0,0,255"},
       {.rgb = true}},
      {"a new page transform writes the pen width and the dash again",
       [](GKestrix& k) {
         // The same pen handled before and after the transform. The second time it rewrites only
         // its dash and width, not its colour.
         GPen pen(2, Paint(0, 0, 0));
         EXPECT_EQ(k.HandlePen(pen), 0);
         GTransformAttribute transform(0, GPoint{0, 0}, GScale{2.0f, 2.0f});
         // The transform writes the page's default CTM, origin, rotation and scale before the pen
         // comes again.
         EXPECT_EQ(k.HandleTransformAttribute(transform), 0);
         EXPECT_EQ(k.HandlePen(pen), 0);
       },
       {"SetLineDash SolidLine=0", "SetPenWidth PenWidth=2", "SetColorSpace ColorSpace=1",
        "SetPenSource GrayLevel=0", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=0,0",
        "SetPageRotation PageAngle=0", "SetPageScale PageScale=2,2", "SetLineDash SolidLine=0",
        "SetPenWidth PenWidth=2"}},
      {"bytes passed through make every attribute unknown",
       [](GKestrix& k) {
         static const std::uint8_t kRaw[] = {0x61, 0x60};  // PushGS PopGS
         GBrush brush(Paint(0, 0, 0));
         EXPECT_EQ(k.HandleBrush(brush), 0);
         // The raw operators are addressed to this back end and written out unchanged.
         GPassThroughCommand raw(kRaw, std::uint16_t{2}, vel::classid::kGKestrix, 0);
         EXPECT_EQ(k.HandlePassThroughCommand(raw), 0);
         // After the raw bytes, the same brush writes its colour space and source again.
         EXPECT_EQ(k.HandleBrush(brush), 0);
       },
       {"SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=0", "PushGS", "PopGS",
        "SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=0"}},
      // A fill and then the stroke of the same path (as a PDF's fill-and-stroke arrives) are one
      // paint with the brush and the pen; anything else between them keeps them apart.
      {"a fill and the stroke of the same path are painted once",
       [](GKestrix& k) { FillThenStroke(k, Triangle(false), Triangle(true), nullptr); },
       {"SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=76", "SetPenSource NullPen=0",
        "SetLineDash SolidLine=0", "SetPenWidth PenWidth=4", "SetPenSource GrayLevel=0",
        "NewPath", "SetCursor Point=1000,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "CloseSubPath", "PaintPath", "SetBrushSource NullBrush=0"}},
      {"a raster operation between a fill and its stroke keeps both paints",
       [](GKestrix& k) {
         // A raster operation between the fill and the stroke ends the hold. The fill is painted
         // alone, then the ROP and the pen come before the stroke's own path.
         FillThenStroke(k, Triangle(false), Triangle(true), [](GKestrix& between) {
           GRasterOperation rop(0xCC, 0);
           EXPECT_EQ(between.HandleRasterOperation(rop), 0);
         });
       },
       {"SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=76", "SetPenSource NullPen=0",
        "NewPath", "SetCursor Point=1000,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "PaintPath", "SetBrushSource NullBrush=0", "SetROP ROP3=204", "SetLineDash SolidLine=0",
        "SetPenWidth PenWidth=4", "SetPenSource GrayLevel=0", "NewPath",
        "SetCursor Point=1000,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "CloseSubPath", "PaintPath"}},
      {"the stroke of another path keeps both paints",
       [](GKestrix& k) {
         // The stroke starts at x 1001 instead of 1000, which is enough to keep the two paints
         // apart.
         FillThenStroke(k, Triangle(false), Triangle(true, 1001), nullptr);
       },
       {"SetColorSpace ColorSpace=1", "SetBrushSource GrayLevel=76", "SetPenSource NullPen=0",
        "NewPath", "SetCursor Point=1000,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "PaintPath", "SetBrushSource NullBrush=0", "SetLineDash SolidLine=0",
        "SetPenWidth PenWidth=4", "SetPenSource GrayLevel=0", "NewPath",
        "SetCursor Point=1001,1000", "LineRelPath NumberOfPoints=2 PointType=3 data[8]",
        "CloseSubPath", "PaintPath"}},
  };
  return cases;
}

class GKestrixHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(GKestrixHandlerTest, WritesItsOperators) {
  const HandlerCase& c = GetParam();
  EXPECT_EQ(Drawn(c.draw, c.options), c.ops);
}

// Each test is named by its index, because gtest names allow only letters, digits and underscores,
// and the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(Handlers,
                         GKestrixHandlerTest,
                         ::testing::ValuesIn(HandlerCases()),
                         [](const ::testing::TestParamInfo<HandlerCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

// Cap 3, joint 9, fill mode 7 and a pen without paint include values outside the ranges the table
// covers. Every attribute must still end up disabled.
TEST(GKestrixAttributeTest, EveryAttributeIsDisabledOnceHandledEvenWhenNothingIsWritten) {
  (void)Drawn([](GKestrix& k) {
    GCap cap(3);
    GJoint joint(9);
    GFillMode fill(7);
    GPen pen(1, nullptr);
    GClipToPage clip;
    for (GAttribute* attribute :
         std::initializer_list<GAttribute*>{&cap, &joint, &fill, &pen, &clip}) {
      attribute->SetEnabled(1);
    }
    EXPECT_EQ(k.HandleCap(cap), 0);
    EXPECT_EQ(k.HandleJoint(joint), 0);
    EXPECT_EQ(k.HandleFillMode(fill), 0);
    EXPECT_EQ(k.HandlePen(pen), 0);
    EXPECT_EQ(k.HandleClipToPage(clip), 0);
    for (GAttribute* attribute :
         std::initializer_list<GAttribute*>{&cap, &joint, &fill, &pen, &clip}) {
      EXPECT_EQ(attribute->GetEnabled(), 0);
    }
  });
}

// A rectangle leaves the path position at its top-left corner. An arc leaves it where the ray from
// the ellipse's centre through the end point meets the ellipse.
TEST(GKestrixPathPositionTest, ShapesLeaveTheTopLeftAndArcsThePointOnTheEllipse) {
  // The ellipse's bounds, the arc's end point, and the path position expected after the arc.
  struct ArcEnd {
    GRect bounds;
    GPoint end;
    GPoint position;
  };
  // Semi-axes 100 and 50: the ray at 45 degrees meets the ellipse at 44.72 from the centre.
  const std::vector<ArcEnd> ends = {
      {{-100, -50, 100, 50}, {10, 10}, {44, 44}},
      {{-100, -50, 100, 50}, {-10, 10}, {-44, 44}},
      {{-100, -50, 100, 50}, {-10, -10}, {-44, -44}},
      {{-100, -50, 100, 50}, {10, -10}, {44, -44}},
      {{-100, -50, 100, 50}, {0, 30}, {0, 50}},
      {{-100, -50, 100, 50}, {0, -30}, {0, -50}},
      {{-100, -50, 100, 50}, {-70, 0}, {-100, 0}},
      // The whole ellipse at negative coordinates: centre (-200, -150), truncated toward zero.
      {{-300, -200, -100, -100}, {-190, -140}, {-155, -105}},
      {{-300, -200, -100, -100}, {-210, -160}, {-244, -194}},
  };
  (void)Drawn([&](GKestrix& k) {
    GRectangleGraphic rectangle(kBox, nullptr, 0);
    EXPECT_EQ(k.HandleRectangleGraphic(rectangle), 0);
    EXPECT_EQ(k.GetPathX(), 10);
    EXPECT_EQ(k.GetPathY(), 20);
    // Each arc is handled on its own, and the position it leaves is checked at once.
    for (const ArcEnd& e : ends) {
      GEllipseGraphic arc(e.bounds, nullptr, 0);
      arc.SetEndPoint(e.end);
      EXPECT_EQ(k.HandleArc(arc), 0);
      // On a mismatch the end point is printed, so the failing row can be found.
      EXPECT_EQ(k.GetPathX(), e.position.x) << e.end.x << "," << e.end.y;
      EXPECT_EQ(k.GetPathY(), e.position.y) << e.end.x << "," << e.end.y;
    }
  });
}

TEST(GKestrixPolyLineTest, SeventyThousandPointsTravelInRunsTheCheckerAccepts) {
  std::vector<GPoint> points;
  // x alternates between 100 and 4000 while y climbs from 100 and wraps after 5000. Each step of
  // 3900 in x needs the 4-byte point type.
  for (int i = 0; i < 70001; ++i) {
    points.push_back({static_cast<std::int16_t>(i % 2 == 0 ? 100 : 4000),
                      static_cast<std::int16_t>(100 + i % 5000)});
  }
  std::vector<std::string> ops = Drawn([&](GKestrix& k) {
    GPolyLineGraphic line(GPointList::CopyOf(points.data(), 70001), nullptr, 0);
    // The list holds 70000 points, as asserted here.
    ASSERT_EQ(line.GetPointCount(), 70000u);
    EXPECT_EQ(k.HandlePolyLineGraphic(line), 0);
  });
  // The points go in two LineRelPath runs of 65535 and 4465 points, 70000 in all. At 4 bytes each,
  // the first run is 65535 × 4 = 262140 bytes and the second 4465 × 4 = 17860.
  EXPECT_EQ(ops, (std::vector<std::string>{
                     "NewPath", "SetCursor Point=100,100",
                     "LineRelPath NumberOfPoints=65535 PointType=3 data[262140]",
                     "LineRelPath NumberOfPoints=4465 PointType=3 data[17860]", "PaintPath"}));
}

TEST(GKestrixPageStateTest, TheSecondPageSetsPenAndBrushBeforeItsFirstPaint) {
  JobHarness harness;
  // Each rectangle arrives in a bundle carrying its own pen, brush and clip. The second page sees
  // the same values as the first.
  auto rectangle = [] {
    auto* bundle = new GGraphicBundle;
    bundle->SetPen(new GPen(4, Paint(0, 0, 0)));
    bundle->SetBrush(new GBrush(Paint(128, 128, 128)));
    bundle->SetClip(new GClipToSingleRectangle(GRect{0, 0, 2000, 2000}, 0, 1, 0));
    return new GRectangleGraphic(kBox, bundle, 0);
  };
  ASSERT_EQ(harness.StartDocument(), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(harness.StartPage(kPage), 0);
    ASSERT_EQ(harness.Send(rectangle()), 0);
    ASSERT_EQ(harness.Send(rectangle()), 0);
    ASSERT_EQ(harness.EndPage(), 0);
  }
  ASSERT_EQ(harness.EndDocument(), 0);
  const Bytes bytes = harness.LastJob().bytes;
  // Warnings fail this job.
  EXPECT_TRUE(PassesPclXlCheck(bytes, {}, true));
  const XlCheckResult result = PclXlChecker().Check(bytes);
  ASSERT_EQ(result.job.pages.size(), 2u);
  // Both pages must pass the same checks, the second as well as the first.
  for (const XlPage& page : result.job.pages) {
    std::vector<std::string> before_paint;
    int paints = 0;
    int pens = 0;
    for (const XlOperation& op : page.operations) {
      const std::string name = XlOperatorName(op.code);
      paints += name == "PaintPath" ? 1 : 0;
      pens += name == "SetPenWidth" ? 1 : 0;
      // The counter rises before this test, so the list holds every operator up to the first
      // PaintPath but not that paint itself.
      if (paints == 0) {
        before_paint.push_back(name);
      }
    }
    EXPECT_EQ(paints, 2);
    // Sent once a page, before the first paint.
    EXPECT_EQ(pens, 1);
    // Even on the second page, where the values repeat those of the first, each of these must come
    // before the first paint.
    for (const char* name : {"SetPenWidth", "SetPenSource", "SetBrushSource", "SetClipRectangle"}) {
      EXPECT_NE(std::find(before_paint.begin(), before_paint.end(), name), before_paint.end())
          << name;
    }
  }
}

}  // namespace
}  // namespace vel::test
