// Finding things in a TrueType file held in engine memory: a table of a face, the face of a
// collection that carries a face name, and the records of a 'name' table. Every read is bounded by
// the file's size; a directory, table or record that does not fit answers "not found".
//
// Offset table of a face (at the face's offset):
//   OFFSET SIZE DESCRIPTION
//   0      4    sfnt version
//   4      2    numTables
//   6      6    searchRange, entrySelector, rangeShift
//   12     16n  table records: tag, checksum, offset (from the file start), length
// Collection header: 'ttcf', version (4), numFonts (4), then numFonts 32-bit face offsets.
// 'name' table: format (2, must be 0), count (2), stringOffset (2), then count records of 12
// bytes: platform, encoding, language, name id, length, offset (into the string storage).
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/output/fonts/TrueTypeData.h"

namespace vel::sfnt {

using vel::truetype::ByteView;

inline constexpr std::uint32_t kTagTtcf = vel::truetype::Tag("ttcf");
inline constexpr std::uint32_t kTagName = vel::truetype::Tag("name");
inline constexpr std::uint32_t kTagHead = vel::truetype::Tag("head");
inline constexpr std::uint32_t kTagLoca = vel::truetype::Tag("loca");
inline constexpr std::uint32_t kTagGlyf = vel::truetype::Tag("glyf");

struct TableSpan {
  std::uint32_t offset = 0;  // from the file start
  std::uint32_t length = 0;
};

// The table of the face at `face_offset`: the last directory entry with the tag wins. False when
// the directory does not fit the file, no entry has the tag, or the table does not lie inside the
// file.
bool FindTable(ByteView file, std::uint32_t face_offset, std::uint32_t tag, TableSpan& span);

// The number of faces of a collection, and the offset of face `index`; false for a file that is no
// collection or an index whose offset does not fit.
bool IsCollection(ByteView file);
bool CollectionFaceCount(ByteView file, std::uint32_t& count);
bool CollectionFaceOffset(ByteView file, std::uint32_t index, std::uint32_t& offset);

// The offset of the face to read: 0 for a file that is no collection; in a collection the first
// face whose 'name' table has a record (platform 3, encoding 1, name id 4) equal to `face_name`
// (compared as big-endian UTF-16, of exactly that many characters). False when no face matches.
bool FaceOffsetByName(ByteView file, std::u16string_view face_name, std::uint32_t& offset);

// Calls `visit(platform, encoding, language, name_id, text, byte_length)` for each record of the
// 'name' table whose string lies inside the table, in order, until it answers true. False when the
// table is shorter than 6 bytes, its format is not 0, it has no records, its string storage starts
// beyond its length, or its records run past the string storage.
template <typename Visit>
bool ForEachNameRecord(ByteView table, Visit visit) {
  std::uint16_t format = 0;
  std::uint16_t count = 0;
  std::uint16_t storage = 0;
  if (table.Size() < 6 || !table.U16(0, format) || !table.U16(2, count) ||
      !table.U16(4, storage) || format != 0 || count == 0 || storage > table.Size() ||
      6u + 12u * std::uint32_t{count} > storage) {
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = 6 + 12 * i;
    std::uint16_t field[6] = {};
    for (std::uint32_t f = 0; f < 6; ++f) {
      (void)table.U16(at + 2 * f, field[f]);
    }
    const std::uint64_t start = std::uint64_t{storage} + field[5];
    if (!table.Has(start, field[4])) {
      continue;
    }
    if (visit(field[0], field[1], field[2], field[3], table.Data() + start, field[4])) {
      break;
    }
  }
  return true;
}

// The bytes of a table as a view (empty when absent).
ByteView TableView(ByteView file, std::uint32_t face_offset, std::uint32_t tag);

}  // namespace vel::sfnt
