// The sink device's callbacks for paths, shadings, images, clips, masks and groups (see
// SinkDevice.h; text is in SinkText.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/velpdf/ClipStack.h"
#include "tools/velpdf/DevicePen.h"
#include "tools/velpdf/HeapBudget.h"
#include "tools/velpdf/JpegDecoding.h"
#include "tools/velpdf/MuPdfCalls.h"
#include "tools/velpdf/SinkDevice.h"
#include "tools/velpdf/ThinFills.h"
#include "tools/velpdf/TileCells.h"

namespace vel::pdfin {
namespace {

constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;

bool SamePen(const Pen& a, const Pen& b) {
  return a.width == b.width && a.cap == b.cap && a.join == b.join &&
         a.miter_limit == b.miter_limit && a.dashes.empty() && b.dashes.empty();
}

// Whether every point of the path is within what a sink carries (kMaxPathPixels; not NaN).
bool WithinReach(const Path& path) {
  for (const PathPart& part : path) {
    const int points = part.kind == PathPart::Kind::kCurve   ? 3
                       : part.kind == PathPart::Kind::kClose ? 0
                                                             : 1;
    for (int i = 0; i < points; ++i) {
      if (!(std::fabs(part.points[i].x) <= kMaxPathPixels) ||
          !(std::fabs(part.points[i].y) <= kMaxPathPixels)) {
        return false;
      }
    }
  }
  return true;
}

// The stroke's pen in device pixels, and what becomes of the stroke (DevicePen.h).
PenUse MakePen(const fz_stroke_state* stroke, fz_matrix ctm, Pen* pen) {
  const double scale = fz_matrix_expansion(ctm);
  pen->width = std::max(static_cast<double>(stroke->linewidth) * scale, 0.0);
  switch (stroke->start_cap) {
    case FZ_LINECAP_ROUND: pen->cap = Cap::kRound; break;
    case FZ_LINECAP_SQUARE: pen->cap = Cap::kSquare; break;
    default: pen->cap = Cap::kButt; break;
  }
  switch (stroke->linejoin) {
    case FZ_LINEJOIN_ROUND: pen->join = Join::kRound; break;
    case FZ_LINEJOIN_BEVEL: pen->join = Join::kBevel; break;
    default: pen->join = Join::kMiter; break;
  }
  pen->miter_limit = stroke->miterlimit;
  // The stroke state is allocated with room for all of its dash_len entries, past the 32 its
  // type declares: they are read through a pointer to the first.
  const float* dashes = stroke->dash_list;
  return DashPen(dashes, stroke->dash_len, stroke->dash_phase, scale, pen);
}

// A fill of one upright rectangle reaching past a clip of one box (a background drawn past the
// page's box, which the page's clip cuts) is the part of it the clip shows: the printer's
// relative path steps are 16 bits, which a rectangle over 32767 pixels wide would overflow.
void CutRectangleToClip(Path* path, const Clip& clip) {
  if (!clip.box || clip.path || !clip.boxes.empty()) return;
  const std::optional<Box> box = PathAsBox(*path);
  if (!box || (box->left >= clip.box->left && box->top >= clip.box->top &&
               box->right <= clip.box->right && box->bottom <= clip.box->bottom)) {
    return;
  }
  const Box cut{std::max(box->left, clip.box->left), std::max(box->top, clip.box->top),
                std::min(box->right, clip.box->right), std::min(box->bottom, clip.box->bottom)};
  path->clear();
  if (cut.Empty()) return;
  using Kind = PathPart::Kind;
  path->push_back(PathPart{Kind::kMove, {Point{cut.left, cut.top}}});
  path->push_back(PathPart{Kind::kLine, {Point{cut.right, cut.top}}});
  path->push_back(PathPart{Kind::kLine, {Point{cut.right, cut.bottom}}});
  path->push_back(PathPart{Kind::kLine, {Point{cut.left, cut.bottom}}});
  path->push_back(PathPart{Kind::kClose, {}});
}

}  // namespace

namespace sink_calls {

void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, BoundPath(ctx, path, nullptr, ctm));
  try {
    if (alpha < 1) {
      Region(d, BoundPath(ctx, path, nullptr, ctm));
      return;
    }
    Path& p = d->page->path;
    ConvertPath(ctx, path, ctm, &p);
    if (!WithinReach(p)) {
      Region(d, BoundPath(ctx, path, nullptr, ctm));
      return;
    }
    WidenThinFills(&p);
    CutRectangleToClip(&p, d->clips->Current());
    if (p.empty() || !FlushBeforeDrawing(d)) return;
    d->sink->Fill(p, even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero,
                  ToRgb(ctx, space, color), d->clips->Current());
  } catch (...) {
    Note(d, "a path (out of memory)");
  }
}

void StrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, BoundPath(ctx, path, stroke, ctm));
  try {
    // A stroke whose line is not round in device space (a non-uniform scale) has no pen.
    const double sx = std::hypot(ctm.a, ctm.b);
    const double sy = std::hypot(ctm.c, ctm.d);
    const bool even_pen = std::fabs(sx - sy) <= 0.02 * std::max(sx, sy) &&
                          std::fabs(ctm.a * ctm.c + ctm.b * ctm.d) <= 0.02 * sx * sy;
    if (alpha < 1 || (!even_pen && stroke->linewidth * std::max(sx, sy) > 2)) {
      Region(d, BoundPath(ctx, path, stroke, ctm));
      return;
    }
    Pen pen;
    switch (MakePen(stroke, ctm, &pen)) {
      case PenUse::kStroke: break;
      case PenUse::kNothing: return;
      case PenUse::kRegion: Region(d, BoundPath(ctx, path, stroke, ctm)); return;
    }
    Path& p = d->page->path;
    ConvertPath(ctx, path, ctm, &p);
    if (!WithinReach(p)) {
      Region(d, BoundPath(ctx, path, stroke, ctm));
      return;
    }
    if (p.empty() || d->clips->Current().empty) return;
    const Rgb rgb = ToRgb(ctx, space, color);
    PageState& page = *d->page;
    if (page.stroke_pending && d->pending == false && SamePen(pen, page.stroke_pen) &&
        rgb.r == page.stroke_color.r && rgb.g == page.stroke_color.g &&
        rgb.b == page.stroke_color.b) {
      page.stroke.insert(page.stroke.end(), p.begin(), p.end());
      return;
    }
    if (!FlushBeforeDrawing(d)) return;
    if (!pen.dashes.empty()) {
      d->sink->Stroke(p, pen, rgb, d->clips->Current());
      return;
    }
    // The waiting stroke takes the path; the page's path takes the (empty) storage it had.
    page.stroke_pending = true;
    page.stroke.swap(p);
    page.stroke_pen = std::move(pen);
    page.stroke_color = rgb;
  } catch (...) {
    Note(d, "a path (out of memory)");
  }
}

void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
              fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  bool within = false;
  try {
    ConvertPath(ctx, path, ctm, &d->page->path);
    within = WithinReach(d->page->path);
  } catch (...) {
    FlushBeforeClip(d);
    d->clips->PushNothing();
    return;
  }
  if (!within) {
    // What the clip shows, to its end, is a region.
    BeginCapture(d, fz_intersect_rect(BoundPath(ctx, path, nullptr, ctm), scissor), false);
    return;
  }
  FlushBeforeClip(d);
  try {
    d->clips->PushPath(d->page->path, even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero);
  } catch (...) {
    d->clips->PushNothing();
  }
}

void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundPath(ctx, path, stroke, ctm), scissor), false);
}

void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, BoundShade(ctx, shade, ctm));
  Region(d, BoundShade(ctx, shade, ctm));
}

// An image whose unit square lands axis-aligned on the device, turned and mirrored as its
// transform says, as an upright picture; any other image (turned by another angle, sheared,
// masked, with alpha) is a region.
void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, fz_transform_rect(fz_unit_rect, ctm));
  KeepStoreSmall(ctx);
  try {
    const double span = std::max(std::max(std::fabs(ctm.a), std::fabs(ctm.b)),
                                 std::max(std::fabs(ctm.c), std::fabs(ctm.d)));
    const bool straight = std::fabs(ctm.b) <= span * 1e-4 && std::fabs(ctm.c) <= span * 1e-4;
    const bool turned = std::fabs(ctm.a) <= span * 1e-4 && std::fabs(ctm.d) <= span * 1e-4;
    const fz_rect bounds = fz_transform_rect(fz_unit_rect, ctm);
    if ((!straight && !turned) || alpha < 1 || image->mask != nullptr || image->imagemask) {
      Region(d, bounds);
      return;
    }
    if (static_cast<std::int64_t>(image->w) * image->h > kMaxImagePixels || image->w <= 0 ||
        image->h <= 0) {
      Region(d, bounds);
      return;
    }
    // A plain JPEG image drawn upright goes as its file to a sink that takes JPEG data.
    if (straight && ctm.a > 0 && ctm.d > 0 && d->sink->TakesJpeg()) {
      if (std::shared_ptr<const std::vector<std::uint8_t>> file = JpegFileOf(ctx, image)) {
        Picture picture;
        picture.width = image->w;
        picture.height = image->h;
        picture.target = Box{ctm.e, ctm.f, ctm.e + ctm.a, ctm.f + ctm.d};
        if (picture.target.Empty() || !FlushBeforeDrawing(d)) return;
        picture.jpeg = std::move(file);
        d->sink->Image(picture, d->clips->Current());
        return;
      }
    }
    bool had_alpha = false;
    fz_pixmap* pix = RgbPixmap(ctx, image, d->page->recent_images, &had_alpha);
    if (pix == nullptr) {
      Note(d, "an image that cannot be decoded");
      return;
    }
    if (had_alpha) {
      fz_drop_pixmap(ctx, pix);
      Region(d, bounds);
      return;
    }
    // The pixmap is the reader's until the sink has the picture.
    const std::unique_ptr<fz_pixmap, PixmapDrop> held(pix, PixmapDrop{ctx});
    const int w = pix->w;
    const int h = pix->h;
    Picture picture;
    // Source pixel (col, row) sits at unit (col / w, row / h).
    const bool across = straight;  // device x follows the image's columns
    picture.width = across ? w : h;
    picture.height = across ? h : w;
    const double x_step = across ? ctm.a : ctm.c;  // device x over the source's x (or y) axis
    const double y_step = across ? ctm.d : ctm.b;
    picture.target = Box{std::min<double>(ctm.e, ctm.e + x_step), std::min<double>(ctm.f, ctm.f + y_step),
                         std::max<double>(ctm.e, ctm.e + x_step), std::max<double>(ctm.f, ctm.f + y_step)};
    if (picture.target.Empty() || !FlushBeforeDrawing(d)) return;
    const bool flip_x = x_step < 0;
    const bool flip_y = y_step < 0;
    if (across && !flip_x && !flip_y) {
      // Upright as it is: the sink reads the pixmap's own rows.
      picture.rows = pix->samples;
      picture.stride = static_cast<std::size_t>(pix->stride);
    } else {
      // Turned or mirrored: each row of the picture walks the pixmap from the pixel it starts at
      // by a fixed step.
      picture.rgb.resize(static_cast<std::size_t>(w) * h * 3);
      const std::ptrdiff_t row_step = pix->stride;
      const std::ptrdiff_t x_walk = across ? (flip_x ? -3 : 3) : (flip_x ? -row_step : row_step);
      std::uint8_t* t = picture.rgb.data();
      for (int y = 0; y < picture.height; ++y) {
        const int v = flip_y ? picture.height - 1 - y : y;
        const int first_u = flip_x ? picture.width - 1 : 0;
        const int col = across ? first_u : v;
        const int row = across ? v : first_u;
        const unsigned char* s =
            pix->samples + static_cast<std::ptrdiff_t>(row) * row_step + col * 3;
        for (int x = 0; x < picture.width; ++x, s += x_walk, t += 3) {
          t[0] = s[0];
          t[1] = s[1];
          t[2] = s[2];
        }
      }
    }
    d->sink->Image(picture, d->clips->Current());
  } catch (...) {
    Note(d, "an image (out of memory)");
  }
}

// An image mask drawn upright at full alpha, under a clip that is the page or a box, as a stencil
// of device pixels (each the mask's sample under its centre) cut to what the clip shows; false
// when it is not one (the caller draws a region). A scan is such a mask: as a stencil it keeps
// the printer's full resolution and its one bit a pixel, where a region of the page would be
// drawn, grey and at a fraction of the resolution, from all that lies under it.
bool SendStencil(fz_context* ctx, SinkDevice* d, fz_image* image, fz_matrix ctm, Rgb ink) {
  const Clip& clip = d->clips->Current();
  if (clip.path || !clip.boxes.empty() || !d->sink->TakesStencils()) return false;
  const double span = std::max(std::max(std::fabs(ctm.a), std::fabs(ctm.b)),
                               std::max(std::fabs(ctm.c), std::fabs(ctm.d)));
  if (std::fabs(ctm.b) > span * 1e-4 || std::fabs(ctm.c) > span * 1e-4 || !(ctm.a > 0) ||
      !(ctm.d > 0) || image->w <= 0 || image->h <= 0 ||
      static_cast<std::int64_t>(image->w) * image->h > kMaxImagePixels) {
    return false;
  }
  const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
  fz_rect shown = fz_intersect_rect(box, d->page->page);
  if (clip.box) {
    shown = fz_intersect_rect(shown, fz_make_rect(static_cast<float>(clip.box->left),
                                                  static_cast<float>(clip.box->top),
                                                  static_cast<float>(clip.box->right),
                                                  static_cast<float>(clip.box->bottom)));
  }
  const fz_irect pixels = fz_round_rect(shown);
  const std::int64_t w = pixels.x1 - pixels.x0;
  const std::int64_t h = pixels.y1 - pixels.y0;
  if (clip.empty || w <= 0 || h <= 0) return true;  // nothing shows
  if (w * h > kMaxImagePixels) return false;
  fz_pixmap* mask = nullptr;
  fz_var(mask);
  fz_try(ctx) { mask = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); }
  fz_catch(ctx) { mask = nullptr; }
  if (mask == nullptr) {
    Note(d, "an image mask that cannot be decoded");
    return true;
  }
  const std::unique_ptr<fz_pixmap, PixmapDrop> held(mask, PixmapDrop{ctx});
  if (mask->n != 1 || mask->w <= 0 || mask->h <= 0) return false;
  // The mask's column and row under each device pixel's centre.
  const double x_scale = mask->w / (static_cast<double>(box.x1) - box.x0);
  const double y_scale = mask->h / (static_cast<double>(box.y1) - box.y0);
  std::vector<int> columns(static_cast<std::size_t>(w));
  for (std::int64_t x = 0; x < w; ++x) {
    const double at = (static_cast<double>(pixels.x0 + x) + 0.5 - box.x0) * x_scale;
    columns[static_cast<std::size_t>(x)] =
        static_cast<int>(std::clamp(std::floor(at), 0.0, static_cast<double>(mask->w - 1)));
  }
  const std::size_t row_bytes = static_cast<std::size_t>((w + 7) / 8);
  auto bits = std::make_shared<std::vector<std::uint8_t>>(row_bytes * static_cast<std::size_t>(h), 0);
  std::uint8_t* out = bits->data();
  for (std::int64_t y = 0; y < h; ++y, out += row_bytes) {
    const double at = (static_cast<double>(pixels.y0 + y) + 0.5 - box.y0) * y_scale;
    const auto row = static_cast<std::ptrdiff_t>(
        std::clamp(std::floor(at), 0.0, static_cast<double>(mask->h - 1)));
    const unsigned char* samples = mask->samples + row * mask->stride;
    for (std::int64_t x = 0; x < w; ++x) {
      if (samples[columns[static_cast<std::size_t>(x)]] >= 128) {
        out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
  }
  if (!FlushBeforeDrawing(d)) return true;
  Picture picture;
  picture.width = static_cast<std::int32_t>(w);
  picture.height = static_cast<std::int32_t>(h);
  picture.target = Box{static_cast<double>(pixels.x0), static_cast<double>(pixels.y0),
                       static_cast<double>(pixels.x1), static_cast<double>(pixels.y1)};
  picture.stencil = std::move(bits);
  picture.ink = ink;
  d->sink->Image(picture, clip);
  return true;
}

void FillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                   fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, fz_transform_rect(fz_unit_rect, ctm));
  try {
    if (alpha >= 1 && SendStencil(ctx, d, image, ctm, ToRgb(ctx, space, color))) return;
  } catch (...) {
    Note(d, "an image mask (out of memory)");
    return;
  }
  Region(d, fz_transform_rect(fz_unit_rect, ctm));
}

void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  BeginCapture(d, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), scissor), false);
}

void PopClip(fz_context*, fz_device* dev) {
  SinkDevice* d = Of(dev);
  if (CountEndInCapture(d)) return;
  FlushBeforeClip(d);
  d->clips->Pop();
}

// A soft mask: its definition and what it masks, to the clip's end, are one region.
void BeginMask(fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) {
    ++d->capture_masks;
    return;
  }
  BeginCapture(d, area, true);
}

void EndMask(fz_context*, fz_device* dev) {
  SinkDevice* d = Of(dev);
  ++d->calls;
  if (d->capture_masks > 0) --d->capture_masks;
}

// A group that blends, is translucent or knocks out is a region; a plain group is its content.
void BeginGroup(fz_context*, fz_device* dev, fz_rect area, fz_colorspace*, int, int knockout,
                int blendmode, float alpha) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  if (alpha < 1 || blendmode != FZ_BLEND_NORMAL || knockout != 0) {
    BeginCapture(d, area, false);
  }
}

void EndGroup(fz_context*, fz_device* dev) {
  SinkDevice* d = Of(dev);
  ++d->calls;
  // A plain group's end changes nothing; a captured group's end may end its region.
  if (d->capture > 0 && --d->capture == 0) EndCapture(d);
}

int BeginTile(fz_context*, fz_device* dev, fz_rect area, fz_rect, float xstep, float ystep,
              fz_matrix ctm, int) {
  SinkDevice* d = Of(dev);
  // The area comes in the pattern's space.
  const fz_rect box = fz_transform_rect(area, ctm);
  const bool drawn =
      TileCells(fz_intersect_rect(box, d->page->page), xstep, ystep, ctm) <= kMaxTileCells;
  if (!drawn) Note(d, "a tiling pattern of cells too small to place");
  // The cell is drawn once, where the pattern starts: what the region shows is the whole area.
  if (CountInCapture(d, true)) {
    if (drawn) Contribute(d, box);
    return 0;
  }
  // A pattern left out is a region that shows nothing.
  BeginCapture(d, drawn ? box : fz_empty_rect, false);
  Contribute(d, box);
  return 0;
}

void EndTile(fz_context*, fz_device* dev) {
  // The pattern's beginning began a region (or nested in one): this ends it.
  static_cast<void>(CountEndInCapture(Of(dev)));
}

}  // namespace sink_calls
}  // namespace vel::pdfin
