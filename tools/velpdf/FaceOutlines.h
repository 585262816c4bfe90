// How many of an embedded TrueType face's glyphs have their outline in the face. A face whose
// location table is cut short (fewer entries than its glyphs and one) or falls back, or whose
// glyph table ends before an outline the location table places, has no outline for the glyphs
// from there on:
// MuPDF draws nothing or the missing-glyph box for them, and so do both printer languages (the
// driver reads the same tables), but the text they set is lost without a word unless it is named.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vel::pdfin {

// The first glyph of the TrueType `face` whose outline is not in it (0: none is); none when every
// glyph's is, or when FreeType does not read the face or it has no such tables (a face of bitmaps
// only): that is judged where the face is used.
//
// MuPDF gives a character whose glyph lies past a cut location table the glyph 0 (FreeType
// counts the face's glyphs by its location table): text in a face cut short sets glyph 0 or the
// glyphs from the cut on.
[[nodiscard]] std::optional<std::uint32_t> OutlinesCutAt(const std::vector<std::uint8_t>& face);

// The TrueType `face` with its location table as FreeType reads it. A table whose recorded length
// holds fewer entries than the face's glyphs and one is read whole all the same when those entries
// lie in the file before the next table (or its end): MuPDF then draws every glyph, where a
// printer that reads the table by its length finds the outlines of none past the cut. Such a
// face's directory is given the length read; any other face (one cut for good, or not a face at
// all) comes back as it is.
[[nodiscard]] std::vector<std::uint8_t> LocationsAsRead(std::vector<std::uint8_t> face);

}  // namespace vel::pdfin
