// The PCL XL back end's drawing: shapes and paths, pens, brushes and paints, line and fill
// attributes and clips.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GreyLevel.h"
#include "framework/output/XLPointRuns.h"
#include "framework/output/XLPrinterState.h"
#include "framework/output/pclxl/XLTags.h"
#include "framework/output/pclxl/XLPathOperators.h"
#include "framework/output/pclxl/XLStateOperators.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GClipToPath.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GClipToSingleRectangle.h"
#include "framework/pipeline/GColor.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GDashedPen.h"
#include "framework/pipeline/GEllipseGraphic.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GPolyBezierGraphic.h"
#include "framework/pipeline/GPolyLineGraphic.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterOperation.h"
#include "framework/pipeline/GRasterPaint.h"
#include "framework/pipeline/GRectangleGraphic.h"

namespace {

// Colour spaces of SetColorSpace; the arc direction of ArcPath.
constexpr std::uint8_t kColorSpaceGray = 1;
constexpr std::uint8_t kColorSpaceRGB = 2;
constexpr std::uint8_t kClockwise = 0;
constexpr std::uint8_t kCounterClockwise = 1;
// SolidLine, NullPen and NullBrush all take 0; the pattern a raster paint downloads and selects.
constexpr std::uint8_t kNullSource = 0;
constexpr std::int16_t kPaintPatternId = 1;
constexpr std::uint8_t kMiterJoin = 0;

// SetLineDash takes at most this many entries, not all of them zero.
constexpr std::uint32_t kMaxLineDashEntries = 20;

// A dash pattern as SetLineDash takes it: a pattern made of repetitions of a shorter one is that
// one; a longer pattern keeps its first entries (an even number of them, so that on and off
// stay as they were); the offset is brought into the pattern's length. Empty when the pattern
// draws a solid line (no entries, or all of them zero).
struct LineDashes {
  std::vector<std::uint16_t> dashes;
  std::uint16_t offset = 0;
};

// Builds the pattern in three steps: it finds the shortest period p that divides the count and
// repeats, then caps the kept entries at kMaxLineDashEntries, then reduces the offset. Example:
// {3,1,3,1} gives p=2 and keeps {3,1}; its period is 4, so an offset of 10 becomes 2.
LineDashes LanguageDashes(const std::uint16_t* dashes, std::uint32_t count, std::uint16_t offset) {
  LineDashes out;
  // A null array counts as solid, just like an all-zero one, and returns with no entries.
  if (dashes == nullptr || std::all_of(dashes, dashes + count, [](auto d) { return d == 0; })) {
    return out;
  }
  std::uint32_t kept = count;
  // std::equal on the array shifted by p checks that each entry matches the one p places before
  // it. Example: {2,1,2,1,2,1} matches at p=2.
  for (std::uint32_t p = 1; p < count; ++p) {
    if (count % p == 0 && std::equal(dashes + p, dashes + count, dashes)) {
      kept = p;
      break;
    }
  }
  if (kept > kMaxLineDashEntries) kept = kMaxLineDashEntries;
  out.dashes.assign(dashes, dashes + kept);
  // The first 20 entries can all be zero even when later entries are not, so the solid-line case
  // is checked again after the cut.
  if (std::all_of(out.dashes.begin(), out.dashes.end(), [](auto d) { return d == 0; })) {
    out.dashes.clear();
    return out;
  }
  // At least one entry is nonzero here, so period is never zero. Twenty 16-bit entries cannot
  // overflow 32 bits.
  std::uint32_t period = 0;
  for (std::uint16_t d : out.dashes) period += d;
  // An odd count swaps on and off each time round. Example: {2,1,2} draws 5 on, then 5 off, so the
  // full period is 10.
  if (kept % 2 == 1) period *= 2;
  out.offset = static_cast<std::uint16_t>(offset % period);
  return out;
}

// The shape of a graphic handed over as a plain graphic (arcs, chords, pies, polygons, rounded
// rectangles), or null.
const GShapeGraphic* AsShape(GGraphic& graphic) {
  // The static_cast depends on the IsKindOf check just before it.
  return graphic.IsKindOf(vel::classid::kGShapeGraphic) ? static_cast<GShapeGraphic*>(&graphic)
                                                        : nullptr;
}

const GPoint* PointsOf(const GShapeGraphic& shape) {
  const GPointList* list = shape.GetPointList();
  // A shape without a point list gives null points.
  return list != nullptr ? list->Points() : nullptr;
}

// The clip fill rules as ClipMode (0 even-odd, 1 non-zero winding become 1 and 0); -1 for none.
int ClipModeOf(std::int32_t fill_rule) {
  switch (fill_rule) {
    case 0:
      return 1;
    case 1:
      return 0;
    default:
      return -1;
  }
}

std::uint8_t ClipRegionOf(std::int32_t region) {
  // Any region other than 1 becomes 0.
  return region == 1 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shapes and paths

void GKestrix::BeginShape() {
  // Inside a path graphic, shapes add to the path being built rather than opening their own.
  if (!IsInsidePath()) {
    XLNewPath(stream_);
  }
}

void GKestrix::EndShape() {
  // Inside a path graphic, nothing is painted here. The outermost HandlePathGraphic paints the
  // whole path once.
  if (!IsInsidePath()) {
    XLPaintPath(stream_);
  }
}

// Sets the position that WriteRuns measures relative runs from. After a closed shape this is its
// bounds' top-left, so a following PolyLineTo or PolyBezierTo continues from there.
void GKestrix::SetPathCorner(const GRect& bounds) {
  path_x_ = bounds.left;
  path_y_ = bounds.top;
}

void GKestrix::WriteRuns(vel::XLRunUnit unit, const GPoint* points, std::uint32_t count) {
  vel::XLPathPosition position{path_x_, path_y_};
  // WriteRelativeRuns moves position along the runs it writes. It is stored back so the next run
  // continues from the end of these ones.
  vel::WriteRelativeRuns(stream_, unit, points, count, position);
  path_x_ = position.x;
  path_y_ = position.y;
}

std::uint16_t GKestrix::HandleRectangleGraphic(GRectangleGraphic& object) {
  // With no stream nothing is written, but the status is still taken.
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  const GRect& b = object.GetBounds();
  BeginShape();
  XLRectanglePathSInt16(stream_, b.left, b.top, b.right, b.bottom);
  SetPathCorner(b);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandleEllipseGraphic(GEllipseGraphic& object) {
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  const GRect& b = object.GetBounds();
  BeginShape();
  XLEllipsePathSInt16(stream_, b.left, b.top, b.right, b.bottom);
  SetPathCorner(b);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRoundRectangle(GGraphic& object) {
  const GShapeGraphic* shape = AsShape(object);
  if (stream_ == nullptr || shape == nullptr) {
    return TakeStatus();
  }
  const GRect& b = shape->GetBounds();
  const GPoint& corner = shape->GetCornerSize();
  BeginShape();
  XLRoundRectanglePathSInt16(stream_, b.left, b.top, b.right, b.bottom,
                             static_cast<std::uint16_t>(corner.x),
                             static_cast<std::uint16_t>(corner.y));
  SetPathCorner(b);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandleChord(GGraphic& object) {
  return WriteChordOrPie(object, false);
}

std::uint16_t GKestrix::HandlePie(GGraphic& object) {
  return WriteChordOrPie(object, true);
}

// Clockwise chords and pies (direction 0) run from the graphic's end point to its start point.
std::uint16_t GKestrix::WriteChordOrPie(GGraphic& object, bool pie) {
  const GShapeGraphic* shape = AsShape(object);
  if (stream_ == nullptr || shape == nullptr) {
    return TakeStatus();
  }
  const GRect& b = shape->GetBounds();
  GPoint start = shape->GetStartPoint();
  GPoint end = shape->GetEndPoint();
  if (shape->GetArcDirection() == 0) {
    // After the swap the clockwise case is written as a counter-clockwise chord or pie between the
    // same two points.
    std::swap(start, end);
  }
  BeginShape();
  if (pie) {
    XLPiePathSInt16(stream_, b.left, b.top, b.right, b.bottom, start.x, start.y, end.x, end.y);
  } else {
    XLChordPathSInt16(stream_, b.left, b.top, b.right, b.bottom, start.x, start.y, end.x, end.y);
  }
  SetPathCorner(b);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandleArc(GGraphic& object) {
  const GShapeGraphic* shape = AsShape(object);
  if (stream_ == nullptr || shape == nullptr) {
    return TakeStatus();
  }
  const GRect& b = shape->GetBounds();
  const GPoint& start = shape->GetStartPoint();
  const GPoint& end = shape->GetEndPoint();
  BeginShape();
  XLArcPathSInt16(stream_, b.left, b.top, b.right, b.bottom, start.x, start.y, end.x, end.y,
                  shape->GetArcDirection() == 0 ? kClockwise : kCounterClockwise);
  // The arc ends where the ray from the centre through the end point meets the ellipse: the
  // ellipse's point at the angle atan2(dy x a, dx x b) for semi-axes a, b.
  const double cx = b.left + (double(b.right) - b.left) * 0.5;
  const double cy = b.top + (double(b.bottom) - b.top) * 0.5;
  const double a = (double(b.right) - b.left) * 0.5;
  const double h = (double(b.bottom) - b.top) * 0.5;
  // Example: bounds 0,0,200,100 give cx=100, cy=50, a=100, h=50. An end point of (200,100) gives
  // atan2(5000,5000)=pi/4, so the position becomes (170,85).
  const double angle = std::atan2((end.y - cy) * a, (end.x - cx) * h);
  // std::trunc rounds toward zero, not to the nearest value: 170.7 becomes 170.
  path_x_ = static_cast<std::int16_t>(std::trunc(cx + a * std::cos(angle)));
  path_y_ = static_cast<std::int16_t>(std::trunc(cy + h * std::sin(angle)));
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePolyLineToGraphic(GPolyLineToGraphic& object) {
  // With no points nothing is written, not even the paint.
  if (stream_ == nullptr || object.GetPointCount() == 0) {
    return TakeStatus();
  }
  // There is no BeginShape and no cursor here. The runs continue the current path from path_x_,
  // path_y_.
  WriteRuns(vel::XLRunUnit::kLinePoint, PointsOf(object), object.GetPointCount());
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePolyLineGraphic(GPolyLineGraphic& object) {
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  const GPoint& start = object.GetStartPoint();
  BeginShape();
  XLSetCursorSInt16(stream_, start.x, start.y);
  // path_x_ and path_y_ mirror the cursor so the runs are measured from the start point.
  path_x_ = start.x;
  path_y_ = start.y;
  WriteRuns(vel::XLRunUnit::kLinePoint, PointsOf(object), object.GetPointCount());
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePolygon(GGraphic& object) {
  const GShapeGraphic* shape = AsShape(object);
  if (stream_ == nullptr || shape == nullptr) {
    return TakeStatus();
  }
  BeginShape();
  const std::uint32_t count = shape->GetPointCount();
  if (count == 0) {
    return TakeStatus();
  }
  const GPoint* points = PointsOf(*shape);
  XLSetCursorSInt16(stream_, points[0].x, points[0].y);
  path_x_ = points[0].x;
  path_y_ = points[0].y;
  WriteRuns(vel::XLRunUnit::kLinePoint, points, count);
  // Closing the subpath joins the last point back to the first.
  XLCloseSubPath(stream_);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePolyBezierToGraphic(GPolyBezierToGraphic& object) {
  const std::uint32_t segments = object.GetBezierCount();
  if (stream_ == nullptr || segments == 0) {
    return TakeStatus();
  }
  // Each Bezier segment takes three points: two control points and an end point.
  WriteRuns(vel::XLRunUnit::kBezierSegment, PointsOf(object), 3 * segments);
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePolyBezierGraphic(GPolyBezierGraphic& object) {
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  BeginShape();
  const std::uint32_t segments = object.GetBezierCount();
  // With no segments the new path stays empty but is still painted.
  if (segments != 0) {
    const GPoint& start = object.GetStartPoint();
    XLSetCursorSInt16(stream_, start.x, start.y);
    path_x_ = start.x;
    path_y_ = start.y;
    WriteRuns(vel::XLRunUnit::kBezierSegment, PointsOf(object), 3 * segments);
  }
  EndShape();
  return TakeStatus();
}

std::uint16_t GKestrix::HandlePathGraphic(GPathGraphic& object) {
  if (stream_ == nullptr) {
    return TakeStatus();
  }
  // The buffer offset and flush count are recorded so PaintPathFrom can compare this path's bytes
  // with a fill's that are still in the buffer.
  const std::int32_t start = Buffered();
  const std::uint32_t flushes_at_start = flushes_;
  BeginShape();
  // While inside, nested shapes neither open nor paint the path.
  EnterPath();
  const MPersistentComposite& members = object.Children();
  for (std::uint32_t i = 0; i < members.Count(); ++i) {
    // Held while it is written, in case a handler changes the path.
    const GCountedPtr member = members.Children().At(i);
    // Members that are not graphics are skipped.
    if (member && member->IsKindOf(vel::classid::kGGraphic)) {
      (void)static_cast<GGraphic*>(member.Get())->Accept(*this);
    }
  }
  LeavePath();
  if (!IsInsidePath()) {
    // The clip flag is set by HandleClipToPath. In that case the path stays unpainted so
    // SetClipReplace can take it.
    if (GetClipPathFlag() == 0) {
      PaintPathFrom(start, flushes_at_start);
    }
  } else if (object.IsClosed() != 0) {
    // A nested closed path only closes its subpath. The outermost path is painted instead.
    XLCloseSubPath(stream_);
  }
  return TakeStatus();
}

void GKestrix::PaintPathFrom(std::int32_t start, std::uint32_t flushes_at_start) {
  // The candidate fill is taken and cleared, so it can merge with at most the next paint.
  const PendingFill fill = fill_;
  fill_ = PendingFill();
  std::uint8_t* const bytes = stream_->buffer;
  const std::int32_t now = Buffered();
  // A merge needs four things: a fill followed by NullBrush, only chained pen operators between
  // them and this path, no flush since, and no stream error.
  if (fill.begin >= 0 && fill.null_brush_end >= 0 && fill.chain_end == start &&
      fill.flushes == flushes_ && flushes_at_start == flushes_ && stream_->error == kXLNoError) {
    // The fill's path without its PaintPath; the stroke's may close it in addition.
    const std::int32_t path = fill.end - 1 - fill.begin;
    const std::int32_t length = now - start;
    // Example: a fill path from 100 with its PaintPath at 140 gives path=40. A stroke of 41 bytes
    // ending in CloseSubPath still matches if its first 40 bytes are the same.
    const bool same = (length == path || (length == path + 1 && bytes[now - 1] == kXLOpCloseSubPath)) &&
                      std::memcmp(bytes + start, bytes + fill.begin, static_cast<std::size_t>(path)) == 0;
    if (same) {
      // cut covers the fill's path, its PaintPath and the NullBrush after it.
      const std::int32_t cut = fill.null_brush_end - fill.begin;
      // The pen operators and the stroke's path slide down over the removed bytes. The colour
      // brush then stays selected for this PaintPath.
      std::memmove(bytes + fill.begin, bytes + fill.null_brush_end,
                   static_cast<std::size_t>(now - fill.null_brush_end));
      // All three stream counters drop by cut, so the buffer reads as if those bytes were never
      // written.
      stream_->write_ptr -= cut;
      stream_->free_bytes += cut;
      stream_->total_bytes -= cut;
      // This single PaintPath fills and strokes the path.
      XLPaintPath(stream_);
      // The NullBrush is written again so the printer ends with the brush that printer_ records.
      XLSetBrushSourceNull(stream_, kNullSource);
      return;
    }
  }
  XLPaintPath(stream_);
  // Only a fill with a null pen and a colour brush, unflushed during its path, becomes the
  // candidate.
  if (flushes_at_start == flushes_ && printer_.HoldsNullPen() && printer_.HoldsColorBrush()) {
    fill_.begin = start;
    fill_.end = Buffered();
    fill_.chain_end = fill_.end;
    fill_.flushes = flushes_;
  }
}

void GKestrix::ExtendFillChain(std::int32_t before) {
  // Operators join the chain only when they follow straight on from its end, after the fill's
  // NullBrush.
  if (fill_.null_brush_end >= 0 && fill_.chain_end == before && fill_.flushes == flushes_) {
    fill_.chain_end = Buffered();
  }
}

// ---------------------------------------------------------------------------------------------
// Pens, brushes and paints

std::uint16_t GKestrix::HandlePen(GPen& object) {
  if (stream_ != nullptr) {
    const std::int32_t before = Buffered();
    // Operators are written only when printer_ reports a change. A plain pen always resets the
    // dash to solid.
    if (printer_.ChangeLineDash(nullptr, 0, 0)) {
      XLSetLineDashSolid(stream_, kNullSource);
    }
    WritePenWidthAndPaint(object);
    // The dash, width and paint operators just written may sit between a fill and the stroke that
    // merges with it.
    ExtendFillChain(before);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleDashedPen(GDashedPen& object) {
  if (stream_ != nullptr) {
    const std::int32_t before = Buffered();
    // A dashed pen without dashes draws solid lines (an empty dash array is no dash pattern).
    const LineDashes line = LanguageDashes(object.GetDashArray(), object.GetDashCount(),
                                           object.GetDashOffset());
    const auto count = static_cast<std::uint32_t>(line.dashes.size());
    // An empty result means solid, whether the pen had no dashes, a null array or only zeros.
    if (count == 0) {
      if (printer_.ChangeLineDash(nullptr, 0, 0)) {
        XLSetLineDashSolid(stream_, kNullSource);
      }
    } else if (printer_.ChangeLineDash(line.dashes.data(), count, line.offset)) {
      XLSetLineDashOffset(stream_, line.dashes.data(), count, line.offset);
    }
    WritePenWidthAndPaint(object);
    ExtendFillChain(before);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

void GKestrix::WritePenWidthAndPaint(GPen& pen) {
  // The width is written only when it differs from the width printer_ holds.
  if (printer_.ChangePenWidth(pen.GetWidth())) {
    XLSetPenWidthUInt16(stream_, pen.GetWidth());
  }
  if (GPaint* paint = pen.GetPaint()) {
    (void)paint->AcceptAsPenPaint(*this);
  }
}

std::uint16_t GKestrix::HandleBrush(GBrush& object) {
  if (stream_ != nullptr) {
    // A brush is not added to the fill chain. Any bytes it writes end the chain, so no stroke
    // merges after it.
    if (GPaint* paint = object.GetPaint()) {
      (void)paint->AcceptAsBrushPaint(*this);
    }
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleNoPen(GNoPen& object) {
  // An empty source is the null source. Writing NullPen is also outside the fill chain.
  if (stream_ != nullptr && printer_.ChangePenSource({})) {
    XLSetPenSourceNull(stream_, kNullSource);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleNoBrush(GNoBrush& object) {
  if (stream_ != nullptr) {
    const std::int32_t before = Buffered();
    if (printer_.ChangeBrushSource({})) {
      XLSetBrushSourceNull(stream_, kNullSource);
      // Right after a fill: the stroke of the same path may follow.
      if (fill_.begin >= 0 && before == fill_.end && fill_.flushes == flushes_) {
        fill_.null_brush_end = Buffered();
        fill_.chain_end = fill_.null_brush_end;
      }
    }
  }
  object.SetEnabled(0);
  return TakeStatus();
}

void GKestrix::WriteColorSource(GColorPaint& paint, bool pen) {
  const GColor* color = paint.GetColor();
  if (stream_ == nullptr || color == nullptr) {
    return;
  }
  const GRGBColor rgb = color->AsRGBColor();
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(rgb.GetRed()),
                                 static_cast<std::uint8_t>(rgb.GetGreen()),
                                 static_cast<std::uint8_t>(rgb.GetBlue())};
  using Source = vel::XLPrinterState::Source;
  // With colour_mode_ 1 the output is RGB. Otherwise the colour is reduced to one grey level.
  if (color_mode_ == 1) {
    WriteColorSpace(kColorSpaceRGB);
    const Source source{Source::Kind::kRGB, {bytes[0], bytes[1], bytes[2]}};
    // The source is compared as a value, so the same colour sent twice is written once.
    if (pen && printer_.ChangePenSource(source)) {
      XLSetPenSourceRGB(stream_, bytes, 3);
    } else if (!pen && printer_.ChangeBrushSource(source)) {
      XLSetBrushSourceRGB(stream_, bytes, 3);
    }
    return;
  }
  WriteColorSpace(kColorSpaceGray);
  // Grey output keeps only the level. The other two bytes are zero so that sources compare equal.
  const std::uint8_t gray = vel::GreyLevel(bytes[0], bytes[1], bytes[2]);
  const Source source{Source::Kind::kGray, {gray, 0, 0}};
  if (pen && printer_.ChangePenSource(source)) {
    XLSetPenSourceGray(stream_, gray);
  } else if (!pen && printer_.ChangeBrushSource(source)) {
    XLSetBrushSourceGray(stream_, gray);
  }
}

void GKestrix::WriteColorSpace(std::uint8_t space) {
  // The colour space is written only when it changes from what printer_ holds.
  if (printer_.ChangeColorSpace(space)) {
    XLSetColorSpace(stream_, space);
    // The fill's brush was given in the colour space before: no stroke joins it.
    fill_ = PendingFill();
  }
}

void GKestrix::WriteRasterSource(GRasterPaint& paint, bool pen) {
  if (stream_ == nullptr) {
    return;
  }
  // A pattern's download is no pen attribute a stroke may follow a fill with.
  fill_ = PendingFill();
  const GBitmap* bitmap = paint.GetBitmap();
  // DownloadPattern returns nonzero only when the pattern was sent.
  const bool downloaded = bitmap != nullptr && DownloadPattern(*bitmap, kPaintPatternId) != 0;
  // A pattern source is never taken as known (the pattern may be downloaded again); the null
  // source in its place is always written.
  if (pen && downloaded) {
    printer_.ForgetPenSource();
    XLSetPenSourcePattern(stream_, kPaintPatternId);
  } else if (pen) {
    (void)printer_.ChangePenSource({});
    XLSetPenSourceNull(stream_, kNullSource);
  } else if (downloaded) {
    printer_.ForgetBrushSource();
    XLSetBrushSourcePattern(stream_, kPaintPatternId);
  } else {
    (void)printer_.ChangeBrushSource({});
    XLSetBrushSourceNull(stream_, kNullSource);
  }
}

std::uint16_t GKestrix::HandleColorPenPaint(GColorPaint& paint) {
  WriteColorSource(paint, true);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleColorBrushPaint(GColorPaint& paint) {
  WriteColorSource(paint, false);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRasterPenPaint(GRasterPaint& paint) {
  WriteRasterSource(paint, true);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRasterBrushPaint(GRasterPaint& paint) {
  WriteRasterSource(paint, false);
  return TakeStatus();
}

// ---------------------------------------------------------------------------------------------
// Line and fill attributes

std::uint16_t GKestrix::HandleCap(GCap& object) {
  // Round, square and butt caps (0, 1, 2) are LineCapStyle 1, 2 and 0.
  static constexpr std::uint8_t kCaps[] = {1, 2, 0};
  const std::int32_t cap = object.GetCap();
  // Cap values outside 0..2 write nothing. Example: a butt cap, 2, becomes kCaps[2], which is 0.
  if (stream_ != nullptr && cap >= 0 && cap < 3 && printer_.ChangeLineCap(kCaps[cap])) {
    XLSetLineCap(stream_, kCaps[cap]);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleJoint(GJoint& object) {
  const std::int32_t joint = object.GetJoint();
  // Joins 0..3 are passed unchanged. Any other value writes nothing.
  if (stream_ != nullptr && joint >= 0 && joint <= 3 &&
      printer_.ChangeLineJoin(static_cast<std::uint8_t>(joint))) {
    XLSetLineJoin(stream_, static_cast<std::uint8_t>(joint));
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleMiterJoint(GMiterJoint& object) {
  if (stream_ != nullptr) {
    // Truncated to a whole length, held to the 16-bit range.
    const float limit = object.GetMiterLimit();
    // NaN becomes 0, and the value is clamped before the cast. Example: 4.9 gives 4, and -3 gives
    // 0.
    const float held = std::isnan(limit) ? 0.0f : std::clamp(limit, 0.0f, 65535.0f);
    const auto length = static_cast<std::uint16_t>(held);
    if (printer_.ChangeMiterLimit(length)) {
      XLSetMiterLimitUInt16(stream_, length);
    }
    // A miter limit also selects the miter join.
    if (printer_.ChangeLineJoin(kMiterJoin)) {
      XLSetLineJoin(stream_, kMiterJoin);
    }
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleFillMode(GFillMode& object) {
  // Even-odd (0) is FillMode 1, non-zero winding (1) is FillMode 0.
  const std::int32_t mode = object.GetFillMode();
  // Fill modes other than 0 and 1 write nothing.
  if (stream_ != nullptr && (mode == 0 || mode == 1) &&
      printer_.ChangeFillMode(mode == 0 ? 1 : 0)) {
    XLSetFillMode(stream_, mode == 0 ? 1 : 0);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleRasterOperation(GRasterOperation& object) {
  // The cast keeps only the low 8 bits of the raster operation.
  if (stream_ != nullptr && printer_.ChangeRop(static_cast<std::uint8_t>(object.GetRop()))) {
    XLSetROP(stream_, static_cast<std::uint8_t>(object.GetRop()));
  }
  object.SetEnabled(0);
  return TakeStatus();
}

// ---------------------------------------------------------------------------------------------
// Clips

void GKestrix::WriteClipMode(const GClipAttribute& clip) {
  const int mode = ClipModeOf(clip.GetFillMode());
  // A fill rule without a ClipMode (-1) writes nothing.
  if (mode >= 0 && printer_.ChangeClipMode(static_cast<std::uint8_t>(mode))) {
    XLSetClipMode(stream_, static_cast<std::uint8_t>(mode));
  }
}

std::uint16_t GKestrix::HandleClipToPage(GClipToPage& object) {
  if (stream_ != nullptr) {
    // The page clip is not tracked by printer_, so it is written every time.
    XLSetClipToPage(stream_);
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleClipToSingleRectangle(GClipToSingleRectangle& object) {
  if (stream_ != nullptr) {
    WriteClipMode(object);
    const GRect& r = object.GetRectangle();
    XLSetClipRectangleSInt16(stream_, r.left, r.top, r.right, r.bottom,
                             ClipRegionOf(object.GetClipRegion()));
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleClipToRectangle(GClipToRectangle& object) {
  if (stream_ != nullptr) {
    WriteClipMode(object);
    const std::uint8_t region = ClipRegionOf(object.GetClipRegion());
    const std::uint32_t count = object.GetRectangleCount();
    // One rectangle uses SetClipRectangle. Two or more are built into one path that replaces the
    // clip. With zero, only the clip mode is written.
    if (count == 1) {
      const GRect r = object.GetRectangle(0);
      XLSetClipRectangleSInt16(stream_, r.left, r.top, r.right, r.bottom, region);
    } else if (count > 1) {
      // The path is opened directly, so it is opened even inside a path graphic.
      XLNewPath(stream_);
      for (std::uint32_t i = 0; i < count; ++i) {
        const GRect r = object.GetRectangle(i);
        XLRectanglePathSInt16(stream_, r.left, r.top, r.right, r.bottom);
      }
      XLSetClipReplace(stream_, region);
    }
  }
  object.SetEnabled(0);
  return TakeStatus();
}

std::uint16_t GKestrix::HandleClipToPath(GClipToPath& object) {
  if (stream_ != nullptr) {
    // The path is built but not painted: it becomes the clip.
    SetClipPathFlag(1);
    WriteClipMode(object);
    if (GPathGraphic* path = object.GetPath()) {
      (void)path->Accept(*this);
    }
    XLSetClipReplace(stream_, ClipRegionOf(object.GetClipRegion()));
    // The flag is cleared so that later paths are painted again.
    SetClipPathFlag(0);
  }
  object.SetEnabled(0);
  return TakeStatus();
}
