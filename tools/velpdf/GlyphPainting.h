// Glyph painters of a PDF document's faces: MuPDF draws each glyph of a face at one device
// transform as a bitmap; the faces and painters of a job are shared by every document the job
// opens on the same bytes (one per worker thread), so each is one engine font for the driver.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// One face of one document at one device transform (no translation): its glyphs drawn each time
// they are asked for, cut at half coverage into one bit a pixel and to their ink. It keeps the
// face until Release, which its document calls before it closes; Draw answers false from then
// on. Used only on the thread that uses its document.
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

// The serial number that names a job's painters, shared by them.
struct PainterNames {
  std::mutex mutex;
  int last = 0;
};

// A face at one device transform as the print path sees it, the same object for every document
// of the job: the glyphs already drawn (by whichever document drew them), and a name given when
// it is first asked for. The print path asks in page order, so the names follow the order in
// which the job's pages first use the painters, whatever thread drew the pages. Thread-safe.
class SharedGlyphPainter : public GlyphPainter {
 public:
  SharedGlyphPainter(std::shared_ptr<PainterNames> names, double em)
      : names_(std::move(names)), em_(em) {}

  // A glyph drawn ahead, else one drawn now by the lazy drawer; false when neither has it.
  bool Draw(std::uint16_t glyph, GlyphBitmap* out) override;
  double EmPixels() const override { return em_; }
  // "VelPdfN", N counting the job's painters in the order they are first named.
  const std::string& Name() const override;

  // Draws those of `glyphs` not drawn yet with `drawer` (the face in the calling thread's
  // document), so that Draw later needs no document.
  void DrawAhead(const std::vector<std::uint16_t>& glyphs, MuGlyphPainter& drawer);
  // The painter that draws, on the thread that calls Draw, the glyphs not drawn ahead; null: none.
  void SetLazyDrawer(MuGlyphPainter* drawer);
  MuGlyphPainter* LazyDrawer();

 private:
  std::shared_ptr<PainterNames> names_;
  double em_;
  mutable std::mutex mutex_;
  mutable std::string name_;
  std::map<std::uint16_t, std::optional<GlyphBitmap>> drawn_;  // nullopt: the face has none
  MuGlyphPainter* lazy_ = nullptr;
};

// The faces of a job, shared by the documents it opens on the same bytes. A face is known by
// what it is (its bytes, or a Type 3 face's glyph procedures), so two documents that load it give
// the same Face and the same painters. Thread-safe.
class FaceTable {
 public:
  // What names the font alike in every document of the same bytes.
  static std::string FontKey(fz_context* ctx, fz_font* font);

  // The shared face of `key`; the first caller's `made` becomes it. A face whose family name
  // (or lack of one) a face of another key already has is given a name of its own to print by:
  // the driver would take it for the other face, and print the other's glyphs.
  Face SharedFace(const std::string& key, Face made);
  // The shared painter of `key` (a face's key and its transform); `em` is its em in pixels when
  // it is made.
  std::shared_ptr<SharedGlyphPainter> SharedPainter(const std::string& key, double em);

 private:
  std::mutex mutex_;
  std::shared_ptr<PainterNames> names_ = std::make_shared<PainterNames>();
  std::map<std::string, Face> faces_;
  std::set<std::u16string> families_;  // the family names the faces print by
  std::map<std::string, std::shared_ptr<SharedGlyphPainter>> painters_;
};

}  // namespace vel::pdfin
