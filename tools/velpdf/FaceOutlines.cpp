// How many of a TrueType face's glyphs have their outline in it (see FaceOutlines.h).
//
// The location table ('loca') holds numGlyphs + 1 offsets into the glyph table ('glyf'), glyph g's
// outline running from entry g to entry g + 1; the header's indexToLocFormat says their width:
//   0  16-bit entries, each half the byte offset
//   1  32-bit entries, the byte offset
// Every number big-endian, the entries never falling. FreeType finds the tables; the entries are
// read here, within the table's length.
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

}  // namespace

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
