// Stand-in engine drawing objects: paths with their record enumeration, clip regions, brushes
// with their realization through the driver, colour translations and transforms.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/CallLog.h"
#include "platform/engine/EngineLedger.h"
#include "platform/engine/EngineObjects.h"

using vel::platform::LogCall;
using vel::platform::ShouldFail;
namespace engine = vel::platform::engine;
namespace detail = vel::platform::engine::detail;

namespace vel::platform::engine {
namespace {

std::mutex g_settings_mutex;
ObjectSettings g_settings;
std::atomic<ULONG> g_record_points{64};

}  // namespace

void SetObjectSettings(const ObjectSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  g_settings = settings;
  // The floor of 4 leaves a Bézier record that begins a figure room for its start point and one
  // whole curve (4 − 1 = 3 points); with 3 that room would round down to 0, and AddRun would take
  // no points and never finish.
  g_record_points = std::max<ULONG>(settings.path_record_points, 4);
}

ObjectSettings GetObjectSettings() {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  return g_settings;
}

XformSpec FontTransform(double em_pixels, double units_per_em, double escapement, double width) {
  // k is pixels per font unit, e.g. 32 pixels over 2048 units gives 0.015625; a zero units_per_em
  // gives a matrix of all zeros rather than a division by zero.
  double k = units_per_em != 0 ? em_pixels / units_per_em : 0;
  // fmod keeps the sign of escapement, so −90 comes out as −90 and is lifted to 270, which puts
  // every finite angle in [0, 360).
  double turn = std::fmod(escapement, 360.0);
  if (turn < 0) {
    turn += 360;
  }
  double c = 0;
  double s = 0;
  // Quarter turns take exact sines and cosines, so 90 degrees gives a cosine of exactly 0 rather
  // than the small residue std::cos leaves.
  if (turn == 0) {
    c = 1;
  } else if (turn == 90) {
    s = 1;
  } else if (turn == 180) {
    c = -1;
  } else if (turn == 270) {
    s = -1;
  } else {
    double radians = turn * 3.14159265358979323846 / 180;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  // Width scales the first row only; e.g. with k = 1 and width 2 the matrix is {2, 0, 0, 1} at 0
  // degrees and {0, −2, 1, 0} at 90 degrees.
  return XformSpec{k * width * c, -k * width * s, k * s, k * c, 0, 0};
}

namespace detail {
namespace {

std::atomic<bool> g_poison{false};
// Source of the iUniq stamps of clips and translations; the first object built gets 1 and each
// later one the next value.
std::atomic<ULONG> g_uniq{1};
constexpr ULONG kBrushTag = 0x68726245;  // "Ebrh"

// Appends one run of points as records of at most `limit` points; Bézier records hold whole
// curves (threes), and the first record of a figure starts with the figure's start point.
void AddRun(Path& path, const PathRun& run, POINTFIX translate, bool first, POINTFIX start,
            ULONG limit) {
  // With limit 64 and a figure's first run of 100 line points, the first record holds the start
  // point and 63 points and the second the other 37; as Béziers the 100 points are cut to 99,
  // giving 63 and then 36.
  std::size_t at = 0;
  std::size_t total = run.points.size();
  if (run.beziers) {
    total -= total % 3;
  }
  bool begin = first;
  // A do-while, so a run with no whole curve (one or two Bézier points) still yields a record: the
  // start point alone when it begins the figure, no points otherwise.
  do {
    ULONG room = limit - (begin ? 1 : 0);
    if (run.beziers) {
      room -= room % 3;
    }
    std::size_t take = std::min<std::size_t>(room, total - at);
    Path::Record record{(begin ? PD_BEGINSUBPATH : 0) | (run.beziers ? PD_BEZIERS : 0),
                        static_cast<std::uint32_t>(path.points.size()), 0};
    if (begin) {
      path.points.push_back(POINTFIX{start.x + translate.x, start.y + translate.y});
    }
    for (std::size_t i = 0; i < take; ++i) {
      const POINTFIX& p = run.points[at + i];
      path.points.push_back(POINTFIX{p.x + translate.x, p.y + translate.y});
    }
    record.count = static_cast<std::uint32_t>(path.points.size()) - record.first;
    path.records.push_back(record);
    at += take;
    begin = false;
  } while (at < total);
}

}  // namespace

void SetPoison(bool on) { g_poison = on; }

Path::~Path() { PoisonVector(points); }

Clip::~Clip() { PoisonVector(rectangles); }

Xlate::~Xlate() { PoisonVector(table); }

bool Poison() { return g_poison.load(std::memory_order_relaxed); }

void BuildPath(Path& path, const PathSpec& spec, POINTFIX translate) {
  // A Path may be rebuilt while in use, so the old points go through PoisonVector and every field,
  // the enumeration cursor included, is reset first.
  PoisonVector(path.points);
  path.po = PATHOBJ{};
  path.records.clear();
  path.points.clear();
  path.next = 0;
  // Read once, so every record of this path obeys the same limit even if SetObjectSettings runs
  // meanwhile.
  ULONG limit = g_record_points.load(std::memory_order_relaxed);
  // Room for every point and record at once: one allocation each (none when reused).
  std::size_t points = 0;
  std::size_t records = 0;
  for (const PathFigure& figure : spec) {
    ++points;
    for (const PathRun& run : figure.runs) {
      points += run.points.size();
      // An estimate of the records a run splits into; reserve is only a hint, so a low guess costs
      // a reallocation and nothing else.
      records += run.points.size() / (limit > 4 ? limit - 4 : 1) + 1;
    }
    // One more per figure covers the single-point record made for a figure whose runs hold no
    // points.
    ++records;
  }
  path.points.reserve(points);
  path.records.reserve(records);
  ULONG curves = 0;
  for (const PathFigure& figure : spec) {
    bool first = true;
    for (const PathRun& run : figure.runs) {
      // Empty runs add no record and do not count as the figure's first run, so the start point
      // goes with the next non-empty run.
      if (run.points.empty()) {
        continue;
      }
      AddRun(path, run, translate, first, figure.start, limit);
      // Bézier curves count in whole threes, matching the trailing points AddRun drops; each line
      // point counts as one curve.
      curves += run.beziers ? static_cast<ULONG>(run.points.size() / 3)
                            : static_cast<ULONG>(run.points.size());
      if (run.beziers) {
        path.po.fl |= PO_BEZIERS;
      }
      first = false;
    }
    if (first) {  // a figure of its start point alone
      // The record is pushed before its point, so its first index is that point's index.
      path.records.push_back(
          Path::Record{PD_BEGINSUBPATH, static_cast<std::uint32_t>(path.points.size()), 1});
      path.points.push_back(POINTFIX{figure.start.x + translate.x, figure.start.y + translate.y});
    }
    // Each figure has pushed at least one record by now, so back() is its last record; an empty
    // spec never gets here and leaves the path with no records.
    path.records.back().flags |= PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0);
  }
  path.po.cCurves = curves;
}

std::unique_ptr<Path> MakePath(const PathSpec& spec, POINTFIX translate) {
  auto path = std::make_unique<Path>();
  BuildPath(*path, spec, translate);
  return path;
}

// The cast reaches the Path only when ppo is the po member at its start, as CLIPOBJ_ppoGetPath
// hands out.
Path* PathOf(PATHOBJ* ppo) { return reinterpret_cast<Path*>(ppo); }

// Rewrites rectangles as disjoint ones in bands from top to bottom, each band's rectangles sorted
// left to right; empty input rectangles contribute nothing.
std::vector<RECTL> NormaliseRegion(const std::vector<RECTL>& rectangles) {
  std::vector<LONG> edges;
  for (const RECTL& r : rectangles) {
    if (r.left < r.right && r.top < r.bottom) {
      edges.push_back(r.top);
      edges.push_back(r.bottom);
    }
  }
  // Every distinct top and bottom is a band edge, so each input rectangle either covers a whole
  // band or misses it.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<RECTL> result;
  std::vector<std::pair<LONG, LONG>> spans;
  std::vector<std::pair<LONG, LONG>> previous;
  std::size_t previous_first = 0;
  // E.g. {0,0,10,10} and {5,0,15,5} give edges 0, 5, 10: band 0–5 merges (0,10) and (5,15) into
  // (0,15), band 5–10 holds (0,10), so the result is {0,0,15,5} and {0,5,10,10}.
  for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
    LONG top = edges[band];
    LONG bottom = edges[band + 1];
    spans.clear();
    for (const RECTL& r : rectangles) {
      if (r.left < r.right && r.top <= top && r.bottom >= bottom) {
        spans.emplace_back(r.left, r.right);
      }
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& span : spans) {
      // Spans that overlap or only touch, such as (0,5) and (5,8), are joined into one.
      if (!merged.empty() && span.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, span.second);
      } else {
        merged.push_back(span);
      }
    }
    // A band with the same spans as the one just above it, touching it, grows that band.
    if (!merged.empty() && merged == previous && !result.empty() &&
        result.back().bottom == top) {
      // The previous band's rectangles start at previous_first; each is lengthened down to this
      // band's bottom.
      for (std::size_t i = previous_first; i < result.size(); ++i) {
        result[i].bottom = bottom;
      }
      continue;
    }
    // A band with no spans still resets previous, so rectangles on either side of a gap are never
    // joined.
    previous_first = result.size();
    for (const auto& span : merged) {
      result.push_back(RECTL{span.first, top, span.second, bottom});
    }
    previous = std::move(merged);
  }
  return result;
}

namespace {

// The result is inverted when a and b do not meet; callers test it with Empty.
RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECTL PathBounds(const Path& path) {
  if (path.points.empty()) {
    return RECTL{0, 0, 0, 0};
  }
  // Points are 28.4 fixed point; the bounds are floored at left and top and rounded up at right
  // and bottom, so x from 17 to 40 (1.0625 to 2.5 pixels) gives left 1 and right 3.
  RECTL r{path.points[0].x, path.points[0].y, path.points[0].x, path.points[0].y};
  for (const POINTFIX& p : path.points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  // Whole pixels that the fixed-point bounds touch.
  return RECTL{r.left >> 4, r.top >> 4, (r.right + 15) >> 4, (r.bottom + 15) >> 4};
}

}  // namespace

// Fills clip for drawing within bounds on a surface, both in surface pixels, with the spec's
// rectangles or path moved by translate; returns false when nothing of the clip falls inside
// bounds cut to the surface.
bool BuildClip(Clip& clip, const ClipSpec& spec, POINTL translate, const RECTL& surface,
               const RECTL& bounds) {
  PoisonVector(clip.rectangles);
  clip.co = CLIPOBJ{};
  clip.rectangles.clear();
  clip.path.reset();
  clip.next = 0;
  // A fresh stamp on every build, so a reused Clip never carries an earlier build's iUniq.
  clip.co.iUniq = g_uniq.fetch_add(1, std::memory_order_relaxed);
  RECTL cut_bounds = Intersect(bounds, surface);
  // When bounds miss the surface, the clip is left with no rectangles and only its new iUniq set.
  if (Empty(cut_bounds)) {
    return false;
  }
  if (spec.path) {
    // translate is in pixels and the path in 28.4 fixed point, hence the factor 16.
    clip.path = MakePath(*spec.path, POINTFIX{translate.x * 16, translate.y * 16});
    RECTL path_bounds = Intersect(PathBounds(*clip.path), surface);
    clip.co.iDComplexity = DC_COMPLEX;
    clip.co.iFComplexity = FC_COMPLEX;
    clip.co.iMode = TC_PATHOBJ;
    clip.co.fjOptions = spec.alternate ? OC_PATH_ALTERNATE : 0;
    clip.co.rclBounds = path_bounds;
    // The path's pixel bounds stand as the one rectangle, so rectangle enumeration of a path clip
    // yields those bounds.
    clip.rectangles.push_back(path_bounds);
    return !Empty(Intersect(path_bounds, cut_bounds));
  }
  std::vector<RECTL> rectangles;
  if (spec.rectangles.empty()) {
    // An absent list means the whole surface; when the drawing bounds lie within it, nothing needs
    // clipping and the clip is trivial.
    if (Inside(bounds, surface)) {
      clip.co.iDComplexity = DC_TRIVIAL;
      clip.co.rclBounds = surface;
      clip.rectangles.push_back(surface);
      return true;
    }
    // Otherwise the surface goes through normalisation as a single rectangle and ends as DC_RECT.
    rectangles.push_back(surface);
  } else {
    for (RECTL r : spec.rectangles) {
      r.left += translate.x;
      r.right += translate.x;
      r.top += translate.y;
      r.bottom += translate.y;
      // Each rectangle is cut to the surface first; one wholly off it becomes empty and
      // NormaliseRegion drops it.
      rectangles.push_back(Intersect(r, surface));
    }
  }
  clip.rectangles = NormaliseRegion(rectangles);
  // With no rectangle left, the clip keeps no bounds or mode.
  if (clip.rectangles.empty()) {
    return false;
  }
  RECTL all = clip.rectangles[0];
  for (const RECTL& r : clip.rectangles) {
    all.left = std::min(all.left, r.left);
    all.top = std::min(all.top, r.top);
    all.right = std::max(all.right, r.right);
    all.bottom = std::max(all.bottom, r.bottom);
  }
  clip.co.rclBounds = all;
  clip.co.iMode = TC_RECTANGLES;
  // Complexity follows the normalised count, so two input rectangles that merge into one still
  // give DC_RECT.
  if (clip.rectangles.size() == 1) {
    clip.co.iDComplexity = DC_RECT;
    clip.co.iFComplexity = FC_RECT;
  } else {
    clip.co.iDComplexity = DC_COMPLEX;
    clip.co.iFComplexity = FC_COMPLEX;
  }
  return !Empty(Intersect(all, cut_bounds));
}

std::unique_ptr<Clip> MakeClip(const ClipSpec& spec, POINTL translate, const RECTL& surface,
                               const RECTL& bounds, bool* outside) {
  // outside must be non-null; it is set when BuildClip finds nothing to draw, and the clip is
  // returned either way.
  auto clip = std::make_unique<Clip>();
  *outside = !BuildClip(*clip, spec, translate, surface, bounds);
  return clip;
}

Clip* ClipOf(CLIPOBJ* pco) { return reinterpret_cast<Clip*>(pco); }

std::unique_ptr<Xlate> MakeXlate(const XlateSpec& spec) {
  auto xlate = std::make_unique<Xlate>();
  xlate->xo.iUniq = g_uniq.fetch_add(1, std::memory_order_relaxed);
  // No entries make the translation an identity.
  xlate->xo.flXlate = spec.entries.empty() ? XO_TRIVIAL : XO_TABLE;
  xlate->xo.iSrcType = spec.source_type;
  xlate->xo.iDstType = spec.destination_type;
  xlate->table = spec.entries;
  xlate->xo.cEntries = static_cast<ULONG>(xlate->table.size());
  // pulXlate points into the Xlate's own table, valid while the Xlate lives; null_table hides the
  // table from pulXlate only, and XLATEOBJ_iXlate and XLATEOBJ_piVector still use it.
  xlate->xo.pulXlate = spec.null_table || xlate->table.empty() ? nullptr : xlate->table.data();
  return xlate;
}

std::unique_ptr<Xform> MakeXform(const XformSpec& spec) {
  auto xform = std::make_unique<Xform>();
  // Stored as m11, m12, m21, m22, dx, dy, the order in which the XFORMOBJ functions read m by
  // index.
  double m[6] = {spec.m11, spec.m12, spec.m21, spec.m22, spec.dx, spec.dy};
  std::memcpy(xform->m, m, sizeof m);
  return xform;
}

namespace {

// The 8 × 8 hatch patterns, one byte a row from the top, most significant bit leftmost; a set
// bit is the hatch colour (translation entry 1), a clear bit the background (entry 0).
constexpr BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

// realized comes from EngAllocMem in BRUSHOBJ_pvAllocRbrush and pattern from MakeBitmapSurface;
// each is released only when set.
Brush::~Brush() {
  if (realized != nullptr) {
    EngFreeMem(realized);
  }
  if (pattern != nullptr) {
    EngDeleteSurface(pattern);
  }
}

void SetUpBrush(Brush& made, const BrushSpec& spec, PFN_DrvRealizeBrush realize, SURFOBJ* target,
                bool copy_bits) {
  Brush* brush = &made;
  brush->kind = spec.kind;
  brush->realize = realize;
  brush->target = target;
  brush->bo.flColorType = 0;
  switch (spec.kind) {
    case BrushKind::kNone:
    case BrushKind::kSolid:
      // The top byte is masked off, e.g. 0xFF123456 becomes 0x00123456; a kNone brush carries a
      // solid colour too, so it is never realized.
      brush->bo.iSolidColor = spec.color & 0x00FFFFFF;
      break;
    case BrushKind::kHatch: {
      // 0xFFFFFFFF marks a brush that is no solid colour, the only kind BRUSHOBJ_pvGetRbrush
      // realizes.
      brush->bo.iSolidColor = 0xFFFFFFFF;
      // Styles beyond HS_DIAGCROSS are clamped to it, keeping the index within the six rows of
      // kHatches.
      brush->hatch = std::min<ULONG>(spec.hatch, HS_DIAGCROSS);
      // An 8 × 8 one-bit bitmap with rows padded to four bytes, hence 32 bytes with each pattern
      // byte at row × 4 and the padding left zero.
      BitmapSpec bits{BMF_1BPP, 8, 8, true, std::vector<BYTE>(32, 0)};
      for (int row = 0; row < 8; ++row) {
        bits.bits[static_cast<std::size_t>(row) * 4] = kHatches[brush->hatch][row];
      }
      brush->pattern = MakeBitmapSurface(bits, true);
      XlateSpec xlate;
      xlate.source_type = PAL_INDEXED;
      xlate.entries = {spec.background, spec.color};
      brush->xlate = MakeXlate(xlate);
      break;
    }
    case BrushKind::kPattern: {
      brush->bo.iSolidColor = 0xFFFFFFFF;
      // HS_DDI_MAX as the hatch index tells the driver the brush is a bitmap pattern, not a hatch.
      brush->hatch = HS_DDI_MAX;
      brush->pattern = MakeBitmapSurface(spec.pattern, copy_bits);
      XlateSpec xlate;
      xlate.source_type = PAL_INDEXED;
      // Pattern index i translates to palette entry i.
      xlate.entries = spec.palette;
      brush->xlate = MakeXlate(xlate);
      break;
    }
  }
}

std::unique_ptr<Brush> MakeBrush(const BrushSpec& spec, PFN_DrvRealizeBrush realize,
                                 SURFOBJ* target, bool copy_bits) {
  auto brush = std::make_unique<Brush>();
  SetUpBrush(*brush, spec, realize, target, copy_bits);
  return brush;
}

Brush* BrushOf(BRUSHOBJ* pbo) { return reinterpret_cast<Brush*>(pbo); }

}  // namespace detail
}  // namespace vel::platform::engine

// --- Paths ------------------------------------------------------------------------------------

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo != nullptr) {
    // Rewinds so the next PATHOBJ_bEnum returns the first record again.
    detail::PathOf(ppo)->next = 0;
  }
}

// One record per call, returning TRUE while more follow; the last record comes with FALSE, and a
// call past the end, or on a path with no records, returns FALSE with zeroed data.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppo == nullptr || ppd == nullptr) {
    return FALSE;
  }
  detail::Path* path = detail::PathOf(ppo);
  if (path->next >= path->records.size()) {
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    return FALSE;
  }
  const detail::Path::Record& record = path->records[path->next++];
  ppd->flags = record.flags;
  ppd->count = record.count;
  // Points into the path's own storage, valid until the path is rebuilt or deleted.
  ppd->pptfx = path->points.data() + record.first;
  return path->next < path->records.size() ? TRUE : FALSE;
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTL* prcl) {
  if (ppo == nullptr || prcl == nullptr) {
    return;
  }
  const detail::Path* path = detail::PathOf(ppo);
  *prcl = RECTL{0, 0, 0, 0};
  // An empty path reports the zero rectangle; otherwise the bounds are rounded outward to whole
  // pixels as in PathBounds.
  if (path->points.empty()) {
    return;
  }
  RECTL r{path->points[0].x, path->points[0].y, path->points[0].x, path->points[0].y};
  for (const POINTFIX& p : path->points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  *prcl = RECTL{r.left >> 4, r.top >> 4, (r.right + 15) >> 4, (r.bottom + 15) >> 4};
}

void EngDeletePath(PATHOBJ* ppo) {
  if (ppo == nullptr) {
    return;
  }
  detail::Path* path = detail::PathOf(ppo);
  // Only paths handed out by CLIPOBJ_ppoGetPath are counted in the ledger, so only their deletion
  // is recorded.
  if (path->ledgered) {
    detail::CountDeleted(detail::Kind::kPath, path->generation);
  }
  delete path;
}

// --- Clips ------------------------------------------------------------------------------------

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG cLimit) {
  if (pco == nullptr) {
    return 0;
  }
  detail::Clip* clip = detail::ClipOf(pco);
  // The unnamed arguments are ignored, so rectangles always come in stored band order.
  clip->next = 0;
  auto count = static_cast<ULONG>(clip->rectangles.size());
  // A zero cLimit means no limit; above a non-zero limit the count is given as 0xFFFFFFFF, e.g.
  // for 12 rectangles with cLimit 10.
  return cLimit != 0 && count > cLimit ? 0xFFFFFFFF : count;
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  // Too small a buffer returns FALSE without writing even the count.
  if (pco == nullptr || pul == nullptr || cj < sizeof(ULONG)) {
    return FALSE;
  }
  detail::Clip* clip = detail::ClipOf(pco);
  auto* rects = reinterpret_cast<ENUMRECTS*>(pul);
  // The buffer holds a ULONG count and then RECTLs: cj = 4 + 8 × 16 = 132 bytes gives room for 8.
  std::size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  // next never passes the count, so the subtraction does not wrap; once all are out, calls return
  // FALSE with c = 0.
  std::size_t take = std::min(room, clip->rectangles.size() - clip->next);
  for (std::size_t i = 0; i < take; ++i) {
    rects->arcl[i] = clip->rectangles[clip->next + i];
  }
  rects->c = static_cast<ULONG>(take);
  clip->next += take;
  return clip->next < clip->rectangles.size() ? TRUE : FALSE;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (ShouldFail("CLIPOBJ_ppoGetPath") || pco == nullptr) {
    LogCall("CLIPOBJ_ppoGetPath = null");
    return nullptr;
  }
  detail::Clip* clip = detail::ClipOf(pco);
  std::unique_ptr<detail::Path> path;
  // A path clip yields a copy of its stored path with a rewound cursor, so enumerating the copy
  // leaves the clip's path untouched.
  if (clip->path != nullptr) {
    path = std::make_unique<detail::Path>(*clip->path);
    path->next = 0;
  } else {
    engine::PathSpec spec;
    // Each rectangle becomes a closed figure from top-left through top-right, bottom-right and
    // bottom-left; a clip with no rectangles gives a path with no records.
    for (const RECTL& r : clip->rectangles) {
      engine::PathFigure figure;
      figure.start = engine::Fix(r.left, r.top);
      figure.runs.push_back(engine::PathRun{
          false,
          {engine::Fix(r.right, r.top), engine::Fix(r.right, r.bottom),
           engine::Fix(r.left, r.bottom)}});
      figure.closed = true;
      spec.push_back(std::move(figure));
    }
    path = detail::MakePath(spec);
  }
  // The caller owns the path and frees it with EngDeletePath, which counts it off the ledger
  // because of this flag.
  path->ledgered = true;
  path->generation = detail::CountCreated(detail::Kind::kPath);
  return &path.release()->po;
}

// --- Brushes ----------------------------------------------------------------------------------

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) {
    return nullptr;
  }
  detail::Brush* brush = detail::BrushOf(pbo);
  // Realization is tried at most once per brush, only for hatch and pattern brushes with a
  // callback; after a failed try pvRbrush stays null.
  if (pbo->pvRbrush == nullptr && !brush->realize_tried && brush->realize != nullptr &&
      pbo->iSolidColor == 0xFFFFFFFF) {
    brush->realize_tried = true;
    SURFOBJ* pattern = brush->pattern != nullptr ? &detail::SurfaceOf(brush->pattern)->so : nullptr;
    // Success needs both TRUE from the callback and a block set through BRUSHOBJ_pvAllocRbrush.
    BOOL ok = brush->realize(pbo, brush->target, pattern, nullptr,
                             brush->xlate != nullptr ? &brush->xlate->xo : nullptr, brush->hatch);
    if (ok && brush->realized != nullptr) {
      pbo->pvRbrush = brush->realized;
    }
  }
  return pbo->pvRbrush;
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (ShouldFail("BRUSHOBJ_pvAllocRbrush") || pbo == nullptr) {
    LogCall("BRUSHOBJ_pvAllocRbrush = null");
    return nullptr;
  }
  detail::Brush* brush = detail::BrushOf(pbo);
  // A second allocation frees the first, so a brush holds at most one block.
  if (brush->realized != nullptr) {
    EngFreeMem(brush->realized);
  }
  brush->realized = EngAllocMem(0, cj, detail::kBrushTag);
  return brush->realized;
}

// Hatch and pattern brushes report 0xFFFFFFFF.
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo == nullptr ? 0 : pbo->iSolidColor; }

// --- Translations -----------------------------------------------------------------------------

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (pxlo == nullptr) {
    return iColor;
  }
  const auto* xlate = reinterpret_cast<detail::Xlate*>(pxlo);
  // A null translation or an index beyond the table passes the colour through, so an empty table
  // acts as the identity.
  return iColor < xlate->table.size() ? xlate->table[iColor] : iColor;
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  if (pxlo == nullptr) {
    return nullptr;
  }
  auto* xlate = reinterpret_cast<detail::Xlate*>(pxlo);
  // Returns the table whenever it has entries, even when null_table left pulXlate null.
  return xlate->table.empty() ? nullptr : xlate->table.data();
}

// --- Transforms -------------------------------------------------------------------------------

namespace {

LONG RoundAway(double value) {
  // Halves round away from zero: 2.5 gives 3 and −2.5 gives −3.
  double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  // NaN is the only value unequal to itself and maps to 0; infinities are clamped to the LONG
  // range below.
  if (!(rounded == rounded)) {
    return 0;
  }
  return static_cast<LONG>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

ULONG Complexity(const double* m) {
  // Any off-diagonal term makes the transform general; otherwise a diagonal other than 1 is a
  // scale, whatever the offset.
  if (m[1] != 0 || m[2] != 0) {
    return GX_GENERAL;
  }
  if (m[0] != 1 || m[3] != 1) {
    return GX_SCALE;
  }
  return m[4] != 0 || m[5] != 0 ? GX_OFFSET : GX_IDENTITY;
}

}  // namespace

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (pxo == nullptr || pvIn == nullptr || pvOut == nullptr) {
    return FALSE;
  }
  const double* m = reinterpret_cast<detail::Xform*>(pxo)->m;
  // Points map as row vectors: x' = x·a + y·c + dx and y' = x·b + y·d + dy.
  double a = m[0], b = m[1], c = m[2], d = m[3], dx = m[4], dy = m[5];
  if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
    double det = a * d - b * c;
    if (det == 0) {
      return FALSE;
    }
    // The inverse of the 2 × 2 part, with the offset sent back through it; e.g. a = d = 2 and dx =
    // 10 invert to 0.5 with offset −5, taking x = 30 to 10.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  // XF_INV_FXTOL reads 28.4 fixed-point input and divides it by 16; XF_LTOFX writes fixed-point
  // output, multiplying by 16.
  double in_scale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double out_scale = iMode == XF_LTOFX ? 16.0 : 1.0;
  // Modes past XF_INV_FXTOL are refused; for the inverse modes a singular matrix was already
  // refused above.
  if (iMode > XF_INV_FXTOL) {
    return FALSE;
  }
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  // Each point is read whole before its slot is written, so pvIn and pvOut may be the same array.
  for (ULONG i = 0; i < cPoints; ++i) {
    double x = in[i].x * in_scale;
    double y = in[i].y * in_scale;
    LONG nx = RoundAway((x * a + y * c + dx) * out_scale);
    LONG ny = RoundAway((x * b + y * d + dy) * out_scale);
    out[i] = POINTL{nx, ny};
  }
  return TRUE;
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  if (pxo == nullptr || pxfo == nullptr) {
    return DDI_ERROR;
  }
  const double* m = reinterpret_cast<detail::Xform*>(pxo)->m;
  FLOATOBJ* out[6] = {&pxfo->eM11, &pxfo->eM12, &pxfo->eM21, &pxfo->eM22, &pxfo->eDx, &pxfo->eDy};
  for (int i = 0; i < 6; ++i) {
    vel::platform::engine_detail::Store(out[i], m[i]);
  }
  // The complexity comes from the stored doubles, not the converted values.
  return Complexity(m);
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (pxo == nullptr || pxform == nullptr) {
    return DDI_ERROR;
  }
  const double* m = reinterpret_cast<detail::Xform*>(pxo)->m;
  FLOATL* out[6] = {&pxform->eM11, &pxform->eM12, &pxform->eM21,
                    &pxform->eM22, &pxform->eDx,  &pxform->eDy};
  for (int i = 0; i < 6; ++i) {
    // FLOATL receives the float's bits through memcpy; narrowing to float may round the stored
    // doubles.
    auto value = static_cast<float>(m[i]);
    std::memcpy(out[i], &value, sizeof value);
  }
  return Complexity(m);
}
