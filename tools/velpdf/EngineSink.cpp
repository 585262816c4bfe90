// The engine calls of a PDF page.
#include "tools/velpdf/EngineSink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/velpdf/JpegDecoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vel::velpdf {
namespace {

using namespace vel::platform::engine;

constexpr MIX kCopyPen = 0x0D0D;
constexpr ULONG kHalftone = 4;  // the stretch mode that averages pixels
// The raster operation of a stencil: the brush where the source is black, the destination where
// it is white (PSDPxax), for both halves of the ROP4.
constexpr ROP4 kStencilRop = 0xB8B8;

// A value of at most a few million rounded to the nearest whole number, halves away from zero,
// as std::lround rounds (NaN gives 0), without the library call: text and paths round every
// point. The remainder v - t is exact for such values.
std::int32_t Round(double v) {
  if (!(v == v)) return 0;
  const auto t = static_cast<std::int32_t>(v);
  const double rest = v - t;
  return rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t;
}

FIX ToFix(double pixels) { return static_cast<FIX>(Round(std::clamp(pixels, -32000.0, 32000.0) * 16)); }

POINTFIX ToPointFix(const pdfin::Point& p) { return POINTFIX{ToFix(p.x), ToFix(p.y)}; }

LONG ToPixel(double v) { return static_cast<LONG>(Round(std::clamp(v, -32000.0, 32000.0))); }

}  // namespace

void ToPathSpec(const pdfin::Path& path, PathSpec& spec) {
  std::size_t figures = 0;  // figures of `spec` in use
  std::size_t runs = 0;     // runs in use in the last of them
  const auto start_figure = [&](POINTFIX start) {
    if (figures > 0 && runs == 0) {
      // The last figure has no segment yet: it becomes the new one.
      spec[figures - 1].start = start;
      spec[figures - 1].closed = false;
      return;
    }
    if (figures > 0) spec[figures - 1].runs.resize(runs);
    if (figures == spec.size()) spec.emplace_back();
    PathFigure& figure = spec[figures++];
    figure.start = start;
    figure.closed = false;
    runs = 0;
  };
  for (const pdfin::PathPart& part : path) {
    switch (part.kind) {
      case pdfin::PathPart::Kind::kMove:
        start_figure(ToPointFix(part.points[0]));
        break;
      case pdfin::PathPart::Kind::kLine:
      case pdfin::PathPart::Kind::kCurve: {
        if (figures == 0 || spec[figures - 1].closed) {
          // A segment after a close starts from the closed figure's start.
          start_figure(figures == 0 ? POINTFIX{0, 0} : spec[figures - 1].start);
        }
        const bool curve = part.kind == pdfin::PathPart::Kind::kCurve;
        std::vector<PathRun>& figure_runs = spec[figures - 1].runs;
        if (runs == 0 || figure_runs[runs - 1].beziers != curve) {
          if (runs == figure_runs.size()) figure_runs.emplace_back();
          figure_runs[runs].beziers = curve;
          figure_runs[runs].points.clear();
          ++runs;
        }
        std::vector<POINTFIX>& points = figure_runs[runs - 1].points;
        points.push_back(ToPointFix(part.points[0]));
        if (curve) {
          points.push_back(ToPointFix(part.points[1]));
          points.push_back(ToPointFix(part.points[2]));
        }
        break;
      }
      case pdfin::PathPart::Kind::kClose:
        if (figures > 0) spec[figures - 1].closed = true;
        break;
    }
  }
  if (figures > 0) {
    if (runs == 0) {
      --figures;
    } else {
      spec[figures - 1].runs.resize(runs);
    }
  }
  spec.resize(figures);
}

namespace {

// The clip's engine form in `spec` (its path's storage reused); false when nothing shows.
bool ToClipSpec(const pdfin::Clip& clip, ClipSpec& spec) {
  if (clip.empty) {
    return false;
  }
  spec.rectangles.clear();
  if (clip.path) {
    if (!spec.path) spec.path.emplace();
    ToPathSpec(*clip.path, *spec.path);
    spec.alternate = clip.rule == pdfin::FillRule::kEvenOdd;
    return !spec.path->empty();
  }
  spec.path.reset();
  spec.alternate = false;
  if (clip.box) {
    RECTL r{ToPixel(clip.box->left), ToPixel(clip.box->top), ToPixel(clip.box->right),
            ToPixel(clip.box->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    spec.rectangles.push_back(r);
  }
  for (const pdfin::Box& box : clip.boxes) {
    RECTL r{ToPixel(box.left), ToPixel(box.top), ToPixel(box.right), ToPixel(box.bottom)};
    if (r.left < r.right && r.top < r.bottom) spec.rectangles.push_back(r);
  }
  return clip.boxes.empty() || !spec.rectangles.empty();
}

ULONG Bgr(pdfin::Rgb c) { return c.r | (c.g << 8) | (c.b << 16); }

FLOATL FloatPattern(double value) {
  const auto single = static_cast<float>(value);
  FLOATL pattern = 0;
  std::memcpy(&pattern, &single, sizeof pattern);
  return pattern;
}

}  // namespace

EngineSink::~EngineSink() {
  for (auto& [key, font] : fonts_) {
    dc_.DestroyFont(font);
    DeleteFontObject(font);
  }
}

void EngineSink::Fill(const pdfin::Path& path, pdfin::FillRule rule, pdfin::Rgb color,
                      const pdfin::Clip& clip) {
  if (!ToClipSpec(clip, clip_)) return;
  ToPathSpec(path, path_);
  if (path_.empty()) return;
  // A fill the driver refuses is left off the page; the page goes on.
  dc_.FillPath(path_, clip_, BrushSpec::Solid(Bgr(color)), POINTL{0, 0}, kCopyPen,
               rule == pdfin::FillRule::kEvenOdd ? FP_ALTERNATEMODE : FP_WINDINGMODE);
}

void EngineSink::Stroke(const pdfin::Path& path, const pdfin::Pen& pen, pdfin::Rgb color,
                        const pdfin::Clip& clip) {
  if (!ToClipSpec(clip, clip_)) return;
  ToPathSpec(path, path_);
  if (path_.empty()) return;
  LineSpec line;
  line.attributes.fl = LA_GEOMETRIC;
  // A line thinner than a device pixel prints one pixel wide, as the thinnest line a device has.
  line.attributes.elWidth.e = FloatPattern(std::max(pen.width, 1.0));
  line.attributes.iJoin = pen.join == pdfin::Join::kRound   ? JOIN_ROUND
                          : pen.join == pdfin::Join::kBevel ? JOIN_BEVEL
                                                            : JOIN_MITER;
  line.attributes.iEndCap = pen.cap == pdfin::Cap::kRound    ? ENDCAP_ROUND
                            : pen.cap == pdfin::Cap::kSquare ? ENDCAP_SQUARE
                                                             : ENDCAP_BUTT;
  line.attributes.eMiterLimit = FloatPattern(std::max(pen.miter_limit, 1.0));
  if (!pen.dashes.empty()) {
    line.attributes.fl |= LA_STYLED;
    for (double dash : pen.dashes) {
      FLOAT_LONG entry{};
      entry.e = FloatPattern(std::max(dash, 0.0));
      line.style.push_back(entry);
    }
    line.attributes.elStyleState.e = FloatPattern(pen.dash_phase);
  }
  // As a fill: a refused stroke is left off the page.
  dc_.StrokePath(path_, clip_, XformSpec{}, BrushSpec::Solid(Bgr(color)), POINTL{0, 0}, line,
                 kCopyPen);
}

FONTOBJ* EngineSink::RasterFont(const std::shared_ptr<pdfin::GlyphPainter>& painter) {
  const auto key = std::make_tuple(static_cast<const void*>(painter.get()), -1L, 0L, 0L);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    return it->second;
  }
  FontSpec spec;
  spec.em_pixels = painter->EmPixels();
  const std::string& name = painter->Name();
  spec.raster_name.assign(name.begin(), name.end());
  // The engine asks for a glyph when the driver first fetches it: each is drawn once a job.
  spec.raster_glyphs = [painter](HGLYPH glyph, HostGlyph* out) {
    pdfin::GlyphBitmap drawn;
    if (glyph > 0xFFFF || !painter->Draw(static_cast<std::uint16_t>(glyph), &drawn)) {
      return false;
    }
    out->left = drawn.left;
    out->top = drawn.top;
    out->width = drawn.width;
    out->height = drawn.height;
    out->rows = std::move(drawn.rows);
    return true;
  };
  FONTOBJ* font = CreateFontObject(spec);
  fonts_[key] = font;
  return font;
}

bool EngineSink::Text(const pdfin::GlyphRun& run, const pdfin::Clip& clip) {
  if (!ToClipSpec(clip, clip_)) return true;
  if (run.em_pixels < 1 || run.em_pixels > 16000) return false;
  if (run.painter) {
    return SetText(RasterFont(run.painter), run, clip_);
  }
  const auto key = std::make_tuple(static_cast<const void*>(run.face.bytes.get()),
                                   std::lround(run.em_pixels * 16), std::lround(run.escapement * 100),
                                   std::lround(run.width * 1000));
  // Runs mostly come in the font of the run before.
  if (last_font_ != fonts_.end() && last_font_->first == key) {
    return SetText(last_font_->second, run, clip_);
  }
  FONTOBJ* font = nullptr;
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    font = it->second;
    last_font_ = it;
  } else {
    FontSpec spec;
    spec.data = run.face.bytes;
    spec.family = run.face.printed_family;
    spec.em_pixels = std::get<1>(key) / 16.0;
    spec.escapement = std::get<2>(key) / 100.0;
    spec.width = std::get<3>(key) / 1000.0;
    font = CreateFontObject(spec);
    // Null too: a face the engine cannot read is tried once.
    last_font_ = fonts_.emplace(key, font).first;
  }
  return SetText(font, run, clip_);
}

bool EngineSink::SetText(FONTOBJ* font, const pdfin::GlyphRun& run, const ClipSpec& clip) {
  if (font == nullptr) return false;
  // The sink's text serves run after run: only its glyphs, positions and origin change.
  TextSpec& text = text_;
  text.glyphs.assign(run.glyphs.begin(), run.glyphs.end());
  text.positions.resize(run.positions.size());
  for (std::size_t i = 0; i < run.positions.size(); ++i) {
    text.positions[i] = POINTL{ToPixel(run.positions[i].x), ToPixel(run.positions[i].y)};
  }
  text.origin = text.positions.front();
  return dc_.TextOut(font, text, clip, {}, nullptr, BrushSpec::Solid(Bgr(run.color)), BrushSpec{},
                     POINTL{0, 0}, kCopyPen) != FALSE;
}

PictureDepth DepthOf(const pdfin::Picture& picture) {
  PictureDepth depth;
  int known = 0;  // distinct colours met, up to 2
  bool grey = true;
  bool two = true;
  for (std::int32_t y = 0; y < picture.height && (grey || two); ++y) {
    const std::uint8_t* s = picture.Row(y);
    for (std::int32_t x = 0; x < picture.width; ++x, s += 3) {
      if (two) {
        int i = 0;
        while (i < known && std::memcmp(depth.colours[i], s, 3) != 0) ++i;
        if (i == known) {
          if (known == 2) {
            two = false;
          } else {
            std::memcpy(depth.colours[known++], s, 3);
          }
        }
      }
      if (grey && (s[0] != s[1] || s[1] != s[2])) {
        grey = false;
        if (!two) break;
      }
    }
  }
  if (two) {
    if (known == 1) std::memcpy(depth.colours[1], depth.colours[0], 3);
    depth.format = BMF_1BPP;
  } else if (grey) {
    depth.format = BMF_8BPP;
  }
  return depth;
}

namespace {

ULONG EngineColour(const std::uint8_t* rgb) { return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16); }

}  // namespace

pdfin::Picture ShrunkToSide(const pdfin::Picture& picture, std::int32_t most) {
  const std::int32_t step_x = (picture.width + most - 1) / most;
  const std::int32_t step_y = (picture.height + most - 1) / most;
  pdfin::Picture shrunk;
  shrunk.width = (picture.width + step_x - 1) / step_x;
  shrunk.height = (picture.height + step_y - 1) / step_y;
  shrunk.target = picture.target;
  shrunk.rgb.resize(static_cast<std::size_t>(shrunk.width) * shrunk.height * 3);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(shrunk.width) * 3);
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(shrunk.width));
  for (std::int32_t row = 0; row < shrunk.height; ++row) {
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    const std::int32_t last = std::min(picture.height, (row + 1) * step_y);
    for (std::int32_t y = row * step_y; y < last; ++y) {
      const std::uint8_t* s = picture.Row(y);
      for (std::int32_t x = 0; x < picture.width; ++x, s += 3) {
        const auto col = static_cast<std::size_t>(x / step_x);
        sums[col * 3] += s[0];
        sums[col * 3 + 1] += s[1];
        sums[col * 3 + 2] += s[2];
        ++counts[col];
      }
    }
    std::uint8_t* t = shrunk.rgb.data() + static_cast<std::size_t>(row) * shrunk.width * 3;
    for (std::size_t col = 0; col < counts.size(); ++col) {
      for (std::size_t k = 0; k < 3; ++k) {
        *t++ = static_cast<std::uint8_t>((sums[col * 3 + k] + counts[col] / 2) / counts[col]);
      }
    }
  }
  return shrunk;
}

pdfin::Picture GreyLevelsWithin(const pdfin::Picture& picture, std::int32_t most_width,
                                std::int32_t most_height) {
  pdfin::Picture grey;
  grey.width = std::clamp(most_width, 1, std::max(picture.width, 1));
  grey.height = std::clamp(most_height, 1, std::max(picture.height, 1));
  grey.target = picture.target;
  grey.rgb.resize(static_cast<std::size_t>(grey.width) * grey.height * 3);
  // Output column c stands for the source's columns [c w / w', (c + 1) w / w'), rows alike.
  const auto first = [](std::int64_t i, std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(i * from / to);
  };
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(grey.width));
  for (std::int32_t row = 0; row < grey.height; ++row) {
    std::fill(sums.begin(), sums.end(), 0);
    const std::int32_t top = first(row, picture.height, grey.height);
    const std::int32_t bottom = std::max(top + 1, first(row + 1, picture.height, grey.height));
    for (std::int32_t y = top; y < bottom; ++y) {
      const std::uint8_t* s = picture.Row(y);
      for (std::int32_t col = 0; col < grey.width; ++col) {
        const std::int32_t left = first(col, picture.width, grey.width);
        const std::int32_t right = std::max(left + 1, first(col + 1, picture.width, grey.width));
        for (std::int32_t x = left; x < right; ++x) {
          const std::uint8_t* p = s + static_cast<std::size_t>(x) * 3;
          sums[static_cast<std::size_t>(col)] += (30u * p[0] + 59u * p[1] + 11u * p[2]) / 100;
        }
      }
    }
    std::uint8_t* t = grey.rgb.data() + static_cast<std::size_t>(row) * grey.width * 3;
    for (std::int32_t col = 0; col < grey.width; ++col) {
      const std::int32_t left = first(col, picture.width, grey.width);
      const std::int32_t right = std::max(left + 1, first(col + 1, picture.width, grey.width));
      const std::uint32_t count = static_cast<std::uint32_t>(right - left) *
                                  static_cast<std::uint32_t>(bottom - top);
      const auto level = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(col)] +
                                                    count / 2) / count);
      *t++ = level;
      *t++ = level;
      *t++ = level;
    }
  }
  return grey;
}

bool EngineSink::SendJpeg(const pdfin::Picture& picture) {
  std::vector<BYTE>& file = jpeg_.bits;
  file.assign(picture.jpeg->begin(), picture.jpeg->end());
  if (file.size() > 0xFFFFFFFFu ||
      dc_.Escape(CHECKJPEGFORMAT, static_cast<ULONG>(file.size()), file.data(), 0, nullptr) != 1) {
    return false;
  }
  jpeg_.format = BMF_JPEG;
  jpeg_.width = picture.width;
  jpeg_.height = picture.height;
  jpeg_.top_down = true;
  RECTL target{ToPixel(picture.target.left), ToPixel(picture.target.top),
               ToPixel(picture.target.right), ToPixel(picture.target.bottom)};
  if (target.right <= target.left) target.right = target.left + 1;
  if (target.bottom <= target.top) target.bottom = target.top + 1;
  return dc_.StretchBlt(jpeg_, clip_, nullptr, target, RECTL{0, 0, picture.width, picture.height},
                        kHalftone) != FALSE;
}

void EngineSink::SendStencil(const pdfin::Picture& picture) {
  BitmapSpec bitmap;
  bitmap.format = BMF_1BPP;
  bitmap.width = picture.width;
  bitmap.height = picture.height;
  bitmap.top_down = true;
  const ULONG stride = BitmapStride(BMF_1BPP, picture.width);
  const std::size_t row_bytes = (static_cast<std::size_t>(picture.width) + 7) / 8;
  if (picture.stencil->size() < row_bytes * static_cast<std::size_t>(picture.height)) return;
  // Index 0 black where the stencil paints, 1 white elsewhere (the padding too).
  bitmap.bits.assign(static_cast<std::size_t>(stride) * picture.height, 0xFF);
  const std::uint8_t* from = picture.stencil->data();
  for (std::int32_t y = 0; y < picture.height; ++y, from += row_bytes) {
    BYTE* to = bitmap.bits.data() + static_cast<std::size_t>(y) * stride;
    for (std::size_t i = 0; i < row_bytes; ++i) to[i] = static_cast<BYTE>(~from[i]);
  }
  XlateSpec xlate;
  xlate.source_type = PAL_RGB;
  xlate.entries = {0x000000, 0xFFFFFF};
  const BrushSpec ink = BrushSpec::Solid(Bgr(picture.ink));
  const LONG left = ToPixel(picture.target.left);
  const LONG top = ToPixel(picture.target.top);
  dc_.BitBlt(&bitmap, clip_, &xlate, RECTL{left, top, left + picture.width, top + picture.height},
             POINTL{0, 0}, &ink, POINTL{0, 0}, kStencilRop);
}

void EngineSink::Image(const pdfin::Picture& picture, const pdfin::Clip& clip) {
  if (!ToClipSpec(clip, clip_)) return;
  if (picture.stencil != nullptr) {
    SendStencil(picture);
    return;
  }
  const bool too_long = picture.width > kMostPictureSide || picture.height > kMostPictureSide;
  if (picture.jpeg != nullptr) {
    // The driver takes the file as it is, or the picture goes as pixels.
    if (!too_long && SendJpeg(picture)) return;
    if (!too_long && !grey_jpeg_refused_) {
      if (std::shared_ptr<const std::vector<std::uint8_t>> grey =
              pdfin::GreyJpegFile(*picture.jpeg)) {
        pdfin::Picture luma;
        luma.width = picture.width;
        luma.height = picture.height;
        luma.target = picture.target;
        luma.jpeg = std::move(grey);
        if (SendJpeg(luma)) return;
        grey_jpeg_refused_ = true;
      }
    }
    // Decoded into the rows of the last picture decoded.
    pdfin::Picture& decoded = decoded_;
    decoded.width = picture.width;
    decoded.height = picture.height;
    decoded.target = picture.target;
    decoded.rows = nullptr;
    decoded.stride = 0;
    decoded.shared.reset();
    decoded.jpeg = picture.jpeg;
    if (!pdfin::DecodeJpegPicture(decoded)) {
      decoded.jpeg.reset();
      return;  // a file that cannot be decoded is left off the page; the page goes on
    }
    Image(decoded, clip);
    return;
  }
  if (too_long) {
    Image(ShrunkToSide(picture, kMostPictureSide), clip);
    return;
  }
  const PictureDepth depth = DepthOf(picture);
  if (tones_ == Tones::kGreyLevels && depth.format != BMF_1BPP) {
    // The driver dithers a picture of more than an eighth of its destination's pixels a byte a
    // pixel (three for RGB): one a third of the destination's side or less goes as grey levels.
    const std::int64_t across = std::max<std::int64_t>(
        1, std::llround(picture.target.right - picture.target.left));
    const std::int64_t down = std::max<std::int64_t>(
        1, std::llround(picture.target.bottom - picture.target.top));
    const std::int64_t bits = depth.format == BMF_8BPP ? 8 : 24;
    const auto third = [](std::int64_t side, std::int32_t own) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(side / 3, 1, own));
    };
    const std::int32_t width = third(across, picture.width);
    const std::int32_t height = third(down, picture.height);
    // (A grey picture already that small goes as it is: a destination of a few pixels.)
    if (bits * picture.width * picture.height > across * down &&
        (bits == 24 || width < picture.width || height < picture.height)) {
      Image(GreyLevelsWithin(picture, width, height), clip);
      return;
    }
  }
  BitmapSpec& bitmap = bitmap_;
  bitmap.format = depth.format;
  bitmap.width = picture.width;
  bitmap.height = picture.height;
  bitmap.top_down = true;
  XlateSpec xlate;
  const ULONG stride = BitmapStride(depth.format, picture.width);
  // Each row is turned to the bitmap's form in place, its padding zeroed: the bitmap's bytes are
  // written once, into the storage of the last picture when it is large enough.
  bitmap.bits.resize(static_cast<std::size_t>(stride) * picture.height);
  // The pictures' colour tables name their colours as they are (PAL_RGB): a driver passes the
  // entries of an indexed table (PAL_INDEXED) through the translation again, which turns an
  // entry whose value is a small index (black is 0) into another entry's colour.
  if (depth.format == BMF_1BPP) {
    xlate.source_type = PAL_RGB;
    xlate.entries = {EngineColour(depth.colours[0]), EngineColour(depth.colours[1])};
    const std::uint8_t* one = depth.colours[1];
    for (std::int32_t y = 0; y < picture.height; ++y) {
      const std::uint8_t* s = picture.Row(y);
      BYTE* row = bitmap.bits.data() + static_cast<std::size_t>(y) * stride;
      std::fill(row, row + stride, 0);
      for (std::int32_t x = 0; x < picture.width; ++x, s += 3) {
        if (s[0] == one[0] && s[1] == one[1] && s[2] == one[2]) {
          row[static_cast<std::size_t>(x) >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
      }
    }
  } else if (depth.format == BMF_8BPP) {
    xlate.source_type = PAL_RGB;
    xlate.entries.resize(256);
    for (ULONG i = 0; i < 256; ++i) xlate.entries[i] = i | (i << 8) | (i << 16);
    for (std::int32_t y = 0; y < picture.height; ++y) {
      const std::uint8_t* s = picture.Row(y);
      BYTE* row = bitmap.bits.data() + static_cast<std::size_t>(y) * stride;
      for (std::int32_t x = 0; x < picture.width; ++x, s += 3) row[static_cast<std::size_t>(x)] = s[0];
      std::fill(row + picture.width, row + stride, 0);
    }
  } else {
    xlate.source_type = PAL_BGR;
    for (std::int32_t y = 0; y < picture.height; ++y) {
      const std::uint8_t* s = picture.Row(y);
      BYTE* row = bitmap.bits.data() + static_cast<std::size_t>(y) * stride;
      BYTE* t = row;
      for (std::int32_t x = 0; x < picture.width; ++x, s += 3, t += 3) {
        t[0] = s[2];
        t[1] = s[1];
        t[2] = s[0];
      }
      std::fill(t, row + stride, 0);
    }
  }
  RECTL target{ToPixel(picture.target.left), ToPixel(picture.target.top),
               ToPixel(picture.target.right), ToPixel(picture.target.bottom)};
  if (target.right <= target.left) target.right = target.left + 1;
  if (target.bottom <= target.top) target.bottom = target.top + 1;
  // As a fill: a refused picture is left off the page.
  dc_.StretchBlt(bitmap, clip_, &xlate, target, RECTL{0, 0, picture.width, picture.height},
                 kHalftone);
}

bool TextJudge::Settable(const pdfin::GlyphRun& run, const pdfin::Clip& clip) {
  // As Text: nothing shows, the run is set; out of range, it is not; a raster font is always
  // made; a face is when the engine reads it.
  // A clip of its own: the judge is asked on the drawing threads.
  ClipSpec clip_spec;
  if (!ToClipSpec(clip, clip_spec)) return true;
  if (run.em_pixels < 1 || run.em_pixels > 16000) return false;
  if (run.painter) return true;
  const auto& bytes = run.face.bytes;
  if (bytes == nullptr) return false;
  std::lock_guard lock(mutex_);
  auto it = faces_.find(bytes.get());
  if (it == faces_.end()) {
    bool readable = false;
    FT_Library library = nullptr;
    if (!bytes->empty() && FT_Init_FreeType(&library) == 0) {
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), 0,
                             &face) == 0) {
        readable = FT_IS_SFNT(face) && face->units_per_EM != 0;
        FT_Done_Face(face);
      }
      FT_Done_FreeType(library);
    }
    it = faces_.emplace(bytes.get(), std::make_pair(bytes, readable)).first;
  }
  return it->second.second;
}

}  // namespace vel::velpdf
