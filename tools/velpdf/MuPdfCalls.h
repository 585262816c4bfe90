// MuPDF's calls that may fail, each made inside fz_try in a small frame that holds nothing with a
// destructor (MuPDF reports errors by long jumps), with the failure as a value.
#pragma once

#include <new>

extern "C" {
#include <mupdf/fitz.h>
}

#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

inline Point Apply(fz_matrix m, float x, float y) {
  return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

inline fz_matrix ToFz(const Matrix& m) {
  return fz_make_matrix(static_cast<float>(m.a), static_cast<float>(m.b),
                        static_cast<float>(m.c), static_cast<float>(m.d),
                        static_cast<float>(m.e), static_cast<float>(m.f));
}

// Runs `grow` (C++ code that allocates: a container growing) inside MuPDF's fz_try. A C++
// exception must not cross MuPDF's error frames: the frame that fz_try pushed would stay on
// MuPDF's error stack after its function returned. std::bad_alloc is caught here and raised again,
// once caught, as MuPDF's out-of-memory error, which the enclosing fz_catch handles.
template <typename Grow>
void GrowInsideTry(fz_context* ctx, Grow&& grow) {
  bool out_of_memory = false;
  try {
    grow();
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  if (out_of_memory) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
}

// Appends the path in device space to `out`; a path that cannot be walked adds nothing.
void AppendPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out);
// The path in device space in `out` (its storage reused); empty when it cannot be walked.
void ConvertPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out);

// The colour as the sink's RGB; black when it cannot be converted.
[[nodiscard]] Rgb ToRgb(fz_context* ctx, fz_colorspace* space, const float* color);

// The glyph's outline at `trm`; null when it has none.
[[nodiscard]] fz_path* OutlineGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm);
// Whether MuPDF can draw the glyph as a mask of one colour; 0 when it cannot tell.
[[nodiscard]] int Cacheable(fz_context* ctx, fz_font* font, int gid);

// Where a drawing lands on the device; empty when it cannot be bounded (a shading: the whole
// device, as an unbounded shading fills its clip).
[[nodiscard]] fz_rect BoundPath(fz_context* ctx, const fz_path* path,
                                const fz_stroke_state* stroke, fz_matrix ctm);
[[nodiscard]] fz_rect BoundText(fz_context* ctx, const fz_text* text,
                                const fz_stroke_state* stroke, fz_matrix ctm);
[[nodiscard]] fz_rect BoundShade(fz_context* ctx, fz_shade* shade, fz_matrix ctm);

// Opens the document; 0 done, 1 cannot.
[[nodiscard]] int OpenIn(fz_context* ctx, const unsigned char* data, std::size_t size,
                         fz_document** doc);
// Opens the document of the file `path`, which MuPDF reads as it needs; 0 done, 1 cannot.
[[nodiscard]] int OpenFileIn(fz_context* ctx, const char* path, fz_document** doc);
// The page's bounds as MuPDF bounds the loaded page (media box cut by the crop box, turned by the
// rotation, in the user unit), read from the page object of a PDF; 0 done, 1 cannot.
[[nodiscard]] int Bound(fz_context* ctx, fz_document* doc, int index, fz_rect* box);
// Loads the page and its bounds; null when it cannot be loaded.
[[nodiscard]] fz_page* LoadPage(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds);
// Records the page, as a print path runs it (its annotations made for paper, its optional
// content as it is set for printing), into a display list; what was read before a failure stays
// in it (*failed is then 1). Null when there is no list.
[[nodiscard]] fz_display_list* RecordList(fz_context* ctx, fz_page* page, fz_rect bounds,
                                          int* failed);
// Runs the page, as a print path runs it, in its own space into the device; 1 when the page
// failed on the way (what was read before the failure is drawn) or the cookie stopped it.
[[nodiscard]] int RunPage(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie);
// Plays the list into the device with `ctm`; 1 when it failed on the way.
[[nodiscard]] int PlayList(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm);

}  // namespace vel::pdfin
