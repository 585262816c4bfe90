// The sink device's callbacks for text: glyph-index runs in a TrueType face or a raster face of
// its glyphs, else filled outlines, else a region (see SinkDevice.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "tools/velpdf/FaceFamily.h"
#include "tools/velpdf/FaceOutlines.h"
#include "tools/velpdf/FontProgram.h"
#include "tools/velpdf/MuPdfCalls.h"
#include "tools/velpdf/SinkDevice.h"

namespace vel::pdfin {
namespace {

bool IsTrueType(const fz_buffer* buffer) {
  if (buffer == nullptr || buffer->len < 12) {
    return false;
  }
  const unsigned char* d = buffer->data;
  return (d[0] == 0 && d[1] == 1 && d[2] == 0 && d[3] == 0) || std::memcmp(d, "true", 4) == 0;
}

// The embedded TrueType face of the span as the page knows it, made when first met; null for a
// face of another kind.
const Face* EmbeddedFace(SinkDevice* d, const fz_text_span* span) {
  if (!IsTrueType(span->font->buffer)) return nullptr;
  auto face = d->page->faces->find(span->font);
  if (face == d->page->faces->end()) {
    Face made;
    // The face as MuPDF reads it, so that the printer finds the glyphs MuPDF draws.
    made.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        LocationsAsRead(std::vector<std::uint8_t>(span->font->buffer->data,
                                                  span->font->buffer->data + span->font->buffer->len)));
    made.name = span->font->name;
    made.program_fails = FontProgramFails(*made.bytes);
    made.outlines_cut_at = OutlinesCutAt(*made.bytes);
    made.family = FaceFamily(*made.bytes);
    // The document keeps the font while the face is known, so its address names it alone.
    fz_keep_font(d->ctx, span->font);
    face = d->page->faces
               ->emplace(span->font, d->page->face_table->SharedFace(
                                         FaceTable::FontKey(d->ctx, span->font), std::move(made)))
               .first;
  }
  return &face->second;
}

// The embedded TrueType face of the span when its program fails (FontProgram.h); else null.
const Face* FailingFace(SinkDevice* d, const fz_text_span* span) {
  const Face* face = EmbeddedFace(d, span);
  return face != nullptr && face->program_fails ? face : nullptr;
}

// A span of a face whose program fails prints unhinted, as MuPDF draws it; the note says how.
void NoteUnhinted(SinkDevice* d, const fz_text_span* span, const char* as) {
  if (const Face* face = FailingFace(d, span)) {
    d->page->notes->insert("the embedded face " + face->name + " prints as " + as +
                           " of its glyphs (its font program fails)");
  }
}

// Glyphs of a font file whose em is larger than this many device pixels print as filled
// outlines, whatever the face: a printer keeps a glyph of a downloaded face as a bitmap of its
// size, which grows with the square of the size (a glyph of 255 pixels takes some 4 KB, one of
// 1000 pixels 60 KB), while its outline stays a few hundred bytes at any size.
constexpr double kMaxGlyphBitmapPixels = 255;

// Whether the span's glyphs are too large to send as bitmaps of a face (a Type 3 face has no
// outlines and is left to its own limit). A span that names glyphs past its face's goes the
// face's way, which reports the damage.
bool LargeGlyphs(const fz_text_span* span, fz_matrix ctm) {
  if (span->font->t3procs != nullptr) return false;
  const fz_matrix m = fz_concat(span->trm, ctm);
  if (std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)) <= kMaxGlyphBitmapPixels) {
    return false;
  }
  const auto* face = static_cast<FT_Face>(span->font->ft_face);
  for (int i = 0; face != nullptr && i < span->len; ++i) {
    if (span->items[i].gid >= face->num_glyphs) return false;
  }
  return true;
}

// The glyphs of a span as filled outlines; false when a glyph has no outline.
bool FillOutlines(fz_context* ctx, SinkDevice* d, const fz_text_span* span, fz_matrix ctm,
                  Rgb color) {
  Path& all = d->page->path;
  all.clear();
  // MuPDF's outlines run the face's program: a face whose program fails has its points taken.
  void* unhinted = FailingFace(d, span) != nullptr ? fz_font_ft_face(ctx, span->font) : nullptr;
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0) continue;
    fz_matrix trm = span->trm;
    trm.e = item.x;
    trm.f = item.y;
    if (unhinted != nullptr) {
      const fz_matrix m = fz_concat(trm, ctm);
      const double place[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
      static_cast<void>(AppendUnhintedOutline(unhinted, item.gid, place, &all));
      continue;
    }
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
// `along` is the baseline's direction (a unit vector). Glyphs from `glyph_count` on are not the
// face's: MuPDF draws nothing for them, and they are left out. False when the sink refuses a run.
bool SendRuns(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, GlyphRun& run,
              Point along, long glyph_count = 0x10000) {
  run.glyphs.reserve(static_cast<std::size_t>(span->len));
  run.positions.reserve(static_cast<std::size_t>(span->len));
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0 || item.gid >= glyph_count) continue;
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
  const Face* face = EmbeddedFace(d, span);
  if (face == nullptr) return false;
  // A glyph past the outlines the face holds, or glyph 0 of one cut short (FaceOutlines.h), prints
  // as MuPDF draws it (nothing, or the missing-glyph box), in either language: the text is named.
  for (int i = 0; face->outlines_cut_at && i < span->len; ++i) {
    const int gid = span->items[i].gid;
    if (gid == 0 || (gid > 0 && static_cast<std::uint32_t>(gid) >= *face->outlines_cut_at)) {
      Note(d, ("text in the embedded face " + face->name +
               " whose glyphs have no outline (its glyph tables are damaged)")
                  .c_str());
      break;
    }
  }
  // A face whose program fails prints as MuPDF draws it, as a face of another kind does.
  if (face->program_fails) return false;
  GlyphRun& run = FreshRun(d);
  run.face = *face;
  run.em_pixels = y_length;
  run.width = x_length / y_length;
  run.escapement = std::atan2(-m.b, m.a) * 180 / 3.14159265358979323846;
  run.color = color;
  const auto* ft = static_cast<FT_Face>(fz_font_ft_face(d->ctx, span->font));
  return SendRuns(d, span, ctm, run, Point{m.a / x_length, m.b / x_length},
                  ft != nullptr ? ft->num_glyphs : 0x10000);
}

// Faces drawn as glyph bitmaps up to this size; larger glyphs print as filled outlines.
constexpr double kMaxBitmapEmPoints = 200;
// MuPDF draws a glyph of a font file as a bitmap only up to this scale in device pixels (a
// larger one comes back without ink): such glyphs print as filled outlines too.
constexpr double kMaxFontFileGlyphPixels = 255;

// The most a glyph of the span is widened: MuPDF stretches each glyph of a face it put in place
// of the document's to the width the document gives it (its own width over the face's).
double GreatestStretch(const fz_text_span* span) {
  const fz_font* font = span->font;
  auto* face = static_cast<FT_Face>(font->ft_face);
  if (!font->flags.ft_stretch || font->width_table == nullptr || face == nullptr ||
      face->units_per_EM == 0) {
    return 1;
  }
  double most = 1;
  for (int i = 0; i < span->len; ++i) {
    const int gid = span->items[i].gid;
    FT_Fixed advance = 0;
    if (gid < 0 || FT_Get_Advance(face, static_cast<FT_UInt>(gid),
                                  FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING |
                                      FT_LOAD_IGNORE_TRANSFORM,
                                  &advance) != 0) {
      continue;
    }
    const double own = static_cast<double>(advance) * 1000 / face->units_per_EM;
    const double given = gid < font->width_count ? font->width_table[gid] : font->width_default;
    if (own > 0 && given > own) most = std::max(most, given / own);
  }
  return most;
}

// The span as glyph-index text in a raster face of its glyphs drawn at their device size and
// transform (any face MuPDF draws, at any turn, skew or mirror).
bool SetBitmapRun(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, Rgb color) {
  if (span->wmode != 0 || !GlyphsFit(span)) return false;
  fz_matrix m = fz_concat(span->trm, ctm);
  m.e = m.f = 0;
  const double em = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  if (!(em >= 1) || em > kMaxBitmapEmPoints * d->page->pixels_per_point) return false;
  // A stretched glyph's scale is the span's times the root of its stretch (one axis widened).
  if (fz_font_ft_face(d->ctx, span->font) != nullptr &&
      fz_matrix_expansion(m) * std::sqrt(GreatestStretch(span)) > kMaxFontFileGlyphPixels) {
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

}  // namespace

namespace sink_calls {

void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, false)) return Contribute(d, BoundText(ctx, text, nullptr, ctm));
  try {
    if (alpha < 1 || NeedsRegion(ctx, text)) {
      Region(d, BoundText(ctx, text, nullptr, ctm));
      return;
    }
    if (!FlushBeforeDrawing(d)) return;
    const Rgb rgb = ToRgb(ctx, space, color);
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
      if (!LargeGlyphs(span, ctm)) {
        if (SetTrueTypeRun(d, span, ctm, rgb)) continue;
        if (SetBitmapRun(d, span, ctm, rgb)) {
          NoteUnhinted(d, span, "bitmaps");
          continue;
        }
      }
      if (FillOutlines(ctx, d, span, ctm, rgb)) {
        NoteUnhinted(d, span, "outlines");
      } else {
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
  if (CountInCapture(d, false)) return Contribute(d, BoundText(ctx, text, stroke, ctm));
  Region(d, BoundText(ctx, text, stroke, ctm));
}

void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundText(ctx, text, nullptr, ctm), scissor), false);
}

void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  SinkDevice* d = Of(dev);
  if (CountInCapture(d, true)) return;
  BeginCapture(d, fz_intersect_rect(BoundText(ctx, text, stroke, ctm), scissor), false);
}

}  // namespace sink_calls
}  // namespace vel::pdfin
