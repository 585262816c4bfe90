// The cost of a TrueType face's composite glyphs: how deep they nest and how many simple glyphs
// one of them draws when its components are drawn in turn (each use of a component again).
// Glyph loaders (FreeType, under the engine and under MuPDF) follow composites without a bound
// on the total, so that a face of composites nested 45 deep, each using the next twice, keeps
// them busy for ever; such a face is refused before it reaches one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel::platform::engine {

// The deepest nesting and the most simple glyphs drawn for one glyph that a face may have.
inline constexpr int kMaxGlyphNesting = 16;
inline constexpr std::uint64_t kMaxGlyphParts = 1 << 16;

// True when every glyph of the face (`face_index` of a collection) nests composites at most
// kMaxGlyphNesting deep, without a loop, and draws at most kMaxGlyphParts simple glyphs. A file
// that is not a TrueType face, or has no glyph table, is not judged here (true): its loader
// reads it as it can.
[[nodiscard]] bool CompositeGlyphsBounded(const std::uint8_t* file, std::size_t size,
                                          std::size_t face_index = 0);

}  // namespace vel::platform::engine
