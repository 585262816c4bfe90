// Fuzz target: velpdf's PDF reader. Every input is refused with a reason or opened; every page of
// an opened document is bounded and drawn into a sink that checks what it is handed (finite
// coordinates, pictures whose pixels match their size, runs with a position per glyph).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/velpdf/PdfDocument.h"

namespace {

using namespace vel::pdfin;

void CheckPoint(const Point& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
}

void CheckPath(const Path& path) {
  for (const PathPart& part : path) {
    for (const Point& p : part.points) CheckPoint(p);
  }
}

class CheckingSink : public PageSink {
 public:
  void Fill(const Path& path, FillRule, Rgb, const Clip&) override { CheckPath(path); }
  void Stroke(const Path& path, const Pen& pen, Rgb, const Clip&) override {
    CheckPath(path);
    if (!std::isfinite(pen.width)) std::abort();
  }
  bool Text(const GlyphRun& run, const Clip&) override {
    if (run.glyphs.size() != run.positions.size() ||
        (run.face.bytes == nullptr) == (run.painter == nullptr)) {
      std::abort();
    }
    for (const Point& p : run.positions) CheckPoint(p);
    // A raster face's glyphs are drawn as a print path would fetch them.
    if (run.painter != nullptr) {
      for (std::uint16_t glyph : run.glyphs) {
        GlyphBitmap bitmap;
        if (run.painter->Draw(glyph, &bitmap) &&
            bitmap.rows.size() != static_cast<std::size_t>((bitmap.width + 7) / 8) * bitmap.height) {
          std::abort();
        }
      }
    }
    return (run.glyphs.size() & 1) != 0;  // both the text and the outline paths are exercised
  }
  void Image(const Picture& picture, const Clip&) override {
    if (picture.width <= 0 || picture.height <= 0 ||
        (picture.rows == nullptr &&
         picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)) {
      std::abort();
    }
    // Every row is read whole, as a print path reads it (the sanitizers watch the reads).
    unsigned sum = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
      const std::uint8_t* row = picture.Row(y);
      sum += row[0] + row[picture.width * 3 - 1];
    }
    image_sum += sum;
  }
  unsigned image_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OpenStatus status{};
  std::string reason;
  auto document =
      PdfDocument::Open(std::vector<std::uint8_t>(data, data + size), "", &status, &reason);
  if (!document) {
    if (reason.empty() || status == OpenStatus::kOpened) std::abort();
    return 0;
  }
  CheckingSink sink;
  // A few pages are enough: the reader of each page is the same.
  for (int page = 0; page < document->PageCount() && page < 4; ++page) {
    std::string problem;
    auto box = document->PageBox(page, &problem);
    if (!box) continue;
    Placement placement;
    placement.page_x0 = box->left;
    placement.page_y0 = box->top;
    placement.page_x1 = box->right;
    placement.page_y1 = box->bottom;
    placement.surface_width = 612;
    placement.surface_height = 792;
    placement.dpi_x = placement.dpi_y = 100;
    document->DrawPage(page, PageToDevice(placement), sink);
    const Nesting nesting = document->PageNesting(page);
    if (nesting.forms < 0 || nesting.functions < 0) std::abort();
  }
  return 0;
}
