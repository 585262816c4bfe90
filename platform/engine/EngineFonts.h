// Engine font objects and strings: what a host asks for (a TrueType face, or the engine's small
// built-in raster font, at a size, escapement and width), and the settings of the text calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/winddi.h"

namespace vel::platform::engine {

// A glyph that a host draws for a raster font of its own: one bit a pixel, the leftmost pixel in
// the high bit, rows from the top, (width + 7) / 8 bytes a row. `left` and `top` place the
// bitmap's top-left pixel from the glyph's origin (y down, so `top` is negative above the
// baseline).
struct HostGlyph {
  LONG left = 0;
  LONG top = 0;
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> rows;
};
// Draws a glyph of a host raster font on request; false when it has no such glyph.
using HostGlyphDrawer = std::function<bool(HGLYPH glyph, HostGlyph* out)>;

struct FontSpec {
  std::string path;        // a .ttf, or a collection with face_index; empty: the raster font
  ULONG face_index = 0;
  double em_pixels = 50;   // the em in device pixels
  double escapement = 0;   // degrees, counter-clockwise
  double width = 1;        // width factor
  bool bold = false;       // simulated
  bool italic = false;     // simulated
  bool device = false;     // a device font (FO_TYPE_DEVICE): drivers draw it or refuse it
  bool vertical = false;   // the names get a leading "@"
  // A font from memory: the bytes of a .ttf (or a collection) that a document carries. When set,
  // it is read instead of `path`, and the font object keeps the bytes alive for its life.
  std::shared_ptr<const std::vector<BYTE>> data;
  // The family (and full) name of a TrueType font, when not empty, in place of its own: the
  // faces a document embeds are told apart by it, as two of them may carry one name (or none).
  std::u16string family;
  // A raster font from memory: a face the host draws glyph by glyph at this em (a document's
  // Type 1 or Type 3 face drawn by its reader), named `raster_name`. Its glyphs are asked for
  // when a driver first fetches them; `path` and `data` are then unused.
  HostGlyphDrawer raster_glyphs;
  std::u16string raster_name;
};

// A new font object; null when the file cannot be read as a font, with what is wrong with it in
// *why when not null ("No such file or directory", "the file holds 3 faces (0 to 2), not face 9").
// Its IFIMETRICS, transform, file view and glyphs are what the FONTOBJ_ calls answer.
FONTOBJ* CreateFontObject(const FontSpec& spec, std::string* why = nullptr);
void DeleteFontObject(FONTOBJ* font);
// Maps the font's file again at another address, as the engine may between two calls of a
// driver: FONTOBJ_pvTrueTypeFontFile answers the new view from then on. The earlier view stays
// readable until the font object is deleted. False for a font without a file.
bool RemapFontFile(FONTOBJ* font);
// How often FONTOBJ_cGetGlyphs gave the glyph of this font.
ULONG GlyphRequests(FONTOBJ* font, HGLYPH glyph);

struct TextSettings {
  ULONG batch = 0;                  // glyphs per STROBJ_bEnum batch; 0: all at once
  bool null_glyph_positions = false;  // pgp null: drivers must enumerate
  DWORD code_page = 1252;           // what STROBJ_dwGetCodePage answers
  bool empty_glyph_one_pixel = false;  // an empty glyph comes as 1 × 1 (else 0 × 0)
  bool no_charsets = false;         // dpCharSets 0 for every font
};
void SetTextSettings(const TextSettings& settings);
TextSettings GetTextSettings();

// A string to draw: characters (glyphs from the font's character map; for the raster font the
// character code), or glyph indices.
struct TextSpec {
  std::u16string text;
  std::vector<HGLYPH> glyphs;  // glyph-index text when not empty
  POINTL origin{0, 0};         // device pixels of the first glyph
  ULONG char_inc = 0;          // a fixed advance, in pixels, instead of the font's
  FLONG accel = 0;             // added to flAccel (SO_DO_NOT_SUBSTITUTE_DEVICE_FONT, ...)
  // Each glyph's own position in device pixels (the first is then the origin), for text set by
  // its document glyph by glyph (justified, kerned); empty: the font's advances (or char_inc).
  // Used only when it holds one position for every glyph.
  std::vector<POINTL> positions;
};

}  // namespace vel::platform::engine
