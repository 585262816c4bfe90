// MuPDF's calls that may fail, each inside fz_try in a frame of its own (see MuPdfCalls.h).
#include "tools/velpdf/MuPdfCalls.h"

#include <cstring>

#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vel::pdfin {
namespace {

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

}  // namespace

void AppendPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out) {
  const std::size_t before = out->size();
  PathWalk walk{ctm, out, {}, {}};
  if (!ConvertPathTo(ctx, path, &walk)) {
    out->resize(before);
  }
}

void ConvertPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, Path* out) {
  out->clear();
  AppendPath(ctx, path, ctm, out);
}

namespace {

bool ConvertColor(fz_context* ctx, fz_colorspace* space, const float* color, float* rgb) {
  bool ok = true;
  fz_try(ctx) {
    fz_convert_color(ctx, space, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

}  // namespace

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

namespace {

// What `call` answers, or `failed` when MuPDF fails in it (a long jump out of the call, whose
// frame holds nothing to destroy).
template <typename T, typename Call>
T AnswerOr(fz_context* ctx, T failed, Call call) {
  T answer = failed;
  fz_var(answer);
  fz_try(ctx) { answer = call(); }
  fz_catch(ctx) { answer = failed; }
  return answer;
}

}  // namespace

fz_path* OutlineGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm) {
  return AnswerOr<fz_path*>(ctx, nullptr, [&] { return fz_outline_glyph(ctx, font, gid, trm); });
}

fz_rect BoundPath(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke,
                  fz_matrix ctm) {
  return AnswerOr(ctx, fz_empty_rect, [&] { return fz_bound_path(ctx, path, stroke, ctm); });
}

fz_rect BoundText(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                  fz_matrix ctm) {
  return AnswerOr(ctx, fz_empty_rect, [&] { return fz_bound_text(ctx, text, stroke, ctm); });
}

fz_rect BoundShade(fz_context* ctx, fz_shade* shade, fz_matrix ctm) {
  return AnswerOr(ctx, fz_infinite_rect, [&] { return fz_bound_shade(ctx, shade, ctm); });
}

int Cacheable(fz_context* ctx, fz_font* font, int gid) {
  return AnswerOr(ctx, 0, [&] { return fz_glyph_cacheable(ctx, font, gid); });
}

namespace {

constexpr char kStackOverflow[] = "exception stack overflow!";

// Runs the page as a print path runs it: its content, then its annotations and form fields as
// they are made for paper (those with the Print flag, NoView ones among them), and its optional
// content as it is set for printing (a layer's and an annotation's print state).
void RunForPrint(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie) {
  if (pdf_page* pdf = pdf_page_from_fz_page(ctx, page); pdf != nullptr) {
    pdf_run_page_with_usage(ctx, pdf, dev, fz_identity, "Print", cookie);
  } else {
    fz_run_page(ctx, page, dev, fz_identity, cookie);
  }
}

// How a recording ended.
enum class Recorded { kWhole, kFailed, kOverflowed };

// Records the page into a new list from `extra` fz_try frames deeper than the caller; what was
// read before a failure stays in the list.
fz_display_list* RecordListAt(fz_context* ctx, fz_page* page, fz_rect bounds, int extra,
                              Recorded* how) {
  fz_display_list* list = nullptr;
  fz_var(list);
  if (extra > 0) {
    fz_try(ctx) { list = RecordListAt(ctx, page, bounds, extra - 1, how); }
    fz_catch(ctx) { *how = Recorded::kFailed; }
    return list;
  }
  fz_device* dev = nullptr;
  fz_var(dev);
  *how = Recorded::kWhole;
  fz_try(ctx) {
    list = fz_new_display_list(ctx, bounds);
    dev = fz_new_list_device(ctx, list);
    RunForPrint(ctx, page, dev, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) { fz_drop_device(ctx, dev); }
  fz_catch(ctx) {
    *how = std::strcmp(fz_caught_message(ctx), kStackOverflow) == 0 ? Recorded::kOverflowed
                                                                    : Recorded::kFailed;
  }
  return list;
}

}  // namespace

// MuPDF's exception stack holds a fixed number of frames, and each form drawn inside another
// takes a few: forms nested some 85 deep overflow it. Where the overflow lands among a form's
// frames decides whether the reading of the form's content absorbs it (what lies deeper is left
// out, the rest of the page is read, as MuPDF's own tools draw such a page) or the whole page
// fails. A page that fails so is recorded again a frame deeper, and again, which moves the
// overflow to each of the other frames in turn.
fz_display_list* RecordList(fz_context* ctx, fz_page* page, fz_rect bounds, int* failed) {
  fz_display_list* list = nullptr;
  Recorded how = Recorded::kFailed;
  for (int extra = 0; extra < 3; ++extra) {
    fz_drop_display_list(ctx, list);
    list = RecordListAt(ctx, page, bounds, extra, &how);
    if (how != Recorded::kOverflowed) break;
  }
  if (how != Recorded::kWhole) *failed = 1;
  return list;
}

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

int OpenFileIn(fz_context* ctx, const char* path, fz_document** doc) {
  fz_stream* stream = nullptr;
  int failed = 0;
  fz_var(stream);
  fz_try(ctx) {
    stream = fz_open_file(ctx, path);
    *doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stream); }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

int Bound(fz_context* ctx, fz_document* doc, int index, fz_rect* box) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  fz_page* page = nullptr;
  int failed = 0;
  fz_var(page);
  fz_try(ctx) {
    if (pdf != nullptr) {
      // From the page object alone: loading the page would also load its links and
      // annotations, whose destinations can parse much of the file (an index page).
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

int RunPage(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie) {
  int failed = 0;
  fz_try(ctx) {
    RunForPrint(ctx, page, dev, cookie);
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

}  // namespace vel::pdfin
