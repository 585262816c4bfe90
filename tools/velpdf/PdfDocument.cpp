// The PDF reader over MuPDF, and the device that turns MuPDF's drawing calls into the sink's.
//
// MuPDF reports errors by long jumps: every MuPDF call that may throw is made inside fz_try in a
// small helper whose frame holds nothing with a destructor, and no C++ exception leaves a device
// callback.
#include "tools/velpdf/PdfDocument.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <tuple>
#include <vector>

#include "platform/engine/CompositeGlyphs.h"
#include "tools/velpdf/ClipStack.h"
#include "tools/velpdf/GlyphPainting.h"
#include "tools/velpdf/JpegDecoding.h"
#include "tools/velpdf/RegionDrawing.h"

namespace vel::pdfin {
namespace {

constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;
constexpr std::size_t kStoreBytes = std::size_t{16} << 20;
// Pages loaded between two releases of the parsed objects (see ReleaseParsedObjects): each walks
// the cross-reference table, and the objects that pages share are parsed again after it.
constexpr int kPagesBetweenReleases = 16;
// A page that leaves MuPDF's heap this much larger than after the last release releases at once:
// a page of many links (an index) parses whole object streams for their destinations, a megabyte
// or more a page, which sixteen such pages would hold in each copy of the document.
constexpr std::size_t kGrowthBetweenReleases = std::size_t{2} << 20;

Point Apply(fz_matrix m, float x, float y) {
  return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

fz_matrix ToFz(const Matrix& m) {
  return fz_make_matrix(static_cast<float>(m.a), static_cast<float>(m.b),
                        static_cast<float>(m.c), static_cast<float>(m.d),
                        static_cast<float>(m.e), static_cast<float>(m.f));
}

// --- Paths ----------------------------------------------------------------------------------

// Appends a path's parts in device space to `path`.
struct PathWalk {
  fz_matrix ctm;
  Path* path;
  Point current;
  Point start;
};

void WalkMove(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = walk->start = Apply(walk->ctm, x, y);
  walk->path->push_back(PathPart{PathPart::Kind::kMove, {walk->current}});
}
void WalkLine(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = Apply(walk->ctm, x, y);
  walk->path->push_back(PathPart{PathPart::Kind::kLine, {walk->current}});
}
void WalkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = Apply(walk->ctm, x3, y3);
  walk->path->push_back(PathPart{
      PathPart::Kind::kCurve, {Apply(walk->ctm, x1, y1), Apply(walk->ctm, x2, y2), walk->current}});
}
void WalkClose(fz_context*, void* arg) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = walk->start;
  walk->path->push_back(PathPart{PathPart::Kind::kClose, {}});
}

const fz_path_walker kWalker = {WalkMove, WalkLine, WalkCurve, WalkClose,
                                nullptr,  nullptr,  nullptr,   nullptr};

bool ConvertPathTo(fz_context* ctx, const fz_path* path, PathWalk* walk) {
  bool ok = true;
  fz_try(ctx) { fz_walk_path(ctx, path, &kWalker, walk); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

// Appends the path in device space to `out`; a path that cannot be walked adds nothing.
void AppendPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out) {
  const std::size_t before = out->size();
  PathWalk walk{ctm, out, {}, {}};
  if (!ConvertPathTo(ctx, path, &walk)) {
    out->resize(before);
  }
}

// The path in device space in `out` (its storage reused); empty when it cannot be walked.
void ConvertPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out) {
  out->clear();
  AppendPath(ctx, path, ctm, out);
}

// --- Colours --------------------------------------------------------------------------------

bool ConvertColor(fz_context* ctx, fz_colorspace* space, const float* color, float* rgb) {
  bool ok = true;
  fz_try(ctx) {
    fz_convert_color(ctx, space, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

Rgb ToRgb(fz_context* ctx, fz_colorspace* space, const float* color) {
  float rgb[3] = {0, 0, 0};
  if (space == nullptr || color == nullptr) {
    return Rgb{};
  }
  if (space == fz_device_rgb(ctx)) {
    // Already the sink's space: the components as they are.
    std::copy(color, color + 3, rgb);
  } else if (!ConvertColor(ctx, space, color, rgb)) {
    return Rgb{};
  }
  auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return Rgb{byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
}

// --- Fonts and images -----------------------------------------------------------------------

fz_path* OutlineGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm) {
  fz_path* path = nullptr;
  fz_var(path);
  fz_try(ctx) { path = fz_outline_glyph(ctx, font, gid, trm); }
  fz_catch(ctx) { path = nullptr; }
  return path;
}

fz_rect BoundPath(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke,
                  fz_matrix ctm) {
  fz_rect r = fz_empty_rect;
  fz_var(r);
  fz_try(ctx) { r = fz_bound_path(ctx, path, stroke, ctm); }
  fz_catch(ctx) { r = fz_empty_rect; }
  return r;
}

fz_rect BoundText(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                  fz_matrix ctm) {
  fz_rect r = fz_empty_rect;
  fz_var(r);
  fz_try(ctx) { r = fz_bound_text(ctx, text, stroke, ctm); }
  fz_catch(ctx) { r = fz_empty_rect; }
  return r;
}

fz_rect BoundShade(fz_context* ctx, fz_shade* shade, fz_matrix ctm) {
  fz_rect r = fz_empty_rect;
  fz_var(r);
  fz_try(ctx) { r = fz_bound_shade(ctx, shade, ctm); }
  fz_catch(ctx) { r = fz_infinite_rect; }
  return r;
}

// Drops a pixmap held by a unique_ptr.
struct PixmapDrop {
  fz_context* ctx;
  void operator()(fz_pixmap* pix) const { fz_drop_pixmap(ctx, pix); }
};

// Images of at least this many decoded bytes may be decoded straight (see RgbPixmap).
constexpr std::int64_t kDirectJpegBytes = std::int64_t{1} << 20;

// The last images decoded straight, each kept by reference so that its address names it alone.
// An image met again is decoded by MuPDF, whose store then keeps its pixels for the next time.
class RecentImages {
 public:
  bool Seen(const fz_image* image) const {
    return std::find(std::begin(images_), std::end(images_), image) != std::end(images_);
  }
  void Add(fz_context* ctx, fz_image* image) {
    fz_drop_image(ctx, images_[next_]);
    images_[next_] = fz_keep_image(ctx, image);
    next_ = (next_ + 1) % kCount;
  }
  void Release(fz_context* ctx) {
    for (fz_image*& image : images_) {
      fz_drop_image(ctx, image);
      image = nullptr;
    }
  }

 private:
  static constexpr int kCount = 8;
  fz_image* images_[kCount] = {};
  int next_ = 0;
};

// The image's pixels as RGB without alpha; null when it cannot be decoded.
fz_pixmap* RgbPixmap(fz_context* ctx, fz_image* image, RecentImages* recent, bool* had_alpha) {
  // A large plain RGB JPEG met for the first time is decoded straight into its pixmap (MuPDF's
  // filter hands the decoded bytes on one at a time).
  if (static_cast<std::int64_t>(image->w) * image->h * 3 >= kDirectJpegBytes &&
      !recent->Seen(image)) {
    if (fz_pixmap* direct = DecodeJpegImage(ctx, image)) {
      recent->Add(ctx, image);
      *had_alpha = false;
      return direct;
    }
  }
  fz_pixmap* decoded = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(decoded);
  fz_var(rgb);
  fz_try(ctx) {
    decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    *had_alpha = decoded->alpha != 0;
    if (decoded->alpha != 0 || decoded->colorspace != fz_device_rgb(ctx) || decoded->n != 3) {
      rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr,
                              fz_default_color_params, 0);
    } else {
      rgb = fz_keep_pixmap(ctx, decoded);
    }
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, decoded); }
  fz_catch(ctx) { rgb = nullptr; }
  return rgb;
}

bool IsTrueType(const fz_buffer* buffer) {
  if (buffer == nullptr || buffer->len < 12) {
    return false;
  }
  const unsigned char* d = buffer->data;
  return (d[0] == 0 && d[1] == 1 && d[2] == 0 && d[3] == 0) || std::memcmp(d, "true", 4) == 0;
}

// --- Glyphs --------------------------------------------------------------------------------------

int Cacheable(fz_context* ctx, fz_font* font, int gid) {
  int yes = 0;
  fz_var(yes);
  fz_try(ctx) { yes = fz_glyph_cacheable(ctx, font, gid); }
  fz_catch(ctx) { yes = 0; }
  return yes;
}

// A painter's key: the face and its transform in 1/256 pixel.
using PainterKey = std::tuple<const fz_font*, long, long, long, long>;

// A face at a transform in this document: the job's shared painter and this document's drawer.
struct DocumentPainter {
  std::shared_ptr<SharedGlyphPainter> shared;
  std::unique_ptr<MuGlyphPainter> drawer;
};

// --- The device -----------------------------------------------------------------------------
//
// What has no print call of its own (shadings, masks, transparency, rotated images, clips by
// text or strokes) becomes a region: the page is drawn by MuPDF up to and including that drawing
// into a bitmap of just the region's box, which prints as an image under the clip in force.
// What is below it is in the bitmap too, so drawing order is kept. A region begun by a clip, a
// soft mask or a group lasts to its end; nothing inside it goes to the sink. Regions that follow
// one another with nothing printed between them share one bitmap.
//
// A page with regions goes through a display list, run once into the sink device and once per
// region into a draw device behind a device that counts the same calls, so a region names its
// last drawing by its number. A page starts straight from the reader, without a list, and turns
// to one only when it has to (see "The page run straight into the device" below).

struct PageState {
  fz_page* source = nullptr;
  fz_rect bounds = fz_empty_rect;  // the page in its own space
  fz_display_list* list = nullptr;  // recorded when the straight run is given up
  fz_matrix to_device = fz_identity;
  fz_rect page = fz_empty_rect;  // the page in device pixels
  double pixels_per_point = 1;
  std::set<std::string>* left_out = nullptr;
  std::set<std::string>* notes = nullptr;
  std::map<PainterKey, DocumentPainter>* painters = nullptr;
  std::map<const fz_font*, Face>* faces = nullptr;
  FaceTable* face_table = nullptr;
  bool draw_glyphs_ahead = false;
  RecentImages* recent_images = nullptr;
  // Solid strokes of one pen and colour that follow one another with nothing between them go to
  // the sink as one path (the union of their lines is the same): `stroke` waits for the next.
  bool stroke_pending = false;
  Path stroke;
  Pen stroke_pen;
  Rgb stroke_color;
  // The path of the call being converted, and the run of the text being set: their storage
  // serves call after call.
  Path path;
  GlyphRun run;
};

struct SinkDevice {
  fz_device base;
  PageSink* sink;
  ClipStack* clips;
  PageState* page;
  fz_context* ctx;
  long calls;          // drawing calls so far; the current one's number
  int capture;         // inside a region begun by a clip, mask or group: its nesting depth
  fz_rect capture_box;   // the box of what the region's beginning may show
  int capture_masks;     // inside the definition of a soft mask of the region
  fz_rect capture_ink;   // the union of what the region draws (its masks' definitions aside)
  // A region not yet drawn: its box, the number of its last call, its clip.
  bool pending;
  long pending_last;
  fz_rect pending_box;
  long clip_changes;
  long pending_clip_changes;
  // The straight run: the page's space to the device's, and whether it was given up (the
  // cookie then stops the reader).
  fz_matrix top;
  bool abandoned;
  fz_cookie* cookie;
  // The list's playback after a straight run: calls the straight run drew, still to pass over.
  long skip;
};

SinkDevice* Of(fz_device* dev) { return reinterpret_cast<SinkDevice*>(dev); }

void Note(SinkDevice* d, const char* what) { d->page->left_out->insert(what); }

// The box of the clip in force, in device pixels.
fz_rect ClipBounds(SinkDevice* d) {
  const Clip& clip = d->clips->Current();
  if (clip.empty) return fz_empty_rect;
  fz_rect r = d->page->page;
  if (clip.box) {
    r = fz_intersect_rect(r, fz_make_rect(static_cast<float>(clip.box->left),
                                          static_cast<float>(clip.box->top),
                                          static_cast<float>(clip.box->right),
                                          static_cast<float>(clip.box->bottom)));
  }
  if (!clip.boxes.empty()) {
    fz_rect all = fz_empty_rect;
    for (const Box& box : clip.boxes) {
      all = fz_union_rect(all, fz_make_rect(static_cast<float>(box.left), static_cast<float>(box.top),
                                            static_cast<float>(box.right),
                                            static_cast<float>(box.bottom)));
    }
    r = fz_intersect_rect(r, all);
  }
  if (clip.path && !clip.path->empty()) {
    fz_rect p = fz_empty_rect;
    bool first = true;
    for (const PathPart& part : *clip.path) {
      const int n = part.kind == PathPart::Kind::kCurve ? 3 : part.kind == PathPart::Kind::kClose ? 0 : 1;
      for (int i = 0; i < n; ++i) {
        const auto x = static_cast<float>(part.points[i].x);
        const auto y = static_cast<float>(part.points[i].y);
        if (first) {
          p = fz_make_rect(x, y, x, y);
          first = false;
        } else {
          p = fz_include_point_in_rect(p, fz_make_point(x, y));
        }
      }
    }
    r = fz_intersect_rect(r, p);
  }
  return r;
}

// The region's box cut to the page and the clip; empty when nothing of it shows.
fz_rect RegionBox(SinkDevice* d, fz_rect box) {
  if (fz_is_empty_rect(box) || !std::isfinite(box.x0) || !std::isfinite(box.y0) ||
      !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    // An unbounded drawing (a shading without a box) fills its clip.
    box = fz_is_infinite_rect(box) ? d->page->page : fz_empty_rect;
  }
  return fz_intersect_rect(box, ClipBounds(d));
}

// --- Drawing a region -------------------------------------------------------------------------

constexpr std::int64_t kRegionMaxPixels = std::int64_t{4} << 20;

// Records the page into a display list; what was read before a failure stays in it (*failed is
// then 1). Null when there is no list.
fz_display_list* RecordList(fz_context* ctx, fz_page* page, fz_rect bounds, int* failed) {
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_try(ctx) {
    list = fz_new_display_list(ctx, bounds);
    dev = fz_new_list_device(ctx, list);
    fz_run_page(ctx, page, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) { fz_drop_device(ctx, dev); }
  fz_catch(ctx) { *failed = 1; }
  return list;
}

// Draws the pending region and prints it under the clip it was met under.
void FlushRegion(SinkDevice* d) {
  if (!d->pending) return;
  d->pending = false;
  const fz_irect box = fz_irect_from_rect(d->pending_box);
  const std::int64_t w = box.x1 - box.x0;
  const std::int64_t h = box.y1 - box.y0;
  if (w <= 0 || h <= 0) return;
  // A region larger than the cap is drawn at a lower resolution and scaled up by the printer.
  double scale = 1;
  if (w * h > kRegionMaxPixels) {
    scale = std::sqrt(static_cast<double>(kRegionMaxPixels) / static_cast<double>(w * h));
    d->page->notes->insert("a region of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels is over the cap of 4 megapixels and prints at " +
                           std::to_string(static_cast<int>(scale * 100)) + " % of the resolution");
  }
  const int pw = std::max(1, static_cast<int>(std::ceil(static_cast<double>(w) * scale)));
  const int ph = std::max(1, static_cast<int>(std::ceil(static_cast<double>(h) * scale)));
  // The region's rows are the picture's: a sink that keeps the picture (a page drawn ahead)
  // shares them rather than copying them.
  const std::size_t stride = static_cast<std::size_t>(pw) * 3;
  std::shared_ptr<std::uint8_t> rows = NewRegionRows(stride * static_cast<std::size_t>(ph));
  if (rows == nullptr) {
    Note(d, "a region (out of memory)");
    return;
  }
  const fz_matrix ctm = fz_concat(
      fz_concat(d->page->to_device, fz_translate(static_cast<float>(-box.x0), static_cast<float>(-box.y0))),
      fz_scale(static_cast<float>(static_cast<double>(pw) / static_cast<double>(w)),
               static_cast<float>(static_cast<double>(ph) / static_cast<double>(h))));
  // At the printer's resolution a region is drawn without anti-aliasing, as the printer draws
  // its own edges: a region of black text or line art stays black and white, and goes out at
  // one bit a pixel. One drawn at a lower resolution keeps its smoothed edges.
  const int aa_level = fz_aa_level(d->ctx);
  if (scale == 1) fz_set_aa_level(d->ctx, 0);
  const bool drawn = d->page->list != nullptr &&
                     DrawPageUpTo(d->ctx, d->page->list, ctm, d->pending_last, rows.get(), pw,
                                  ph, stride);
  fz_set_aa_level(d->ctx, aa_level);
  if (!drawn) {
    Note(d, "a region that cannot be drawn");
    return;
  }
  try {
    Picture picture;
    picture.width = pw;
    picture.height = ph;
    picture.target = Box{static_cast<double>(box.x0), static_cast<double>(box.y0),
                         static_cast<double>(box.x1), static_cast<double>(box.y1)};
    picture.rows = rows.get();
    picture.stride = stride;
    picture.shared = std::move(rows);
    d->sink->Image(picture, d->clips->Current());
  } catch (...) {
    Note(d, "a region (out of memory)");
  }
}

// This call is a region of its own with this box. It joins the pending region when nothing was
// printed or clipped between them and the joined box is not much larger than the two.
// Sends the strokes waiting to be joined.
void FlushStroke(SinkDevice* d) {
  PageState& page = *d->page;
  if (!page.stroke_pending) return;
  page.stroke_pending = false;
  d->sink->Stroke(page.stroke, page.stroke_pen, page.stroke_color, d->clips->Current());
  page.stroke.clear();
}

void Region(SinkDevice* d, fz_rect box) {
  box = RegionBox(d, box);
  if (fz_is_empty_rect(box)) return;
  FlushStroke(d);
  if (d->pending) {
    const fz_rect joined = fz_union_rect(d->pending_box, box);
    auto area = [](fz_rect r) {
      return static_cast<double>(r.x1 - r.x0) * static_cast<double>(r.y1 - r.y0);
    };
    if (d->pending_clip_changes == d->clip_changes &&
        area(joined) <= 1.5 * (area(d->pending_box) + area(box)) + 4096) {
      d->pending_box = joined;
      d->pending_last = d->calls;
      return;
    }
    FlushRegion(d);
  }
  d->pending = true;
  d->pending_box = box;
  d->pending_last = d->calls;
  d->pending_clip_changes = d->clip_changes;
}

// Starts a region that lasts to the end of the clip, mask or group this call begins. It prints
// where it draws inside `box`.
void BeginCapture(SinkDevice* d, fz_rect box, bool mask) {
  d->capture = 1;
  d->capture_box = box;
  d->capture_masks = mask ? 1 : 0;
  d->capture_ink = fz_empty_rect;
}

// A drawing inside a region: where it shows.
void Contribute(SinkDevice* d, fz_rect box) {
  if (d->capture_masks > 0) return;
  if (fz_is_infinite_rect(box) || !std::isfinite(box.x0) || !std::isfinite(box.y0) ||
      !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    box = d->capture_box;
  }
  d->capture_ink = fz_union_rect(d->capture_ink, box);
}

// The region begun by a clip, mask or group has ended with this call.
void EndCapture(SinkDevice* d) {
  const fz_rect box = fz_intersect_rect(d->capture_box, d->capture_ink);
  if (!fz_is_empty_rect(box)) Region(d, box);
}

// A call that begins a clip, mask or group inside a region.
bool Captured(SinkDevice* d, bool begins) {
  ++d->calls;
  if (d->capture == 0) return false;
  if (begins) ++d->capture;
  return true;
}

// A call that ends a clip, mask or group; true when it was inside a region (which it may end).
bool CapturedEnd(SinkDevice* d) {
  ++d->calls;
  if (d->capture == 0) return false;
  if (--d->capture == 0) EndCapture(d);
  return true;
}

// Before the sink is handed a drawing: the region before it is printed first.
bool Drawing(SinkDevice* d) {
  if (d->clips->Current().empty) return false;
  FlushRegion(d);
  FlushStroke(d);
  return true;
}

// Before the clip stack changes.
void ClipChanges(SinkDevice* d) {
  FlushRegion(d);
  FlushStroke(d);
  ++d->clip_changes;
}

bool SamePen(const Pen& a, const Pen& b) {
  return a.width == b.width && a.cap == b.cap && a.join == b.join &&
         a.miter_limit == b.miter_limit && a.dashes.empty() && b.dashes.empty();
}

void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, BoundPath(ctx, path, nullptr, ctm));
  try {
    if (alpha < 1) {
      Region(d, BoundPath(ctx, path, nullptr, ctm));
      return;
    }
    Path& p = d->page->path;
    ConvertPath(ctx, path, ctm, &p);
    if (p.empty() || !Drawing(d)) return;
    d->sink->Fill(p, even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero,
                  ToRgb(ctx, space, color), d->clips->Current());
  } catch (...) {
    Note(d, "a path (out of memory)");
  }
}

Pen MakePen(const fz_stroke_state* stroke, fz_matrix ctm) {
  Pen pen;
  const double scale = fz_matrix_expansion(ctm);
  pen.width = std::max(stroke->linewidth * scale, 0.0);
  switch (stroke->start_cap) {
    case FZ_LINECAP_ROUND: pen.cap = Cap::kRound; break;
    case FZ_LINECAP_SQUARE: pen.cap = Cap::kSquare; break;
    default: pen.cap = Cap::kButt; break;
  }
  switch (stroke->linejoin) {
    case FZ_LINEJOIN_ROUND: pen.join = Join::kRound; break;
    case FZ_LINEJOIN_BEVEL: pen.join = Join::kBevel; break;
    default: pen.join = Join::kMiter; break;
  }
  pen.miter_limit = stroke->miterlimit;
  bool any = false;
  for (int i = 0; i < stroke->dash_len; ++i) {
    pen.dashes.push_back(std::max(0.0, stroke->dash_list[i] * scale));
    any = any || stroke->dash_list[i] > 0;
  }
  if (!any) {
    pen.dashes.clear();
  } else if (pen.dashes.size() % 2 == 1) {
    // An odd dash array repeats to make on and off pairs.
    const std::size_t n = pen.dashes.size();
    for (std::size_t i = 0; i < n; ++i) pen.dashes.push_back(pen.dashes[i]);
  }
  pen.dash_phase = stroke->dash_phase * scale;
  return pen;
}

void StrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, BoundPath(ctx, path, stroke, ctm));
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
    Path& p = d->page->path;
    ConvertPath(ctx, path, ctm, &p);
    if (p.empty() || d->clips->Current().empty) return;
    Pen pen = MakePen(stroke, ctm);
    const Rgb rgb = ToRgb(ctx, space, color);
    PageState& page = *d->page;
    if (page.stroke_pending && d->pending == false && SamePen(pen, page.stroke_pen) &&
        rgb.r == page.stroke_color.r && rgb.g == page.stroke_color.g &&
        rgb.b == page.stroke_color.b) {
      page.stroke.insert(page.stroke.end(), p.begin(), p.end());
      return;
    }
    if (!Drawing(d)) return;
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
              fz_rect) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) return;
  ClipChanges(d);
  try {
    ConvertPath(ctx, path, ctm, &d->page->path);
    d->clips->PushPath(d->page->path, even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero);
  } catch (...) {
    d->clips->PushNothing();
  }
}

void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundPath(ctx, path, stroke, ctm), scissor), false);
}

// The glyphs of a span as filled outlines; false when a glyph has no outline.
bool FillOutlines(fz_context* ctx, SinkDevice* d, const fz_text_span* span, fz_matrix ctm,
                  Rgb color) {
  Path& all = d->page->path;
  all.clear();
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0) continue;
    fz_matrix trm = span->trm;
    trm.e = item.x;
    trm.f = item.y;
    fz_path* outline = OutlineGlyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
    if (outline == nullptr) {
      if (span->font->t3procs != nullptr) return false;
      continue;
    }
    AppendPath(ctx, outline, fz_identity, &all);
    fz_drop_path(ctx, outline);
  }
  if (!all.empty()) {
    d->sink->Fill(all, FillRule::kNonZero, color, d->clips->Current());
  }
  return true;
}

// Sends the run's glyphs, one run per baseline: a span whose glyphs leave the first glyph's
// baseline (lines that share a font and size in one text object) is set as one run per line.
// `along` is the baseline's direction (a unit vector). False when the sink refuses a run.
bool SendRuns(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, GlyphRun& run,
              Point along) {
  run.glyphs.reserve(static_cast<std::size_t>(span->len));
  run.positions.reserve(static_cast<std::size_t>(span->len));
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0) continue;
    const Point at = Apply(ctm, item.x, item.y);
    if (!run.positions.empty()) {
      const Point& first = run.positions.front();
      const double off_line = (at.x - first.x) * -along.y + (at.y - first.y) * along.x;
      if (std::fabs(off_line) > 0.5) {
        if (!d->sink->Text(run, d->clips->Current())) return false;
        run.glyphs.clear();
        run.positions.clear();
      }
    }
    run.glyphs.push_back(static_cast<std::uint16_t>(item.gid));
    run.positions.push_back(at);
  }
  return run.glyphs.empty() || d->sink->Text(run, d->clips->Current());
}

// The page's run, emptied for a new span (its vectors keep their storage).
GlyphRun& FreshRun(SinkDevice* d) {
  GlyphRun& run = d->page->run;
  run.face.bytes.reset();
  run.face.name.clear();
  run.painter.reset();
  run.em_pixels = 0;
  run.escapement = 0;
  run.width = 1;
  run.glyphs.clear();
  run.positions.clear();
  run.color = Rgb{};
  return run;
}

bool GlyphsFit(const fz_text_span* span) {
  for (int i = 0; i < span->len; ++i) {
    if (span->items[i].gid > 0xFFFF) return false;
  }
  return true;
}

// The span as glyph-index text in its embedded TrueType face, when it is one and upright or
// turned (not skewed, not mirrored, not vertical).
bool SetTrueTypeRun(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, Rgb color) {
  if (span->wmode != 0 || !IsTrueType(span->font->buffer) || !GlyphsFit(span)) {
    return false;
  }
  fz_matrix m = fz_concat(span->trm, ctm);
  m.e = m.f = 0;
  const double x_length = std::hypot(m.a, m.b);
  const double y_length = std::hypot(m.c, m.d);
  if (x_length < 1e-3 || y_length < 1e-3) {
    return false;
  }
  // The glyph's up is its right turned a quarter counter-clockwise (y runs down).
  const double k = y_length / x_length;
  if (std::fabs(m.c - m.b * k) > 0.01 * y_length || std::fabs(m.d + m.a * k) > 0.01 * y_length) {
    return false;
  }
  auto face = d->page->faces->find(span->font);
  if (face == d->page->faces->end()) {
    Face made;
    made.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        span->font->buffer->data, span->font->buffer->data + span->font->buffer->len);
    made.name = span->font->name;
    // The document keeps the font while the face is known, so its address names it alone.
    fz_keep_font(d->ctx, span->font);
    face = d->page->faces
               ->emplace(span->font, d->page->face_table->SharedFace(
                                         FaceTable::FontKey(d->ctx, span->font), std::move(made)))
               .first;
  }
  GlyphRun& run = FreshRun(d);
  run.face = face->second;
  run.em_pixels = y_length;
  run.width = x_length / y_length;
  run.escapement = std::atan2(-m.b, m.a) * 180 / 3.14159265358979323846;
  run.color = color;
  return SendRuns(d, span, ctm, run, Point{m.a / x_length, m.b / x_length});
}

// Faces drawn as glyph bitmaps up to this size; larger glyphs print as filled outlines.
constexpr double kMaxBitmapEmPoints = 200;
// MuPDF draws a glyph of a font file as a bitmap only up to this scale in device pixels (a
// larger one comes back without ink): such glyphs print as filled outlines too.
constexpr double kMaxFontFileGlyphPixels = 255;

// The span as glyph-index text in a raster face of its glyphs drawn at their device size and
// transform (any face MuPDF draws, at any turn, skew or mirror).
bool SetBitmapRun(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, Rgb color) {
  if (span->wmode != 0 || !GlyphsFit(span)) return false;
  fz_matrix m = fz_concat(span->trm, ctm);
  m.e = m.f = 0;
  const double em = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  if (!(em >= 1) || em > kMaxBitmapEmPoints * d->page->pixels_per_point) return false;
  if (fz_font_ft_face(d->ctx, span->font) != nullptr &&
      fz_matrix_expansion(m) > kMaxFontFileGlyphPixels) {
    return false;
  }
  const auto q = [](float v) { return std::lround(static_cast<double>(v) * 256); };
  const PainterKey key{span->font, q(m.a), q(m.b), q(m.c), q(m.d)};
  auto found = d->page->painters->find(key);
  if (found == d->page->painters->end()) {
    m.a = static_cast<float>(std::get<1>(key) / 256.0);
    m.b = static_cast<float>(std::get<2>(key) / 256.0);
    m.c = static_cast<float>(std::get<3>(key) / 256.0);
    m.d = static_cast<float>(std::get<4>(key) / 256.0);
    // The job's painter of the face at this transform, the same for every document of the job.
    DocumentPainter made;
    made.drawer = std::make_unique<MuGlyphPainter>(d->ctx, span->font, m, std::string());
    std::string shared_key = FaceTable::FontKey(d->ctx, span->font);
    for (long v : {std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key)}) {
      shared_key += "@" + std::to_string(v);
    }
    made.shared = d->page->face_table->SharedPainter(shared_key, made.drawer->EmPixels());
    if (!d->page->draw_glyphs_ahead && made.shared->LazyDrawer() == nullptr) {
      made.shared->SetLazyDrawer(made.drawer.get());
    }
    found = d->page->painters->emplace(key, std::move(made)).first;
  }
  if (d->page->draw_glyphs_ahead) {
    std::vector<std::uint16_t> glyphs;
    glyphs.reserve(static_cast<std::size_t>(span->len));
    for (int i = 0; i < span->len; ++i) {
      if (span->items[i].gid >= 0) glyphs.push_back(static_cast<std::uint16_t>(span->items[i].gid));
    }
    found->second.shared->DrawAhead(glyphs, *found->second.drawer);
  }
  GlyphRun& run = FreshRun(d);
  run.painter = found->second.shared;
  run.em_pixels = found->second.shared->EmPixels();
  run.color = color;
  const double x_length = std::hypot(m.a, m.b);
  const Point along = x_length > 1e-6 ? Point{m.a / x_length, m.b / x_length} : Point{1, 0};
  return SendRuns(d, span, ctm, run, along);
}

// A Type 3 glyph that MuPDF cannot draw as a mask (one that sets its own colours) has no
// bitmap of one colour: such text is a region.
bool NeedsRegion(fz_context* ctx, const fz_text* text) {
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    if (span->font->t3procs == nullptr) continue;
    for (int i = 0; i < span->len; ++i) {
      const int gid = span->items[i].gid;
      if (gid < 0) continue;
      if (gid < 256 && span->font->t3flags != nullptr &&
          (span->font->t3flags[gid] & FZ_DEVFLAG_COLOR) != 0) {
        return true;
      }
      if (!Cacheable(ctx, span->font, gid)) return true;
    }
  }
  return false;
}

void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, BoundText(ctx, text, nullptr, ctm));
  try {
    if (alpha < 1 || NeedsRegion(ctx, text)) {
      Region(d, BoundText(ctx, text, nullptr, ctm));
      return;
    }
    if (!Drawing(d)) return;
    const Rgb rgb = ToRgb(ctx, space, color);
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
      if (SetTrueTypeRun(d, span, ctm, rgb) || SetBitmapRun(d, span, ctm, rgb)) continue;
      if (!FillOutlines(ctx, d, span, ctm, rgb)) {
        fz_text_span one = *span;
        one.next = nullptr;
        fz_text alone{};
        alone.head = alone.tail = &one;
        Region(d, BoundText(ctx, &alone, nullptr, ctm));
      }
    }
  } catch (...) {
    Note(d, "text (out of memory)");
  }
}

void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, BoundText(ctx, text, stroke, ctm));
  Region(d, BoundText(ctx, text, stroke, ctm));
}

void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundText(ctx, text, nullptr, ctm), scissor), false);
}

void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundText(ctx, text, stroke, ctm), scissor), false);
}

void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, BoundShade(ctx, shade, ctm));
  Region(d, BoundShade(ctx, shade, ctm));
}

// An image whose unit square lands axis-aligned on the device, turned and mirrored as its
// transform says, as an upright picture; any other image (turned by another angle, sheared,
// masked, with alpha) is a region.
void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, fz_transform_rect(fz_unit_rect, ctm));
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
        if (picture.target.Empty() || !Drawing(d)) return;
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
    if (picture.target.Empty() || !Drawing(d)) return;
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

void FillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
                   const float*, float, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, false)) return Contribute(d, fz_transform_rect(fz_unit_rect, ctm));
  Region(d, fz_transform_rect(fz_unit_rect, ctm));
}

void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) return;
  BeginCapture(d, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), scissor), false);
}

void PopClip(fz_context*, fz_device* dev) {
  SinkDevice* d = Of(dev);
  if (CapturedEnd(d)) return;
  ClipChanges(d);
  d->clips->Pop();
}

// A soft mask: its definition and what it masks, to the clip's end, are one region.
void BeginMask(fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  if (Captured(d, true)) {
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
  if (Captured(d, true)) return;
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

// --- The page run straight into the device ------------------------------------------------------
//
// Recording a page into a display list costs as much again as drawing it (the list bounds every
// glyph), so a page first runs straight from the reader into the device, in the page's own space,
// each call moved to the device's space as a list's playback moves it (the call's transform, then
// the page's). That holds while the page draws only plain fills, strokes and text outside any
// clip, mask or group: the list plays each such call back as it came. At the first call of any
// other kind, or one that makes a region, the straight run stops and the page is recorded into a
// list after all; the list's playback passes over the calls already drawn and goes on from there,
// and its regions are drawn from the same list.

// Gives up the straight run: the rest of the page comes from its display list.
void Abandon(SinkDevice* d) {
  d->abandoned = true;
  d->cookie->abort = 1;
}

// A call the straight run draws: not given up yet, opaque, and nothing clipped or captured. A
// region comes only of the last call drawn (then given up), so none is drawn before the list is.
bool Straight(SinkDevice* d, float alpha) {
  if (d->abandoned) return false;
  if (alpha < 1 || d->capture > 0 || d->pending) {
    Abandon(d);
    return false;
  }
  return true;
}

// After a drawn call: a region it began ends the straight run (its bitmap needs the list).
void AfterStraight(SinkDevice* d) {
  if (d->pending || d->capture > 0) Abandon(d);
}

void StraightFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                      fz_matrix ctm, fz_colorspace* space, const float* color, float alpha,
                      fz_color_params cp) {
  SinkDevice* d = Of(dev);
  if (!Straight(d, alpha)) return;
  FillPath(ctx, dev, path, even_odd, fz_concat(ctm, d->top), space, color, alpha, cp);
  AfterStraight(d);
}

void StraightStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                        const float* color, float alpha, fz_color_params cp) {
  SinkDevice* d = Of(dev);
  if (!Straight(d, alpha)) return;
  StrokePath(ctx, dev, path, stroke, fz_concat(ctm, d->top), space, color, alpha, cp);
  AfterStraight(d);
}

// Type 3 glyphs may each become a region (one text, several regions): such text is the list's.
bool HasType3(const fz_text* text) {
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    if (span->font->t3procs != nullptr) return true;
  }
  return false;
}

void StraightFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                      fz_colorspace* space, const float* color, float alpha, fz_color_params cp) {
  SinkDevice* d = Of(dev);
  if (!Straight(d, HasType3(text) ? 0 : alpha)) return;
  FillText(ctx, dev, text, fz_concat(ctm, d->top), space, color, alpha, cp);
  AfterStraight(d);
}

// Any other call ends the straight run before it is drawn.
void StraightOther(SinkDevice* d) {
  if (!d->abandoned) Abandon(d);
}
void StraightClipPath(fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_rect) {
  StraightOther(Of(dev));
}
void StraightClipStrokePath(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*,
                            fz_matrix, fz_rect) {
  StraightOther(Of(dev));
}
void StraightStrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*,
                        fz_matrix, fz_colorspace*, const float*, float, fz_color_params) {
  StraightOther(Of(dev));
}
void StraightClipText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_rect) {
  StraightOther(Of(dev));
}
void StraightClipStrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*,
                            fz_matrix, fz_rect) {
  StraightOther(Of(dev));
}
void StraightFillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
  StraightOther(Of(dev));
}
void StraightFillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix, float, fz_color_params) {
  StraightOther(Of(dev));
}
void StraightFillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*,
                           const float*, float, fz_color_params) {
  StraightOther(Of(dev));
}
void StraightClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) {
  StraightOther(Of(dev));
}
void StraightEnd(fz_context*, fz_device* dev) { StraightOther(Of(dev)); }
void StraightBeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
                       fz_color_params) {
  StraightOther(Of(dev));
}
void StraightBeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int,
                        float) {
  StraightOther(Of(dev));
}

// The list's playback after a straight run that was given up: its first calls are those the
// straight run drew (each call counts once in the device), and pass over.
bool Replayed(SinkDevice* d) {
  if (d->skip == 0) return false;
  --d->skip;
  return true;
}

void ListFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                  fz_matrix ctm, fz_colorspace* space, const float* color, float alpha,
                  fz_color_params cp) {
  if (!Replayed(Of(dev))) FillPath(ctx, dev, path, even_odd, ctm, space, color, alpha, cp);
}
void ListStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                    const float* color, float alpha, fz_color_params cp) {
  if (!Replayed(Of(dev))) StrokePath(ctx, dev, path, stroke, ctm, space, color, alpha, cp);
}
void ListClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                  fz_matrix ctm, fz_rect scissor) {
  if (!Replayed(Of(dev))) ClipPath(ctx, dev, path, even_odd, ctm, scissor);
}
void ListClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  if (!Replayed(Of(dev))) ClipStrokePath(ctx, dev, path, stroke, ctm, scissor);
}
void ListFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                  fz_colorspace* space, const float* color, float alpha, fz_color_params cp) {
  if (!Replayed(Of(dev))) FillText(ctx, dev, text, ctm, space, color, alpha, cp);
}
void ListStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                    const float* color, float alpha, fz_color_params cp) {
  if (!Replayed(Of(dev))) StrokeText(ctx, dev, text, stroke, ctm, space, color, alpha, cp);
}
void ListClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                  fz_rect scissor) {
  if (!Replayed(Of(dev))) ClipText(ctx, dev, text, ctm, scissor);
}
void ListClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                        const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  if (!Replayed(Of(dev))) ClipStrokeText(ctx, dev, text, stroke, ctm, scissor);
}
void ListFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                   fz_color_params cp) {
  if (!Replayed(Of(dev))) FillShade(ctx, dev, shade, ctm, alpha, cp);
}
void ListFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                   fz_color_params cp) {
  if (!Replayed(Of(dev))) FillImage(ctx, dev, image, ctm, alpha, cp);
}
void ListFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                       fz_colorspace* space, const float* color, float alpha,
                       fz_color_params cp) {
  if (!Replayed(Of(dev))) FillImageMask(ctx, dev, image, ctm, space, color, alpha, cp);
}
void ListClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                       fz_rect scissor) {
  if (!Replayed(Of(dev))) ClipImageMask(ctx, dev, image, ctm, scissor);
}
void ListPopClip(fz_context* ctx, fz_device* dev) {
  if (!Replayed(Of(dev))) PopClip(ctx, dev);
}
void ListBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity,
                   fz_colorspace* space, const float* backdrop, fz_color_params cp) {
  if (!Replayed(Of(dev))) BeginMask(ctx, dev, area, luminosity, space, backdrop, cp);
}
void ListEndMask(fz_context* ctx, fz_device* dev) {
  if (!Replayed(Of(dev))) EndMask(ctx, dev);
}
void ListBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* space,
                    int isolated, int knockout, int blendmode, float alpha) {
  if (!Replayed(Of(dev))) {
    BeginGroup(ctx, dev, area, space, isolated, knockout, blendmode, alpha);
  }
}
void ListEndGroup(fz_context* ctx, fz_device* dev) {
  if (!Replayed(Of(dev))) EndGroup(ctx, dev);
}

// --- Messages ---------------------------------------------------------------------------------

struct Messages {
  int warnings = 0;
  std::string last;
};

void OnWarning(void* user, const char* message) {
  auto* m = static_cast<Messages*>(user);
  ++m->warnings;
  m->last = message;
}

void OnError(void* user, const char* message) {
  static_cast<Messages*>(user)->last = message;
}

}  // namespace

namespace {

// MuPDF's heap for one document, held to a budget: a damaged document (Type 3 glyphs drawn
// inside themselves, each in a layer of the page's size) could otherwise take all the memory of
// the machine. A refused allocation is an error MuPDF reports, and the page fails soft. Each block
// carries its size in a header of 16 bytes (which keeps the block aligned for any type).
constexpr std::size_t kHeapBudget = std::size_t{1} << 30;
constexpr std::size_t kBlockHeader = 16;

struct HeapBudget {
  std::size_t used = 0;  // the document is read on one thread
};

void* BudgetMalloc(void* user, std::size_t size) {
  auto* budget = static_cast<HeapBudget*>(user);
  if (size > kHeapBudget - budget->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kBlockHeader;
}

void BudgetFree(void* user, void* ptr) {
  if (ptr == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<HeapBudget*>(user)->used -= size;
  std::free(block);
}

void* BudgetRealloc(void* user, void* ptr, std::size_t size) {
  if (ptr == nullptr) return BudgetMalloc(user, size);
  if (size == 0) {
    BudgetFree(user, ptr);
    return nullptr;
  }
  auto* budget = static_cast<HeapBudget*>(user);
  unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  if (size > old && size - old > kHeapBudget - budget->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  budget->used = budget->used - old + size;
  return grown + kBlockHeader;
}

// Lets go of the objects parsed from the file that nothing but the cross-reference table holds.
// MuPDF keeps every object it has parsed, so a long document would hold all its pages' objects by
// its end, in each copy of it; an object let go is parsed again when it is next needed. Only the
// file's own sections are walked: an object changed in memory (a refused face's descriptor, an
// appearance MuPDF made) lives in a section of changes and has no other source.
void ReleaseParsedObjects(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->repair_in_progress || pdf->save_in_progress) return;
  for (int x = pdf->num_incremental_sections; x < pdf->num_xref_sections; ++x) {
    for (pdf_xref_subsec* sub = pdf->xref_sections[x].subsec; sub != nullptr; sub = sub->next) {
      for (int e = 0; e < sub->len; ++e) {
        pdf_xref_entry& entry = sub->table[e];
        if (entry.obj != nullptr && entry.stm_buf == nullptr &&
            (entry.type == 'n' || entry.type == 'o') && pdf_obj_refs(ctx, entry.obj) == 1) {
          pdf_drop_obj(ctx, entry.obj);
          entry.obj = nullptr;
        }
      }
    }
  }
}

// How many objects (or page tree nodes) a walk of the whole file parses between two releases: each
// release walks the cross-reference table, so a larger file releases less often (at most 64 times
// a walk), and a walk holds no more than a batch of parsed objects.
int ObjectsBetweenReleases(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  return std::max(256, pdf == nullptr ? 0 : pdf_xref_len(ctx, pdf) / 64);
}

}  // namespace

struct PdfDocument::Impl {
  HeapBudget budget;
  fz_alloc_context allocator{&budget, BudgetMalloc, BudgetRealloc, BudgetFree};
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // shared by the job's documents
  Messages messages;
  std::map<const fz_font*, Face> faces;
  // Glyph painters live for the document, so a face at a size is one raster font for the job;
  // the faces and painters themselves are the job's, shared with the other documents it opens.
  std::map<PainterKey, DocumentPainter> painters;
  std::shared_ptr<FaceTable> face_table = std::make_shared<FaceTable>();
  bool draw_glyphs_ahead = false;
  RecentImages recent_images;
  // The objects parsed from the file are released every `pages_between_releases` pages loaded
  // (see ReleaseParsedObjects); 0 never.
  int pages_between_releases = 0;
  int pages_loaded = 0;
  std::size_t used_after_release = 0;  // MuPDF's heap after the last release
  bool page_map = false;  // MuPDF's map of the page tree is loaded (pdf_load_page_tree)

  // After a page has been loaded and let go.
  void PageLoaded() {
    if (pages_between_releases > 0 &&
        (++pages_loaded >= pages_between_releases ||
         budget.used > used_after_release + kGrowthBetweenReleases)) {
      pages_loaded = 0;
      ReleaseParsedObjects(ctx, doc);
      used_after_release = budget.used;
    }
  }

  ~Impl() {
    if (ctx != nullptr) {
      recent_images.Release(ctx);
      for (auto& [key, painter] : painters) {
        if (painter.shared->LazyDrawer() == painter.drawer.get()) {
          painter.shared->SetLazyDrawer(nullptr);
        }
        painter.drawer->Release();
      }
      for (auto& [font, face] : faces) {
        fz_drop_font(ctx, const_cast<fz_font*>(font));
      }
      if (page_map) pdf_drop_page_tree(ctx, pdf_specifics(ctx, doc));
      fz_drop_document(ctx, doc);
      fz_drop_context(ctx);
    }
  }
};

namespace {

// Opens the document; 0 done, 1 cannot.
int OpenIn(fz_context* ctx, const unsigned char* data, std::size_t size, fz_document** doc) {
  fz_stream* stream = nullptr;
  int failed = 0;
  fz_var(stream);
  fz_try(ctx) {
    stream = fz_open_memory(ctx, data, size);
    *doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stream); }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

// A walk of the page tree. Its nodes are held by references of its own, so that the objects
// parsed on the way can be released as it goes; it lives with the caller, which drops what a
// failed walk left.
struct TreeWalk {
  std::set<int> walked;
  std::vector<pdf_obj*> nodes;  // to walk
  pdf_obj* current = nullptr;   // being walked
  long long leaves = 0;
  std::vector<int> pages;       // the leaves' object numbers, in page order (0: not an object)
};

// The pages the page tree holds: its leaves, each page node walked once (a node met again, as in
// a loop, adds nothing), so that the cost follows the file and not the counts it claims.
int TreePages(fz_context* ctx, fz_document* doc, TreeWalk* walk) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
  if (root == nullptr) return 0;
  walk->nodes.push_back(pdf_keep_obj(ctx, root));
  const int batch = ObjectsBetweenReleases(ctx, doc);
  int parsed = 0;
  while (!walk->nodes.empty() && walk->leaves < INT_MAX) {
    walk->current = walk->nodes.back();
    walk->nodes.pop_back();
    pdf_obj* node = walk->current;
    if (!pdf_is_indirect(ctx, node) || walk->walked.insert(pdf_to_num(ctx, node)).second) {
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      if (!pdf_is_array(ctx, kids) || pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)),
                                                 PDF_NAME(Page))) {
        if (pdf_is_dict(ctx, node)) {
          ++walk->leaves;
          walk->pages.push_back(pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0);
        }
      } else {
        for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
          pdf_obj* kid = pdf_array_get(ctx, kids, i);
          if (kid != nullptr) walk->nodes.push_back(pdf_keep_obj(ctx, kid));
        }
      }
    }
    walk->current = nullptr;
    pdf_drop_obj(ctx, node);
    if (++parsed >= batch) {
      parsed = 0;
      ReleaseParsedObjects(ctx, doc);
    }
  }
  return static_cast<int>(std::min<long long>(walk->leaves, INT_MAX));
}

// Takes object `num`'s embedded TrueType face out of its font descriptor when its composite
// glyphs cost without bound, its name into *refused. An object that does not read is met, and
// reported, where it is used.
void RefuseCostlyFace(fz_context* ctx, pdf_document* pdf, int num,
                      std::vector<std::string>* refused) {
  pdf_obj* descriptor = nullptr;
  fz_buffer* face = nullptr;
  fz_var(descriptor);
  fz_var(face);
  fz_try(ctx) {
    descriptor = pdf_load_object(ctx, pdf, num);
    pdf_obj* file = pdf_is_dict(ctx, descriptor)
                        ? pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2))
                        : nullptr;
    if (pdf_is_stream(ctx, file)) {
      face = pdf_load_stream(ctx, file);
      unsigned char* data = nullptr;
      const std::size_t size = fz_buffer_storage(ctx, face, &data);
      if (!vel::platform::engine::CompositeGlyphsBounded(data, size)) {
        const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, descriptor, PDF_NAME(FontName)));
        refused->push_back(name != nullptr && *name != '\0' ? name : "(unnamed)");
        pdf_dict_del(ctx, descriptor, PDF_NAME(FontFile2));
      }
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, face);
    pdf_drop_obj(ctx, descriptor);
  }
  fz_catch(ctx) {}
}

// Takes the embedded TrueType faces whose composite glyphs cost without bound out of their font
// descriptors, before MuPDF loads one (its glyph loader follows composites without a bound on
// the total); MuPDF draws a substitute face instead. Their names into *refused.
int RefuseCostlyFaces(fz_context* ctx, fz_document* doc, std::vector<std::string>* refused) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr) return 0;
  int failed = 0;
  fz_try(ctx) {
    const int objects = pdf_xref_len(ctx, pdf);
    const int batch = ObjectsBetweenReleases(ctx, doc);
    for (int num = 1; num < objects; ++num) {
      RefuseCostlyFace(ctx, pdf, num, refused);
      // Every object is parsed on the way: the scan holds no more than a batch of them.
      if (num % batch == 0) ReleaseParsedObjects(ctx, doc);
    }
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

// Counts the pages; *objects the pages' object numbers in page order when the page tree was
// walked (else empty).
int CountPages(fz_context* ctx, fz_document* doc, int* pages, int* repaired,
               std::vector<int>* objects) {
  TreeWalk walk;
  int failed = 0;
  fz_var(failed);
  fz_try(ctx) {
    *pages = fz_count_pages(ctx, doc);
    pdf_document* pdf = pdf_specifics(ctx, doc);
    *repaired = pdf != nullptr && pdf_was_repaired(ctx, pdf) ? 1 : 0;
    // A page tree may claim more pages than it has (a count of two thousand million in a file
    // of a few hundred bytes): only the pages that are there count.
    if (pdf != nullptr && *pages > 0) {
      *pages = std::min(*pages, TreePages(ctx, doc, &walk));
    }
  }
  fz_catch(ctx) { failed = 1; }
  pdf_drop_obj(ctx, walk.current);
  for (pdf_obj* node : walk.nodes) pdf_drop_obj(ctx, node);
  *objects = std::move(walk.pages);
  return failed;
}

// The page's box as MuPDF bounds a loaded page (its media box, cut by its crop box, turned by its
// rotation, in its user unit), read from the page object alone: loading the page would also load
// its links and annotations, whose destinations can parse much of the file (an index page).
int Bound(fz_context* ctx, fz_document* doc, int index, fz_rect* box) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  fz_page* page = nullptr;
  int failed = 0;
  fz_var(page);
  fz_try(ctx) {
    if (pdf != nullptr) {
      fz_rect mediabox{};
      fz_matrix ctm{};
      pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, pdf, index), &mediabox, &ctm);
      *box = fz_transform_rect(mediabox, ctm);
    } else {
      page = fz_load_page(ctx, doc, index);
      *box = fz_bound_page(ctx, page);
    }
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

// Loads the page and its bounds; null when it cannot be loaded.
fz_page* LoadPage(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
  fz_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *bounds = fz_bound_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_page(ctx, page);
    page = nullptr;
  }
  return page;
}

// Runs the page in its own space into the device; 1 when the page failed on the way (what was
// read before the failure is drawn) or the cookie stopped it.
int RunPage(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie) {
  int failed = 0;
  fz_try(ctx) {
    fz_run_page(ctx, page, dev, fz_identity, cookie);
    fz_close_device(ctx, dev);
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

int PlayList(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm) {
  int failed = 0;
  fz_try(ctx) {
    fz_run_display_list(ctx, list, dev, ctm, fz_infinite_rect, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

SinkDevice* NewDevice(fz_context* ctx) {
  SinkDevice* dev = nullptr;
  fz_var(dev);
  fz_try(ctx) { dev = fz_new_derived_device(ctx, SinkDevice); }
  fz_catch(ctx) { dev = nullptr; }
  return dev;
}

// Gives MuPDF its map of the page tree (page to object and back), so that finding a page parses
// no other page; 0 done. MuPDF (1.21) builds the map by parsing every page at once; the map made
// here comes from the pages' object numbers of the walk that counted them, which released its
// objects as it went, so that opening a long document costs no more memory than a short one. A
// tree with a page that is not an object of its own (MuPDF's map cannot name it) has no map.
int LoadPageTree(fz_context* ctx, fz_document* doc, const std::vector<int>& objects) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
  if (pdf == nullptr || objects.empty() || pdf->page_map_nesting != 0 ||
      std::find(objects.begin(), objects.end(), 0) != objects.end()) {
    return 1;
  }
#else
  return 1;
#endif
  int failed = 0;
  const int count = static_cast<int>(objects.size());
  int* forward = nullptr;
  pdf_rev_page_map* reverse = nullptr;
  fz_var(forward);
  fz_var(reverse);
  fz_try(ctx) {
    forward = fz_malloc_array(ctx, count, int);
    reverse = fz_malloc_array(ctx, count, pdf_rev_page_map);
    for (int page = 0; page < count; ++page) {
      forward[page] = objects[static_cast<std::size_t>(page)];
      reverse[page] = pdf_rev_page_map{page, forward[page]};
    }
    // Found by object number with a binary search.
    std::sort(reverse, reverse + count, [](const pdf_rev_page_map& a, const pdf_rev_page_map& b) {
      return a.object < b.object;
    });
    pdf->map_page_count = count;
    pdf->fwd_page_map = forward;
    pdf->rev_page_map = reverse;
    pdf->page_map_nesting = 1;
  }
  fz_catch(ctx) {
    fz_free(ctx, forward);
    fz_free(ctx, reverse);
    failed = 1;
  }
  return failed;
}

// MuPDF finds a page in its page map by loading the page's object, and keeps the reference it
// took: the page's object would stay parsed for good, one more reference each time the page is
// loaded. A watch holds the page's object across a load of the page; once the page is let go, a
// reference that the load added and left is dropped (MuPDF's own page, let go, holds none).
struct PageObjectWatch {
  pdf_obj* object = nullptr;
  int refs = 0;
};

PageObjectWatch WatchPageObject(fz_context* ctx, fz_document* doc, int index) {
  PageObjectWatch watch;
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->fwd_page_map == nullptr || index < 0 ||
      index >= pdf->map_page_count || pdf->fwd_page_map[index] <= 0) {
    return watch;
  }
  fz_var(watch);
  fz_try(ctx) { watch.object = pdf_load_object(ctx, pdf, pdf->fwd_page_map[index]); }
  fz_catch(ctx) { watch.object = nullptr; }
  watch.refs = pdf_obj_refs(ctx, watch.object);
  return watch;
}

void EndWatch(fz_context* ctx, const PageObjectWatch& watch) {
  if (watch.object == nullptr) return;
  if (pdf_obj_refs(ctx, watch.object) == watch.refs + 1) pdf_drop_obj(ctx, watch.object);
  pdf_drop_obj(ctx, watch.object);
}

bool LooksLikePdf(const std::vector<std::uint8_t>& bytes) {
  const std::size_t window = std::min<std::size_t>(bytes.size(), 1024);
  static constexpr char kHeader[] = "%PDF-";
  return std::search(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(window),
                     kHeader, kHeader + 5) != bytes.begin() + static_cast<std::ptrdiff_t>(window);
}

}  // namespace

std::unique_ptr<PdfDocument> PdfDocument::Open(std::vector<std::uint8_t> bytes,
                                               const std::string& password, OpenStatus* status,
                                               std::string* reason) {
  return Open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), password, status,
              reason);
}

std::unique_ptr<PdfDocument> PdfDocument::Open(
    std::shared_ptr<const std::vector<std::uint8_t>> shared, const std::string& password,
    OpenStatus* status, std::string* reason) {
  if (shared == nullptr) shared = std::make_shared<const std::vector<std::uint8_t>>();
  const std::vector<std::uint8_t>& bytes = *shared;
  if (bytes.empty()) {
    *status = OpenStatus::kEmpty;
    *reason = "the file is empty";
    return nullptr;
  }
  if (!LooksLikePdf(bytes)) {
    *status = OpenStatus::kNotPdf;
    *reason = "the file is not a PDF (no %PDF- header)";
    return nullptr;
  }
  std::unique_ptr<PdfDocument> document(new PdfDocument());
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(shared);
  // A small store: pages are drawn once each, so MuPDF's cache of decoded objects and glyphs
  // need not grow with the document.
  impl->ctx = fz_new_context(&impl->allocator, nullptr, kStoreBytes);
  if (impl->ctx == nullptr) {
    *status = OpenStatus::kUnreadable;
    *reason = "out of memory";
    return nullptr;
  }
  fz_set_warning_callback(impl->ctx, OnWarning, &impl->messages);
  fz_set_error_callback(impl->ctx, OnError, &impl->messages);
  fz_register_document_handlers(impl->ctx);
  if (OpenIn(impl->ctx, impl->bytes->data(), impl->bytes->size(), &impl->doc) != 0 ||
      impl->doc == nullptr) {
    *status = OpenStatus::kUnreadable;
    *reason = "the PDF cannot be read" +
              (impl->messages.last.empty() ? std::string() : " (" + impl->messages.last + ")");
    return nullptr;
  }
  if (fz_needs_password(impl->ctx, impl->doc) &&
      (password.empty() || !fz_authenticate_password(impl->ctx, impl->doc, password.c_str()))) {
    *status = OpenStatus::kNeedsPassword;
    *reason = password.empty() ? "the PDF is encrypted and no password was given"
                               : "the password does not open the PDF";
    return nullptr;
  }
  int pages = 0;
  int repaired = 0;
  std::vector<int> page_objects;
  if (CountPages(impl->ctx, impl->doc, &pages, &repaired, &page_objects) != 0 || pages <= 0) {
    *status = OpenStatus::kUnreadable;
    *reason = "the PDF has no page that can be read";
    return nullptr;
  }
  document->pages_ = pages;
  document->repaired_ = repaired != 0;
  (void)RefuseCostlyFaces(impl->ctx, impl->doc, &document->refused_faces_);
  // The objects parsed from the file are released as pages are read, which takes the page map
  // (without it, finding a page parses the pages before it again). A rebuilt table may hold
  // objects that only the rebuilding made: they stay. The walk's pages make the map only when
  // the page count is theirs.
  if (page_objects.size() != static_cast<std::size_t>(pages)) page_objects.clear();
  if (!document->repaired_ && LoadPageTree(impl->ctx, impl->doc, page_objects) == 0) {
    impl->page_map = true;
    impl->pages_between_releases = kPagesBetweenReleases;
    ReleaseParsedObjects(impl->ctx, impl->doc);
  }
  document->impl_ = std::move(impl);
  *status = OpenStatus::kOpened;
  return document;
}

PdfDocument::~PdfDocument() = default;

const std::shared_ptr<const std::vector<std::uint8_t>>& PdfDocument::Bytes() const {
  return impl_->bytes;
}

void PdfDocument::ShareFaces(std::shared_ptr<FaceTable> table, bool draw_glyphs_ahead) {
  impl_->face_table = std::move(table);
  impl_->draw_glyphs_ahead = draw_glyphs_ahead;
}

std::optional<Box> PdfDocument::PageBox(int index, std::string* problem) {
  fz_rect box{};
  impl_->messages.last.clear();
  bool bound = false;
  if (index >= 0 && index < pages_) {
    const PageObjectWatch watch = WatchPageObject(impl_->ctx, impl_->doc, index);
    bound = Bound(impl_->ctx, impl_->doc, index, &box) == 0;
    EndWatch(impl_->ctx, watch);
    impl_->PageLoaded();
  }
  if (!bound) {
    *problem = impl_->messages.last.empty() ? "the page cannot be read" : impl_->messages.last;
    return std::nullopt;
  }
  if (!(box.x1 > box.x0 && box.y1 > box.y0) || box.x1 - box.x0 > 14400 ||
      box.y1 - box.y0 > 14400) {
    *problem = "the page has no usable size (none, or over 14400 points a side)";
    return std::nullopt;
  }
  return Box{box.x0, box.y0, box.x1, box.y1};
}

PageReport PdfDocument::DrawPage(int index, const Matrix& to_device, PageSink& sink) {
  PageReport report;
  ClipStack clips;
  std::set<std::string> left_out;
  SinkDevice* dev = NewDevice(impl_->ctx);
  if (dev == nullptr) {
    report.problem = "out of memory";
    return report;
  }
  fz_rect bounds = fz_empty_rect;
  impl_->messages.warnings = 0;
  impl_->messages.last.clear();
  const PageObjectWatch watch = WatchPageObject(impl_->ctx, impl_->doc, index);
  fz_page* page = LoadPage(impl_->ctx, impl_->doc, index, &bounds);
  int failed = page == nullptr ? 1 : 0;
  std::set<std::string> notes;
  PageState state;
  state.source = page;
  state.bounds = bounds;
  state.to_device = ToFz(to_device);
  state.page = fz_transform_rect(bounds, state.to_device);
  state.pixels_per_point = std::max(1e-3f, fz_matrix_expansion(state.to_device));
  state.left_out = &left_out;
  state.notes = &notes;
  state.painters = &impl_->painters;
  state.faces = &impl_->faces;
  state.face_table = impl_->face_table.get();
  state.draw_glyphs_ahead = impl_->draw_glyphs_ahead;
  state.recent_images = &impl_->recent_images;
  dev->sink = &sink;
  dev->clips = &clips;
  dev->page = &state;
  dev->ctx = impl_->ctx;
  dev->calls = 0;
  dev->capture = 0;
  dev->capture_box = fz_empty_rect;
  dev->capture_masks = 0;
  dev->capture_ink = fz_empty_rect;
  dev->pending = false;
  dev->pending_last = 0;
  dev->pending_box = fz_empty_rect;
  dev->clip_changes = 0;
  dev->pending_clip_changes = 0;
  fz_cookie cookie{};
  dev->top = state.to_device;
  dev->abandoned = false;
  dev->cookie = &cookie;
  dev->skip = 0;
  dev->base.fill_path = StraightFillPath;
  dev->base.stroke_path = StraightStrokePath;
  dev->base.clip_path = StraightClipPath;
  dev->base.clip_stroke_path = StraightClipStrokePath;
  dev->base.fill_text = StraightFillText;
  dev->base.stroke_text = StraightStrokeText;
  dev->base.clip_text = StraightClipText;
  dev->base.clip_stroke_text = StraightClipStrokeText;
  dev->base.fill_shade = StraightFillShade;
  dev->base.fill_image = StraightFillImage;
  dev->base.fill_image_mask = StraightFillImageMask;
  dev->base.clip_image_mask = StraightClipImageMask;
  dev->base.pop_clip = StraightEnd;
  dev->base.begin_mask = StraightBeginMask;
  dev->base.end_mask = StraightEnd;
  dev->base.begin_group = StraightBeginGroup;
  dev->base.end_group = StraightEnd;
  if (page != nullptr) {
    const int warnings = impl_->messages.warnings;
    if (RunPage(impl_->ctx, page, &dev->base, &cookie) != 0 && !dev->abandoned) failed = 1;
    if (dev->abandoned) {
      // The rest of the page from its display list; the list's reading says how the page read.
      impl_->messages.warnings = warnings;
      impl_->messages.last.clear();
      failed = 0;
      state.list = RecordList(impl_->ctx, page, bounds, &failed);
      dev->skip = dev->calls;
      dev->base.fill_path = ListFillPath;
      dev->base.stroke_path = ListStrokePath;
      dev->base.clip_path = ListClipPath;
      dev->base.clip_stroke_path = ListClipStrokePath;
      dev->base.fill_text = ListFillText;
      dev->base.stroke_text = ListStrokeText;
      dev->base.clip_text = ListClipText;
      dev->base.clip_stroke_text = ListClipStrokeText;
      dev->base.fill_shade = ListFillShade;
      dev->base.fill_image = ListFillImage;
      dev->base.fill_image_mask = ListFillImageMask;
      dev->base.clip_image_mask = ListClipImageMask;
      dev->base.pop_clip = ListPopClip;
      dev->base.begin_mask = ListBeginMask;
      dev->base.end_mask = ListEndMask;
      dev->base.begin_group = ListBeginGroup;
      dev->base.end_group = ListEndGroup;
      if (state.list == nullptr) {
        failed = 1;
      } else if (PlayList(impl_->ctx, state.list, &dev->base, state.to_device) != 0) {
        failed = 1;
      }
    }
    // A region the page ends in (or one a damaged page left open) still prints.
    if (dev->capture > 0) EndCapture(dev);
    try {
      FlushRegion(dev);
      FlushStroke(dev);
    } catch (...) {
      left_out.insert("a region (out of memory)");
    }
  }
  fz_drop_device(impl_->ctx, &dev->base);
  fz_drop_display_list(impl_->ctx, state.list);
  fz_drop_page(impl_->ctx, page);
  EndWatch(impl_->ctx, watch);
  impl_->PageLoaded();
  report.drawn = failed == 0;
  report.damaged = impl_->messages.warnings > 0;
  report.problem = impl_->messages.last;
  if (failed != 0 && report.problem.empty()) {
    report.problem = "the page cannot be read";
  }
  if (clips.Approximated()) {
    left_out.insert("intersections of two curved clips");
  }
  report.left_out.assign(left_out.begin(), left_out.end());
  report.notes.assign(notes.begin(), notes.end());
  return report;
}

}  // namespace vel::pdfin
