// MuGlyphPainter: a face's glyphs drawn by MuPDF into one-bit bitmaps.
#include "tools/velpdf/GlyphPainting.h"

extern "C" {
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vel::pdfin {
namespace {

// A glyph at a device transform as MuPDF draws it into an alpha pixmap; null for a glyph
// without ink or one that cannot be drawn.
fz_pixmap* GlyphPixmap(fz_context* ctx, fz_font* font, int gid, fz_matrix m) {
  fz_pixmap* pix = nullptr;
  fz_var(pix);
  const fz_irect everywhere = fz_infinite_irect;
  // The infinite box clips nothing; any error MuPDF raises while drawing is caught and answered as
  // null, like a glyph without ink.
  fz_try(ctx) { pix = fz_render_glyph_pixmap(ctx, font, gid, &m, &everywhere, 8); }
  fz_catch(ctx) { pix = nullptr; }
  return pix;
}

}  // namespace

// em_ is the length of the transform's y column: c 0 and d 50 give 50 pixels to the em. The font
// is kept until Release.
MuGlyphPainter::MuGlyphPainter(fz_context* ctx, fz_font* font, fz_matrix m, std::string name)
    : ctx_(ctx), font_(fz_keep_font(ctx, font)), m_(m), name_(std::move(name)),
      em_(std::hypot(m.c, m.d)) {}

MuGlyphPainter::~MuGlyphPainter() { Release(); }

void MuGlyphPainter::Release() {
  if (font_ != nullptr) {
    fz_drop_font(ctx_, font_);
    font_ = nullptr;
  }
}

bool MuGlyphPainter::Draw(std::uint16_t glyph, GlyphBitmap* out) {
  // Release makes every later Draw answer false.
  if (font_ == nullptr) return false;
  fz_pixmap* pix = GlyphPixmap(ctx_, font_, glyph, m_);
  *out = GlyphBitmap{};
  if (pix == nullptr) return true;  // a glyph without ink
  // Only a one-channel pixmap of 1 to 32767 pixels each way is read; any other gives an empty
  // bitmap.
  if (pix->n != 1 || pix->w <= 0 || pix->h <= 0 || pix->w > 0x7FFF || pix->h > 0x7FFF) {
    fz_drop_pixmap(ctx_, pix);
    return true;
  }
  // The bitmap is cut to its ink: MuPDF's pixmap has a margin for antialiasing.
  auto inked = [pix](int x, int y) {
    // Ink at half coverage or more: 128 of 255.
    return pix->samples[static_cast<std::ptrdiff_t>(y) * pix->stride + x] >= 128;
  };
  // The box starts past the far edges so the first inked pixel sets all four bounds; x1 still -1
  // means no pixel reached half coverage.
  int x0 = pix->w, y0 = pix->h, x1 = -1, y1 = -1;
  for (int y = 0; y < pix->h; ++y) {
    for (int x = 0; x < pix->w; ++x) {
      if (!inked(x, y)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) {
    fz_drop_pixmap(ctx_, pix);
    return true;
  }
  // Bounds are device pixels: pix->x 10, x0 3 and x1 7 give left 13 and width 5.
  out->left = pix->x + x0;
  out->top = pix->y + y0;
  out->width = x1 - x0 + 1;
  out->height = y1 - y0 + 1;
  // Rows pad to whole bytes: width 9 takes 2.
  const std::size_t stride = (static_cast<std::size_t>(out->width) + 7) / 8;
  out->rows.assign(stride * static_cast<std::size_t>(out->height), 0);
  for (int y = 0; y < out->height; ++y) {
    std::uint8_t* t = &out->rows[static_cast<std::size_t>(y) * stride];
    for (int x = 0; x < out->width; ++x) {
      // High bit first: pixel 9 is 0x40 of byte 1.
      if (inked(x0 + x, y0 + y)) t[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  fz_drop_pixmap(ctx_, pix);
  return true;
}

// A glyph not yet recorded is drawn by the lazy drawer under the lock and its result stored, a
// bitmap or nullopt for false, so each glyph is drawn at most once and a failure stays remembered.
bool SharedGlyphPainter::Draw(std::uint16_t glyph, GlyphBitmap* out) {
  std::lock_guard lock(mutex_);
  auto it = drawn_.find(glyph);
  if (it == drawn_.end()) {
    // Without a lazy drawer nothing is recorded, so DrawAhead can still supply the glyph later.
    if (lazy_ == nullptr) return false;
    GlyphBitmap bitmap;
    std::optional<GlyphBitmap> drawn;
    if (lazy_->Draw(glyph, &bitmap)) drawn = std::move(bitmap);
    it = drawn_.emplace(glyph, std::move(drawn)).first;
  }
  if (!it->second) return false;
  *out = *it->second;
  return true;
}

const std::string& SharedGlyphPainter::Name() const {
  std::lock_guard lock(mutex_);
  // Fixed on the first call, from the next number of the job's shared counter.
  if (name_.empty()) {
    std::lock_guard names(names_->mutex);
    name_ = "VelPdf" + std::to_string(++names_->last);
  }
  return name_;
}

void SharedGlyphPainter::DrawAhead(const std::vector<std::uint16_t>& glyphs,
                                   MuGlyphPainter& drawer) {
  std::lock_guard lock(mutex_);
  for (std::uint16_t glyph : glyphs) {
    // Recorded glyphs, failures too, are skipped, so a glyph listed twice is drawn once.
    if (drawn_.count(glyph) != 0) continue;
    GlyphBitmap bitmap;
    std::optional<GlyphBitmap> drawn;
    if (drawer.Draw(glyph, &bitmap)) drawn = std::move(bitmap);
    drawn_.emplace(glyph, std::move(drawn));
  }
}

void SharedGlyphPainter::SetLazyDrawer(MuGlyphPainter* drawer) {
  std::lock_guard lock(mutex_);
  lazy_ = drawer;
}

MuGlyphPainter* SharedGlyphPainter::LazyDrawer() {
  std::lock_guard lock(mutex_);
  return lazy_;
}

namespace {

void AddDigest(std::string* key, const unsigned char digest[16]) {
  char hex[3];
  for (int i = 0; i < 16; ++i) {
    // Two lowercase hex digits a byte, 32 for the digest.
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    *key += hex;
  }
}

void AddNumber(std::string* key, double v) {
  char text[32];
  // Nine significant digits tell floats apart; the slash keeps neighbours apart, as 0.5 then 1
  // give 0.5/1/.
  std::snprintf(text, sizeof text, "%.9g/", v);
  *key += text;
}

}  // namespace

std::string FaceTable::FontKey(fz_context* ctx, fz_font* font) {
  std::string key;
  const char* name = fz_font_name(ctx, font);
  if (font->buffer != nullptr) {
    // A face from a font file: its bytes' digest (MuPDF keeps it with the font).
    unsigned char digest[16] = {};
    fz_font_digest(ctx, font, digest);
    key = "file:";
    AddDigest(&key, digest);
  } else if (font->t3procs != nullptr) {
    // A Type 3 face: its matrix, its box, its resources' object and each glyph's procedure.
    key = "type3:";
    const fz_matrix& m = font->t3matrix;
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f, font->bbox.x0, font->bbox.y0, font->bbox.x1,
                    font->bbox.y1}) {
      AddNumber(&key, v);
    }
    AddNumber(&key, pdf_to_num(ctx, static_cast<pdf_obj*>(font->t3resources)));
    fz_md5 md5;
    fz_md5_init(&md5);
    // Every slot is hashed with its index and a presence mark, so a missing procedure, an empty
    // one and bytes under another glyph all differ.
    for (int gid = 0; gid < 256; ++gid) {
      const fz_buffer* proc = font->t3procs[gid];
      const unsigned char mark[2] = {static_cast<unsigned char>(gid),
                                     static_cast<unsigned char>(proc != nullptr ? 1 : 0)};
      fz_md5_update(&md5, mark, sizeof mark);
      if (proc != nullptr && proc->len > 0) fz_md5_update(&md5, proc->data, proc->len);
    }
    unsigned char digest[16];
    fz_md5_final(&md5, digest);
    AddDigest(&key, digest);
  } else {
    key = "other:";
  }
  key += "/";
  key += name != nullptr ? name : "";
  key += font->flags.fake_bold ? "/b" : "";
  key += font->flags.fake_italic ? "/i" : "";
  if (font->flags.ft_stretch && font->width_table != nullptr && font->width_count > 0) {
    // A substitute face stretched to the document's widths draws as those widths say.
    key += "/w";
    fz_md5 md5;
    fz_md5_init(&md5);
    fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(font->width_table),
                  static_cast<std::size_t>(font->width_count) * sizeof(short));
    unsigned char digest[16];
    fz_md5_final(&md5, digest);
    AddDigest(&key, digest);
    AddNumber(&key, font->width_default);
  }
  return key;
}

Face FaceTable::SharedFace(const std::string& key, Face made) {
  std::lock_guard lock(mutex_);
  // The first caller's Face is stored; later callers of the key get it back and their made is
  // dropped.
  if (auto found = faces_.find(key); found != faces_.end()) return found->second;
  // A family already taken is numbered from 2 until free: a second Serif prints as Serif 2, a
  // third as Serif 3; an empty family counts from Face 2.
  if (!families_.insert(made.family).second) {
    const std::u16string base = made.family.empty() ? u"Face" : made.family;
    for (int n = 2;; ++n) {
      const std::string number = std::to_string(n);
      std::u16string name = base + u" " + std::u16string(number.begin(), number.end());
      if (families_.insert(name).second) {
        made.printed_family = std::move(name);
        break;
      }
    }
  }
  return faces_.emplace(key, std::move(made)).first->second;
}

std::shared_ptr<SharedGlyphPainter> FaceTable::SharedPainter(const std::string& key, double em) {
  std::lock_guard lock(mutex_);
  // em counts only when the painter is made; later calls get the first painter whatever em they
  // pass.
  auto& painter = painters_[key];
  if (painter == nullptr) painter = std::make_shared<SharedGlyphPainter>(names_, em);
  return painter;
}

}  // namespace vel::pdfin
