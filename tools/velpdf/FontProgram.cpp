// Whether a TrueType face's program runs (see FontProgram.h).
#include "tools/velpdf/FontProgram.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace vel::pdfin {

bool FontProgramFails(const std::vector<std::uint8_t>& face) {
  FT_Library library = nullptr;
  if (face.empty() || FT_Init_FreeType(&library) != 0) return false;
  bool fails = false;
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(library, face.data(), static_cast<FT_Long>(face.size()), 0, &ft) == 0) {
    // The control-value program runs when a size is set, the glyph's own when it loads: a few
    // glyphs that load without hinting show whether hinting fails.
    if (FT_Set_Pixel_Sizes(ft, 0, 100) != 0) {
      fails = true;
    } else {
      const FT_Long last = std::min<FT_Long>(ft->num_glyphs, 16);
      int unhinted = 0;
      int hinted = 0;
      for (FT_Long glyph = 1; glyph < last; ++glyph) {
        if (FT_Load_Glyph(ft, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING) != 0) continue;
        ++unhinted;
        if (FT_Load_Glyph(ft, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT) == 0) ++hinted;
      }
      fails = unhinted > 0 && hinted == 0;
    }
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return fails;
}

namespace {

// The outline walk's state: the transform, the path, and the pen's place in font units.
struct Walk {
  double scale;  // font units to the em of 1
  const double (&m)[6];
  Path* out;
  FT_Vector at;
  bool open;
};

Point Place(const Walk& w, const FT_Vector* v) {
  const double x = static_cast<double>(v->x) * w.scale;
  const double y = static_cast<double>(v->y) * w.scale;
  return Point{w.m[0] * x + w.m[2] * y + w.m[4], w.m[1] * x + w.m[3] * y + w.m[5]};
}

// FreeType's callbacks are C: a failed allocation stops the walk with an error, not an exception.
bool Push(Walk* w, const PathPart& part) {
  try {
    w->out->push_back(part);
    return true;
  } catch (...) {
    return false;
  }
}

// A contour ends closed before the next begins and at the outline's end.
bool CloseContour(Walk* w) {
  if (!w->open) return true;
  w->open = false;
  PathPart close;
  close.kind = PathPart::Kind::kClose;
  return Push(w, close);
}

int MoveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  PathPart part;
  part.kind = PathPart::Kind::kMove;
  part.points[0] = Place(*w, to);
  if (!CloseContour(w) || !Push(w, part)) return 1;
  w->at = *to;
  w->open = true;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  PathPart part;
  part.kind = PathPart::Kind::kLine;
  part.points[0] = Place(*w, to);
  if (!Push(w, part)) return 1;
  w->at = *to;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  PathPart part;
  part.kind = PathPart::Kind::kCurve;
  part.points[0] = Place(*w, c1);
  part.points[1] = Place(*w, c2);
  part.points[2] = Place(*w, to);
  if (!Push(w, part)) return 1;
  w->at = *to;
  return 0;
}

// A quadratic arc is the cubic whose controls lie two thirds of the way to its control point.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  const auto third = [](FT_Pos from, FT_Pos via) { return from + (via - from) * 2 / 3; };
  const FT_Vector c1{third(w->at.x, control->x), third(w->at.y, control->y)};
  const FT_Vector c2{third(to->x, control->x), third(to->y, control->y)};
  return CubicTo(&c1, &c2, to, user);
}

}  // namespace

bool AppendUnhintedOutline(void* ft_face, int glyph, const double (&m)[6], Path* out) {
  auto* face = static_cast<FT_Face>(ft_face);
  if (face == nullptr || glyph < 0 || face->units_per_EM == 0) return false;
  // Font units, untransformed: no size is set and no instruction runs.
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph),
                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                        FT_LOAD_IGNORE_TRANSFORM) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0) {
    return false;
  }
  const std::size_t before = out->size();
  Walk walk{1.0 / face->units_per_EM, m, out, {}, false};
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0 || !CloseContour(&walk)) {
    out->resize(before);
    return false;
  }
  return true;
}

}  // namespace vel::pdfin
