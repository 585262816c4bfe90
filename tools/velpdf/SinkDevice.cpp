// The sink device's regions and what its callbacks share (see SinkDevice.h).
#include "tools/velpdf/SinkDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/velpdf/RegionDrawing.h"

namespace vel::pdfin {
namespace {

// The cap on a region's bitmap: 4 << 20 = 4,194,304 pixels, at three bytes each about 12 MiB of
// rows.
constexpr std::int64_t kRegionMaxPixels = std::int64_t{4} << 20;

// The box of the clip in force, in device pixels.
fz_rect ClipBounds(SinkDevice* d) {
  // The box grows no tighter than the clip's parts allow: the page, then its box, then the union
  // of its boxes, then the bounding box of its path's points, control points included.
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
      // A curve carries three points, a close none, a move or line one.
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
  // An empty or non-finite box shows nothing unless it is infinite, which stands for the whole
  // page; the result always lies within the clip's box and so within the page.
  if (fz_is_empty_rect(box) || !std::isfinite(box.x0) || !std::isfinite(box.y0) ||
      !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    // An unbounded drawing (a shading without a box) fills its clip.
    box = fz_is_infinite_rect(box) ? d->page->page : fz_empty_rect;
  }
  return fz_intersect_rect(box, ClipBounds(d));
}

}  // namespace

// The note goes into a set, so the same text noted twice is named once.
void Note(SinkDevice* d, const char* what) { d->page->left_out->insert(what); }

void FlushRegion(SinkDevice* d) {
  // Cleared first, so a region that fails below is dropped rather than drawn again.
  if (!d->pending) return;
  d->pending = false;
  // Rounded outwards to whole device pixels.
  const fz_irect box = fz_irect_from_rect(d->pending_box);
  const std::int64_t w = box.x1 - box.x0;
  const std::int64_t h = box.y1 - box.y0;
  if (w <= 0 || h <= 0) return;
  // A region larger than the cap is drawn at a lower resolution and scaled up by the printer.
  double scale = 1;
  if (w * h > kRegionMaxPixels) {
    // For 4000 x 3000 = 12,000,000 pixels, scale = sqrt(4194304 / 12000000) ≈ 0.591: the bitmap is
    // 2365 x 1774 and the note says 59 %.
    scale = std::sqrt(static_cast<double>(kRegionMaxPixels) / static_cast<double>(w * h));
    d->page->notes->insert("a region of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels is over the cap of 4 megapixels and prints at " +
                           std::to_string(static_cast<int>(scale * 100)) + " % of the resolution");
  }
  // Rounding up keeps the whole box covered; at least one pixel each way.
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
  // Page space to device, the region's corner moved to the origin, then scaled by pw / w and ph /
  // h so the box fills the bitmap.
  const fz_matrix ctm = fz_concat(
      fz_concat(d->page->to_device, fz_translate(static_cast<float>(-box.x0), static_cast<float>(-box.y0))),
      fz_scale(static_cast<float>(static_cast<double>(pw) / static_cast<double>(w)),
               static_cast<float>(static_cast<double>(ph) / static_cast<double>(h))));
  // At the printer's resolution a region is drawn without anti-aliasing, as the printer draws
  // its own edges: a region of black text or line art stays black and white, and goes out at
  // one bit a pixel. One drawn at a lower resolution keeps its smoothed edges.
  const int aa_level = fz_aa_level(d->ctx);
  // The context's level is restored right after drawing, so later drawing keeps its anti-aliasing.
  if (scale == 1) fz_set_aa_level(d->ctx, 0);
  // The list is replayed up to and including call number pending_last; without a list there is
  // nothing to replay and the region is named as left out.
  const bool drawn = d->page->list != nullptr &&
                     DrawPageUpTo(d->ctx, d->page->list, ctm, d->pending_last, rows.get(), pw,
                                  ph, stride);
  fz_set_aa_level(d->ctx, aa_level);
  if (!drawn) {
    Note(d, "a region that cannot be drawn");
    return;
  }
  // The picture and the sink may allocate; no exception may leave here to MuPDF's callback.
  try {
    Picture picture;
    picture.width = pw;
    picture.height = ph;
    picture.target = Box{static_cast<double>(box.x0), static_cast<double>(box.y0),
                         static_cast<double>(box.x1), static_cast<double>(box.y1)};
    picture.rows = rows.get();
    picture.stride = stride;
    picture.shared = std::move(rows);
    // Regions are flushed before the clip stack changes, so the clip in force is the one the
    // region was met under.
    d->sink->Image(picture, d->clips->Current());
  } catch (...) {
    Note(d, "a region (out of memory)");
  }
}

void FlushStroke(SinkDevice* d) {
  PageState& page = *d->page;
  if (!page.stroke_pending) return;
  page.stroke_pending = false;
  d->sink->Stroke(page.stroke, page.stroke_pen, page.stroke_color, d->clips->Current());
  // Emptied so its storage serves the next waiting stroke.
  page.stroke.clear();
}

void Region(SinkDevice* d, fz_rect box) {
  box = RegionBox(d, box);
  if (fz_is_empty_rect(box)) return;
  // Strokes waiting are printed first, so they lie below the region as they did on the page.
  FlushStroke(d);
  if (d->pending) {
    const fz_rect joined = fz_union_rect(d->pending_box, box);
    auto area = [](fz_rect r) {
      return static_cast<double>(r.x1 - r.x0) * static_cast<double>(r.y1 - r.y0);
    };
    // Two 100 x 100 boxes side by side join (20000 ≤ 1.5 × 20000 + 4096); two 10 x 10 boxes 1000
    // pixels apart do not (about 1,020,100 > 4396).
    if (d->pending_clip_changes == d->clip_changes &&
        area(joined) <= 1.5 * (area(d->pending_box) + area(box)) + 4096) {
      d->pending_box = joined;
      // The later call's number, so the joined bitmap includes this drawing too.
      d->pending_last = d->calls;
      return;
    }
    // Otherwise the pending region prints now, and this one waits in its place.
    FlushRegion(d);
  }
  d->pending = true;
  d->pending_box = box;
  d->pending_last = d->calls;
  d->pending_clip_changes = d->clip_changes;
}

void BeginCapture(SinkDevice* d, fz_rect box, bool mask) {
  // The beginning call counts as depth one; CountInCapture nests deeper calls.
  d->capture = 1;
  d->capture_box = box;
  d->capture_masks = mask ? 1 : 0;
  d->capture_ink = fz_empty_rect;
}

void Contribute(SinkDevice* d, fz_rect box) {
  // What draws a soft mask's definition does not show on the page.
  if (d->capture_masks > 0) return;
  if (fz_is_infinite_rect(box) || !std::isfinite(box.x0) || !std::isfinite(box.y0) ||
      !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    // An unbounded drawing covers the whole box the region may show.
    box = d->capture_box;
  }
  d->capture_ink = fz_union_rect(d->capture_ink, box);
}

void EndCapture(SinkDevice* d) {
  // The region covers only what was drawn and could show; nothing drawn means no region.
  const fz_rect box = fz_intersect_rect(d->capture_box, d->capture_ink);
  if (!fz_is_empty_rect(box)) Region(d, box);
}

bool CountInCapture(SinkDevice* d, bool begins) {
  // Each call is counted, inside a region too, so the numbers match those of the counting device
  // that replays the list.
  ++d->calls;
  if (d->capture == 0) return false;
  if (begins) ++d->capture;
  return true;
}

bool CountEndInCapture(SinkDevice* d) {
  ++d->calls;
  if (d->capture == 0) return false;
  // Only the outermost end turns the capture into a region.
  if (--d->capture == 0) EndCapture(d);
  return true;
}

bool FlushBeforeDrawing(SinkDevice* d) {
  // With an empty clip the pending region and strokes keep waiting.
  if (d->clips->Current().empty) return false;
  FlushRegion(d);
  FlushStroke(d);
  return true;
}

void FlushBeforeClip(SinkDevice* d) {
  FlushRegion(d);
  FlushStroke(d);
  // A region joins a pending one only when this count has not moved between them.
  ++d->clip_changes;
}

SinkDevice* NewSinkDevice(fz_context* ctx, PageSink* sink, ClipStack* clips, PageState* page,
                          fz_cookie* cookie) {
  SinkDevice* dev = nullptr;
  // Keeps dev's value across MuPDF's long jump out of fz_try.
  fz_var(dev);
  fz_try(ctx) { dev = fz_new_derived_device(ctx, SinkDevice); }
  fz_catch(ctx) { dev = nullptr; }
  // Null here is the no-memory answer the header promises.
  if (dev == nullptr) return nullptr;
  dev->sink = sink;
  dev->clips = clips;
  dev->page = page;
  dev->ctx = ctx;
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
  dev->abandoned = false;
  dev->cookie = cookie;
  dev->skip = 0;
  return dev;
}

}  // namespace vel::pdfin
