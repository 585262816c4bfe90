// The print path of velpdf: a PageSink that makes the graphics engine's drawing calls on a device
// context of the driver host (fills and strokes as paths, TrueType runs as glyph-index text in a
// font from memory with each glyph's position, other faces as raster fonts of the reader's glyph
// bitmaps, pictures as stretch blits).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/engine/DriverHost.h"
#include "tools/velpdf/PageSink.h"

namespace vel::velpdf {

// The path in the engine's form (28.4 fixed point) in `spec`. The figures, runs and point vectors
// `spec` already holds are reused, so path after path allocates only where one outgrows the last.
// A figure without a segment (a move that another move follows) is left out; a segment after a
// close starts a figure at the closed one's start.
void ToPathSpec(const pdfin::Path& path, platform::engine::PathSpec& spec);

// What a picture's pixels need: two colours (one bit a pixel, the first pixel's colour index 0
// unless it is the other's), grey levels (eight bits a pixel over a palette of greys) or RGB.
// Pages and regions are mostly black text on white, or grey pictures: sent as they are, they take
// a twenty-fourth or a third of the bytes of RGB.
struct PictureDepth {
  ULONG format = BMF_24BPP;  // BMF_1BPP, BMF_8BPP or BMF_24BPP
  std::uint8_t colours[2][3] = {};  // of a two-colour picture, R G B: index 0, then 1
};
PictureDepth DepthOf(const pdfin::Picture& picture);

// The driver places a picture by rectangles of 16-bit signed coordinates: a side of more than
// kMostPictureSide pixels wraps. Such a picture is sent shrunk, each side divided by the
// smallest whole step that brings it within, each pixel the mean of the pixels it stands for (a
// side that long is far more pixels than any paper holds at the printer's resolution).
inline constexpr std::int32_t kMostPictureSide = 32767;
pdfin::Picture ShrunkToSide(const pdfin::Picture& picture, std::int32_t most);

// A grey PCL XL printer's driver dithers a picture of many tones to one bit a pixel with its
// matrix of seventeen levels, unless the picture holds no more than an eighth of its destination's
// pixels at a byte a pixel: that one goes as grey levels, which the printer halftones itself.
// Such a printer is sent its pictures of many tones (a shading's region, a photograph) as grey
// levels (the driver's weights: 30 red, 59 green and 11 blue in 100), each side at most
// `most_width` and `most_height` pixels, each pixel the mean of those it stands for. A picture of
// two colours stays one bit a pixel at the printer's resolution (text and line art keep their
// edges).
pdfin::Picture GreyLevelsWithin(const pdfin::Picture& picture, std::int32_t most_width,
                                std::int32_t most_height);

// How a sink sends pictures of many tones: as they are, or (a grey PCL XL printer) as grey levels
// at a third of the printer's resolution (GreyLevelsWithin), which the driver sends undithered.
enum class Tones { kAsTheyAre, kGreyLevels };

class EngineSink : public pdfin::PageSink {
 public:
  explicit EngineSink(platform::engine::DeviceContext& dc, Tones tones = Tones::kAsTheyAre)
      : dc_(dc), tones_(tones) {}
  ~EngineSink() override;
  EngineSink(const EngineSink&) = delete;
  EngineSink& operator=(const EngineSink&) = delete;

  void Fill(const pdfin::Path& path, pdfin::FillRule rule, pdfin::Rgb color,
            const pdfin::Clip& clip) override;
  void Stroke(const pdfin::Path& path, const pdfin::Pen& pen, pdfin::Rgb color,
              const pdfin::Clip& clip) override;
  bool Text(const pdfin::GlyphRun& run, const pdfin::Clip& clip) override;
  // A JPEG picture goes to the driver as its file when the driver takes it (CHECKJPEGFORMAT, then
  // a stretch blit of a BMF_JPEG bitmap); a colour one that a driver printing grey refuses goes
  // as the file of its luma (GreyJpegFile) when the driver takes that; else decoded, as pixels.
  void Image(const pdfin::Picture& picture, const pdfin::Clip& clip) override;
  bool TakesJpeg() const override { return true; }
  // A stencil goes as a one-bit bitmap of device size blitted with the ink as the brush by the
  // raster operation that paints the brush where the bitmap is black and leaves the page where it
  // is white (PSDPxax).
  bool TakesStencils() const override { return true; }

 private:
  // The stencil picture to the driver under clip_.
  void SendStencil(const pdfin::Picture& picture);
  // The engine's raster font of a painter's glyphs, made at its first run.
  FONTOBJ* RasterFont(const std::shared_ptr<pdfin::GlyphPainter>& painter);
  bool SetText(FONTOBJ* font, const pdfin::GlyphRun& run, const platform::engine::ClipSpec& clip);
  // The picture's JPEG file to the driver under clip_; false when it refused the file or the blit.
  bool SendJpeg(const pdfin::Picture& picture);

  platform::engine::DeviceContext& dc_;
  Tones tones_;
  // Engine fonts by face bytes, em (1/16 pixel), escapement (1/100 degree), width (1/1000); a
  // raster font by its painter, with -1, 0, 0.
  using FontKey = std::tuple<const void*, long, long, long>;
  std::map<FontKey, FONTOBJ*> fonts_;
  std::map<FontKey, FONTOBJ*>::const_iterator last_font_ = fonts_.end();  // the last run's
  // The engine's forms of the call being made, kept so that their storage serves call after
  // call.
  platform::engine::PathSpec path_;
  platform::engine::ClipSpec clip_;
  platform::engine::TextSpec text_;
  platform::engine::BitmapSpec jpeg_;
  // A picture's pixels in the bitmap's form, and a JPEG file's decoded rows: a picture page's
  // tens of megabytes, kept for the next picture (fresh memory costs a page fault a page).
  platform::engine::BitmapSpec bitmap_;
  pdfin::Picture decoded_;
  // Whether the driver refused a grey JPEG file: then no colour one is made grey again.
  bool grey_jpeg_refused_ = false;
};

// What EngineSink::Text answers for a run, judged without a device, so that a page drawn ahead
// on another thread takes the same way as one drawn straight into the sink: false when the run's
// size is out of the engine's range or the engine cannot read its face, true otherwise (the
// driver may still refuse the call when it is made). Thread-safe.
class TextJudge {
 public:
  bool Settable(const pdfin::GlyphRun& run, const pdfin::Clip& clip);

 private:
  std::mutex mutex_;
  // Whether the engine reads a face, by its bytes (kept, so that the address stays theirs).
  std::map<const void*, std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, bool>> faces_;
};

}  // namespace vel::velpdf
