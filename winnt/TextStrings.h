// The text-string graphic of an engine string: its glyph positions (given with the string, or
// enumerated), the codes it is drawn with and where each glyph goes, cut to the framework's
// 16-bit device coordinates.
#pragma once

#include <cstdint>

#include "framework/pipeline/GPoint.h"
#include "platform/engine/winddi.h"

class GFont;
class GTextStringGraphic;

namespace vel::text {

// Code kinds of a text string: glyph indices, symbol glyph indices, Unicode.
inline constexpr std::uint32_t kKindGlyphs = 1;
inline constexpr std::uint32_t kKindSymbolGlyphs = 3;
inline constexpr std::uint32_t kKindUnicode = 16;

// The point of each of `count` glyphs:
//   a fixed advance (char_inc not 0): from the first glyph, stepping x (SO_HORIZONTAL) or else y
//     by char_inc, backwards with SO_REVERSED;
//   SO_HORIZONTAL: each glyph's x on the first glyph's y;
//   SO_VERTICAL: the first glyph's x with each glyph's y;
//   otherwise each glyph's own point.
void PlaceGlyphs(const GLYPHPOS* glyphs, std::uint32_t count, FLONG accel, ULONG char_inc,
                 GPoint* points);

// A new text-string graphic of the string in `font` (taken over: deleted when no graphic comes
// of it). The codes are the glyph handles (owned, kind 1) for glyph-index text, a bitmap font or
// a string without characters; the glyph handles as kind 3 for a TrueType font of the symbol
// encoding; otherwise the string's own characters (borrowed, kind 16: a stage that keeps the
// graphic makes them its own). Null when memory is short or the engine fails to enumerate the
// glyph positions. At most 65535 glyphs are taken.
GTextStringGraphic* MakeTextStringGraphic(STROBJ* string, GFont* font);

}  // namespace vel::text
