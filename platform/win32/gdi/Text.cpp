// Text with FreeType through the fixed font map: measuring, drawing (turned by the escapement),
// metrics and the enumeration of font families.
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include FT_FREETYPE_H

#include "platform/WideText.h"
#include "platform/win32/gdi/GdiState.h"
#include "platform/win32/user/Window.h"

namespace vel::platform::gdi {
namespace {

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Four groups that a face name maps to; kDialog takes every face name that FamilyOf does not
// recognize, including an empty one.
enum class Family : std::uint8_t { kSans, kSerif, kMono, kDialog };

// Folds only the ASCII letters A to Z to lower case and leaves every other code unit as it is, so
// a face name compares without regard to ASCII case.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  return out;
}

// Compares the whole folded face name against three exact names; a partial match or any other name
// falls through to kDialog.
Family FamilyOf(const LOGFONTW& font) {
  const std::u16string face = Lower(vel::platform::user::TextOf(font.lfFaceName));
  if (face == u"times new roman") {
    return Family::kSerif;
  }
  if (face == u"courier new") {
    return Family::kMono;
  }
  if (face == u"arial") {
    return Family::kSans;
  }
  return Family::kDialog;
}

// Candidate files of a family and style, the preferred first.
std::vector<std::string> FilesOf(Family family, bool bold, bool italic) {
  // Bold adds 1 and italic adds 2, so regular is 0, bold 1, italic 2 and bold italic 3, which is
  // the order of each four-entry suffix table below.
  const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
  static const char* kLiberationStyles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
  const std::string liberation = kLiberationStyles[style];
  switch (family) {
    case Family::kSans: {
      // The second collection names its slanted sans styles with a different suffix than the first
      // collection, so each family keeps its own table indexed by the same style.
      static const char* kDejaVuStyles[] = {"", "-Bold", "-Oblique", "-BoldOblique"};
      return {std::string(kLiberation) + "LiberationSans-" + liberation + ".ttf",
              std::string(kDejaVu) + "DejaVuSans" + kDejaVuStyles[style] + ".ttf"};
    }
    case Family::kSerif: {
      static const char* kDejaVuStyles[] = {"", "-Bold", "-Italic", "-BoldItalic"};
      // The serif and mono lists end with the plain regular sans file, so some face still opens
      // when every styled file of the family is missing.
      return {std::string(kLiberation) + "LiberationSerif-" + liberation + ".ttf",
              std::string(kDejaVu) + "DejaVuSerif" + kDejaVuStyles[style] + ".ttf",
              std::string(kDejaVu) + "DejaVuSans.ttf"};
    }
    case Family::kMono: {
      static const char* kDejaVuStyles[] = {"", "-Bold", "-Oblique", "-BoldOblique"};
      return {std::string(kLiberation) + "LiberationMono-" + liberation + ".ttf",
              std::string(kDejaVu) + "DejaVuSansMono" + kDejaVuStyles[style] + ".ttf",
              std::string(kDejaVu) + "DejaVuSans.ttf"};
    }
    case Family::kDialog:
    default: {
      static const char* kDejaVuStyles[] = {"", "-Bold", "-Oblique", "-BoldOblique"};
      return {std::string(kDejaVu) + "DejaVuSans" + kDejaVuStyles[style] + ".ttf",
              std::string(kDejaVu) + "DejaVuSans.ttf"};
    }
  }
}

// One FreeType library and its opened faces, keyed by file path, shared by every DC that draws or
// measures text.
struct FontLibrary {
  FT_Library library = nullptr;
  // Caching the null result means a file that failed to open is not tried again.
  std::map<std::string, FT_Face> faces;  // null: the file could not be opened
};

FontLibrary& Fonts() {
  // Built on first use and never destroyed, so cached faces stay open for the life of the process;
  // if FreeType fails to start, the library stays null and every OpenFace returns null.
  static FontLibrary* fonts = [] {
    auto* f = new FontLibrary;
    if (FT_Init_FreeType(&f->library) != 0) {
      f->library = nullptr;
    }
    return f;
  }();
  return *fonts;
}

// The returned face is shared by all callers, so its pixel size and transform are whatever the
// last user set; Prepare resets both before each use.
FT_Face OpenFace(const std::string& path) {
  FontLibrary& fonts = Fonts();
  auto it = fonts.faces.find(path);
  if (it != fonts.faces.end()) {
    return it->second;
  }
  FT_Face face = nullptr;
  // A null library or a failed open both leave a null face, which is then cached under the path
  // like a good one.
  if (fonts.library == nullptr || FT_New_Face(fonts.library, path.c_str(), 0, &face) != 0) {
    face = nullptr;
  }
  fonts.faces[path] = face;
  return face;
}

// A font made ready for one DC: the face at its pixel size and the cell in device pixels.
struct Sized {
  FT_Face face = nullptr;
  std::string path;  // the file of the face
  const LOGFONTW* font = nullptr;
  // Pixel size of the em square; 13 is used when the font gives no usable height.
  int em = 13;
  // Ascent and descent are whole device pixels, rounded up from the face's size metrics.
  int ascent = 0;
  int descent = 0;
  double angle = 0;  // radians, counter-clockwise
};

// Returns the font object selected into the DC, or a fallback with height -13 and an empty face
// name, which FamilyOf maps to kDialog; the fallback is also used when the handle names an object
// of another kind.
const LOGFONTW& FontOf(Dc& dc) {
  static const LOGFONTW kFallback = [] {
    LOGFONTW f{};
    f.lfHeight = -13;
    return f;
  }();
  Object* object = FindObject(dc.state.font);
  return object != nullptr && object->kind == ObjectKind::kFont ? object->font : kFallback;
}

Sized Prepare(Dc& dc) {
  Sized sized;
  const LOGFONTW& font = FontOf(dc);
  sized.font = &font;
  // Escapement is in tenths of a degree, so 900 becomes 90.0 degrees and then pi/2 radians.
  sized.angle = font.lfEscapement / 10.0 * std::numbers::pi / 180.0;
  // Candidates are tried in order and the first file that opens wins; if none opens, face stays
  // null and path stays empty.
  for (const std::string& path :
       FilesOf(FamilyOf(font), font.lfWeight >= FW_SEMIBOLD, font.lfItalic != 0)) {
    sized.face = OpenFace(path);
    if (sized.face != nullptr) {
      sized.path = path;
      break;
    }
  }
  const int height = DeviceLengthY(dc, font.lfHeight);
  // A zero logical height, or one that converts to zero device pixels, gives the default em of 13.
  if (font.lfHeight == 0 || height == 0) {
    sized.em = 13;
  } else if (font.lfHeight < 0 || sized.face == nullptr) {
    sized.em = height;
  } else {
    // A positive height is the cell: ascender plus descender.
    const int cell_units = sized.face->ascender - sized.face->descender;
    // Example: height 16, units_per_EM 2048, ascender 1854 and descender -434 give a cell of 2288
    // units, and 16 * 2048 / 2288 = 14.3 rounds to an em of 14.
    sized.em = cell_units <= 0
                   ? height
                   : static_cast<int>(std::lround(static_cast<double>(height) *
                                                  sized.face->units_per_EM / cell_units));
  }
  // The clamp keeps the size given to FreeType and the fallback arithmetic between 1 and 4096
  // pixels.
  sized.em = std::clamp(sized.em, 1, 4096);
  if (sized.face == nullptr) {
    // Without a face, four fifths of the em lie above the baseline: an em of 13 gives ascent 10
    // and descent 3.
    sized.ascent = sized.em * 4 / 5;
    sized.descent = sized.em - sized.ascent;
    return sized;
  }
  // Clears any rotation left on the shared face by a previous call before the size and metrics are
  // taken.
  FT_Set_Transform(sized.face, nullptr, nullptr);
  FT_Set_Pixel_Sizes(sized.face, 0, static_cast<FT_UInt>(sized.em));
  // Size metrics are 26.6 fixed point; adding 63 before the shift rounds up, so 742 becomes 805 >>
  // 6 = 12 pixels. The descender is negative and is negated first.
  sized.ascent = static_cast<int>((sized.face->size->metrics.ascender + 63) >> 6);
  sized.descent = static_cast<int>((-sized.face->size->metrics.descender + 63) >> 6);
  return sized;
}

// Code points of a UTF-16 text (unpaired surrogates kept as they are).
std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Unturned advances in device pixels, character extra included.
std::vector<int> Advances(Dc& dc,
                          const Sized& sized,
                          const std::vector<char32_t>& codes,
                          const INT* spacing) {
  std::vector<int> advances;
  const int extra = DeviceLengthX(dc, dc.state.char_extra) * (dc.state.char_extra < 0 ? -1 : 1);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A caller's spacing array gives each advance directly, converted to device units, with no
    // glyph loading and no character extra added.
    if (spacing != nullptr) {
      advances.push_back(DeviceLengthX(dc, spacing[i]));
      continue;
    }
    // Half the em is the advance when there is no face or the glyph fails to load.
    int advance = sized.em / 2;
    if (sized.face != nullptr &&
        FT_Load_Char(sized.face, codes[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
      advance = static_cast<int>((sized.face->glyph->advance.x + 32) >> 6);
    }
    advances.push_back(advance + extra);
  }
  return advances;
}

}  // namespace

// Builds the one-line font description used in the journal; italic and escapement appear only when
// set, while height, weight and charset always appear.
std::string FontText(const LOGFONTW& f) {
  std::string text = vel::platform::user::Quote(vel::platform::user::TextOf(f.lfFaceName)) +
                     " height " + std::to_string(f.lfHeight) + " weight " +
                     std::to_string(f.lfWeight);
  if (f.lfItalic != 0) {
    text += " italic";
  }
  if (f.lfEscapement != 0) {
    text += " escapement " + std::to_string(f.lfEscapement);
  }
  text += " charset " + std::to_string(f.lfCharSet);
  return text;
}

// The box is unturned: width is the sum of the advances along the baseline and height is ascent
// plus descent, both in device pixels, whatever the escapement.
TextBox MeasureText(Dc& dc, std::u16string_view text, const INT* spacing) {
  const Sized sized = Prepare(dc);
  TextBox box;
  for (int advance : Advances(dc, sized, CodePoints(text), spacing)) {
    box.width += advance;
  }
  box.height = sized.ascent + sized.descent;
  return box;
}

std::optional<PrinterText> TextForDevice(Dc& dc, POINT device_ref, std::u16string_view text,
                                         const INT* spacing) {
  // Only a printer DC with a text handler gets this description; for any other DC the empty result
  // tells the caller to draw into the surface itself.
  if (dc.kind != DcKind::kPrinter || !dc.device.text_handler) {
    return std::nullopt;
  }
  const Sized sized = Prepare(dc);
  PrinterText out;
  out.text = std::u16string(text);
  out.font_file = sized.path;
  out.em_pixels = sized.em;
  // The handler receives the escapement in degrees, for example 450 becomes 45.0.
  out.escapement = sized.font->lfEscapement / 10.0;
  out.color = Plain(dc.state.text_color);
  out.background = Plain(dc.state.bk_color);
  // The baseline starts `ascent` below the reference point, along the turned "down" direction.
  out.baseline = POINT{
      static_cast<LONG>(std::lround(device_ref.x + sized.ascent * std::sin(sized.angle))),
      static_cast<LONG>(std::lround(device_ref.y + sized.ascent * std::cos(sized.angle)))};
  // An opaque background box is given only for unturned text; turned text gets no background here.
  if (dc.state.bk_mode == OPAQUE && sized.font->lfEscapement == 0) {
    int width = 0;
    for (int advance : Advances(dc, sized, CodePoints(text), spacing)) {
      width += advance;
    }
    // The box spans the summed advances across and the cell height down from the reference point,
    // in device coordinates without the DC origin.
    out.opaque = RECT{device_ref.x, device_ref.y, device_ref.x + width,
                      device_ref.y + sized.ascent + sized.descent};
  }
  return out;
}

// Renders each glyph as a one-bit bitmap and puts its set pixels into the surface one by one,
// clipped to the drawable area; without a surface nothing is drawn.
void DrawText(Dc& dc, POINT device_ref, std::u16string_view text, const INT* spacing) {
  Surface* surface = SurfaceOf(dc);
  if (surface == nullptr) {
    return;
  }
  const Sized sized = Prepare(dc);
  const std::vector<char32_t> codes = CodePoints(text);
  const std::vector<int> advances = Advances(dc, sized, codes, spacing);
  const RECT area = DrawableArea(dc);
  const double cosine = std::cos(sized.angle);
  const double sine = std::sin(sized.angle);
  // Adding the DC origin turns the device reference point into surface coordinates, the same
  // coordinates as the drawable area used for clipping.
  const double ref_x = device_ref.x + dc.origin.x;
  const double ref_y = device_ref.y + dc.origin.y;
  // The background is filled before any glyph so the glyphs land on top of it.
  if (dc.state.bk_mode == OPAQUE && sized.font->lfEscapement == 0) {
    int width = 0;
    for (int advance : advances) {
      width += advance;
    }
    const auto left = static_cast<LONG>(ref_x);
    const auto top = static_cast<LONG>(ref_y);
    FillArea(*surface, area, RECT{left, top, left + width, top + sized.ascent + sized.descent},
             dc.state.bk_color);
  }
  // Without a face the background is still painted, but no glyphs, underline or strike-out are
  // drawn.
  if (sized.face == nullptr) {
    return;
  }
  // The baseline starts `ascent` below the reference point, along the turned "down" direction.
  double pen_x = ref_x + sized.ascent * sine;
  double pen_y = ref_y + sized.ascent * cosine;
  // A rotation in 16.16 fixed point, where 1.0 is 65536; for 90 degrees xx and yy are 0, xy is
  // -65536 and yx is 65536.
  FT_Matrix matrix;
  matrix.xx = static_cast<FT_Fixed>(std::lround(cosine * 65536.0));
  matrix.xy = static_cast<FT_Fixed>(std::lround(-sine * 65536.0));
  matrix.yx = static_cast<FT_Fixed>(std::lround(sine * 65536.0));
  matrix.yy = static_cast<FT_Fixed>(std::lround(cosine * 65536.0));
  // Unturned text gets no transform, so its glyphs are rendered without rotation.
  FT_Set_Transform(sized.face, sized.font->lfEscapement == 0 ? nullptr : &matrix, nullptr);
  const COLORREF color = ForSurface(*surface, dc.state.text_color);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A glyph that fails to load draws nothing, but the pen still moves by its advance.
    if (FT_Load_Char(sized.face, codes[i],
                     FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot glyph = sized.face->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      // bitmap_left is the offset to the right of the pen, and bitmap_top counts rows above the
      // baseline, which is subtracted because surface y grows downward.
      const auto left = static_cast<LONG>(std::lround(pen_x)) + glyph->bitmap_left;
      const auto top = static_cast<LONG>(std::lround(pen_y)) - glyph->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        // Rows are pitch bytes apart and pack eight pixels per byte, most significant bit first:
        // column 9 is bit 6 of byte 1.
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          if (((line[column / 8] >> (7 - column % 8)) & 1) == 0) {
            continue;
          }
          const LONG x = left + static_cast<LONG>(column);
          const LONG y = top + static_cast<LONG>(row);
          // Each pixel is clipped to the drawable area on its own, so a glyph partly outside still
          // draws its visible part.
          if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            surface->Put(x, y, color);
          }
        }
      }
    }
    // The pen moves along the turned baseline; y is subtracted because surface y points down, so
    // at 90 degrees the pen moves straight up.
    pen_x += advances[i] * cosine;
    pen_y -= advances[i] * sine;
  }
  // Leaves the shared face without rotation for the next user.
  FT_Set_Transform(sized.face, nullptr, nullptr);
  // Underline below the baseline and strike-out through the middle of the lower-case letters,
  // along the text's direction.
  int total = 0;
  for (int advance : advances) {
    total += advance;
  }
  // Line thickness is the em divided by 14, at least 1: an em of 28 gives 2 pixels.
  const int thickness = std::max(1, sized.em / 14);
  // Draws a line parallel to the baseline, offset along the turned down direction by ascent plus
  // the given amount and as long as the summed advances.
  auto stroke = [&](double below_baseline) {
    const double x0 = ref_x + (sized.ascent + below_baseline) * sine;
    const double y0 = ref_y + (sized.ascent + below_baseline) * cosine;
    const POINT a{static_cast<LONG>(std::lround(x0)), static_cast<LONG>(std::lround(y0))};
    const POINT b{static_cast<LONG>(std::lround(x0 + total * cosine)),
                  static_cast<LONG>(std::lround(y0 - total * sine))};
    int phase = 0;
    DrawLine(*surface, area, a, b, thickness, PS_SOLID, color, std::nullopt, &phase);
  };
  if (sized.font->lfUnderline != 0) {
    // The underline sits half the descent below the baseline, at least one pixel: a descent of 3
    // gives 1.
    stroke(std::max(1, sized.descent / 2));
  }
  if (sized.font->lfStrikeOut != 0) {
    // A negative offset lies above the baseline: an ascent of 12 puts the strike-out 4 pixels
    // above it.
    stroke(-sized.ascent / 3.0);
  }
}

// Takes the device-pixel sizes from Prepare and converts them back to logical units; weight, style
// flags and charset are copied from the selected font.
void FillTextMetrics(Dc& dc, TEXTMETRICW* metrics) {
  const Sized sized = Prepare(dc);
  const LOGFONTW& font = *sized.font;
  TEXTMETRICW m{};
  m.tmAscent = LogicalLengthY(dc, sized.ascent);
  m.tmDescent = LogicalLengthY(dc, sized.descent);
  m.tmHeight = m.tmAscent + m.tmDescent;
  // Internal leading is the cell height minus the em, never below 0.
  m.tmInternalLeading = std::max(0, m.tmHeight - LogicalLengthY(dc, sized.em));
  const std::vector<int> x_advance = Advances(dc, sized, {U'x'}, nullptr);
  // Advances includes the character extra, so it is subtracted again to leave the bare width of
  // the letter x.
  m.tmAveCharWidth = LogicalLengthX(dc, x_advance[0] - DeviceLengthX(dc, dc.state.char_extra));
  // Without a face the widest character is reported as wide as the average one.
  m.tmMaxCharWidth =
      sized.face == nullptr
          ? m.tmAveCharWidth
          : LogicalLengthX(dc, static_cast<int>((sized.face->size->metrics.max_advance + 63) >> 6));
  m.tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  // The aspect and character range values are fixed and do not come from the face file.
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFFFC;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  m.tmItalic = font.lfItalic;
  m.tmUnderlined = font.lfUnderline;
  m.tmStruckOut = font.lfStrikeOut;
  // TrueType and vector; the low bit set means a variable pitch.
  m.tmPitchAndFamily = FamilyOf(font) == Family::kMono ? 0x06 : 0x07;
  m.tmCharSet = font.lfCharSet;
  *metrics = m;
}

// The fixed list of names offered by enumeration; one of them is not among the names FamilyOf
// recognizes, so it is drawn from the kDialog files.
const std::vector<std::u16string>& FontFamilies() {
  static const std::vector<std::u16string> kFamilies = {u"Arial", u"Courier New", u"MS Sans Serif",
                                                        u"Times New Roman"};
  return kFamilies;
}

}  // namespace vel::platform::gdi

using namespace vel::platform::gdi;

namespace {

// A null pointer gives an empty string; otherwise exactly count units are copied, without looking
// for a terminator.
std::u16string TextArgument(LPCWSTR text, std::size_t count) {
  return text == nullptr ? std::u16string() : std::u16string(text, count);
}

}  // namespace

BOOL ExtTextOutW(HDC dc,
                 int x,
                 int y,
                 UINT options,
                 const RECT* rect,
                 LPCWSTR text,
                 UINT count,
                 const INT* spacing) {
  // The table lock is held for the whole call except around the printer handler, where it is
  // released.
  std::unique_lock<std::recursive_mutex> lock(Tables().mutex);
  Dc* record = FindDc(dc);
  // An unknown DC, a null text with a nonzero count, or more than 0x10000 units fails without
  // logging.
  if (record == nullptr || (text == nullptr && count > 0) || count > 0x10000) {
    return FALSE;
  }
  const std::u16string string = TextArgument(text, count);
  // The reference point in device coordinates; DrawText adds the DC origin itself.
  const POINT d = ToDevice(*record, {x, y});
  std::string line = "ExtTextOutW(" + record->label + ", " + std::to_string(x) + ", " +
                     std::to_string(y) + ", " + vel::platform::user::Quote(string) + ") -> " +
                     Pt(d) + " font " + FontText(FontOf(*record)) + " color " +
                     ColorText(Plain(record->state.text_color)) +
                     (record->state.bk_mode == TRANSPARENT ? " transparent" : " opaque");
  if (record->state.char_extra != 0) {
    line += " extra " + std::to_string(record->state.char_extra);
  }
  Journal(line);
  // On the printer path the handler's result is the call's result and nothing is drawn into a
  // surface.
  if (std::optional<vel::platform::PrinterText> device_text = TextForDevice(*record, d, string, spacing)) {
    // With ETO_OPAQUE the caller's rectangle replaces the computed background box; ETO_CLIPPED has
    // no effect on this path.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
      const POINT a = ToDevice(*record, {rect->left, rect->top});
      const POINT b = ToDevice(*record, {rect->right, rect->bottom});
      device_text->opaque = RECT{a.x, a.y, b.x, b.y};
    }
    const auto handler = record->device.text_handler;
    // The handler is copied out first so the record is not read after the lock is released; the
    // handler then runs without the table lock held.
    lock.unlock();
    return handler(*device_text);
  }
  Surface* surface = SurfaceOf(*record);
  if (surface == nullptr) {
    // A DC without a surface still succeeds after the call has been logged.
    return TRUE;
  }
  // The clip is saved so that the ETO_CLIPPED restriction holds only for this call and is restored
  // after drawing.
  std::optional<RECT> saved_clip = record->state.clip;
  if (rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
    const POINT a = ToDevice(*record, {rect->left, rect->top});
    const POINT b = ToDevice(*record, {rect->right, rect->bottom});
    const RECT r{a.x, a.y, b.x, b.y};
    if ((options & ETO_OPAQUE) != 0) {
      // The opaque rectangle is filled in surface coordinates, with the origin added, before the
      // text and regardless of the background mode.
      FillArea(*surface, DrawableArea(*record),
               RECT{r.left + record->origin.x, r.top + record->origin.y, r.right + record->origin.x,
                    r.bottom + record->origin.y},
               record->state.bk_color);
    }
    if ((options & ETO_CLIPPED) != 0) {
      // The rectangle is intersected with any clip already set, so text is never drawn outside the
      // DC's own clip.
      RECT clip = r;
      if (saved_clip) {
        IntersectRect(&clip, &clip, &*saved_clip);
      }
      record->state.clip = clip;
    }
  }
  DrawText(*record, d, string, spacing);
  record->state.clip = saved_clip;
  return TRUE;
}

// A negative count fails; otherwise the call is ExtTextOutW with no options, rectangle or spacing.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    return FALSE;
  }
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// The extent comes from MeasureText, so it includes the character extra and ignores escapement; it
// is converted back to logical units.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0)) {
    return FALSE;
  }
  const TextBox box =
      MeasureText(*record, TextArgument(text, static_cast<std::size_t>(count)), nullptr);
  size->cx = LogicalLengthX(*record, box.width);
  size->cy = LogicalLengthY(*record, box.height);
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  Lock lock(Tables().mutex);
  Dc* record = FindDc(dc);
  if (record == nullptr || metrics == nullptr) {
    return FALSE;
  }
  FillTextMetrics(*record, metrics);
  return TRUE;
}

// Matching runs under the table lock, but the callbacks run after it is released. The name is
// matched ignoring ASCII case; an unmatched name makes no callbacks and returns 1.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW procedure, LPARAM data) {
  std::vector<std::u16string> families;
  {
    Lock lock(Tables().mutex);
    const std::u16string wanted =
        family == nullptr ? std::u16string() : Lower(vel::platform::user::TextOf(family));
    for (const std::u16string& name : FontFamilies()) {
      if (family == nullptr || Lower(name) == wanted) {
        families.push_back(name);
      }
    }
    Journal("EnumFontFamiliesW(" + NameOf(dc) + ", " +
            (family == nullptr ? std::string("null")
                               : vel::platform::user::Quote(vel::platform::user::TextOf(family))) +
            ")");
  }
  int answer = 1;
  for (const std::u16string& name : families) {
    LOGFONTW font{};
    // Each family is reported with fixed metrics, not metrics read from a font file.
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    // The zero-filled structure leaves the copied name terminated, as every listed name is shorter
    // than the face array.
    std::copy(name.begin(), name.end(), font.lfFaceName);
    TEXTMETRICW metrics{};
    metrics.tmHeight = 16;
    metrics.tmAscent = 13;
    metrics.tmDescent = 3;
    metrics.tmWeight = FW_NORMAL;
    metrics.tmCharSet = ANSI_CHARSET;
    metrics.tmPitchAndFamily = name == u"Courier New" ? 0x06 : 0x07;
    // A zero from the procedure stops the enumeration and is returned; otherwise the last
    // callback's value is returned.
    answer = procedure(&font, &metrics, TRUETYPE_FONTTYPE, data);
    if (answer == 0) {
      break;
    }
  }
  return answer;
}
