// GTTFontFileNT.
#include "winnt/GTTFontFileNT.h"

#include <cstring>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/output/fonts/GGlyphCache.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/SfntDirectory.h"

namespace {

// 'head' indexToLocFormat.
constexpr std::uint32_t kIndexToLocFormat = 50;

// The font file of a font object: its view (bounded by the size the engine reported) and the
// face offset, from the consumer record. False without a record or view.
bool FileOf(FONTOBJ* font, vel::sfnt::ByteView& file, std::uint32_t& face_offset) {
  // Both a missing consumer record and a record without a TrueType view end in false below.
  const GFontConsumerRecord* record = vel::ConsumerRecordOf(font);
  const GFontConsumerRecord::FileView view =
      record != nullptr ? record->TrueTypeFile() : GFontConsumerRecord::FileView{};
  if (view.view == nullptr) {
    return false;
  }
  // The view is bounded by the size the engine reported, so table lookups cannot reach past the
  // file.
  file = vel::sfnt::ByteView(view.view, view.size);
  face_offset = view.face_offset;
  return true;
}

GMemoryBlock* EmptyBlock() {
  // The true flag makes this an owning block with no data. Callers without a font object still
  // receive a block they must release.
  return new (std::nothrow) GMemoryBlock(nullptr, 0, true);
}

}  // namespace

GTTFontFileNT::GTTFontFileNT() = default;

GTTFontFileNT::GTTFontFileNT(std::uint32_t font_id) : GTTFontReader(font_id) {}

// A copy gets the reader's default state: glyph-index format unknown and a default key. Nothing is
// taken from the other reader.
GTTFontFileNT::GTTFontFileNT(const GTTFontFileNT& /*other*/) : GTTFontReader() {}

VEL_DEFINE_CLASS(GTTFontFileNT, GTTFontReader)

std::uint32_t GTTFontFileNT::StoredByteCount() const {
  return GTTFontReader::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GTTFontFileNT::Restore(Carrier& carrier) {
  GTTFontReader::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GTTFontFileNT::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTFontFileNT::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTFontFileNT::SaveContents(RWVirtualOutStream& stream) const {
  GTTFontReader::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GTTFontFileNT::SaveContents(RWBinaryFile& file) const {
  GTTFontReader::SaveContents(file);
  vel::WriteClassVersion(file);
}

// --- Scaling -----------------------------------------------------------------------------------

std::int32_t GTTFontFileNT::EmHeight(FONTOBJ* font) {
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  XFORMOBJ* xform = font != nullptr ? FONTOBJ_pxoGetXform(font) : nullptr;
  // Both the IFIMETRICS and the font transform are needed to find the em height.
  if (ifi == nullptr || xform == nullptr) {
    return 0;
  }
  FLOATOBJ_XFORM matrix{};
  (void)XFORMOBJ_iGetFloatObjXform(xform, &matrix);
  // eM22, the transform's vertical scale, times unitsPerEm gives the em in device pixels. For
  // example, 0.0125 × 2048 = 25.6, plus 0.5 gives 26.1, which becomes 26.
  FLOATOBJ height = matrix.eM22;
  FLOATOBJ units;
  FLOATOBJ_SetLong(&units, ifi->fwdUnitsPerEm);
  FLOATOBJ_Mul(&height, &units);
  FLOATOBJ half;
  FLOATOBJ two;
  // The 0.5 is built as 1 divided by 2 using FLOATOBJ operations.
  FLOATOBJ_SetLong(&half, 1);
  FLOATOBJ_SetLong(&two, 2);
  FLOATOBJ_Div(&half, &two);
  FLOATOBJ_Add(&height, &half);
  return FLOATOBJ_GetLong(&height);
}

std::int32_t GTTFontFileNT::ScaleValue(std::int32_t value, std::int32_t size, std::int32_t units) {
  if (units == 0) {
    return 0;
  }
  // The product is formed in 64 bits, so a large value times the size cannot overflow. With size
  // 26 and units 2048, value 100 gives (2600 + 2047) / 2048 = 2. Value -205 gives -3283 / 2048 =
  // -1, because division truncates toward zero.
  const std::int64_t scaled =
      (std::int64_t{value} * size + units - 1) / std::int64_t{units};
  // A result outside 32 bits becomes 0; it is not clamped to the limit.
  if (scaled > INT32_MAX || scaled < INT32_MIN) {
    return 0;
  }
  return static_cast<std::int32_t>(scaled);
}

std::int32_t GTTFontFileNT::ScaledPair(FONTOBJ* font, std::int16_t position,
                                       std::int16_t thickness, std::int32_t& position_out,
                                       std::int32_t& thickness_out) {
  // Both outputs are zeroed first, so every failure path leaves them at 0.
  position_out = 0;
  thickness_out = 0;
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  if (ifi == nullptr) {
    return 0;
  }
  // With no transform the em height is 0. Each scaled value is then (units − 1) / units = 0, yet
  // the method still answers 1.
  const std::int32_t em = EmHeight(font);
  position_out = ScaleValue(position, em, ifi->fwdUnitsPerEm);
  thickness_out = ScaleValue(thickness, em, ifi->fwdUnitsPerEm);
  return 1;
}

std::int32_t GTTFontFileNT::GetUnderlineMetrics(FONTOBJ* font, std::int32_t& position,
                                                std::int32_t& thickness) {
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  // Without IFIMETRICS, zeros are passed along, and ScaledPair then answers 0.
  return ScaledPair(font, ifi != nullptr ? ifi->fwdUnderscorePosition : 0,
                    ifi != nullptr ? ifi->fwdUnderscoreSize : 0, position, thickness);
}

std::int32_t GTTFontFileNT::GetStrikeoutMetrics(FONTOBJ* font, std::int32_t& position,
                                                std::int32_t& thickness) {
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  return ScaledPair(font, ifi != nullptr ? ifi->fwdStrikeoutPosition : 0,
                    ifi != nullptr ? ifi->fwdStrikeoutSize : 0, position, thickness);
}

std::int32_t GTTFontFileNT::PlatformOperation1(GTTFontHandle font, std::uint32_t, std::uint32_t,
                                               void* data) {
  std::int32_t position = 0;
  std::int32_t thickness = 0;
  const std::int32_t result = GetUnderlineMetrics(static_cast<FONTOBJ*>(font), position, thickness);
  // A null `data` is allowed. The metrics are computed and the result returned, but nothing is
  // written.
  if (auto* out = static_cast<std::int32_t*>(data)) {
    out[0] = position;
    out[1] = thickness;
  }
  return result;
}

std::int32_t GTTFontFileNT::PlatformOperation2(GTTFontHandle font, std::uint32_t, std::uint32_t,
                                               void* data) {
  std::int32_t position = 0;
  std::int32_t thickness = 0;
  const std::int32_t result = GetStrikeoutMetrics(static_cast<FONTOBJ*>(font), position, thickness);
  if (auto* out = static_cast<std::int32_t*>(data)) {
    out[0] = position;
    out[1] = thickness;
  }
  return result;
}

// --- Raw reads ---------------------------------------------------------------------------------

std::int32_t GTTFontFileNT::RawTableRead(FONTOBJ* font, std::uint32_t tag, std::uint32_t offset,
                                         std::uint8_t* buffer, std::uint32_t length) {
  vel::sfnt::ByteView file;
  std::uint32_t face_offset = 0;
  vel::sfnt::TableSpan span;
  // Tables longer than INT32_MAX are rejected so that any length can be returned as a non-negative
  // int32.
  if (font == nullptr || !FileOf(font, file, face_offset) ||
      !vel::sfnt::FindTable(file, face_offset, tag, span) || span.length > INT32_MAX) {
    return -1;
  }
  // With both a null buffer and a zero length, the call is a size query.
  if (buffer == nullptr && length == 0) {
    return static_cast<std::int32_t>(span.length);
  }
  // A null buffer with a nonzero length cannot be filled, so the answer is 0.
  if (buffer == nullptr) {
    return 0;
  }
  if (length == 0 && offset == 0) {
    // Precondition: the buffer must hold the whole table, because span.length bytes are copied
    // without a check against the buffer.
    std::memcpy(buffer, file.Data() + span.offset, span.length);
    return static_cast<std::int32_t>(span.length);
  }
  // The sum is widened to 64 bits so it cannot wrap. In 32 bits, offset 0xFFFFFFF0 plus length
  // 0x20 would wrap to 0x10 and pass the check.
  if (std::uint64_t{offset} + length > span.length || length > INT32_MAX) {
    return 0;
  }
  std::memcpy(buffer, file.Data() + span.offset + offset, length);
  return static_cast<std::int32_t>(length);
}

std::int32_t GTTFontFileNT::TablePointer(FONTOBJ* font, std::uint32_t tag, std::uint32_t offset,
                                         const std::uint8_t** pointer, std::uint32_t length) {
  // The out-pointer is cleared first, so each failure leaves it null.
  if (pointer != nullptr) {
    *pointer = nullptr;
  }
  // A null font object answers 0, not -1, which lets callers tell it apart from a missing table.
  if (font == nullptr) {
    return 0;
  }
  vel::sfnt::ByteView file;
  std::uint32_t face_offset = 0;
  vel::sfnt::TableSpan span;
  if (!FileOf(font, file, face_offset) || !vel::sfnt::FindTable(file, face_offset, tag, span) ||
      offset > span.length) {
    return -1;
  }
  // An offset equal to the table length is allowed. It yields 0 bytes available and a pointer just
  // past the table.
  std::uint32_t available = span.length - offset;
  // A length of 0 means the rest of the table. A length larger than the bytes left is cut down to
  // those bytes.
  if (length != 0 && length < available) {
    available = length;
  }
  if (available > INT32_MAX) {
    available = INT32_MAX;
  }
  if (pointer != nullptr) {
    *pointer = file.Data() + span.offset + offset;
  }
  return static_cast<std::int32_t>(available);
}

// --- The reader's reads ------------------------------------------------------------------------

std::uint32_t GTTFontFileNT::ReadTable(GTTFontHandle font, std::uint32_t tag,
                                       GMemoryBlock*& block, std::uint32_t length) {
  block = nullptr;
  if (font == nullptr) {
    block = EmptyBlock();
    return 0;
  }
  const std::uint8_t* data = nullptr;
  // No bytes are copied here. The block made below points straight into engine memory and is
  // created as non-owning (false).
  const std::int32_t got = TablePointer(static_cast<FONTOBJ*>(font), tag, 0, &data, length);
  // A table shorter than `length` gives a smaller count, so the answer is 0 with no block. With
  // length 0, only an empty table passes, giving a zero-length block and 0.
  if (got < 0 || static_cast<std::uint32_t>(got) != length) {
    return 0;
  }
  block = new (std::nothrow) GMemoryBlock(const_cast<std::uint8_t*>(data), length, false);
  return block != nullptr ? length : 0;
}

std::uint32_t GTTFontFileNT::ReadTableRange(GTTFontHandle font, std::uint32_t tag,
                                            std::uint32_t offset, std::uint8_t* buffer,
                                            std::uint32_t length) {
  // A zero length is refused here because RawTableRead would treat length 0 with offset 0 as a
  // whole-table copy.
  if (font == nullptr || buffer == nullptr || length == 0) {
    return 0;
  }
  const std::int32_t got = RawTableRead(static_cast<FONTOBJ*>(font), tag, offset, buffer, length);
  // RawTableRead's -1 (missing table) and 0 (out of range) both become 0 here.
  return got > 0 && static_cast<std::uint32_t>(got) == length ? length : 0;
}

std::uint32_t GTTFontFileNT::GetTableLength(GTTFontHandle font, std::uint32_t tag) {
  if (font == nullptr) {
    return 0;
  }
  const std::int32_t length = RawTableRead(static_cast<FONTOBJ*>(font), tag, 0, nullptr, 0);
  // A missing table (-1) and an empty table both report 0.
  return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

std::uint32_t GTTFontFileNT::GetGlyphData(GTTFontHandle font, bool cache, std::uint16_t glyph,
                                          GMemoryBlock*& block) {
  block = nullptr;
  // The glyph cache is checked before the font object, so cached glyphs are served even with a
  // null handle.
  if (const GGlyphCache* glyphs = GetGlyphCache()) {
    if (const GGlyphCacheNode* node = glyphs->Find(glyph)) {
      block = node->GetData();
      return block != nullptr ? node->GetSize() : 0;
    }
  }
  if (font == nullptr) {
    block = EmptyBlock();
    return 0;
  }
  // The format is read once and then reused for every font object that shares this reader.
  if (glyph_index_format_ == kFormatUnknown) {
    std::uint8_t raw[2];
    if (ReadTableRange(font, vel::sfnt::kTagHead, kIndexToLocFormat, raw, 2) != 2) {
      return 0;
    }
    // The field is big-endian. Only its low byte is kept, and 1 selects long (32-bit) 'loca'
    // offsets.
    glyph_index_format_ = static_cast<std::uint8_t>((raw[0] << 8 | raw[1]) & 0xFF);
  }
  // Two neighbouring 'loca' entries; the bounded read fails for a glyph beyond the table. An
  // entry that runs backwards describes no outline: an empty glyph.
  const bool long_offsets = glyph_index_format_ == 1;
  std::uint8_t entries[8];
  // The two neighbouring entries for this glyph and the next one are read together; the buffer of
  // 8 bytes fits two long entries.
  const std::uint32_t pair = vel::truetype::LocaPairSize(long_offsets);
  if (ReadTableRange(font, vel::sfnt::kTagLoca, vel::truetype::LocaPairOffset(glyph, long_offsets),
                     entries, pair) != pair) {
    return 0;
  }
  const auto [start, length] = vel::truetype::DecodeLocaPair(entries, long_offsets);
  std::uint8_t* data = nullptr;
  if (length != 0) {
    // The outline must lie wholly inside 'glyf'. The sum is taken in 64 bits so it cannot wrap.
    if (std::uint64_t{start} + length > GetTableLength(font, vel::sfnt::kTagGlyf)) {
      return 0;
    }
    // A zero-length glyph skips the allocation, so an empty glyph gets a block with null data and
    // length 0.
    data = new (std::nothrow) std::uint8_t[length];
    if (data == nullptr ||
        ReadTableRange(font, vel::sfnt::kTagGlyf, start, data, length) != length) {
      delete[] data;
      return 0;
    }
  }
  // The block is created as owning (true) and takes `data`. If the block cannot be made, the bytes
  // are freed here instead.
  block = new (std::nothrow) GMemoryBlock(data, length, true);
  if (block == nullptr) {
    delete[] data;
    return 0;
  }
  if (cache) {
    // Only when `cache` is set is the glyph stored, so that later calls find it in the glyph-cache
    // lookup at the top.
    StoreGlyph(glyph, data, length);
  }
  return length;
}
