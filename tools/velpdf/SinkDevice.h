// The sink device: MuPDF's drawing calls of a page turned into the sink's calls, and regions for
// what has no print call of its own.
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
// to one only when it has to (PageRuns.h).
//
// MuPDF reports errors by long jumps: its calls here are made through MuPdfCalls.h, and no C++
// exception leaves a callback (PageRuns.h catches at each callback's boundary).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

extern "C" {
#include <mupdf/fitz.h>
}

#include "tools/velpdf/ClipStack.h"
#include "tools/velpdf/DeviceCalls.h"
#include "tools/velpdf/GlyphPainting.h"
#include "tools/velpdf/ImagePixels.h"
#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// A painter's key: the face and its transform in 1/256 pixel.
using PainterKey = std::tuple<const fz_font*, long, long, long, long>;

// A face at a transform in this document: the job's shared painter and this document's drawer.
struct DocumentPainter {
  std::shared_ptr<SharedGlyphPainter> shared;
  std::unique_ptr<MuGlyphPainter> drawer;
};

// What the drawing of one page keeps across its calls.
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
  // A failure at a callback's boundary whose note could not be made (no memory for it).
  bool failure_unnoted = false;
};

// MuPDF's device, derived: made by MuPDF's allocator, its fields set by NewSinkDevice.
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

inline SinkDevice* Of(fz_device* dev) { return reinterpret_cast<SinkDevice*>(dev); }

// The device for a page drawn into `sink` through `clips`, with `page`'s state and the reader's
// `cookie`, its calls not yet set (PageRuns.h); null when there is no memory.
[[nodiscard]] SinkDevice* NewSinkDevice(fz_context* ctx, PageSink* sink, ClipStack* clips,
                                        PageState* page, fz_cookie* cookie);

// The sink device's callbacks, one for each call of the list, of fz_device's types.
namespace sink_calls {
#define VEL_DECLARE_SINK_CALL(member, Name, nesting, what) VEL_DEVICE_CALL_TYPE(member) Name;
VEL_DEVICE_CALLS(VEL_DECLARE_SINK_CALL)
#undef VEL_DECLARE_SINK_CALL
// A tiling pattern is a region of the area it fills, which MuPDF draws cell by cell; one of more
// cells than MuPDF can place (TileCells.h) is left out and named. The beginning answers that the
// cell is not kept (0): its drawing follows.
VEL_DEVICE_CALL_TYPE(begin_tile) BeginTile;
VEL_DEVICE_CALL_TYPE(end_tile) EndTile;
}  // namespace sink_calls

// --- What the callbacks share (SinkDevice.cpp) ---------------------------------------------------

// Something of the page that does not print, named once in the page's report.
void Note(SinkDevice* d, const char* what);

// Counts the call (a region names its last call by number) and tells whether it falls inside a
// region begun by a clip, mask or group: it then only adds to that region, and a call that
// `begins` a clip, mask or group nests the region one deeper.
[[nodiscard]] bool CountInCapture(SinkDevice* d, bool begins);
// The same for a call that ends a clip or group: inside a region, it ends the region at its
// outermost end.
[[nodiscard]] bool CountEndInCapture(SinkDevice* d);

// Starts a region that lasts to the end of the clip, mask or group this call begins. It prints
// where it draws inside `box`; `mask`: the call begins a soft mask's definition.
void BeginCapture(SinkDevice* d, fz_rect box, bool mask);
// A drawing inside a region: where it shows.
void Contribute(SinkDevice* d, fz_rect box);
// The region begun by a clip, mask or group has ended with this call.
void EndCapture(SinkDevice* d);

// This call is a region of its own with this box. It joins the pending region when nothing was
// printed or clipped between them and the joined box is not much larger than the two.
void Region(SinkDevice* d, fz_rect box);

// Before the sink is handed a drawing: prints the region and the strokes waiting before it; false
// (and nothing printed) when the clip in force shows nothing.
[[nodiscard]] bool FlushBeforeDrawing(SinkDevice* d);
// Before the clip stack changes: prints the region and the strokes waiting under the old clip.
void FlushBeforeClip(SinkDevice* d);
// Draws the pending region and prints it under the clip it was met under.
void FlushRegion(SinkDevice* d);
// Sends the strokes waiting to be joined.
void FlushStroke(SinkDevice* d);

}  // namespace vel::pdfin
