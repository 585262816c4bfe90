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
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "tools/velpdf/ClipStack.h"

namespace vel::pdfin {
namespace {

constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;
constexpr std::size_t kStoreBytes = std::size_t{16} << 20;

Point Apply(fz_matrix m, float x, float y) {
  return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

fz_matrix ToFz(const Matrix& m) {
  return fz_make_matrix(static_cast<float>(m.a), static_cast<float>(m.b),
                        static_cast<float>(m.c), static_cast<float>(m.d),
                        static_cast<float>(m.e), static_cast<float>(m.f));
}

// --- Paths ----------------------------------------------------------------------------------

struct PathWalk {
  fz_matrix ctm;
  Path* path;
  Point current;
  Point start;
};

void AddPart(PathWalk* walk, PathPart::Kind kind, std::initializer_list<Point> points) {
  PathPart part;
  part.kind = kind;
  int i = 0;
  for (const Point& p : points) {
    part.points[i++] = p;
  }
  walk->path->push_back(part);
}

void WalkMove(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = walk->start = Apply(walk->ctm, x, y);
  AddPart(walk, PathPart::Kind::kMove, {walk->current});
}
void WalkLine(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = Apply(walk->ctm, x, y);
  AddPart(walk, PathPart::Kind::kLine, {walk->current});
}
void WalkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = Apply(walk->ctm, x3, y3);
  AddPart(walk, PathPart::Kind::kCurve,
          {Apply(walk->ctm, x1, y1), Apply(walk->ctm, x2, y2), walk->current});
}
void WalkClose(fz_context*, void* arg) {
  auto* walk = static_cast<PathWalk*>(arg);
  walk->current = walk->start;
  AddPart(walk, PathPart::Kind::kClose, {});
}

const fz_path_walker kWalker = {WalkMove, WalkLine, WalkCurve, WalkClose,
                                nullptr,  nullptr,  nullptr,   nullptr};

bool ConvertPathTo(fz_context* ctx, const fz_path* path, PathWalk* walk) {
  bool ok = true;
  fz_try(ctx) { fz_walk_path(ctx, path, &kWalker, walk); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

Path ConvertPath(fz_context* ctx, const fz_path* path, fz_matrix ctm) {
  Path out;
  PathWalk walk{ctm, &out, {}, {}};
  if (!ConvertPathTo(ctx, path, &walk)) {
    out.clear();
  }
  return out;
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
  if (space == nullptr || color == nullptr || !ConvertColor(ctx, space, color, rgb)) {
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

// The image's pixels as RGB without alpha; null when it cannot be decoded.
fz_pixmap* RgbPixmap(fz_context* ctx, fz_image* image, bool* had_alpha) {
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

// --- The device -----------------------------------------------------------------------------

struct SinkDevice {
  fz_device base;
  PageSink* sink;
  ClipStack* clips;
  std::set<std::string>* left_out;
  std::map<const fz_font*, Face>* faces;
  int mask_depth;  // inside a soft mask's definition: nothing is drawn
  fz_context* ctx;
};

SinkDevice* Of(fz_device* dev) { return reinterpret_cast<SinkDevice*>(dev); }

bool Drawing(SinkDevice* d) { return d->mask_depth == 0 && !d->clips->Current().empty; }

void Note(SinkDevice* d, const char* what) { d->left_out->insert(what); }

void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  try {
    if (!Drawing(d)) return;
    if (alpha < 1) Note(d, "transparency");
    Path p = ConvertPath(ctx, path, ctm);
    if (!p.empty()) {
      d->sink->Fill(p, even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero,
                    ToRgb(ctx, space, color), d->clips->Current());
    }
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
  try {
    if (!Drawing(d)) return;
    if (alpha < 1) Note(d, "transparency");
    Path p = ConvertPath(ctx, path, ctm);
    if (!p.empty()) {
      d->sink->Stroke(p, MakePen(stroke, ctm), ToRgb(ctx, space, color), d->clips->Current());
    }
  } catch (...) {
    Note(d, "a path (out of memory)");
  }
}

void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
              fz_rect) {
  SinkDevice* d = Of(dev);
  try {
    d->clips->PushPath(ConvertPath(ctx, path, ctm),
                       even_odd != 0 ? FillRule::kEvenOdd : FillRule::kNonZero);
  } catch (...) {
    d->clips->PushNothing();
  }
}

void ClipStrokePath(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*,
                    fz_matrix, fz_rect) {
  Note(Of(dev), "a stroked clip");
  Of(dev)->clips->PushNothing();
}

// The glyphs of a span as filled outlines.
void FillOutlines(fz_context* ctx, SinkDevice* d, const fz_text_span* span, fz_matrix ctm,
                  Rgb color, const pdf_obj*) {
  Path all;
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0) continue;
    fz_matrix trm = span->trm;
    trm.e = item.x;
    trm.f = item.y;
    fz_path* outline = OutlineGlyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
    if (outline == nullptr) {
      if (span->font->t3procs != nullptr) Note(d, "Type 3 glyphs");
      continue;
    }
    Path p = ConvertPath(ctx, outline, fz_identity);
    fz_drop_path(ctx, outline);
    all.insert(all.end(), p.begin(), p.end());
  }
  if (!all.empty()) {
    d->sink->Fill(all, FillRule::kNonZero, color, d->clips->Current());
  }
}

// The span as glyph-index text in its embedded TrueType face, when it is one and upright or
// turned (not skewed, not mirrored, not vertical).
bool SetRun(SinkDevice* d, const fz_text_span* span, fz_matrix ctm, Rgb color) {
  if (span->wmode != 0 || !IsTrueType(span->font->buffer)) {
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
  auto face = d->faces->find(span->font);
  if (face == d->faces->end()) {
    Face made;
    made.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        span->font->buffer->data, span->font->buffer->data + span->font->buffer->len);
    made.name = span->font->name;
    // The document keeps the font while the face is known, so its address names it alone.
    fz_keep_font(d->ctx, span->font);
    face = d->faces->emplace(span->font, std::move(made)).first;
  }
  GlyphRun run;
  run.face = face->second;
  run.em_pixels = y_length;
  run.width = x_length / y_length;
  run.escapement = std::atan2(-m.b, m.a) * 180 / 3.14159265358979323846;
  run.color = color;
  // A run keeps to one baseline: a span whose glyphs leave it (lines that share a font and size
  // in one text object) is set as one run per baseline.
  const double along_x = m.a / x_length;
  const double along_y = m.b / x_length;
  run.glyphs.reserve(static_cast<std::size_t>(span->len));
  run.positions.reserve(static_cast<std::size_t>(span->len));
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    if (item.gid < 0) continue;
    if (item.gid > 0xFFFF) return false;
    const Point at = Apply(ctm, item.x, item.y);
    if (!run.positions.empty()) {
      const Point& first = run.positions.front();
      const double off_line = (at.x - first.x) * -along_y + (at.y - first.y) * along_x;
      if (std::fabs(off_line) > 0.5) {
        if (!d->sink->Text(run, d->clips->Current())) return false;
        run.glyphs.clear();
        run.positions.clear();
      }
    }
    run.glyphs.push_back(static_cast<std::uint16_t>(item.gid));
    run.positions.push_back(at);
  }
  if (run.glyphs.empty()) {
    return true;
  }
  return d->sink->Text(run, d->clips->Current());
}

void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
              fz_colorspace* space, const float* color, float alpha, fz_color_params) {
  SinkDevice* d = Of(dev);
  try {
    if (!Drawing(d)) return;
    if (alpha < 1) Note(d, "transparency");
    const Rgb rgb = ToRgb(ctx, space, color);
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
      if (!SetRun(d, span, ctm, rgb)) {
        FillOutlines(ctx, d, span, ctm, rgb, nullptr);
      }
    }
  } catch (...) {
    Note(d, "text (out of memory)");
  }
}

void StrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params) {
  Note(Of(dev), "stroked text");
}

void ClipText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_rect) {
  Note(Of(dev), "text as a clip");
  Of(dev)->clips->PushNothing();
}

void ClipStrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*,
                    fz_matrix, fz_rect) {
  Note(Of(dev), "text as a clip");
  Of(dev)->clips->PushNothing();
}

void FillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
  if (Of(dev)->mask_depth == 0) Note(Of(dev), "shadings");
}

// An image whose unit square lands axis-aligned on the device, turned and mirrored as its
// transform says, as an upright picture.
void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params) {
  SinkDevice* d = Of(dev);
  try {
    if (!Drawing(d)) return;
    if (alpha < 1) Note(d, "transparency");
    const double span = std::max(std::max(std::fabs(ctm.a), std::fabs(ctm.b)),
                                 std::max(std::fabs(ctm.c), std::fabs(ctm.d)));
    const bool straight = std::fabs(ctm.b) <= span * 1e-4 && std::fabs(ctm.c) <= span * 1e-4;
    const bool turned = std::fabs(ctm.a) <= span * 1e-4 && std::fabs(ctm.d) <= span * 1e-4;
    if (!straight && !turned) {
      Note(d, "rotated images");
      return;
    }
    if (static_cast<std::int64_t>(image->w) * image->h > kMaxImagePixels || image->w <= 0 ||
        image->h <= 0) {
      Note(d, "an oversized image");
      return;
    }
    bool had_alpha = false;
    fz_pixmap* pix = RgbPixmap(ctx, image, &had_alpha);
    if (pix == nullptr) {
      Note(d, "an image that cannot be decoded");
      return;
    }
    if (had_alpha || image->mask != nullptr) Note(d, "image transparency");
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
    const bool flip_x = x_step < 0;
    const bool flip_y = y_step < 0;
    picture.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int u = flip_x ? picture.width - 1 - x : x;
        const int v = flip_y ? picture.height - 1 - y : y;
        const int col = across ? u : v;
        const int row = across ? v : u;
        const unsigned char* s = pix->samples + static_cast<std::size_t>(row) * pix->stride + col * 3;
        std::uint8_t* t = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        t[0] = s[0];
        t[1] = s[1];
        t[2] = s[2];
      }
    }
    fz_drop_pixmap(ctx, pix);
    if (!picture.target.Empty()) {
      d->sink->Image(picture, d->clips->Current());
    }
  } catch (...) {
    Note(d, "an image (out of memory)");
  }
}

void FillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*,
                   const float*, float, fz_color_params) {
  if (Of(dev)->mask_depth == 0) Note(Of(dev), "image masks");
}

void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) {
  Note(Of(dev), "image masks");
  Of(dev)->clips->PushNothing();
}

void PopClip(fz_context*, fz_device* dev) { Of(dev)->clips->Pop(); }

void BeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
               fz_color_params) {
  Note(Of(dev), "soft masks");
  ++Of(dev)->mask_depth;
}

void EndMask(fz_context*, fz_device* dev) {
  if (Of(dev)->mask_depth > 0) --Of(dev)->mask_depth;
  Of(dev)->clips->PushNothing();  // popped by the pop_clip that ends the masked drawing
}

void BeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int blendmode,
                float alpha) {
  if (alpha < 1 || blendmode != 0) Note(Of(dev), "transparency");
}

void EndGroup(fz_context*, fz_device*) {}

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

struct PdfDocument::Impl {
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
  std::vector<std::uint8_t> bytes;
  Messages messages;
  std::map<const fz_font*, Face> faces;

  ~Impl() {
    if (ctx != nullptr) {
      for (auto& [font, face] : faces) {
        fz_drop_font(ctx, const_cast<fz_font*>(font));
      }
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

int CountPages(fz_context* ctx, fz_document* doc, int* pages, int* repaired) {
  int failed = 0;
  fz_try(ctx) {
    *pages = fz_count_pages(ctx, doc);
    pdf_document* pdf = pdf_specifics(ctx, doc);
    *repaired = pdf != nullptr && pdf_was_repaired(ctx, pdf) ? 1 : 0;
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

int Bound(fz_context* ctx, fz_document* doc, int index, fz_rect* box) {
  fz_page* page = nullptr;
  int failed = 0;
  fz_var(page);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *box = fz_bound_page(ctx, page);
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

int Run(fz_context* ctx, fz_document* doc, int index, fz_device* dev, fz_matrix ctm) {
  fz_page* page = nullptr;
  int failed = 0;
  fz_var(page);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    fz_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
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
  impl->bytes = std::move(bytes);
  // A small store: pages are drawn once each, so MuPDF's cache of decoded objects and glyphs
  // need not grow with the document.
  impl->ctx = fz_new_context(nullptr, nullptr, kStoreBytes);
  if (impl->ctx == nullptr) {
    *status = OpenStatus::kUnreadable;
    *reason = "out of memory";
    return nullptr;
  }
  fz_set_warning_callback(impl->ctx, OnWarning, &impl->messages);
  fz_set_error_callback(impl->ctx, OnError, &impl->messages);
  fz_register_document_handlers(impl->ctx);
  if (OpenIn(impl->ctx, impl->bytes.data(), impl->bytes.size(), &impl->doc) != 0 ||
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
  if (CountPages(impl->ctx, impl->doc, &pages, &repaired) != 0 || pages <= 0) {
    *status = OpenStatus::kUnreadable;
    *reason = "the PDF has no page that can be read";
    return nullptr;
  }
  document->pages_ = pages;
  document->repaired_ = repaired != 0;
  document->impl_ = std::move(impl);
  *status = OpenStatus::kOpened;
  return document;
}

PdfDocument::~PdfDocument() = default;

std::optional<Box> PdfDocument::PageBox(int index, std::string* problem) {
  fz_rect box{};
  impl_->messages.last.clear();
  if (index < 0 || index >= pages_ || Bound(impl_->ctx, impl_->doc, index, &box) != 0) {
    *problem = impl_->messages.last.empty() ? "the page cannot be read" : impl_->messages.last;
    return std::nullopt;
  }
  if (!(box.x1 > box.x0 && box.y1 > box.y0) || box.x1 - box.x0 > 14400 ||
      box.y1 - box.y0 > 14400) {
    *problem = "the page has no usable size";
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
  dev->sink = &sink;
  dev->clips = &clips;
  dev->left_out = &left_out;
  dev->faces = &impl_->faces;
  dev->mask_depth = 0;
  dev->ctx = impl_->ctx;
  dev->base.fill_path = FillPath;
  dev->base.stroke_path = StrokePath;
  dev->base.clip_path = ClipPath;
  dev->base.clip_stroke_path = ClipStrokePath;
  dev->base.fill_text = FillText;
  dev->base.stroke_text = StrokeText;
  dev->base.clip_text = ClipText;
  dev->base.clip_stroke_text = ClipStrokeText;
  dev->base.fill_shade = FillShade;
  dev->base.fill_image = FillImage;
  dev->base.fill_image_mask = FillImageMask;
  dev->base.clip_image_mask = ClipImageMask;
  dev->base.pop_clip = PopClip;
  dev->base.begin_mask = BeginMask;
  dev->base.end_mask = EndMask;
  dev->base.begin_group = BeginGroup;
  dev->base.end_group = EndGroup;
  impl_->messages.warnings = 0;
  impl_->messages.last.clear();
  const int failed = Run(impl_->ctx, impl_->doc, index, &dev->base, ToFz(to_device));
  fz_drop_device(impl_->ctx, &dev->base);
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
  return report;
}

}  // namespace vel::pdfin
