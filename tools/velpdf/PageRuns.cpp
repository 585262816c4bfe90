// The straight run and the list's playback of a page's calls (see PageRuns.h).
#include "tools/velpdf/PageRuns.h"

#include <new>
#include <string>

namespace vel::pdfin {
namespace {

// Runs a callback's body at its boundary: what it lets out is noted, never passed to MuPDF.
template <typename Body>
void Guarded(SinkDevice* d, const char* what, Body&& body) {
  const char* why = nullptr;
  try {
    body();
    return;
  } catch (const std::bad_alloc&) {
    why = " (out of memory)";
  } catch (...) {
    why = " (failed)";
  }
  try {
    d->page->left_out->insert(std::string(what) + why);
  } catch (...) {
    d->page->failure_unnoted = true;
  }
}

// Gives up the straight run: the rest of the page comes from its display list.
void Abandon(SinkDevice* d) {
  d->abandoned = true;
  d->cookie->abort = 1;
}

// Whether the straight run draws this call: not given up yet, opaque, and nothing clipped or
// captured; else it is given up here. A region comes only of the last call drawn (then given up),
// so none is drawn before the list is.
bool DrawsStraightOrAbandons(SinkDevice* d, float alpha) {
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

// Type 3 glyphs may each become a region (one text, several regions): such text is the list's.
bool HasType3(const fz_text* text) {
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    if (span->font->t3procs != nullptr) return true;
  }
  return false;
}

// A call the straight run draws, when it does (`draw`, with the call moved to the device's space),
// and what it makes of the run.
template <typename Draw>
void DrawStraight(SinkDevice* d, float alpha, const char* what, Draw&& draw) {
  if (!DrawsStraightOrAbandons(d, alpha)) return;
  Guarded(d, what, draw);
  AfterStraight(d);
}

void StraightFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                      fz_matrix ctm, fz_colorspace* space, const float* color, float alpha,
                      fz_color_params cp) {
  SinkDevice* d = Of(dev);
  DrawStraight(d, alpha, "a path", [&] {
    sink_calls::FillPath(ctx, dev, path, even_odd, fz_concat(ctm, d->top), space, color, alpha,
                         cp);
  });
}

void StraightStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                        const float* color, float alpha, fz_color_params cp) {
  SinkDevice* d = Of(dev);
  DrawStraight(d, alpha, "a path", [&] {
    sink_calls::StrokePath(ctx, dev, path, stroke, fz_concat(ctm, d->top), space, color, alpha,
                           cp);
  });
}

void StraightFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                      fz_colorspace* space, const float* color, float alpha, fz_color_params cp) {
  SinkDevice* d = Of(dev);
  DrawStraight(d, HasType3(text) ? 0 : alpha, "text", [&] {
    sink_calls::FillText(ctx, dev, text, fz_concat(ctm, d->top), space, color, alpha, cp);
  });
}

// In the list's playback after a straight run that was given up, its first calls are those the
// straight run drew (each call counts once in the device): passes this one over when it is one.
bool SkipsReplayed(SinkDevice* d) {
  if (d->skip == 0) return false;
  --d->skip;
  return true;
}

}  // namespace

void UseStraightCalls(SinkDevice* d) {
  d->top = d->page->to_device;
  // Any call but a plain fill, stroke or text ends the straight run before it is drawn.
#define VEL_STRAIGHT_CALL(member, Name, nesting, what) \
  d->base.member = [](fz_context*, fz_device* dev, auto...) { Abandon(Of(dev)); };
  VEL_DEVICE_CALLS(VEL_STRAIGHT_CALL)
#undef VEL_STRAIGHT_CALL
  d->base.begin_tile = [](fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix,
                          int) {
    Abandon(Of(dev));
    return 0;
  };
  d->base.end_tile = [](fz_context*, fz_device* dev) { Abandon(Of(dev)); };
  d->base.fill_path = StraightFillPath;
  d->base.stroke_path = StraightStrokePath;
  d->base.fill_text = StraightFillText;
}

void UseListCalls(SinkDevice* d) {
  d->skip = d->calls;
#define VEL_LIST_CALL(member, Name, nesting, what)                               \
  d->base.member = [](fz_context* ctx, fz_device* dev, auto... args) {           \
    SinkDevice* self = Of(dev);                                                  \
    if (!SkipsReplayed(self)) {                                                  \
      Guarded(self, what, [&] { sink_calls::Name(ctx, dev, args...); });         \
    }                                                                            \
  };
  VEL_DEVICE_CALLS(VEL_LIST_CALL)
#undef VEL_LIST_CALL
  d->base.begin_tile = [](fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view,
                          float xstep, float ystep, fz_matrix ctm, int id) {
    SinkDevice* self = Of(dev);
    if (!SkipsReplayed(self)) {
      Guarded(self, "a tiling pattern", [&] {
        static_cast<void>(
            sink_calls::BeginTile(ctx, dev, area, view, xstep, ystep, ctm, id));
      });
    }
    return 0;
  };
  d->base.end_tile = [](fz_context* ctx, fz_device* dev) {
    SinkDevice* self = Of(dev);
    if (!SkipsReplayed(self)) {
      Guarded(self, "a tiling pattern", [&] { sink_calls::EndTile(ctx, dev); });
    }
  };
}

void FinishPage(SinkDevice* d) {
  Guarded(d, "a region", [d] {
    if (d->capture > 0) EndCapture(d);
    FlushRegion(d);
    FlushStroke(d);
  });
}

}  // namespace vel::pdfin
