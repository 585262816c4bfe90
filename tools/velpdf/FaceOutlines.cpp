// How many of a TrueType face's glyphs have their outline in it (see FaceOutlines.h).
//
// The location table ('loca') holds numGlyphs + 1 offsets into the glyph table ('glyf'), glyph g's
// outline running from entry g to entry g + 1; the header's indexToLocFormat says their width:
//   0  16-bit entries, each half the byte offset
//   1  32-bit entries, the byte offset
// Every number big-endian, the entries never falling. FreeType finds the tables; the entries are
// read here, within the table's length.
//
// The face's table directory, which LocationsAsRead mends:
//   OFFSET       SIZE  DESCRIPTION
//   0            4     sfnt version
//   4            2     numTables
//   6            6     search range, entry selector, range shift
//   12 + 16 i    4     table i's tag
//   16 + 16 i    4     its checksum
//   20 + 16 i    4     its offset from the face's start
//   24 + 16 i    4     its length
// 'head' holds indexToLocFormat (int16) at offset 50; 'maxp' numGlyphs (uint16) at offset 4.
#include "tools/velpdf/FaceOutlines.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace vel::pdfin {
namespace {

// The first glyph of `ft` whose outline does not lie in its glyph table.
std::optional<std::uint32_t> Judge(FT_Face ft) {
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
  const auto* maxp = static_cast<const TT_MaxProfile*>(FT_Get_Sfnt_Table(ft, FT_SFNT_MAXP));
  FT_ULong loca_length = 0;
  FT_ULong glyf_length = 0;
  if (head == nullptr || maxp == nullptr ||
      FT_Load_Sfnt_Table(ft, TTAG_loca, 0, nullptr, &loca_length) != 0) {
    return std::nullopt;
  }
  // A location table without its glyph table (or an empty one) places outlines in nothing.
  if (FT_Load_Sfnt_Table(ft, TTAG_glyf, 0, nullptr, &glyf_length) != 0) glyf_length = 0;
  const std::uint32_t glyphs = maxp->numGlyphs;
  const FT_ULong width = head->Index_To_Loc_Format != 0 ? 4 : 2;
  // Only the entries of the face's glyphs are read (and their one more).
  const FT_ULong entries = std::min<FT_ULong>(loca_length / width, FT_ULong{glyphs} + 1);
  if (entries < 2) return 0;
  std::vector<FT_Byte> loca(entries * width);
  FT_ULong length = loca.size();
  if (FT_Load_Sfnt_Table(ft, TTAG_loca, 0, loca.data(), &length) != 0) return std::nullopt;
  const auto entry = [&](FT_ULong k) -> std::uint64_t {
    const FT_Byte* p = loca.data() + k * width;
    if (width == 2) return (std::uint64_t{p[0]} << 8 | p[1]) * 2;
    return std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 | p[3];
  };
  // Glyph g's outline runs from entry g to entry g + 1: the first that ends past the glyph table,
  // or before it starts, has none.
  for (FT_ULong k = 1; k < entries; ++k) {
    if (entry(k) > glyf_length || entry(k) < entry(k - 1)) {
      return static_cast<std::uint32_t>(k - 1);
    }
  }
  if (entries - 1 < glyphs) return static_cast<std::uint32_t>(entries - 1);
  return std::nullopt;
}

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

}  // namespace

std::vector<std::uint8_t> LocationsAsRead(std::vector<std::uint8_t> face) {
  if (face.size() < 12) return face;
  const std::size_t count = std::size_t{face[4]} << 8 | face[5];
  if (face.size() < 12 + 16 * count) return face;
  struct Entry {
    std::size_t at;  // of its directory entry
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::optional<Entry> head, maxp, loca;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 12 + 16 * i;
    const Entry entry{at, U32(face, at + 8), U32(face, at + 12)};
    offsets.push_back(entry.offset);
    const std::uint32_t tag = U32(face, at);
    if (tag == TTAG_head) head = entry;
    if (tag == TTAG_maxp) maxp = entry;
    if (tag == TTAG_loca) loca = entry;
  }
  if (!head || !maxp || !loca || head->length < 54 || maxp->length < 6 ||
      std::uint64_t{head->offset} + 54 > face.size() ||
      std::uint64_t{maxp->offset} + 6 > face.size() || loca->offset >= face.size()) {
    return face;
  }
  const std::uint64_t width = face[head->offset + 50] != 0 || face[head->offset + 51] != 0 ? 4 : 2;
  const std::uint64_t glyphs = std::uint64_t{face[maxp->offset + 4]} << 8 | face[maxp->offset + 5];
  const std::uint64_t needed = (glyphs + 1) * width;
  // An empty table, or one that holds every entry, is read as it is.
  if (loca->length == 0 || loca->length / width > glyphs) return face;
  // The room up to the nearest table that starts after it, else to the face's end.
  std::uint64_t room = face.size() - loca->offset;
  for (const std::uint32_t offset : offsets) {
    if (offset > loca->offset) room = std::min<std::uint64_t>(room, offset - loca->offset);
  }
  if (needed > room) return face;
  for (int k = 0; k < 4; ++k) {
    face[loca->at + 12 + k] = static_cast<std::uint8_t>(needed >> (24 - 8 * k));
  }
  return face;
}

std::optional<std::uint32_t> OutlinesCutAt(const std::vector<std::uint8_t>& face) {
  FT_Library library = nullptr;
  if (face.empty() || FT_Init_FreeType(&library) != 0) return std::nullopt;
  std::optional<std::uint32_t> cut_at;
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(library, face.data(), static_cast<FT_Long>(face.size()), 0, &ft) == 0) {
    cut_at = Judge(ft);
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return cut_at;
}

}  // namespace vel::pdfin
