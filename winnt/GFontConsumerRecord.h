// GFontConsumerRecord: what the render module hangs on an engine font object (its pvConsumer) from
// the first text drawn with the font until DrvDestroyFont. Two DCs may meet a new font object at
// once, so a record is made and filled once, under a process-wide lock; after that, DCs only read
// it. The TrueType file of the font is read through it (GTTFontFileNT).
//
// The ten words of the record (addresses are pointer-sized; nothing here is ever stored):
//   WORD TYPE           DESCRIPTION
//   0    u32            first use: 1 once the text encoding selection ran for the font
//   1    u32            resident answer: 1 when the printer holds a matching font
//   2    u32            coverage mode
//   3    u32            0
//   4    u32            0
//   5    u16*           owned copy of the resident font's character table (or null)
//   6    u8*            second owned buffer (null in the text path)
//   7    const u8*      the TrueType file view (FONTOBJ_pvTrueTypeFontFile); null otherwise
//   8    u32            byte offset of the face inside a TrueType collection; 0 otherwise
//   9    u32            0 (the engine's private block past the FONTOBJ is never read)
// and the file's size as FONTOBJ_pvTrueTypeFontFile reported it, which bounds every read.
//
// The engine may map a font's file at another address between two calls, so the view (word 7)
// with its size is refreshed at every later text call with a TrueType font; readers take the
// pair together through TrueTypeFile(), under the record's own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/engine/winddi.h"

struct GFontConsumerRecord {
  std::uint32_t first_use = 0;
  std::uint32_t resident = 0;
  std::uint32_t coverage = 0;
  std::uint32_t word3 = 0;
  std::uint32_t word4 = 0;
  std::uint16_t* char_table = nullptr;      // new[], freed with the record
  std::uint8_t* second_buffer = nullptr;    // new[], freed with the record
  const std::uint8_t* file_view = nullptr;
  std::uint32_t face_offset = 0;
  std::uint32_t word9 = 0;
  std::uint32_t file_size = 0;

  // The file view, its size and the face offset as one snapshot.
  struct FileView {
    const std::uint8_t* view = nullptr;
    std::uint32_t size = 0;
    std::uint32_t face_offset = 0;
  };
  FileView TrueTypeFile() const;
  // Sets the view and its size (a null view: size 0), under the record's lock.
  void SetTrueTypeFile(const std::uint8_t* view, std::uint32_t size);

  GFontConsumerRecord() = default;
  GFontConsumerRecord(const GFontConsumerRecord&) = delete;
  GFontConsumerRecord& operator=(const GFontConsumerRecord&) = delete;
  ~GFontConsumerRecord();

  // Replaces the owned character table with a copy of `table` (its first 16-bit value is its
  // length in 16-bit words; null or length 0 clears it). False when memory is short.
  bool CopyCharTable(const std::uint16_t* table);

 private:
  mutable std::mutex file_lock_;  // guards file_view and file_size after the record is shared
};

namespace vel {

// The font key of a font object: its address, pointer-sized.
inline std::uintptr_t FontKeyOf(const FONTOBJ* font) {
  return reinterpret_cast<std::uintptr_t>(font);
}

// The record of the font object, or null (no font object, or no record yet).
GFontConsumerRecord* ConsumerRecordOf(FONTOBJ* font);

// The record of the font object: the one it has, or a new one made under the records' lock. A new
// record of a TrueType font gets the file view, its size and the face offset (the face found by
// the font's face name in a collection) before `fill` runs; `fill` then sets whatever else is
// known at first use, still under the lock. It must not call the font-usage registry, a device
// object cache or the TrueType pool. Null without a font object or when memory is short.
GFontConsumerRecord* MakeConsumerRecord(FONTOBJ* font,
                                        const std::function<void(GFontConsumerRecord&)>& fill = {});

// Takes the record off the font object and frees it with its two buffers (DrvDestroyFont, after
// the font-usage registry let go of the font). Nothing happens when there is no record.
void DestroyConsumerRecord(FONTOBJ* font);

// DrvDestroyFont: the font-usage registry lets go of the font's key first (every cache that holds
// something for it drops it), then the record is freed.
void ReleaseEngineFont(FONTOBJ* font);

// Fills the file view, its size and the face offset of a TrueType font's record from the engine.
void FillTrueTypeView(FONTOBJ* font, GFontConsumerRecord& record);

// Takes the file view and its size of a TrueType font's record from the engine again (the face
// offset stays): a later text call with the font, when the engine may have mapped the file
// elsewhere. A font that is not TrueType is left alone.
void RefreshTrueTypeView(FONTOBJ* font, GFontConsumerRecord& record);

}  // namespace vel
