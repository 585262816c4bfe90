// The drawing bridge: the steps that turn the engine's drawing objects (paths, clips, brushes,
// line attributes, mixes, source surfaces with their colour translations) into the framework's
// graphics and graphic-state attributes. The render device's drawing operations and its text
// output put them together into one graphic and one graphic bundle per call.
//
// Engine colour values (32 bits) become colours with red = bits 0-7, green = bits 8-15, blue =
// bits 16-23 and the fourth byte 0xFF; only a translation of type PAL_BGR reads red from bits
// 16-23 and blue from bits 0-7.
//
// Path points (28.4 fixed point) become 16-bit points: each coordinate is shifted right by 4 bits
// with its sign (rounded toward minus infinity) and its low 16 bits are kept.
//
// Realized brush record (engine brush memory, little-endian; the whole record is cleared first):
//   0   u32  magic 0x4446484D ("MHFD")
//   4   u32  total size (the pattern's cjBits + 4 x colour count + 27)
//   8   u16  colour count (the translation's entries)
//   10  u16  kind: the hatch style 0-5, or 6 for a pattern brush
//   12  u16  bits per pixel of the pattern (1 for a hatch)
//   14  u16  pattern height (0 for a hatch)
//   16  u16  pattern width (0 for a hatch)
//   18  u16  byte count of the pattern bits: stride x height, the stride being the row's bits
//            rounded up to 32, bounded by the pattern's cjBits
//   20       the colour table, 4 bytes an entry (engine colour values)
//   20 + 4 x count   the pattern rows, top row first (pattern brushes only)
//   size - 4  u32  magic again
// A record is made into a paint only when both magic words are there and its size holds its
// fields. The paint's pattern owns a copy of the record's bits: the stages keep the brush in
// their graphic state after the call, and the record is freed with the engine's brush.
//
// Every function here is safe with null engine objects; none keeps an engine object past the call.
#pragma once

#include <cstdint>

#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GPoint.h"
#include "framework/pipeline/GRect.h"
#include "platform/engine/winddi.h"

class GCap;
class GClipAttribute;
class GJoint;
class GPaint;
class GPaletteTable;
class GPathGraphic;
class GGraphicBundle;
class GPen;

namespace vel::draw {

inline constexpr std::uint32_t kBrushMagic = 0x4446484D;
inline constexpr std::uint16_t kPatternKind = 6;
inline constexpr std::uint32_t kBrushHeaderSize = 20;
// What the record adds to the pattern bits and the colour table.
inline constexpr std::uint32_t kBrushExtraSize = 27;
// A raster-operation request meaning "none in the bundle".
inline constexpr std::uint32_t kNoRop = 0xFFFFFFFF;
// The most rectangles a complex clip may have before it is taken as a path.
inline constexpr ULONG kMaxClipRectangles = 100;

// The colour of an engine colour value.
GRGBColor ColorOfEngineValue(ULONG value, bool bgr = false);
GPoint PointOfFix(const POINTFIX& point);
// A rectangle cut to 16 bits with its corners put in order.
GRect OrderedRect(LONG left, LONG top, LONG right, LONG bottom);
GRect OrderedRect(const RECTL& rect);

// The raster operation of a foreground ROP2 (1..16): its truth table evaluated on the pattern
// 0xF0 and the destination 0xAA (R2_BLACK 0x00, R2_NOT 0x55, R2_XORPEN 0x5A, R2_COPYPEN 0xF0,
// R2_WHITE 0xFF). Any other code: kNoRop.
std::uint32_t RopOfRop2(ULONG rop2);
// The raster operation of a mix: none for 0xFFFF, else that of its foreground ROP2 (the low byte).
std::uint32_t RopOfMix(MIX mix);

// The path as a GPathGraphic carrying `bundle` (taken over; null allowed): one inner path a
// subpath, one poly-line or poly-Bezier graphic a record. Null when memory is short for the
// outer path (the bundle is then released).
GPathGraphic* ConvertPath(PATHOBJ* path, GGraphicBundle* bundle);
// The clip attribute of a CLIPOBJ (GClipToPage for none), or null when none could be made.
GClipAttribute* ConvertClip(CLIPOBJ* clip);
// The paint of a brush: a colour paint for a solid colour, else the realized brush made into a
// paint (which may have the engine realize it). Null when there is none.
GPaint* PaintOfBrush(BRUSHOBJ* brush);
// A realized brush record made into a paint; null when the record is damaged or memory is short.
// A hatch record with fewer than two colours draws black on white.
GPaint* PaintOfRealizedBrush(const void* record);
// The pen of a stroke brush and line attributes (GNoPen without a paint). `style_scale` scales
// the style entries of cosmetic styled lines.
GPen* ConvertPen(BRUSHOBJ* stroke, const LINEATTRS* line, std::int32_t style_scale);
GJoint* ConvertJoint(const LINEATTRS& line);
GCap* ConvertCap(const LINEATTRS& line);
// Writes the realized brush record into the brush's engine memory: FALSE for a pattern of a
// format other than 1, 4, 8, 16 or 24 bits, sizes that do not fit the record's fields, or no
// memory.
BOOL RealizeBrushRecord(BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch);
// The colour table of a translation, or null (no usable entries).
GPaletteTable* PaletteOfTranslation(XLATEOBJ* translation);

// How a source surface becomes a bitmap.
struct SourceOptions {
  bool mirror_vertical = false;
  bool mirror_horizontal = false;  // each row's pixels in reverse order
  bool reduce_deep = false;        // deep-colour reduction to 8 bits (booklet printing)
};
// The framework bitmap of a blit's source surface over `bounds`; an empty bitmap when none could
// be made. A plain bitmap refers to the engine's bits; a decoded run-length source and a reduced
// deep-colour source own theirs.
GBitmap ConvertSourceBitmap(SURFOBJ* source,
                            XLATEOBJ* translation,
                            const GRect& bounds,
                            const SourceOptions& options);

}  // namespace vel::draw
