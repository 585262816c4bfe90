// Drawing a page up to one of its drawing calls, for the regions of a page that have no print
// call of their own.
//
// MuPDF reports errors by long jumps: the calls that may throw are made inside fz_try, and the
// forwarding callbacks hold nothing with a destructor.
#include "tools/velpdf/RegionDrawing.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "tools/velpdf/DeviceCalls.h"
#include "tools/velpdf/HeapBudget.h"
#include "tools/velpdf/TileCells.h"

namespace vel::pdfin {
namespace {

// About the bytes of one band. A band is drawn by running the region's calls again, so bands
// much smaller cost time on regions below many calls; much larger, MuPDF's layers for a shading
// or group of the whole band (four bytes a pixel and more) outweigh the region's own pixels.
constexpr std::size_t kBandBytes = std::size_t{2} << 20;

// Region rows of at least this many bytes are pages of their own (see NewRegionRows).
constexpr std::size_t kOwnPagesBytes = std::size_t{1} << 20;

// The depth up to which the cut device remembers which groups it did not pass on; a group
// deeper than that passes as it is.
constexpr int kKeptGroups = 1024;

// The device a region is drawn through: it counts calls as the sink device does and passes them
// to MuPDF's draw device up to the region's last one; after it only the ends of what was begun
// before pass, so every clip, mask and group below the region is finished.
struct CutDevice {
  fz_device base;
  fz_device* target;
  long calls;
  long last;
  int dropped;  // clips, masks and groups begun after the last call
  // Tiling patterns of more cells than the draw device can place, open: what they draw is not
  // passed on (the sink device left them out).
  int unplaced;
  // Groups open, and which of those up to kKeptGroups deep are plain (not passed on).
  int groups;
  fz_rect band;  // the band's pixels in the region's space
  std::uint64_t plain[kKeptGroups / 64];
};

// A group that is neither isolated nor knocks out, blends normally, is opaque and blends in the
// page's colours draws as its content drawn straight into what is below it. The draw device would
// make a layer of the band for it, copy what is below into it and composite it back: groups nested
// eighty deep took eighty layers of each band. Such a group passes only its content.
bool Plain(fz_colorspace* space, int isolated, int knockout, int blendmode, float alpha) {
  return space == nullptr && isolated == 0 && knockout == 0 && blendmode == FZ_BLEND_NORMAL &&
         alpha == 1;
}

CutDevice* Cut(fz_device* dev) { return reinterpret_cast<CutDevice*>(dev); }

// Counts the call; true when it passes to the draw device.
bool Passes(CutDevice* c, CallNesting nesting) {
  if (++c->calls <= c->last) return true;
  switch (nesting) {
    case CallNesting::kDraws:
      return false;
    case CallNesting::kBegins:
      // Its end is dropped too.
      ++c->dropped;
      return false;
    case CallNesting::kEnds:
      if (c->dropped > 0) {
        --c->dropped;
        return false;
      }
      return true;
    case CallNesting::kEndsMaskDefinition:
      // A mask begun after the last call was dropped with its end; one begun before it is ended.
      return c->dropped == 0;
  }
  return false;
}

CutDevice* NewCutDevice(fz_context* ctx) {
  CutDevice* dev = nullptr;
  fz_var(dev);
  fz_try(ctx) { dev = fz_new_derived_device(ctx, CutDevice); }
  fz_catch(ctx) { dev = nullptr; }
  if (dev == nullptr) return nullptr;
  // Each call passes to MuPDF's own call of the draw device (whose failure jumps over this frame,
  // which holds nothing to destroy).
#define VEL_CUT_CALL(member, Name, nesting, what)                                 \
  dev->base.member = [](fz_context* ctx, fz_device* self, auto... args) {         \
    CutDevice* cut = Cut(self);                                                   \
    if (Passes(cut, CallNesting::nesting) && cut->unplaced == 0) {                \
      KeepStoreSmall(ctx);                                                        \
      fz_##member(ctx, cut->target, args...);                                     \
    }                                                                             \
  };
  VEL_DEVICE_CALLS(VEL_CUT_CALL)
#undef VEL_CUT_CALL
  dev->base.begin_group = [](fz_context* ctx, fz_device* self, fz_rect area, fz_colorspace* space,
                             int isolated, int knockout, int blendmode, float alpha) {
    CutDevice* cut = Cut(self);
    if (!Passes(cut, CallNesting::kBegins) || cut->unplaced > 0) return;
    const int depth = cut->groups++;
    if (depth >= kKeptGroups) {
      fz_begin_group(ctx, cut->target, area, space, isolated, knockout, blendmode, alpha);
      return;
    }
    const std::uint64_t bit = std::uint64_t{1} << (depth % 64);
    if (Plain(space, isolated, knockout, blendmode, alpha)) {
      cut->plain[depth / 64] |= bit;
      return;
    }
    cut->plain[depth / 64] &= ~bit;
    fz_begin_group(ctx, cut->target, area, space, isolated, knockout, blendmode, alpha);
  };
  dev->base.end_group = [](fz_context* ctx, fz_device* self) {
    CutDevice* cut = Cut(self);
    if (!Passes(cut, CallNesting::kEnds) || cut->unplaced > 0) return;
    if (cut->groups > 0) {
      const int depth = --cut->groups;
      if (depth < kKeptGroups && (cut->plain[depth / 64] >> (depth % 64) & 1) != 0) return;
    }
    fz_end_group(ctx, cut->target);
  };
  // A tiling pattern passes without its cache (id 0; its area comes in the pattern's space): the draw device then never answers that it
  // has the cell already, and the cell's drawing passes, counted, as the sink device counted it.
  dev->base.begin_tile = [](fz_context* ctx, fz_device* self, fz_rect area, fz_rect view,
                            float xstep, float ystep, fz_matrix ctm, int) {
    CutDevice* cut = Cut(self);
    if (!Passes(cut, CallNesting::kBegins)) return 0;
    if (cut->unplaced > 0 ||
        TileCells(fz_intersect_rect(fz_transform_rect(area, ctm), cut->band), xstep, ystep, ctm) >
            kMaxTileCells) {
      ++cut->unplaced;
      return 0;
    }
    static_cast<void>(fz_begin_tile_id(ctx, cut->target, area, view, xstep, ystep, ctm, 0));
    return 0;
  };
  dev->base.end_tile = [](fz_context* ctx, fz_device* self) {
    CutDevice* cut = Cut(self);
    if (!Passes(cut, CallNesting::kEnds)) return;
    if (cut->unplaced > 0) {
      --cut->unplaced;
      return;
    }
    fz_end_tile(ctx, cut->target);
  };
  return dev;
}

}  // namespace

std::shared_ptr<std::uint8_t> NewRegionRows(std::size_t bytes) {
  // A shared pointer that cannot be made lets go of its rows itself.
  try {
    if (bytes < kOwnPagesBytes) {
      return std::shared_ptr<std::uint8_t>(new std::uint8_t[bytes > 0 ? bytes : 1],
                                           std::default_delete<std::uint8_t[]>());
    }
    // Every byte is written (the rows are made white first): the pages are made at once rather
    // than one fault at a time.
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    return std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(pages),
                                         [bytes](std::uint8_t* rows) { munmap(rows, bytes); });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int BandRows(int width) {
  const std::size_t row = static_cast<std::size_t>(width > 0 ? width : 1) * 3;
  return static_cast<int>(std::clamp<std::size_t>(kBandBytes / row, 1, 1 << 20));
}

bool DrawPageUpTo(fz_context* ctx, fz_display_list* list, fz_matrix ctm, long last,
                  std::uint8_t* rows, int width, int height, std::size_t stride) {
  CutDevice* cut = NewCutDevice(ctx);
  if (cut == nullptr) return false;
  const int band_rows = BandRows(width);
  fz_pixmap* band = nullptr;
  fz_device* draw = nullptr;
  bool ok = true;
  fz_var(band);
  fz_var(draw);
  fz_try(ctx) {
    for (int top = 0; top < height; top += band_rows) {
      const int rows_here = std::min(band_rows, height - top);
      // The band's pixmap lies over its rows of the region, at its place in device space.
      band = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, rows_here, nullptr, 0,
                                     static_cast<int>(stride),
                                     rows + static_cast<std::size_t>(top) * stride);
      band->y = top;
      fz_clear_pixmap_with_value(ctx, band, 255);
      draw = fz_new_draw_device(ctx, fz_identity, band);
      cut->target = draw;
      cut->calls = 0;
      cut->last = last;
      cut->dropped = 0;
      cut->unplaced = 0;
      cut->groups = 0;
      cut->band = fz_make_rect(0, static_cast<float>(top), static_cast<float>(width),
                               static_cast<float>(top + rows_here));
      fz_run_display_list(ctx, list, &cut->base, ctm, fz_infinite_rect, nullptr);
      fz_close_device(ctx, draw);
      fz_drop_device(ctx, draw);
      draw = nullptr;
      fz_drop_pixmap(ctx, band);
      band = nullptr;
    }
    fz_close_device(ctx, &cut->base);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, &cut->base);
    fz_drop_device(ctx, draw);
    fz_drop_pixmap(ctx, band);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

}  // namespace vel::pdfin
