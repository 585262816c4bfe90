// A TrueType face as a PostScript job downloads it as a Type 42 font: the sfnts strings of the
// tables that every glyph needs (read and checked once, when the font is defined), and glyph
// outlines one by one, with their components, as texts need them (the font's GlyphDirectory).
// This unit reads and checks the face; the PostScript back end decides what to send and when,
// and the emitter spells it.
//
// The sfnts strings hold an sfnt without 'loca' and 'glyf' (the outlines travel apart):
//   offset table   version 0x00010000, numTables, searchRange, entrySelector, rangeShift
//   directory      16 bytes an entry, sorted by tag: tag, checksum 0, offset (from the offset
//                  table), length; 'cvt ', 'fpgm', 'head', 'hhea', 'hmtx', 'maxp', 'prep'
//   tables         in the directory's order, each padded with zeros to 4 bytes
// Every number big-endian. 'cvt ', 'fpgm' and 'prep' appear only when the face has them. A
// string ends at a table boundary and holds at most kMaxSfntsData bytes; the emitter adds the one
// zero byte of padding that each sfnts string carries, which keeps it within a PostScript
// string's 65,535 bytes.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class GTTFontSource;

namespace vel {

class PSType42Font {
 public:
  // The most table bytes in one sfnts string (its padding byte makes 65,535).
  static constexpr std::uint32_t kMaxSfntsData = 65534;

  // Reads and checks what the font needs. False (the face cannot go as Type 42) when 'glyf' or
  // 'loca' is missing (no outlines: a bitmap-only or CFF face), when 'head', 'hhea', 'hmtx' or
  // 'maxp' is missing, short or damaged (a wrong magic number, units per em outside 16..16384, a
  // 'loca' format neither 0 nor 1 (which the glyph reader and the printer's would read apart), no
  // glyphs, horizontal metrics fewer than 1 or more than the glyphs, 'hmtx' shorter than they
  // need), or when one table would not fit one sfnts string.
  bool Prepare(GTTFontSource& source);

  const std::vector<std::vector<std::uint8_t>>& Strings() const { return strings_; }
  // The face's bounding box in em: x min, y min, x max, y max.
  const float* BoundingBox() const { return bbox_; }
  std::uint16_t NumGlyphs() const { return num_glyphs_; }
  // The bytes of all strings.
  std::uint32_t ByteCount() const;

 private:
  std::vector<std::vector<std::uint8_t>> strings_;
  float bbox_[4] = {};
  std::uint16_t num_glyphs_ = 0;
};

// One glyph's outline bytes as the font's GlyphDirectory holds them.
struct PSType42Glyph {
  std::uint16_t glyph = 0;
  std::vector<std::uint8_t> data;
};

// Appends to `out` the outline of `glyph` and of each component of it that `sent` does not hold
// yet, components first (a composite never refers to a glyph the printer lacks), and adds each to
// `sent`. Components are walked 16 levels deep at most. A glyph whose data cannot be read, that
// fails IsSoundGlyph, that refers to itself through its components, that nests deeper than the
// walk or that a PostScript string cannot hold goes as an empty glyph. Nothing for a glyph at or
// above `num_glyphs`, or one `sent` holds.
void CollectType42Glyphs(GTTFontSource& source, std::uint16_t num_glyphs, std::uint16_t glyph,
                         std::set<std::uint16_t>& sent, std::vector<PSType42Glyph>& out);

// Whether `size` bytes are a glyph an interpreter can read: empty; a simple glyph whose contour
// ends rise, whose instructions, flags (with their repeats) and coordinates lie inside the bytes;
// or a composite whose component records lie inside the bytes and name glyphs below `num_glyphs`.
bool IsSoundGlyph(const std::uint8_t* data, std::uint32_t size, std::uint16_t num_glyphs);

}  // namespace vel
