// Arbitrary bytes as the TrueType file of an engine font object: the render module's table
// lookups, raw reads, collection walk, name scans (also for the code page) and glyph outlines.
// The file is an exact-size copy, so any read outside it is caught.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/output/fonts/GMemoryBlock.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GTTFontFileNT.h"
#include "winnt/SfntDirectory.h"
#include "winnt/TextEncoding.h"

namespace {

constexpr std::uint32_t kTags[] = {
    vel::truetype::Tag("cmap"), vel::truetype::Tag("glyf"), vel::truetype::Tag("head"),
    vel::truetype::Tag("hhea"), vel::truetype::Tag("hmtx"), vel::truetype::Tag("loca"),
    vel::truetype::Tag("maxp"), vel::truetype::Tag("name"), vel::truetype::Tag("post"),
    vel::truetype::Tag("OS/2")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 1,048,576 bytes are skipped.
  if (size > (1u << 20)) {
    return 0;
  }
  // An exact-size heap copy means a read one byte past the file lands outside the allocation; an
  // empty input still gets one byte, but the view's size stays 0.
  const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[size == 0 ? 1 : size]);
  std::copy(data, data + size, file.get());
  const vel::sfnt::ByteView view(file.get(), static_cast<std::uint32_t>(size));

  std::uint32_t offset = 0;
  // The offset starts at 0; the face is looked up by name first, else as face 0 of a collection.
  if (!vel::sfnt::FaceOffsetByName(view, u"Vel Test C", offset)) {
    (void)vel::sfnt::CollectionFaceOffset(view, 0, offset);
  }
  (void)vel::sfnt::ForEachNameRecord(
      vel::sfnt::TableView(view, offset, vel::truetype::Tag("name")),
      [](std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, const std::uint8_t* text,
         std::uint16_t length) {
        // Touching the last byte of each name string makes any string that runs past the file read
        // outside the copy.
        volatile std::uint8_t sink = length != 0 ? text[length - 1] : 0;
        (void)sink;
        return false;
      });

  // The code page its name tables imply (text encoding selection).
  (void)vel::text::NameTableCodePage(view);

  // The reader reaches the copy, its size and the face offset through this record, hung on the
  // font object's pvConsumer.
  GFontConsumerRecord record;
  record.file_view = file.get();
  record.file_size = static_cast<std::uint32_t>(size);
  record.face_offset = offset;
  FONTOBJ font{};
  font.flFontType = FO_TYPE_TRUETYPE;
  font.pvConsumer = &record;

  GTTFontFileNT reader(1);
  std::vector<std::uint8_t> buffer;
  for (const std::uint32_t tag : kTags) {
    const std::uint32_t length = reader.GetTableLength(&font, tag);
    // A zero-length table still gets one byte, so data() always points at storage.
    buffer.assign(length == 0 ? 1 : length, 0);
    (void)GTTFontFileNT::RawTableRead(&font, tag, 0, buffer.data(), 0);
    (void)reader.ReadTableRange(&font, tag, length / 2, buffer.data(), length - length / 2);
    const std::uint8_t* pointer = nullptr;
    // Each tag is also read at a third of its length, for example offset 2 for length 7.
    const std::int32_t available = GTTFontFileNT::TablePointer(&font, tag, length / 3, &pointer, 0);
    if (available > 0) {
      volatile std::uint8_t sink = pointer[available - 1];
      (void)sink;
    }
    GMemoryBlock* block = nullptr;
    (void)reader.ReadTable(&font, tag, block, length);
    delete block;
  }
  for (std::uint16_t glyph = 0; glyph < 12; ++glyph) {
    GMemoryBlock* block = nullptr;
    (void)reader.GetGlyphData(&font, (glyph & 1) != 0, glyph, block);
    delete block;
  }
  GMemoryBlock* block = nullptr;
  (void)reader.GetGlyphData(&font, false, 0xFFFF, block);
  delete block;
  font.pvConsumer = nullptr;
  return 0;
}
