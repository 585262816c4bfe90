// A face of a PDF document at one device transform whose glyphs MuPDF draws as bitmaps on
// request: the glyph painter of a raster font.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

#include <string>

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// One face at one device transform (no translation): its glyphs drawn each time they are asked
// for, cut at half coverage into one bit a pixel and to their ink. It keeps the face until
// Release, which its document calls before it closes; Draw answers false from then on.
class MuGlyphPainter : public GlyphPainter {
 public:
  MuGlyphPainter(fz_context* ctx, fz_font* font, fz_matrix m, std::string name);
  ~MuGlyphPainter() override;
  MuGlyphPainter(const MuGlyphPainter&) = delete;
  MuGlyphPainter& operator=(const MuGlyphPainter&) = delete;

  void Release();
  bool Draw(std::uint16_t glyph, GlyphBitmap* out) override;
  double EmPixels() const override { return em_; }
  const std::string& Name() const override { return name_; }

 private:
  fz_context* ctx_;
  fz_font* font_;
  fz_matrix m_;
  std::string name_;
  double em_;
};

}  // namespace vel::pdfin
