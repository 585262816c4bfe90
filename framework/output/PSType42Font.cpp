// The Type 42 font's tables and glyph outlines, read from a TrueType face and checked.
#include "framework/output/PSType42Font.h"

#include <algorithm>
#include <memory>

#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontReader.h"
#include "framework/output/fonts/GTTFontSource.h"
#include "framework/output/fonts/TrueTypeData.h"

namespace vel {

namespace {

namespace tt = vel::truetype;

// Prepare compares the 32-bit value at offset 12 of 'head' with this and refuses the face when
// they differ.
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
// A glyph longer than this goes out as an empty glyph, because a PostScript string holds at most
// 65,535 bytes.
constexpr std::uint32_t kMaxString = 65535;
// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
// ComponentLength tests the transform flags from the largest down (two-by-two, then x-y scale,
// then scale), so a record with several of them set counts only the largest.
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
constexpr std::uint16_t kHaveInstructions = 0x0100;
// Simple glyph flags.
constexpr std::uint8_t kXShort = 0x02;
// A Short flag makes a coordinate one byte; without it a Same flag makes it zero bytes, and
// otherwise it takes two (see IsSoundSimpleGlyph).
constexpr std::uint8_t kYShort = 0x04;
// The byte after a flag with kRepeat counts extra points that share that flag.
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kXSame = 0x10;
constexpr std::uint8_t kYSame = 0x20;

// One table read for the sfnts strings: `block` owns the bytes and `size` is the length the face
// reported, which Prepare checks is no more than the block holds.
struct Table {
  std::uint32_t tag = 0;
  std::unique_ptr<GMemoryBlock> block;
  std::uint32_t size = 0;
};

// Rounds up to a multiple of 4, e.g. 13 gives 16 and 16 stays 16.
std::uint32_t Padded(std::uint32_t size) {
  return (size + 3) & ~3u;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
  PutU16(out, static_cast<std::uint16_t>(value));
}

// The record length of the component at `at`, 0 when it does not lie inside the view.
std::uint64_t ComponentLength(const tt::ByteView& view, std::uint64_t at, std::uint16_t flags) {
  // Flags and glyph index take 4 bytes and the two arguments 2 or 4, so ArgsAreWords with
  // kHaveScale gives 4 + 4 + 2 = 10.
  std::uint64_t length = 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
  if ((flags & kHaveTwoByTwo) != 0) {
    length += 8;
  } else if ((flags & kHaveXYScale) != 0) {
    length += 4;
  } else if ((flags & kHaveScale) != 0) {
    length += 2;
  }
  return view.Has(at, length) ? length : 0;
}

// The components of a composite glyph (empty for a simple one, or a damaged record list).
std::vector<std::uint16_t> Components(const tt::ByteView& view) {
  std::vector<std::uint16_t> components;
  std::int16_t contours = 0;
  // A negative contour count marks a composite; a simple glyph, or data too short for the count,
  // has no components.
  if (!view.I16(0, contours) || contours >= 0) {
    return components;
  }
  // Component records start after the 10-byte glyph header of contour count and bounding box.
  std::uint64_t at = 10;
  // Seeding the flags with kMoreComponents makes the loop read at least one record.
  std::uint16_t flags = kMoreComponents;
  while ((flags & kMoreComponents) != 0) {
    std::uint16_t component = 0;
    if (!view.U16(at, flags) || !view.U16(at + 2, component)) {
      // A damaged list yields no components at all rather than a partial list.
      return {};
    }
    const std::uint64_t length = ComponentLength(view, at, flags);
    if (length == 0) {
      return {};
    }
    components.push_back(component);
    at += length;
  }
  return components;
}

// Expects a view already known to hold the 10-byte header, with `contours` non-negative; it walks
// the layout and checks each part lies inside the bytes.
bool IsSoundSimpleGlyph(const tt::ByteView& view, std::int16_t contours) {
  std::uint64_t at = 10;
  std::uint32_t points = 0;
  for (std::int16_t i = 0; i < contours; ++i, at += 2) {
    std::uint16_t end = 0;
    // Each contour end must be at least the previous end + 1, so ends strictly rise; a first end
    // of 0xFFFF is refused.
    if (!view.U16(at, end) || (i > 0 && end < points) || (i == 0 && end == 0xFFFF)) {
      return false;
    }
    // After the loop this is the point count (last end + 1), or 0 when there are no contours.
    points = static_cast<std::uint32_t>(end) + 1;
  }
  std::uint16_t instructions = 0;
  // The instruction length and its instruction bytes must both lie inside the view.
  if (!view.U16(at, instructions) || !view.Has(at + 2, instructions)) {
    return false;
  }
  at += 2 + static_cast<std::uint64_t>(instructions);
  std::uint64_t x_bytes = 0;
  std::uint64_t y_bytes = 0;
  // Each flag covers itself plus its repeat count of points; the sizes of the x and y arrays are
  // summed as the flags are read.
  for (std::uint32_t point = 0; point < points;) {
    if (!view.Has(at, 1)) {
      return false;
    }
    const std::uint8_t flag = view.Data()[at++];
    std::uint32_t repeat = 1;
    if ((flag & kRepeat) != 0) {
      if (!view.Has(at, 1)) {
        return false;
      }
      repeat += view.Data()[at++];
    }
    // A repeat reaching past the last point counts only the points left, e.g. 3 points left and a
    // repeat byte of 10 give 11, clamped to 3.
    repeat = std::min(repeat, points - point);
    x_bytes += repeat * ((flag & kXShort) != 0 ? 1u : ((flag & kXSame) != 0 ? 0u : 2u));
    y_bytes += repeat * ((flag & kYShort) != 0 ? 1u : ((flag & kYSame) != 0 ? 0u : 2u));
    point += repeat;
  }
  // The x coordinates, then the y ones, follow the flags and must fit together.
  return view.Has(at, x_bytes + y_bytes);
}

bool IsSoundComposite(const tt::ByteView& view, std::uint16_t num_glyphs) {
  std::uint64_t at = 10;
  std::uint16_t flags = kMoreComponents;
  bool instructions = false;
  while ((flags & kMoreComponents) != 0) {
    std::uint16_t component = 0;
    // A component naming a glyph at or past `num_glyphs` makes the whole composite unsound.
    if (!view.U16(at, flags) || !view.U16(at + 2, component) || component >= num_glyphs) {
      return false;
    }
    const std::uint64_t length = ComponentLength(view, at, flags);
    if (length == 0) {
      return false;
    }
    // An instruction count and its bytes follow the last record when any record set
    // kHaveInstructions.
    instructions = instructions || (flags & kHaveInstructions) != 0;
    at += length;
  }
  std::uint16_t count = 0;
  return !instructions || (view.U16(at, count) && view.Has(at + 2, count));
}

// The walk of CollectType42Glyphs; `path` holds the glyphs being walked.
void Collect(GTTFontSource& source, std::uint16_t num_glyphs, std::uint16_t glyph, int depth,
             std::vector<std::uint16_t>& path, std::set<std::uint16_t>& sent,
             std::vector<PSType42Glyph>& out) {
  // The glyph joins `sent` before its components are walked, so a glyph reached twice is emitted
  // once.
  if (glyph >= num_glyphs || sent.count(glyph) != 0) {
    return;
  }
  sent.insert(glyph);
  PSType42Glyph entry;
  entry.glyph = glyph;
  GMemoryBlock* raw = nullptr;
  // The caller owns `raw`; the unique_ptr frees it on every return.
  std::uint32_t size = source.GetGlyphData(true, glyph, raw);
  const std::unique_ptr<GMemoryBlock> block(raw);
  const std::uint8_t* data = block != nullptr ? block->GetData() : nullptr;
  // A size larger than the block holds is treated as an empty glyph.
  if (data == nullptr || block->GetSize() < size) {
    size = 0;
  }
  bool sound = size <= kMaxString && IsSoundGlyph(data, size, num_glyphs);
  if (sound) {
    const std::vector<std::uint16_t> components = Components(tt::ByteView(data, size));
    // At the depth limit a composite is not walked and goes empty; a simple glyph at that depth
    // still goes whole.
    if (!components.empty() && depth >= tt::kMaxCompositeDepth) {
      sound = false;
    }
    for (const std::uint16_t component : components) {
      // A component already on `path` (or the glyph itself) would loop back, so the glyph goes
      // empty.
      if (std::find(path.begin(), path.end(), component) != path.end() || component == glyph) {
        sound = false;  // a glyph made of itself
        break;
      }
    }
    // Components are collected before this glyph's entry is appended, so they precede it in `out`.
    if (sound && !components.empty()) {
      path.push_back(glyph);
      for (const std::uint16_t component : components) {
        Collect(source, num_glyphs, component, depth + 1, path, sent, out);
      }
      path.pop_back();
    }
  }
  if (sound) {
    entry.data.assign(data, data + size);
  }
  // An unsound glyph is still appended, with no data, so the printer gets an empty glyph under
  // that index.
  out.push_back(std::move(entry));
}

}  // namespace

bool IsSoundGlyph(const std::uint8_t* data, std::uint32_t size, std::uint16_t num_glyphs) {
  // Empty data is a sound (empty) glyph whatever `data` points to.
  if (size == 0) {
    return true;
  }
  const tt::ByteView view(data, size);
  std::int16_t contours = 0;
  // Every non-empty glyph needs its 10-byte header.
  if (data == nullptr || !view.I16(0, contours) || !view.Has(0, 10)) {
    return false;
  }
  if (contours >= 0) {
    return IsSoundSimpleGlyph(view, contours);
  }
  return IsSoundComposite(view, num_glyphs);
}

bool PSType42Font::Prepare(GTTFontSource& source) {
  // Cleared first, so a false return leaves no strings and 0 glyphs.
  strings_.clear();
  num_glyphs_ = 0;
  if (source.GetTableSize(tt::kGlyf) == 0 || source.GetTableSize(tt::kLoca) == 0) {
    return false;
  }
  // In the order of their tags.
  static constexpr std::uint32_t kOrder[] = {tt::kCvt,  tt::kFpgm, tt::kHead, tt::kHhea,
                                             tt::kHmtx, tt::kMaxp, tt::kPrep};
  std::vector<Table> tables;
  for (const std::uint32_t index : kOrder) {
    GMemoryBlock* raw = nullptr;
    const std::uint32_t size = source.GetTable(index, true, raw);
    std::unique_ptr<GMemoryBlock> block(raw);
    // A missing 'cvt ', 'fpgm' or 'prep' is skipped; any other missing table refuses the face.
    const bool optional = index == tt::kCvt || index == tt::kFpgm || index == tt::kPrep;
    if (block == nullptr || size == 0 || block->GetData() == nullptr || block->GetSize() < size) {
      if (optional) {
        continue;
      }
      return false;
    }
    Table table;
    table.tag = tt::TableTag(index);
    table.size = size;
    table.block = std::move(block);
    tables.push_back(std::move(table));
  }
  // Returns an empty view for an absent tag; the four tags asked for below are required, so they
  // were read.
  const auto find = [&tables](const char(&tag)[5]) -> tt::ByteView {
    for (const Table& table : tables) {
      if (table.tag == tt::Tag(tag)) {
        return tt::ByteView(table.block->GetData(), table.size);
      }
    }
    return {};
  };
  const tt::ByteView head = find("head");
  const tt::ByteView hhea = find("hhea");
  const tt::ByteView hmtx = find("hmtx");
  const tt::ByteView maxp = find("maxp");
  std::uint32_t magic = 0;
  std::uint16_t units = 0;
  std::int16_t box[4] = {};
  std::int16_t loca_format = 0;
  std::uint16_t metrics = 0;
  std::uint16_t glyphs = 0;
  // Reads the TrueType fields at their fixed offsets: 'head' magic at 12, units per em at 18,
  // bounding box at 36..43, 'loca' format at 50; 'hhea' metric count at 34; 'maxp' glyph count at
  // 4; 'hmtx' needs 4 bytes per metric.
  if (!head.Has(0, 54) || !head.U32(12, magic) || magic != kHeadMagic || !head.U16(18, units) ||
      units < 16 || units > 16384 || !head.I16(36, box[0]) || !head.I16(38, box[1]) ||
      !head.I16(40, box[2]) || !head.I16(42, box[3]) || !head.I16(50, loca_format) ||
      (loca_format != 0 && loca_format != 1) || !hhea.Has(0, 36) ||
      !hhea.U16(34, metrics) || !maxp.U16(4, glyphs) || glyphs == 0 || metrics == 0 ||
      metrics > glyphs || !hmtx.Has(0, 4ull * metrics)) {
    return false;
  }

  // Between 4 and 7 tables, depending on the optional ones.
  const auto count = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1;
  std::uint16_t selector = 0;
  // `power` becomes the largest power of two not above `count` and `selector` its base-2 log; for
  // 7 tables power 4, selector 2, search range 64, range shift 48.
  while (power * 2 <= count) {
    power = static_cast<std::uint16_t>(power * 2);
    ++selector;
  }
  std::vector<std::uint8_t> first;
  PutU32(first, 0x00010000);
  PutU16(first, count);
  PutU16(first, static_cast<std::uint16_t>(16 * power));
  PutU16(first, selector);
  PutU16(first, static_cast<std::uint16_t>(16 * count - 16 * power));
  // Data starts after the 12-byte offset table and 16 bytes per entry, e.g. 124 for 7 tables.
  std::uint32_t offset = 12 + 16u * count;
  for (const Table& table : tables) {
    PutU32(first, table.tag);
    PutU32(first, 0);
    PutU32(first, offset);
    PutU32(first, table.size);
    offset += Padded(table.size);
  }
  strings_.push_back(std::move(first));
  // Each string starts at a table boundary (the header's string too).
  for (const Table& table : tables) {
    const std::uint32_t padded = Padded(table.size);
    // One table too large for a single string refuses the whole font, since tables are never
    // split.
    if (padded > kMaxSfntsData) {
      strings_.clear();
      return false;
    }
    // A new string starts only when the whole padded table would overflow the current one, so the
    // header's string can carry tables too.
    if (strings_.back().size() + padded > kMaxSfntsData) {
      strings_.emplace_back();
    }
    std::vector<std::uint8_t>& last = strings_.back();
    const std::uint8_t* data = table.block->GetData();
    last.insert(last.end(), data, data + table.size);
    last.resize(last.size() + (padded - table.size), 0);
  }
  for (int i = 0; i < 4; ++i) {
    // The box is in em units, e.g. a minimum x of -200 with 2048 units per em gives about -0.098.
    bbox_[i] = static_cast<float>(box[i]) / static_cast<float>(units);
  }
  num_glyphs_ = glyphs;
  return true;
}

// Counts only table and header bytes, not the padding byte the emitter adds to each string.
std::uint32_t PSType42Font::ByteCount() const {
  std::uint32_t total = 0;
  for (const auto& string : strings_) {
    total += static_cast<std::uint32_t>(string.size());
  }
  return total;
}

void CollectType42Glyphs(GTTFontSource& source, std::uint16_t num_glyphs, std::uint16_t glyph,
                         std::set<std::uint16_t>& sent, std::vector<PSType42Glyph>& out) {
  // The walk starts at depth 0 with no glyph on the path.
  std::vector<std::uint16_t> path;
  Collect(source, num_glyphs, glyph, 0, path, sent, out);
}

}  // namespace vel
