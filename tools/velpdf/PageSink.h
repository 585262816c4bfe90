// What a PDF page becomes: the drawing calls of a print job (fills, strokes, text in a face, image
// blits) in device pixels, each with the one clip in force. A print path implements the sink; the
// reader knows nothing of the print system behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::pdfin {

struct Point {
  double x = 0;
  double y = 0;
};

// Device rectangle, left <= right, top <= bottom.
struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool Empty() const { return !(left < right && top < bottom); }
};

// One element of a path in device pixels: a move, a line, a Bezier (three points) or a close.
struct PathPart {
  enum class Kind : std::uint8_t { kMove, kLine, kCurve, kClose };
  Kind kind = Kind::kMove;
  Point points[3];
};
using Path = std::vector<PathPart>;

// How far from the page's origin a path's points reach in a sink's calls, in device pixels: a
// print path carries no further (the graphics engine's fixed point). A drawing or clip whose
// path reaches further is drawn by the reader as a region, its geometry kept.
inline constexpr double kMaxPathPixels = 32000;

enum class FillRule : std::uint8_t { kNonZero, kEvenOdd };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// The clip in force: the whole page, a box, boxes, or a path (already intersected with the boxes
// around it; a path of several figures turned so that the non-zero rule gives what the rule of
// the document's clip gave, where they do not cross each other; a path of one figure keeps the
// document's rule, which the print job carries). `empty`: nothing shows.
struct Clip {
  std::optional<Box> box;
  std::vector<Box> boxes;  // two or more boxes apart from each other: the clip is all of them
  std::optional<Path> path;
  FillRule rule = FillRule::kNonZero;
  bool empty = false;
};

enum class Cap : std::uint8_t { kButt, kRound, kSquare };
enum class Join : std::uint8_t { kMiter, kRound, kBevel };

struct Pen {
  double width = 1;  // device pixels
  Cap cap = Cap::kButt;
  Join join = Join::kMiter;
  double miter_limit = 10;
  std::vector<double> dashes;  // device pixels, on and off in turn; empty: solid
  double dash_phase = 0;
};

// An embedded TrueType face: its bytes, shared by every run set in it.
struct Face {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::string name;
  bool program_fails = false;  // its glyphs hinted have no ink (FontProgram.h)
  std::optional<std::uint32_t> outlines_cut_at;  // its first glyph without outline (FaceOutlines.h)
  std::u16string family;       // its own family name (FaceFamily.h)
  // The family name the printer knows it by, when not its own (empty): one the job's other
  // faces do not have (FaceTable::SharedFace).
  std::u16string printed_family;
};

// A glyph drawn at device resolution: one bit a pixel, the leftmost pixel in the high bit, rows
// from the top, (width + 7) / 8 bytes a row. `left` and `top` place the top-left pixel from the
// glyph's origin (y down).
struct GlyphBitmap {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rows;
};

// A face at one size and transform whose glyphs the reader draws as bitmaps on request (Type 1,
// CFF and Type 3 faces). One object stands for one face at one size and transform for the whole
// document, so a print path can keep what it made of it across pages.
class GlyphPainter {
 public:
  virtual ~GlyphPainter() = default;
  // The glyph's bitmap; false when the face has no such glyph or the document is gone.
  virtual bool Draw(std::uint16_t glyph, GlyphBitmap* out) = 0;
  // The em in device pixels, and a name unique among the document's painters.
  virtual double EmPixels() const = 0;
  virtual const std::string& Name() const = 0;
};

// Glyph-index text in a face: each glyph at its own device position (its origin on the baseline).
// The em is `em_pixels` high, turned `escapement` degrees counter-clockwise, widened by `width`.
// With `painter` set, the glyphs are the painter's bitmaps (already at their size and turn) and
// `face` is empty.
struct GlyphRun {
  Face face;
  std::shared_ptr<GlyphPainter> painter;
  double em_pixels = 0;
  double escapement = 0;
  double width = 1;
  std::vector<std::uint16_t> glyphs;
  std::vector<Point> positions;
  Rgb color;
};

// An image as RGB rows from the top, placed upright (mirroring already applied) in `target`.
// The rows are `rgb` (width x 3 bytes a row, one after another) or, when `rows` is set, the
// reader's own for the length of the call: row y at rows + y x stride. Row() reads either. A copy
// owns its rows in `rgb`, so a sink may keep a copy of the picture past the call; rows the reader
// hands over in `shared` (never changed once made) are shared by the copy instead, so that a
// page's large pictures are not held twice while it waits to print.
//
// A picture of the document that is one JPEG file (8-bit grey or YCbCr, drawn as it stands)
// comes as that file in `jpeg`, without rows, to a sink that takes JPEG data (PageSink::TakesJpeg):
// it may pass the file on as it is, or decode it (DecodeJpegPicture) into rows.
//
// A stencil (an image mask: one colour painted through it, the page left as it is elsewhere)
// comes as `stencil`, without rows, to a sink that takes stencils (PageSink::TakesStencils):
// `width` x `height` device pixels of one bit, the leftmost in the high bit, (width + 7) / 8
// bytes a row from the top, a 1 bit painted in `ink`; `target` is that many pixels.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;
  Box target;
  const std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  std::shared_ptr<const std::uint8_t> shared;  // holds `rows` when set
  std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
  std::shared_ptr<const std::vector<std::uint8_t>> stencil;
  Rgb ink;

  Picture() = default;
  Picture(const Picture& other)
      : width(other.width),
        height(other.height),
        target(other.target),
        jpeg(other.jpeg),
        stencil(other.stencil),
        ink(other.ink) {
    CopyRows(other);
  }
  Picture& operator=(const Picture& other) {
    if (this != &other) *this = Picture(other);
    return *this;
  }
  // A move takes the rows as they are (a borrowed picture is only ever handed on by reference).
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;

  const std::uint8_t* Row(std::int32_t y) const {
    return rows != nullptr ? rows + static_cast<std::size_t>(y) * stride
                           : rgb.data() + static_cast<std::size_t>(y) * width * 3;
  }

 private:
  void CopyRows(const Picture& other) {
    if (other.shared != nullptr) {
      shared = other.shared;
      rows = other.rows;
      stride = other.stride;
      return;
    }
    if (other.rows == nullptr) {
      rgb = other.rgb;
      return;
    }
    rgb.clear();
    if (other.width <= 0 || other.height <= 0) return;
    const std::size_t row_bytes = static_cast<std::size_t>(other.width) * 3;
    rgb.reserve(row_bytes * static_cast<std::size_t>(other.height));
    for (std::int32_t y = 0; y < other.height; ++y) {
      rgb.insert(rgb.end(), other.Row(y), other.Row(y) + row_bytes);
    }
  }
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Fill(const Path& path, FillRule rule, Rgb color, const Clip& clip) = 0;
  virtual void Stroke(const Path& path, const Pen& pen, Rgb color, const Clip& clip) = 0;
  // false: the sink cannot set this run (the reader then fills the glyphs' outlines).
  virtual bool Text(const GlyphRun& run, const Clip& clip) = 0;
  virtual void Image(const Picture& picture, const Clip& clip) = 0;
  // Whether Image takes a picture as a JPEG file (Picture::jpeg); a sink that does not gets rows.
  virtual bool TakesJpeg() const { return false; }
  // Whether Image takes a stencil (Picture::stencil); a sink that does not gets a region of the
  // page drawn with it.
  virtual bool TakesStencils() const { return false; }
};

}  // namespace vel::pdfin
