// GDeviceNT40: the drawing operations (paths, paints and bit-block transfers) and the realized
// brushes, over the conversions of winnt/DrawingBridge.h.
#include <algorithm>
#include <new>

#include "common/GDocumentSettings.h"
#include "common/PrivateEscapes.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipAttribute.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPaint.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "framework/pipeline/GRasterOperation.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/JpegFrame.h"
#include "winnt/DrawingBridge.h"
#include "winnt/GDeviceNT40.h"

namespace {

// The call code of every drawing call, and of RealizeBrush.
constexpr std::uint32_t kDrawingCall = 19;
// RealizeBrush has its own call code because, unlike drawing, it is allowed outside a page; only
// the error state refuses it.
constexpr std::uint32_t kRealizeBrushCall = 18;
// The raster operations of the blits: source copy, and the ROP4 of StretchBlt with a mask.
constexpr std::uint32_t kSourceCopy = 0xCC;
// MakeGraphicBundle narrows the raster operation to 16 bits, so both bytes of this ROP4 reach the
// bundle, while the source copy 0xCC fits in the low byte.
constexpr std::uint32_t kMaskedSourceCopy = 0xAACC;
// The mode word of the raster operations the bridge makes.
constexpr std::int32_t kRopMode = 2;

}  // namespace

// The override replaces the call's operation only when the override is the watermark operation,
// and never for a call without an operation. Example: under that override 0xCC becomes the
// watermark operation, kNoRop stays kNoRop, and any other override leaves 0xCC as it is.
std::uint32_t GDeviceNT40::ApplyRopOverride(std::uint32_t rop) const {
  return rop != vel::draw::kNoRop && GetRopOverride() == vel::escape::kWatermarkRop
             ? vel::escape::kWatermarkRop
             : rop;
}

// Without settings or a record the scale is 1. Example: print quality 600 and y resolution 600
// give (1200 / 2) / 50 = 12; because the division is integer, a mean below 50 gives 0.
std::int32_t GDeviceNT40::StyleScale() {
  GDocumentSettings* settings = GetDocumentSettings();
  const DEVMODEW* record = settings != nullptr ? settings->GetRecord() : nullptr;
  if (record == nullptr) {
    return 1;
  }
  return ((std::int32_t{record->dmPrintQuality} + std::int32_t{record->dmYResolution}) / 2) / 50;
}

// A missing setting, or one that is not a value attribute, counts as off.
bool GDeviceNT40::BookletPrinting() {
  const auto* mode = dynamic_cast<const GValueAttribute*>(FindSetting(vel::key::kBookletMode));
  return mode != nullptr && mode->GetValue() != 0;
}

GGraphicBundle* GDeviceNT40::MakeGraphicBundle(CLIPOBJ* clip,
                                               BRUSHOBJ* brush,
                                               POINTL* /*brush_origin*/,
                                               BRUSHOBJ* stroke,
                                               LINEATTRS* line,
                                               std::uint32_t rop) {
  // Allocated without throwing, so that a memory shortage answers null instead of unwinding
  // through the engine.
  auto* bundle = new (std::nothrow) GGraphicBundle;
  if (bundle == nullptr) {
    return nullptr;
  }
  // The page clip, solid and empty brushes and pens, the joint, the cap and the raster operation
  // are the device's shared objects (see BundlePartCache).
  GGraphicBundle::NewParts parts;
  // A missing or trivial clip takes the shared page clip; only a real region is converted.
  parts.clip = clip == nullptr || clip->iDComplexity == DC_TRIVIAL ? bundle_parts_.PageClip()
                                                                   : vel::draw::ConvertClip(clip);
  // When the cache gives no brush, the brush's paint is wrapped in a new brush; without a paint,
  // the shared empty brush is used.
  GBrush* fill = bundle_parts_.SolidBrush(brush);
  if (fill == nullptr) {
    GPaint* paint = vel::draw::PaintOfBrush(brush);
    fill = paint != nullptr ? new (std::nothrow) GBrush(paint) : bundle_parts_.NoBrush();
    // The paint is deleted only when its new brush could not be allocated, which leaves the brush
    // part empty; otherwise the new brush holds the paint.
    if (fill == nullptr) {
      delete paint;
    }
  }
  parts.brush = fill;
  // The empty pen stays unless both a stroke brush and line attributes are given; a pen the cache
  // cannot give is converted with the style scale for cosmetic styles.
  GPen* pen = bundle_parts_.NoPen();
  if (stroke != nullptr && line != nullptr) {
    pen = bundle_parts_.SolidPen(stroke, *line);
    if (pen == nullptr) {
      pen = vel::draw::ConvertPen(stroke, line, StyleScale());
    }
  }
  parts.pen = pen;
  // Joint and cap come only from the line attributes, so fill-only calls leave them unset.
  if (line != nullptr) {
    parts.joint = bundle_parts_.Joint(*line);
    parts.cap = bundle_parts_.Cap(*line);
  }
  // The override is applied before the check for none, so a call without an operation still gets
  // none under the override.
  rop = ApplyRopOverride(rop);
  if (rop != vel::draw::kNoRop) {
    parts.raster_operation =
        bundle_parts_.RasterOperation(static_cast<std::uint16_t>(rop), kRopMode);
  }
  bundle->SetNewParts(parts);
  return bundle;
}

// Stroke only: no fill brush and options 0, so no fill mode is set.
BOOL GDeviceNT40::StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                             POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  return DrawPath(path, clip, transform, brush, line, nullptr, brush_origin, mix, 0);
}

// Fill only: no pen, joint or cap; the options pass through to choose the fill mode.
BOOL GDeviceNT40::FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin,
                           MIX mix, FLONG options) {
  return DrawPath(path, clip, nullptr, nullptr, nullptr, brush, brush_origin, mix, options);
}

BOOL GDeviceNT40::StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                    BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill,
                                    POINTL* brush_origin, MIX mix, FLONG options) {
  return DrawPath(path, clip, transform, stroke, line, fill, brush_origin, mix, options);
}

BOOL GDeviceNT40::Paint(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix) {
  if (CheckCallOrder(kDrawingCall) != 0) {
    return TRUE;
  }
  // Out of order the call returns before the path is asked for; the region's path belongs to this
  // call and is deleted whatever DrawPath answers.
  PATHOBJ* region = clip != nullptr ? CLIPOBJ_ppoGetPath(clip) : nullptr;
  if (region == nullptr) {
    return TRUE;
  }
  // The clip goes down as null, so the region is drawn with the page clip rather than clipped by
  // itself.
  const BOOL result =
      DrawPath(region, nullptr, nullptr, nullptr, nullptr, brush, brush_origin, mix, 0);
  EngDeletePath(region);
  return result;
}

BOOL GDeviceNT40::DrawPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* /*transform*/,
                           BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill,
                           POINTL* brush_origin, MIX mix, FLONG options) {
  // Outside a page or in the error state nothing is drawn, and TRUE lets the engine go on.
  if (CheckCallOrder(kDrawingCall) != 0) {
    return TRUE;
  }
  GGraphicBundle* bundle =
      MakeGraphicBundle(clip, fill, brush_origin, stroke, line, vel::draw::RopOfMix(mix));
  // Winding maps to 1 and alternate to 0; any other options value, including the 0 of StrokePath
  // and Paint, sets no fill mode.
  if (bundle != nullptr && (options == FP_ALTERNATEMODE || options == FP_WINDINGMODE)) {
    bundle->SetFillMode(bundle_parts_.FillMode(options == FP_WINDINGMODE ? 1 : 0));
  }
  // A path that cannot be converted draws nothing and still answers TRUE.
  GPathGraphic* graphic = vel::draw::ConvertPath(path, bundle);
  if (graphic == nullptr) {
    return TRUE;
  }
  const std::uint16_t status = SendGraphic(graphic);
  if (status == 0) {
    return TRUE;
  }
  // The failure becomes the last error and the error state, so that later drawing calls fail the
  // order check and draw nothing.
  ReportStatus(status);
  SetState(kError);
  return -1;
}

BOOL GDeviceNT40::BitBlt(SURFOBJ* source, SURFOBJ* /*mask*/, CLIPOBJ* clip,
                         XLATEOBJ* translation, RECTL* target, POINTL* source_point,
                         POINTL* /*mask_point*/, BRUSHOBJ* brush, POINTL* brush_origin,
                         ROP4 rop4) {
  if (CheckCallOrder(kDrawingCall) != 0) {
    return TRUE;
  }
  // A missing target is the one case a blit refuses with FALSE before drawing.
  if (target == nullptr) {
    return FALSE;
  }
  GGraphicBundle* bundle =
      MakeGraphicBundle(clip, brush, brush_origin, nullptr, nullptr, rop4 & 0xFF);
  // Ordering the target gives a positive width and height for the source rectangle below.
  const GRect to = vel::draw::OrderedRect(*target);
  if (source == nullptr) {
    // If the rectangle cannot be allocated, the bundle is freed and the call answers TRUE without
    // drawing.
    auto* rectangle = new (std::nothrow) GRectangleGraphic(to, bundle, 0);
    if (rectangle == nullptr) {
      delete bundle;
      return TRUE;
    }
    return SendImage(rectangle);
  }
  // The source rectangle is the target's size, taken from the source point (the origin when none
  // is given), so there is no scaling. Example: target (10,20)-(110,70) with point (5,5) gives
  // (5,5)-(105,55).
  const POINTL from = source_point != nullptr ? *source_point : POINTL{0, 0};
  const GRect source_rect =
      vel::draw::OrderedRect(from.x, from.y, from.x + (to.right - to.left),
                             from.y + (to.bottom - to.top));
  return DrawImage(source, translation, bundle, source_rect, to, false);
}

BOOL GDeviceNT40::StretchBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT* /*adjustment*/,
                             POINTL* /*halftone_origin*/, RECTL* target, RECTL* source_rect,
                             POINTL* /*mask_point*/, ULONG /*mode*/) {
  if (CheckCallOrder(kDrawingCall) != 0) {
    return TRUE;
  }
  if (target == nullptr) {
    return FALSE;
  }
  // The answer of DrawJpegImage is this call's answer, and no bundle is made here.
  if (source != nullptr && source->iBitmapFormat == BMF_JPEG) {
    return DrawJpegImage(source, mask, clip, *target, source_rect);
  }
  // A mask only selects the masked ROP4; the mask itself is not applied to the image.
  GGraphicBundle* bundle = MakeGraphicBundle(clip, nullptr, nullptr, nullptr, nullptr,
                                             mask != nullptr ? kMaskedSourceCopy : kSourceCopy);
  // Without a source, the whole rectangle is empty, and DrawImage answers TRUE without drawing.
  const RECTL whole{0, 0, source != nullptr ? source->sizlBitmap.cx : 0,
                    source != nullptr ? source->sizlBitmap.cy : 0};
  GRect from = vel::draw::OrderedRect(source_rect != nullptr ? *source_rect : whole);
  // Example: for a picture 100 wide, asking for columns 10 to 30 of a mirrored picture takes
  // columns 70 to 90 of it.
  const bool mirror_horizontal = target->right < target->left;
  if (mirror_horizontal) {
    // The mirrored picture holds the part asked for at the other side.
    from = vel::draw::OrderedRect(whole.right - from.right, from.top, whole.right - from.left,
                                  from.bottom);
  }
  return DrawImage(source, translation, bundle, from, vel::draw::OrderedRect(*target),
                   target->bottom < target->top, mirror_horizontal);
}

BOOL GDeviceNT40::CopyBits(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target,
                           POINTL* source_point) {
  if (CheckCallOrder(kDrawingCall) != 0) {
    return TRUE;
  }
  if (target == nullptr) {
    return FALSE;
  }
  // A plain source copy without a brush, sized as in BitBlt; the override may still turn it into
  // the watermark operation.
  GGraphicBundle* bundle = MakeGraphicBundle(clip, nullptr, nullptr, nullptr, nullptr, kSourceCopy);
  const GRect to = vel::draw::OrderedRect(*target);
  const POINTL from = source_point != nullptr ? *source_point : POINTL{0, 0};
  const GRect source_rect =
      vel::draw::OrderedRect(from.x, from.y, from.x + (to.right - to.left),
                             from.y + (to.bottom - to.top));
  return DrawImage(source, translation, bundle, source_rect, to, false);
}

// The data pass on only when the frame parses and is printable, both sides fit in a signed 16-bit
// value, the language back end takes the component count, booklet printing is off, and the
// override leaves source copy as it is.
bool GDeviceNT40::TakesJpeg(const void* file, ULONG size) {
  vel::JpegFrame frame;
  if (file == nullptr || !vel::ReadJpegFrame(static_cast<const std::uint8_t*>(file), size, frame) ||
      !vel::IsPrintableJpeg(frame) || frame.width > INT16_MAX || frame.height > INT16_MAX) {
    return false;
  }
  const auto* language = dynamic_cast<const GLanguagePeripheral*>(GetLanguagePeripheral());
  return language != nullptr && language->TakesJpeg(frame.components) && !BookletPrinting() &&
         ApplyRopOverride(kSourceCopy) == kSourceCopy;
}

BOOL GDeviceNT40::DrawJpegImage(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                const RECTL& target, const RECTL* source_rect) {
  const RECTL whole{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
  const bool whole_picture =
      source_rect == nullptr ||
      (source_rect->left == 0 && source_rect->top == 0 && source_rect->right == whole.right &&
       source_rect->bottom == whole.bottom);
  // Only the whole picture, unmasked, drawn to a target with positive width and height, is passed
  // on; anything else answers FALSE.
  if (mask != nullptr || !whole_picture || target.right <= target.left ||
      target.bottom <= target.top || !TakesJpeg(source->pvBits, source->cjBits)) {
    return FALSE;
  }
  GBitmap bitmap(GBitmapImp::NewJpeg(static_cast<const std::uint8_t*>(source->pvBits),
                                     source->cjBits));
  GRect bounds;
  bitmap.GetBounds(bounds);
  // The engine's size of the bitmap is the picture's.
  if (bitmap.IsNull() || vel::RectWidth(bounds) != whole.right ||
      vel::RectHeight(bounds) != whole.bottom) {
    return FALSE;
  }
  // The bundle is made only after every check, so no earlier failure has to free it; the source
  // rectangle is the picture's bounds.
  GGraphicBundle* bundle = MakeGraphicBundle(clip, nullptr, nullptr, nullptr, nullptr, kSourceCopy);
  auto* graphic = new (std::nothrow)
      GRasterGraphic(bitmap, bundle, bounds, vel::draw::OrderedRect(target), GBitmap());
  if (graphic == nullptr) {
    delete bundle;
    return FALSE;
  }
  return SendImage(graphic);
}

BOOL GDeviceNT40::DrawImage(SURFOBJ* source, XLATEOBJ* translation, GGraphicBundle* bundle,
                            const GRect& source_rect, const GRect& target, bool mirror_vertical,
                            bool mirror_horizontal) {
  // The bundle taken over is freed on every path that does not hand it to a graphic.
  if (source == nullptr) {
    delete bundle;
    return TRUE;
  }
  if (source->iBitmapFormat == BMF_JPEG) {
    // Only a stretch blit takes JPEG data (see DrawJpegImage); nothing here reads them.
    delete bundle;
    return FALSE;
  }
  vel::draw::SourceOptions options;
  options.mirror_vertical = mirror_vertical;
  options.mirror_horizontal = mirror_horizontal;
  // With booklet printing, deep-colour sources are reduced to 8 bits during the conversion.
  options.reduce_deep = BookletPrinting();
  // The whole source is converted and the graphic picks source_rect out of it, which is why
  // StretchBlt mirrors its source rectangle beforehand.
  const GRect bounds = vel::draw::OrderedRect(0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy);
  const GBitmap bitmap = vel::draw::ConvertSourceBitmap(source, translation, bounds, options);
  // A source that cannot be converted draws nothing but answers TRUE, as does a memory shortage
  // below.
  if (bitmap.IsNull()) {
    delete bundle;
    return TRUE;
  }
  auto* graphic = new (std::nothrow) GRasterGraphic(bitmap, bundle, source_rect, target, GBitmap());
  if (graphic == nullptr) {
    delete bundle;
    return TRUE;
  }
  return SendImage(graphic);
}

// A blit's failure answers FALSE, while DrawPath answers -1; both leave the device in its error
// state.
BOOL GDeviceNT40::SendImage(GCommand* graphic) {
  const std::uint16_t status = SendGraphic(graphic);
  if (status == 0) {
    return TRUE;
  }
  ReportStatus(status);
  SetState(kError);
  return FALSE;
}

BOOL GDeviceNT40::RealizeBrush(BRUSHOBJ* brush, SURFOBJ* /*target*/, SURFOBJ* pattern,
                               SURFOBJ* /*mask*/, XLATEOBJ* translation, ULONG hatch) {
  // Refused only in the error state, and then with FALSE, while drawing calls out of order answer
  // TRUE.
  if (CheckCallOrder(kRealizeBrushCall) != 0) {
    return FALSE;
  }
  return vel::draw::RealizeBrushRecord(brush, pattern, translation, hatch);
}
