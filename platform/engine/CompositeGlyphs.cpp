// Composite glyph cost of a TrueType face: nesting and simple glyphs drawn, each glyph once.
#include "platform/engine/CompositeGlyphs.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vel::platform::engine {
namespace {

std::uint32_t Get16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Get32(const std::uint8_t* p) { return (Get16(p) << 16) | Get16(p + 2); }

constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// Composite flags.
constexpr std::uint32_t kArgsAreWords = 0x0001;
constexpr std::uint32_t kHaveScale = 0x0008;
constexpr std::uint32_t kMoreComponents = 0x0020;
constexpr std::uint32_t kHaveXYScale = 0x0040;
constexpr std::uint32_t kHaveTwoByTwo = 0x0080;

// A table's place in the file; found stays false when the directory lacks the table or its extent
// runs past the end of the file.
struct Table {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool found = false;
};

class Walk {
 public:
  // starts_ holds one offset per glyph plus the end of the last, so the per-glyph vectors are one
  // shorter. A stored count in parts_ is at least 1, so 0 there means not yet counted.
  Walk(const std::uint8_t* file, Table glyf, std::vector<std::size_t> starts)
      : file_(file), glyf_(glyf), starts_(std::move(starts)), depth_(starts_.size() - 1, 0),
        parts_(starts_.size() - 1, 0), on_path_(starts_.size() - 1, false) {}

  // The simple glyphs glyph `g` draws (0 when it breaks a bound), with its depth in depth_.
  std::uint64_t Parts(std::size_t g, int level) {
    if (parts_[g] != 0) return parts_[g];
    if (level > kMaxGlyphNesting) return 0;
    const std::size_t start = starts_[g];
    const std::size_t end = starts_[g + 1];
    // A glyph needs its 10-byte header; one of zero length or lying outside the glyf table counts
    // as one part at depth 0.
    if (end <= start || end - start < 10 || start > glyf_.length || end > glyf_.length) {
      return parts_[g] = 1;  // empty or unreadable: drawn as nothing
    }
    const std::uint8_t* p = file_ + glyf_.offset + start;
    const std::uint8_t* stop = file_ + glyf_.offset + end;
    if (static_cast<std::int16_t>(Get16(p)) >= 0) {
      depth_[g] = 0;
      return parts_[g] = 1;
    }
    // Reaching a composite again while it is still being expanded means it includes itself.
    if (on_path_[g]) return 0;  // a loop
    on_path_[g] = true;
    std::uint64_t total = 0;
    int deepest = 0;
    p += 10;
    std::uint32_t flags = kMoreComponents;
    while ((flags & kMoreComponents) != 0 && stop - p >= 4) {
      flags = Get16(p);
      const std::size_t component = Get16(p + 2);
      // A component record is flags and glyph index, then two one-byte or two two-byte arguments,
      // then 0, 2, 4 or 8 bytes of scale as the flags say; the loop stops once fewer than four
      // bytes remain.
      p += 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
      p += (flags & kHaveScale) != 0 ? 2 : (flags & kHaveXYScale) != 0 ? 4
                                                : (flags & kHaveTwoByTwo) != 0 ? 8 : 0;
      if (component >= depth_.size()) continue;  // no such glyph: the loaders skip it
      const std::uint64_t parts = Parts(component, level + 1);
      if (parts == 0) {
        on_path_[g] = false;
        return 0;
      }
      // Each use counts again: a glyph using one simple glyph twice totals 2 at depth 1. on_path_
      // is cleared on every exit, so a later glyph may use this one without seeming a loop.
      total += parts;
      deepest = std::max(deepest, depth_[component] + 1);
      if (total > kMaxGlyphParts || deepest > kMaxGlyphNesting) {
        on_path_[g] = false;
        return 0;
      }
    }
    on_path_[g] = false;
    depth_[g] = deepest;
    // A composite whose components were all skipped still counts as one part.
    return parts_[g] = std::max<std::uint64_t>(total, 1);
  }

 private:
  const std::uint8_t* file_;
  Table glyf_;
  std::vector<std::size_t> starts_;
  std::vector<int> depth_;
  std::vector<std::uint64_t> parts_;
  std::vector<bool> on_path_;
};

}  // namespace

bool CompositeGlyphsBounded(const std::uint8_t* file, std::size_t size, std::size_t face_index) {
  // Input too short, or a face index outside the collection, is left to the loader like any file
  // not judged here.
  if (file == nullptr || size < 12) return true;
  std::size_t header = 0;
  if (Get32(file) == Tag("ttcf")) {
    const std::uint32_t faces = Get32(file + 8);
    if (face_index >= faces || 12 + 4 * (face_index + 1) > size) return true;
    header = Get32(file + 12 + 4 * face_index);
    if (header + 12 > size) return true;
  }
  const std::size_t tables = Get16(file + header + 4);
  Table head, loca, glyf, maxp;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = header + 12 + 16 * i;
    if (at + 16 > size) break;
    Table table{Get32(file + at + 8), Get32(file + at + 12), true};
    // A table record whose extent runs past the file is ignored, so the face then counts as
    // lacking that table.
    if (table.offset > size || table.length > size - table.offset) continue;
    switch (Get32(file + at)) {
      case Tag("head"): head = table; break;
      case Tag("loca"): loca = table; break;
      case Tag("glyf"): glyf = table; break;
      case Tag("maxp"): maxp = table; break;
      default: break;
    }
  }
  if (!head.found || !loca.found || !glyf.found || !maxp.found || head.length < 54 ||
      maxp.length < 6) {
    return true;
  }
  // head's format word at offset 50 selects four-byte loca entries; two-byte entries store half
  // the offset, hence the doubling below.
  const bool long_offsets = Get16(file + head.offset + 50) != 0;
  // loca has one entry more than there are glyphs.
  const std::size_t entries = loca.length / (long_offsets ? 4 : 2);
  if (entries < 2) return true;
  // The count is maxp's, capped at what loca holds: with 11 short entries and a maxp count of 20,
  // glyphs is 10.
  const std::size_t glyphs = std::min<std::size_t>(Get16(file + maxp.offset + 4), entries - 1);
  std::vector<std::size_t> starts(glyphs + 1);
  for (std::size_t g = 0; g <= glyphs; ++g) {
    const std::uint8_t* entry = file + loca.offset + g * (long_offsets ? 4 : 2);
    starts[g] = long_offsets ? Get32(entry) : 2 * static_cast<std::size_t>(Get16(entry));
  }
  Walk walk(file, glyf, std::move(starts));
  // Every glyph is walked from level 0; a glyph already counted returns its stored count instead
  // of being expanded again.
  for (std::size_t g = 0; g < glyphs; ++g) {
    if (walk.Parts(g, 0) == 0) return false;
  }
  return true;
}

}  // namespace vel::platform::engine
