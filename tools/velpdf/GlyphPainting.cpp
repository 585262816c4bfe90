// MuGlyphPainter: a face's glyphs drawn by MuPDF into one-bit bitmaps.
#include "tools/velpdf/GlyphPainting.h"

#include <algorithm>
#include <cmath>

namespace vel::pdfin {
namespace {

// A glyph at a device transform as MuPDF draws it into an alpha pixmap; null for a glyph
// without ink or one that cannot be drawn.
fz_pixmap* GlyphPixmap(fz_context* ctx, fz_font* font, int gid, fz_matrix m) {
  fz_pixmap* pix = nullptr;
  fz_var(pix);
  const fz_irect everywhere = fz_infinite_irect;
  fz_try(ctx) { pix = fz_render_glyph_pixmap(ctx, font, gid, &m, &everywhere, 8); }
  fz_catch(ctx) { pix = nullptr; }
  return pix;
}

}  // namespace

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
  if (font_ == nullptr) return false;
  fz_pixmap* pix = GlyphPixmap(ctx_, font_, glyph, m_);
  *out = GlyphBitmap{};
  if (pix == nullptr) return true;  // a glyph without ink
  if (pix->n != 1 || pix->w <= 0 || pix->h <= 0 || pix->w > 0x7FFF || pix->h > 0x7FFF) {
    fz_drop_pixmap(ctx_, pix);
    return true;
  }
  // The bitmap is cut to its ink: MuPDF's pixmap has a margin for antialiasing.
  auto inked = [pix](int x, int y) {
    return pix->samples[static_cast<std::ptrdiff_t>(y) * pix->stride + x] >= 128;
  };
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
  out->left = pix->x + x0;
  out->top = pix->y + y0;
  out->width = x1 - x0 + 1;
  out->height = y1 - y0 + 1;
  const std::size_t stride = (static_cast<std::size_t>(out->width) + 7) / 8;
  out->rows.assign(stride * static_cast<std::size_t>(out->height), 0);
  for (int y = 0; y < out->height; ++y) {
    std::uint8_t* t = &out->rows[static_cast<std::size_t>(y) * stride];
    for (int x = 0; x < out->width; ++x) {
      if (inked(x0 + x, y0 + y)) t[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  fz_drop_pixmap(ctx_, pix);
  return true;
}

}  // namespace vel::pdfin
