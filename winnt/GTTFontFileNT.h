// GTTFontFileNT: the TrueType reader of the render module, which reads a font straight out of the
// memory that the graphics engine holds for it. The font handle of every operation is the engine's
// FONTOBJ; the file is the view and face offset of its consumer record (GFontConsumerRecord), and
// every read is bounded by the file size kept there. One reader serves every font object of one
// GTTFontKey in the font pool, so it keeps nothing of a particular font object but the glyph-index
// format of 'head' and the glyphs it was asked to keep.
//
// Metrics are scaled to device pixels with the font's em height: eM22 of the font transform times
// unitsPerEm, plus 0.5, made whole; a value v becomes (v × em + units − 1) / units (truncating).
//
// Stored form (after the reader's part):
//   u32  class version word, 1
#pragma once

#include <cstdint>

#include "framework/output/fonts/GTTFontReader.h"
#include "platform/engine/winddi.h"
#include "winnt/GTTFontKey.h"

struct GFontConsumerRecord;

class GTTFontFileNT : public GTTFontReader {
 public:
  // The glyph-index format before 'head' was read.
  static constexpr std::uint8_t kFormatUnknown = 255;

  // A font id from the pool.
  GTTFontFileNT();
  explicit GTTFontFileNT(std::uint32_t font_id);
  // A fresh reader (the reader's default state), not a copy of the other's state.
  GTTFontFileNT(const GTTFontFileNT& other);

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  // The reader's size + 4.
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 862, 860 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // --- The reader's platform operations ---------------------------------------------------
  // Underline (1) and strike-out (2) metrics: `data` points to two 32-bit values that receive the
  // position and the thickness in device pixels; 1, or 0 (both 0) without a font object.
  std::int32_t PlatformOperation1(GTTFontHandle font, std::uint32_t first, std::uint32_t second,
                                  void* data) override;
  std::int32_t PlatformOperation2(GTTFontHandle font, std::uint32_t first, std::uint32_t second,
                                  void* data) override;
  // A block over the table's first `length` bytes in engine memory (not owned): answers `length`;
  // 0 (with an empty owning block) without a font object, and 0 (no block) for a table shorter
  // than asked.
  std::uint32_t ReadTable(GTTFontHandle font, std::uint32_t tag, GMemoryBlock*& block,
                          std::uint32_t length) override;
  // Exactly `length` bytes at `offset`: `length`, else 0.
  std::uint32_t ReadTableRange(GTTFontHandle font, std::uint32_t tag, std::uint32_t offset,
                               std::uint8_t* buffer, std::uint32_t length) override;
  // 0 for a missing table or without a font object.
  std::uint32_t GetTableLength(GTTFontHandle font, std::uint32_t tag) override;
  // Tables are read from engine memory each time: false.
  bool IsCachingEnabled() override { return false; }
  // The outline of a glyph: from the glyph cache when kept there; else its 'loca' span of 'glyf'
  // (a span that ends before it starts, or an index beyond 'loca', is an empty glyph), kept in the
  // glyph cache when `cache` is set. Without a font object an empty block and 0.
  std::uint32_t GetGlyphData(GTTFontHandle font, bool cache, std::uint16_t glyph,
                             GMemoryBlock*& block) override;

  // --- Named forms of the same -------------------------------------------------------------
  std::int32_t GetUnderlineMetrics(FONTOBJ* font, std::int32_t& position, std::int32_t& thickness);
  std::int32_t GetStrikeoutMetrics(FONTOBJ* font, std::int32_t& position, std::int32_t& thickness);
  std::uint8_t GlyphIndexFormat() const { return glyph_index_format_; }

  // --- Operations on a font object's file --------------------------------------------------
  // The em height in device pixels (0 without a font object or transform).
  static std::int32_t EmHeight(FONTOBJ* font);
  // (value × size + units − 1) / units in 64-bit arithmetic, truncating toward zero; 0 for units 0
  // and for a result outside 32 bits.
  static std::int32_t ScaleValue(std::int32_t value, std::int32_t size, std::int32_t units);
  // Raw read of a table: -1 for a missing table (or one outside the file, or no file); with
  // neither buffer nor length the table length; with a null length and offset the whole table
  // (the buffer must hold it); else `length` bytes from `offset`, 0 when they are not all inside
  // the table.
  static std::int32_t RawTableRead(FONTOBJ* font, std::uint32_t tag, std::uint32_t offset,
                                   std::uint8_t* buffer, std::uint32_t length);
  // The address of table start + offset and the smaller of `length` (when not 0) and the bytes
  // left in the table; -1 for a missing table or an offset beyond it; a null font object gives a
  // null pointer and 0.
  static std::int32_t TablePointer(FONTOBJ* font, std::uint32_t tag, std::uint32_t offset,
                                   const std::uint8_t** pointer, std::uint32_t length);

  // The key the pool keeps the reader under (not stored).
  const GTTFontKey& GetKey() const { return key_; }
  void SetKey(const GTTFontKey& key) { key_ = key; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GTTFontFileNT"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
  std::int32_t ScaledPair(FONTOBJ* font, std::int16_t position, std::int16_t thickness,
                          std::int32_t& position_out, std::int32_t& thickness_out);

  std::uint8_t glyph_index_format_ = kFormatUnknown;
  GTTFontKey key_;
};
