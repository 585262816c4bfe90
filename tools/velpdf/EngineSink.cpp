// The engine calls of a PDF page.
#include "tools/velpdf/EngineSink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vel::velpdf {
namespace {

using namespace vel::platform::engine;

constexpr MIX kCopyPen = 0x0D0D;
constexpr ULONG kHalftone = 4;  // the stretch mode that averages pixels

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

PathSpec ToPathSpec(const pdfin::Path& path) {
  PathSpec spec;
  for (const pdfin::PathPart& part : path) {
    switch (part.kind) {
      case pdfin::PathPart::Kind::kMove:
        spec.push_back(PathFigure{ToPointFix(part.points[0]), {}, false});
        break;
      case pdfin::PathPart::Kind::kLine:
      case pdfin::PathPart::Kind::kCurve: {
        if (spec.empty() || spec.back().closed) {
          // A segment after a close starts from the closed figure's start.
          POINTFIX start = spec.empty() ? POINTFIX{0, 0} : spec.back().start;
          spec.push_back(PathFigure{start, {}, false});
        }
        const bool curve = part.kind == pdfin::PathPart::Kind::kCurve;
        std::vector<PathRun>& runs = spec.back().runs;
        if (runs.empty() || runs.back().beziers != curve) {
          runs.push_back(PathRun{curve, {}});
        }
        for (int i = 0; i < (curve ? 3 : 1); ++i) {
          runs.back().points.push_back(ToPointFix(part.points[i]));
        }
        break;
      }
      case pdfin::PathPart::Kind::kClose:
        if (!spec.empty()) spec.back().closed = true;
        break;
    }
  }
  std::erase_if(spec, [](const PathFigure& f) { return f.runs.empty(); });
  return spec;
}

// The clip's engine form; nullopt when nothing shows.
std::optional<ClipSpec> ToClipSpec(const pdfin::Clip& clip) {
  if (clip.empty) {
    return std::nullopt;
  }
  ClipSpec spec;
  if (clip.path) {
    spec.path = ToPathSpec(*clip.path);
    if (spec.path->empty()) return std::nullopt;
  } else if (clip.box) {
    RECTL r{ToPixel(clip.box->left), ToPixel(clip.box->top), ToPixel(clip.box->right),
            ToPixel(clip.box->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    spec.rectangles.push_back(r);
  }
  return spec;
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
  auto clip_spec = ToClipSpec(clip);
  PathSpec spec = ToPathSpec(path);
  if (!clip_spec || spec.empty()) return;
  if (!dc_.FillPath(spec, *clip_spec, BrushSpec::Solid(Bgr(color)), POINTL{0, 0}, kCopyPen,
                    rule == pdfin::FillRule::kEvenOdd ? FP_ALTERNATEMODE : FP_WINDINGMODE)) {
    ++refusals_;
  }
}

void EngineSink::Stroke(const pdfin::Path& path, const pdfin::Pen& pen, pdfin::Rgb color,
                        const pdfin::Clip& clip) {
  auto clip_spec = ToClipSpec(clip);
  PathSpec spec = ToPathSpec(path);
  if (!clip_spec || spec.empty()) return;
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
  if (!dc_.StrokePath(spec, *clip_spec, XformSpec{}, BrushSpec::Solid(Bgr(color)), POINTL{0, 0},
                      line, kCopyPen)) {
    ++refusals_;
  }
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
  auto clip_spec = ToClipSpec(clip);
  if (!clip_spec) return true;
  if (run.em_pixels < 1 || run.em_pixels > 16000) return false;
  if (run.painter) {
    return SetText(RasterFont(run.painter), run, *clip_spec);
  }
  const auto key = std::make_tuple(static_cast<const void*>(run.face.bytes.get()),
                                   std::lround(run.em_pixels * 16), std::lround(run.escapement * 100),
                                   std::lround(run.width * 1000));
  FONTOBJ* font = nullptr;
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    font = it->second;
  } else {
    FontSpec spec;
    spec.data = run.face.bytes;
    spec.em_pixels = std::get<1>(key) / 16.0;
    spec.escapement = std::get<2>(key) / 100.0;
    spec.width = std::get<3>(key) / 1000.0;
    font = CreateFontObject(spec);
    fonts_[key] = font;  // null too: a face the engine cannot read is tried once
  }
  return SetText(font, run, *clip_spec);
}

bool EngineSink::SetText(FONTOBJ* font, const pdfin::GlyphRun& run, const ClipSpec& clip) {
  if (font == nullptr) return false;
  TextSpec text;
  text.glyphs.assign(run.glyphs.begin(), run.glyphs.end());
  text.positions.reserve(run.positions.size());
  for (const pdfin::Point& at : run.positions) {
    text.positions.push_back(POINTL{ToPixel(at.x), ToPixel(at.y)});
  }
  text.origin = text.positions.front();
  if (!dc_.TextOut(font, text, clip, {}, nullptr, BrushSpec::Solid(Bgr(run.color)),
                   BrushSpec{}, POINTL{0, 0}, kCopyPen)) {
    ++refusals_;
    return false;
  }
  return true;
}

void EngineSink::Image(const pdfin::Picture& picture, const pdfin::Clip& clip) {
  auto clip_spec = ToClipSpec(clip);
  if (!clip_spec) return;
  BitmapSpec bitmap;
  bitmap.format = BMF_24BPP;
  bitmap.width = picture.width;
  bitmap.height = picture.height;
  bitmap.top_down = true;
  const ULONG stride = BitmapStride(BMF_24BPP, picture.width);
  bitmap.bits.assign(static_cast<std::size_t>(stride) * picture.height, 0);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* s = &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3];
    BYTE* t = &bitmap.bits[static_cast<std::size_t>(y) * stride];
    for (std::int32_t x = 0; x < picture.width; ++x) {
      t[x * 3] = s[x * 3 + 2];
      t[x * 3 + 1] = s[x * 3 + 1];
      t[x * 3 + 2] = s[x * 3];
    }
  }
  XlateSpec xlate;
  xlate.source_type = PAL_BGR;
  RECTL target{ToPixel(picture.target.left), ToPixel(picture.target.top),
               ToPixel(picture.target.right), ToPixel(picture.target.bottom)};
  if (target.right <= target.left) target.right = target.left + 1;
  if (target.bottom <= target.top) target.bottom = target.top + 1;
  if (!dc_.StretchBlt(bitmap, *clip_spec, &xlate, target, RECTL{0, 0, picture.width, picture.height},
                      kHalftone)) {
    ++refusals_;
  }
}

bool TextJudge::Settable(const pdfin::GlyphRun& run, const pdfin::Clip& clip) {
  // As Text: nothing shows, the run is set; out of range, it is not; a raster font is always
  // made; a face is when the engine reads it.
  if (!ToClipSpec(clip)) return true;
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
