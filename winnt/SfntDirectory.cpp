// Finding tables and faces in a TrueType file in engine memory.
#include "winnt/SfntDirectory.h"

namespace vel::sfnt {

bool FindTable(ByteView file, std::uint32_t face_offset, std::uint32_t tag, TableSpan& span) {
  std::uint16_t count = 0;
  // Offsets are widened to 64 bits, so a face offset near 2^32 plus 4 or 12 cannot wrap past the
  // file's size check.
  if (!file.U16(std::uint64_t{face_offset} + 4, count)) {
    return false;
  }
  const std::uint64_t directory = std::uint64_t{face_offset} + 12;
  // The whole directory is checked once: with count 10, 160 bytes from face_offset + 12 must fit.
  // That is why the reads in the loop can be left unchecked.
  if (!file.Has(directory, 16ull * count)) {
    return false;
  }
  bool found = false;
  // The loop does not stop at a match, so a later entry with the same tag overwrites the span; the
  // last one wins.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = directory + 16ull * i;
    std::uint32_t entry_tag = 0;
    (void)file.U32(entry, entry_tag);
    if (entry_tag != tag) {
      continue;
    }
    (void)file.U32(entry + 8, span.offset);
    (void)file.U32(entry + 12, span.length);
    found = true;
  }
  // Only the last matching span is checked against the file, and its offset counts from the file's
  // start, not from the face.
  return found && file.Has(span.offset, span.length);
}

ByteView TableView(ByteView file, std::uint32_t face_offset, std::uint32_t tag) {
  TableSpan span;
  if (!FindTable(file, face_offset, tag, span)) {
    return {};
  }
  return ByteView(file.Data() + span.offset, span.length);
}

bool IsCollection(ByteView file) {
  std::uint32_t tag = 0;
  return file.U32(0, tag) && tag == kTagTtcf;
}

bool CollectionFaceCount(ByteView file, std::uint32_t& count) {
  return IsCollection(file) && file.U32(8, count);
}

bool CollectionFaceOffset(ByteView file, std::uint32_t index, std::uint32_t& offset) {
  // Face offsets follow the 12-byte header, 4 bytes each: index 2 is read at byte 20.
  return IsCollection(file) && file.U32(12 + 4ull * index, offset);
}

bool FaceOffsetByName(ByteView file, std::u16string_view face_name, std::uint32_t& offset) {
  offset = 0;
  if (!IsCollection(file)) {
    // A single-face file reads at offset 0 whatever `face_name` says.
    return true;
  }
  std::uint32_t faces = 0;
  if (!CollectionFaceCount(file, faces)) {
    return false;
  }
  for (std::uint32_t i = 0; i < faces; ++i) {
    std::uint32_t face = 0;
    if (!CollectionFaceOffset(file, i, face)) {
      return false;  // the offsets run past the file: none further can be read
    }
    bool matched = false;
    (void)ForEachNameRecord(
        TableView(file, face, kTagName),
        [&](std::uint16_t platform, std::uint16_t encoding, std::uint16_t /*language*/,
            std::uint16_t name_id, const std::uint8_t* text, std::uint16_t length) {
          if (platform != 3 || encoding != 1 || name_id != 4 || length / 2 != face_name.size()) {
            return false;
          }
          for (std::size_t c = 0; c < face_name.size(); ++c) {
            // Each pair of bytes is read big-endian: bytes 0x00 and 0x41 make u'A'.
            const auto unit = static_cast<char16_t>(text[2 * c] << 8 | text[2 * c + 1]);
            if (unit != face_name[c]) {
              return false;
            }
          }
          matched = true;
          // Returning true stops ForEachNameRecord, so the first matching record ends this face's
          // scan.
          return true;
        });
    // Without a match the next face is tried, and the first matching face wins.
    if (matched) {
      offset = face;
      return true;
    }
  }
  return false;
}

}  // namespace vel::sfnt
