// The bytes of a PCL XL font download.
#include "framework/output/XLFontDownload.h"

#include <algorithm>

#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFontRecords.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontReader.h"
#include "framework/output/fonts/GTTFontSource.h"
#include "framework/output/fonts/TrueTypeData.h"
#include "framework/output/pclxl/XLEncoder.h"
#include "framework/output/pclxl/XLFontOperators.h"

namespace vel {

namespace tt = vel::truetype;

namespace {

// The most a ReadFontHeader piece (its 16-bit length) carries.
constexpr std::uint32_t kMaxPiece = 65535;
// Segment ids.
constexpr std::uint16_t kSegmentGT = 0x4754;  // "GT"
constexpr std::uint16_t kSegmentGC = 0x4743;  // "GC"
constexpr std::uint16_t kSegmentVE = 0x5645;  // "VE"
constexpr std::uint16_t kSegmentVR = 0x5652;  // "VR"
constexpr std::uint16_t kSegmentBR = 0x4252;  // "BR"
// Ends the header's segment list with a zero length; both header writers send it last.
constexpr std::uint16_t kSegmentNull = 0xFFFF;
// Descriptor values.
constexpr std::uint8_t kScalingTrueType = 1;
// The scaling byte of the descriptor: kScalingTrueType goes with the TrueType header,
// kScalingBitmap with the bitmap header.
constexpr std::uint8_t kScalingBitmap = 254;
// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
// A glyph's character record: its data plus the largest character header (12 bytes) must fit
// the record's 16-bit sizes, for either class.
constexpr std::uint32_t kMaxCharRecord = 65535;
// The vertical TrueType character header; WriteGlyphAt checks every glyph against it whatever its
// class.
constexpr std::uint32_t kLargestCharHeader = 12;

std::uint32_t Padded(std::uint32_t size) {
  return (size + 3) & ~3u;
}

// Big-endian bytes of a header item.
class Item {
 public:
  // Each appender returns the item so calls chain.
  Item& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Item& U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  // Big-endian: high 16 bits first.
  Item& U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    return U16(static_cast<std::uint16_t>(value));
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Writes `size` bytes (and then `zeros` zero bytes) as ReadFontHeader pieces of at most 65,535
// bytes; the zeros travel with the last piece when both fit.
void WritePieces(XLStream* stream,
                 const std::uint8_t* data,
                 std::uint32_t size,
                 std::uint32_t zeros = 0) {
  // Holds at most 4 zeros, which is enough for table padding (0 to 3 bytes) and the default of
  // none.
  static constexpr std::uint8_t kZeros[4] = {0, 0, 0, 0};
  // Sends full pieces of 65,535 bytes until the rest is smaller.
  while (size > kMaxPiece) {
    XLReadFontHeader(stream, static_cast<std::uint16_t>(kMaxPiece));
    XLDataLength(stream, kMaxPiece);
    XLRawBytes(stream, data, kMaxPiece);
    data += kMaxPiece;
    size -= kMaxPiece;
  }
  // The rest and its padding share one piece when they fit together.
  if (size + zeros <= kMaxPiece) {
    // Nothing is left (e.g. data of exactly 65,535 bytes and no zeros), so no empty piece is sent.
    if (size + zeros == 0) {
      return;
    }
    XLReadFontHeader(stream, static_cast<std::uint16_t>(size + zeros));
    XLDataLength(stream, size + zeros);
    XLRawBytes(stream, data, size);
    XLRawBytes(stream, kZeros, zeros);
    return;
  }
  // Otherwise the rest and the zeros go as two pieces, e.g. 65,534 bytes with 2 zeros make 65,536,
  // split as 65,534 then 2.
  XLReadFontHeader(stream, static_cast<std::uint16_t>(size));
  XLDataLength(stream, size);
  XLRawBytes(stream, data, size);
  XLReadFontHeader(stream, static_cast<std::uint16_t>(zeros));
  XLDataLength(stream, zeros);
  XLRawBytes(stream, kZeros, zeros);
}

void WriteItem(XLStream* stream, const Item& item) {
  WritePieces(stream, item.Bytes().data(), static_cast<std::uint32_t>(item.Bytes().size()));
}

// A segment is its id, a 32-bit byte length (2 per word) and the words, e.g. 3 words make an item
// of 2 + 4 + 6 = 12 bytes.
Item Segment(std::uint16_t id, const std::vector<std::uint16_t>& words) {
  Item item;
  item.U16(id).U32(static_cast<std::uint32_t>(2 * words.size()));
  for (std::uint16_t word : words) {
    item.U16(word);
  }
  return item;
}

}  // namespace

// Maps a code to the value written as the symbol set; codes 20 and 21 share a value, and codes
// without a case give 0.
std::uint16_t XLSymbolSetOf(std::uint32_t code) {
  switch (code) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 621;
    case 4:
      return 629;
    case 5:
      return 293;
    case 6:
      return 180;
    case 7:
      return 295;
    case 8:
      return 296;
    case 9:
      return 310;
    case 12:
      return 620;
    case 14:
      return 306;
    case 15:
      return 628;
    case 16:
      return 590;
    case 17:
      return 619;
    case 18:
      return 579;
    case 19:
      return 643;
    case 20:
    case 21:
      return 616;
    case 22:
      return 584;
    case 23:
      return 596;
    default:
      return 0;
  }
}

// Every font code but 17 gets the same three words; with font code 17, text codes other than 16
// and 17 get no words, so Write sends no galley segment.
std::vector<std::uint16_t> XLGalleyWords(std::uint32_t font_code, std::uint32_t text_code) {
  if (font_code != 17) {
    return {0, 0xFFFF, 0};
  }
  if (text_code == 17) {
    return {0, 0xFFFF, 1, 0x0000, 0x00FF, 0x00A5};
  }
  if (text_code == 16) {
    return {0, 0xFFFF, 3, 0x0020, 0x007D, 0xFF65, 0x203E, 0x203E, 0xFF65, 0xFF61, 0xFF9F, 0xFF65};
  }
  return {};
}

// The values come in inclusive pairs of first and last code; Write prefixes the number of pairs.
std::vector<std::uint16_t> XLVerticalExclusions(std::uint32_t font_code, std::uint32_t text_code) {
  static const std::vector<std::uint16_t> kWide = {0x0000, 0x00FF, 0x20A9, 0x20A9,
                                                   0xFF60, 0xFFDF, 0xFFE7, 0xFFFF};
  // Used for the default and for text codes that match the font code's group.
  static const std::vector<std::uint16_t> kAscii = {0x0000, 0x007F};
  switch (font_code) {
    case 17:
      if (text_code == 17) {
        return {0x0000, 0x00FF};
      }
      if (text_code == 16) {
        return {0x0000, 0x00A6, 0x00A9, 0x00AF, 0x00B2, 0x00B3, 0x00B5, 0x00B5, 0x00B7, 0x00F6,
                0x00F8, 0x00FF, 0x20A9, 0x20A9, 0x2195, 0x2195, 0x21B5, 0x21B5, 0x22A0, 0x22A0,
                0x2550, 0x2551, 0x2554, 0x2554, 0x2557, 0x2557, 0x255A, 0x255A, 0x255D, 0x255D,
                0x2560, 0x2560, 0x2563, 0x2563, 0x2566, 0x2566, 0x2569, 0x2569, 0x256C, 0x256C,
                0x2591, 0x2592, 0xFF60, 0xFFDF, 0xFFE7, 0xFFFF};
      }
      return {};
    case 23:
      if (text_code == 23) {
        return kAscii;
      }
      if (text_code == 16) {
        return {0x0000, 0x00A1, 0x00A4, 0x00A4, 0x00A6, 0x00A6, 0x00A9, 0x00AF,
                0x00B2, 0x00B3, 0x00B6, 0x00B6, 0x00B9, 0x00D6, 0x00D8, 0x00F6,
                0x00F8, 0x00FF, 0x20A9, 0x20A9, 0xFF60, 0xFFDF, 0xFFE7, 0xFFFF};
      }
      return {};
    case 18:
    case 19:
      if (text_code == 18 || text_code == 19) {
        return kAscii;
      }
      if (text_code == 16) {
        return {0x0000, 0x00A6, 0x00A9, 0x00AF, 0x00B2, 0x00DF, 0x00E2, 0x00E7, 0x00EB,
                0x00EB, 0x00EE, 0x00F1, 0x00F4, 0x00F6, 0x00F8, 0x00F8, 0x00FB, 0x00FB,
                0x00FD, 0x00FF, 0x20A9, 0x20A9, 0xFF60, 0xFFDF, 0xFFE7, 0xFFFF};
      }
      return {};
    case 20:
    case 21:
    case 22:
      if (text_code >= 20 && text_code <= 22) {
        return kAscii;
      }
      if (text_code == 16) {
        return kWide;
      }
      return {};
    case 16:
      return kWide;
    default:
      return kAscii;
  }
}

std::uint16_t XLCharacterCount(const GFontFaceRecord& face) {
  // An inverted range still declares one character.
  if (face.last_char < face.first_char) {
    return 1;  // a header declares at least one character
  }
  // Inclusive count, capped at 1024, e.g. 32..255 gives 224.
  const std::uint32_t count = std::uint32_t{face.last_char} - face.first_char + 1;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 1024));
}

// Under 256 characters one block; otherwise the 256-blocks rounded up plus one, e.g. 300 gives 3
// and 1024 gives 5.
std::uint32_t XLCharacterBlocks(std::uint32_t count) {
  return count < 256 ? 1 : (count + 255) / 256 + 1;
}

// ---------------------------------------------------------------------------------------------
// TrueType font header

XLTrueTypeHeader::~XLTrueTypeHeader() {
  Release();
}

// Deletes each block and resets its entry, so an entry with a null block marks an absent table and
// a second call deletes nothing more.
void XLTrueTypeHeader::Release() {
  for (Table& table : tables_) {
    delete table.block;
    table = Table{};
  }
}

bool XLTrueTypeHeader::Prepare(GTTFontSource& source, const GFontFaceRecord& face,
                               bool glyph_codes) {
  // Frees the tables of an earlier Prepare before reading new ones.
  Release();
  // 'hhea' and 'hmtx' are needed though not sent (WriteGlyphAt reads glyph metrics through the
  // source); no glyph count refuses the face.
  if (source.GetTableSize(tt::kHhea) == 0 || source.GetTableSize(tt::kHmtx) == 0 ||
      source.GetNumGlyphs(num_glyphs_) == 0) {
    return false;
  }
  vertical_ = face.vertical == 1;
  // A vertical face needs the typographic descender for its VR segment.
  if (vertical_ && source.GetTypoDescender(descender_) == 0) {
    return false;
  }
  vertical_glyphs_ =
      vertical_ && source.GetTableSize(tt::kVhea) != 0 && source.GetTableSize(tt::kVmtx) != 0;
  // Kept in tag order; index 2 is 'head', before which Write inserts 'gdir'.
  static constexpr std::uint32_t kOrder[5] = {tt::kCvt, tt::kFpgm, tt::kHead, tt::kMaxp, tt::kPrep};
  // 'gdir' is counted in the directory but has no data.
  num_tables_ = 1;  // 'gdir'
  gt_size_ = 0;
  for (int i = 0; i < 5; ++i) {
    Table& table = tables_[i];
    table.tag = tt::TableTag(kOrder[i]);
    GMemoryBlock* block = nullptr;
    const std::uint32_t size = source.GetTable(kOrder[i], true, block);
    // A missing 'head' or 'maxp' refuses the face and frees the tables already read; the others
    // are skipped.
    if (block == nullptr || size == 0 || block->GetData() == nullptr) {
      delete block;
      if (kOrder[i] == tt::kHead || kOrder[i] == tt::kMaxp) {
        Release();
        return false;
      }
      continue;
    }
    table.block = block;
    // Never counts past what the block holds.
    table.size = std::min(size, block->GetSize());
    table.padded = Padded(table.size);
    gt_size_ += table.padded;
    ++num_tables_;
  }
  // Adds the offset table and directory, e.g. 6 entries give 12 + 96 = 108 bytes.
  gt_size_ += 12 + 16u * num_tables_;
  num_chars_ = XLCharacterCount(face);
  // With glyph codes the count covers every glyph, capped at 1024 like the face's own count.
  if (glyph_codes) {
    num_chars_ = std::max<std::uint16_t>(
        num_chars_, static_cast<std::uint16_t>(std::min<std::uint32_t>(num_glyphs_, 1024)));
  }
  return true;
}

std::uint32_t XLTrueTypeHeader::MemoryNeed() const {
  // Header data plus the resident tables, plus 32 bytes more.
  return gt_size_ + ResidentBytes() + 32;
}

std::uint32_t XLTrueTypeHeader::ResidentBytes() const {
  // Four bytes for each character slot in the blocks and for each glyph, e.g. 224 characters (one
  // block) and 500 glyphs give 4 * 756 + 1674 = 4698.
  const std::uint32_t n = 256 * XLCharacterBlocks(num_chars_) + num_glyphs_;
  return 4 * n + 1674;
}

std::uint32_t XLTrueTypeHeader::Write(XLStream* stream,
                                      const RWCString& name,
                                      std::uint16_t symbol_set,
                                      std::uint32_t font_code,
                                      std::uint32_t text_code) const {
  XLBeginFontHeader(stream, reinterpret_cast<const std::uint8_t*>(name.Data()),
                    static_cast<std::uint32_t>(name.Length()), 0);
  Item descriptor;
  // The 8-byte descriptor; the character count is the one Prepare derived.
  descriptor.U8(0).U8(0).U16(symbol_set).U8(kScalingTrueType).U8(0).U16(num_chars_);
  WriteItem(stream, descriptor);

  Item gt;
  // Only the segment's id and length; the sfnt bytes follow as separate items and pieces.
  gt.U16(kSegmentGT).U32(gt_size_);
  WriteItem(stream, gt);
  std::uint16_t power = 1;
  std::uint16_t selector = 0;
  // Same search range computation as a standard sfnt offset table.
  while (power * 2 <= num_tables_) {
    power = static_cast<std::uint16_t>(power * 2);
    ++selector;
  }
  Item offsets;
  offsets.U32(0x00010000)
      .U16(num_tables_)
      .U16(static_cast<std::uint16_t>(16 * power))
      .U16(selector)
      .U16(static_cast<std::uint16_t>(16 * num_tables_ - 16 * power));
  WriteItem(stream, offsets);

  // The directory: 'cvt ', 'fpgm', 'gdir', 'head', 'maxp', 'prep'; the data in the same order
  // without 'gdir', which takes no space.
  Item directory;
  // Each entry records the table's padded length, and offsets advance by it, matching the zeros
  // written with the data.
  std::uint32_t offset = 12 + 16u * num_tables_;
  for (int i = 0; i < 5; ++i) {
    if (i == 2) {
      // 'gdir' goes in before 'head', with offset and length 0.
      directory.U32(tt::Tag("gdir")).U32(0).U32(0).U32(0);
    }
    const Table& table = tables_[i];
    if (table.block == nullptr) {
      continue;
    }
    directory.U32(table.tag).U32(0).U32(offset).U32(table.padded);
    offset += table.padded;
  }
  WriteItem(stream, directory);
  // Data in directory order, absent tables skipped, each followed by its padding zeros.
  for (const Table& table : tables_) {
    if (table.block != nullptr) {
      WritePieces(stream, table.block->GetData(), table.size, table.padded - table.size);
    }
  }

  // The returned count starts at 14 bytes plus the GT data and grows by the full item size of each
  // optional segment written below.
  std::uint32_t total = 8 + gt_size_ + 6;
  const std::vector<std::uint16_t> galley = XLGalleyWords(font_code, text_code);
  if (!galley.empty()) {
    const Item item = Segment(kSegmentGC, galley);
    WriteItem(stream, item);
    total += static_cast<std::uint32_t>(item.Bytes().size());
  }
  if (vertical_) {
    const std::vector<std::uint16_t> ranges = XLVerticalExclusions(font_code, text_code);
    if (!ranges.empty()) {
      std::vector<std::uint16_t> words;
      words.reserve(ranges.size() + 1);
      // The first word is the pair count, e.g. the ASCII range gives the words 1, 0x0000, 0x007F.
      words.push_back(static_cast<std::uint16_t>(ranges.size() / 2));
      words.insert(words.end(), ranges.begin(), ranges.end());
      const Item item = Segment(kSegmentVE, words);
      WriteItem(stream, item);
      total += static_cast<std::uint32_t>(item.Bytes().size());
    }
    // Sent for every vertical face, with the descender as a 16-bit word.
    const Item item = Segment(kSegmentVR, {0, static_cast<std::uint16_t>(descender_)});
    WriteItem(stream, item);
    total += static_cast<std::uint32_t>(item.Bytes().size());
  }
  Item null_segment;
  null_segment.U16(kSegmentNull).U32(0);
  WriteItem(stream, null_segment);
  XLEndFontHeader(stream);
  return total;
}

// ---------------------------------------------------------------------------------------------
// TrueType characters

namespace {

bool WriteGlyphAt(const XLGlyphDownload& download,
                  std::uint16_t glyph,
                  std::uint16_t code,
                  int depth,
                  std::uint32_t& bytes) {
  GMemoryBlock* block = nullptr;
  // The caller owns `block`; it is deleted on both returns.
  std::uint32_t size = download.source->GetGlyphData(true, glyph, block);
  const std::uint8_t* data = block != nullptr ? block->GetData() : nullptr;
  if (data == nullptr) {
    size = 0;  // unreadable or empty: sent as an empty glyph
  }
  // Bytes of the header written below: format and class (1 each), size, left bearing, advance, top
  // bearing when vertical, glyph index (2 each).
  const std::uint32_t header = download.vertical ? 12 : 10;
  // A glyph too large for a character record is not written at all, and false tells the caller.
  if (size + kLargestCharHeader > kMaxCharRecord) {
    delete block;
    return false;
  }
  // Recorded before its components are written, so a component that leads back to this glyph finds
  // it held and stops.
  download.font->AddGlyph(kXLGlyphIdBase + glyph);

  // Components first, so that a composite never refers to a glyph the printer lacks.
  const tt::ByteView view(data, size);
  std::int16_t contours = 0;
  // Components are parsed only below the depth limit; a damaged record stops the walk, keeping
  // components already written.
  if (depth < tt::kMaxCompositeDepth && view.I16(0, contours) && contours < 0) {
    std::uint64_t at = 10;
    std::uint16_t flags = kMoreComponents;
    while ((flags & kMoreComponents) != 0) {
      std::uint16_t component = 0;
      if (!view.U16(at, flags) || !view.U16(at + 2, component)) {
        break;
      }
      std::uint64_t length = 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
      if ((flags & kHaveTwoByTwo) != 0) {
        length += 8;
      } else if ((flags & kHaveXYScale) != 0) {
        length += 4;
      } else if ((flags & kHaveScale) != 0) {
        length += 2;
      }
      if (!view.Has(at, length)) {
        break;
      }
      at += length;
      // Components get no character code, and each one already held or out of range is skipped.
      if (component < download.num_glyphs && !download.font->HasGlyph(kXLGlyphIdBase + component)) {
        (void)WriteGlyphAt(download, component, kXLNoCharCode, depth + 1, bytes);
      }
    }
  }

  std::uint16_t advance = 0;
  std::int16_t left_bearing = 0;
  // Missing metrics send zero advance and bearing.
  if (download.source->GetHMetrics(glyph, advance, left_bearing) == 0) {
    advance = 0;
    left_bearing = 0;
  }
  std::uint16_t vertical_advance = 0;
  std::int16_t top_bearing = 0;
  // Missing vertical metrics send a top bearing of 0.
  if (download.vertical &&
      download.source->GetVMetrics(glyph, vertical_advance, top_bearing) == 0) {
    top_bearing = 0;
  }
  XLStream* stream = download.stream;
  XLReadChar(stream, code, size + header);
  XLDataLength(stream, size + header);
  XLRawByte(stream, 1);
  XLRawByte(stream, download.vertical ? 2 : 1);
  // Counts the bytes after this field's leading two, e.g. a 100-byte glyph in a horizontal record
  // of 110 writes 108.
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(size + header - 2));
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(left_bearing));
  XLRawUInt16BE(stream, advance);
  if (download.vertical) {
    XLRawUInt16BE(stream, static_cast<std::uint16_t>(top_bearing));
  }
  XLRawUInt16BE(stream, glyph);
  if (size != 0) {
    XLRawBytes(stream, data, size);
  }
  delete block;
  // Components add their own sizes in their calls, so `bytes` covers the whole tree.
  bytes += size + header;
  return true;
}

}  // namespace

bool XLWriteTrueTypeGlyph(const XLGlyphDownload& download,
                          std::uint16_t glyph,
                          std::uint16_t code,
                          std::uint32_t& bytes) {
  // Starts the component walk at depth 0.
  return WriteGlyphAt(download, glyph, code, 0, bytes);
}

// ---------------------------------------------------------------------------------------------
// Bitmap fonts

std::uint32_t XLWriteBitmapHeader(XLStream* stream,
                                  const RWCString& name,
                                  std::uint16_t symbol_set,
                                  std::uint16_t num_chars,
                                  std::uint16_t resolution_x,
                                  std::uint16_t resolution_y) {
  XLBeginFontHeader(stream, reinterpret_cast<const std::uint8_t*>(name.Data()),
                    static_cast<std::uint32_t>(name.Length()), 0);
  Item descriptor;
  descriptor.U8(0).U8(0).U16(symbol_set).U8(kScalingBitmap).U8(0).U16(num_chars);
  WriteItem(stream, descriptor);
  Item resolution;
  // A 4-byte segment of the two resolutions.
  resolution.U16(kSegmentBR).U32(4).U16(resolution_x).U16(resolution_y);
  WriteItem(stream, resolution);
  Item null_segment;
  null_segment.U16(kSegmentNull).U32(0);
  WriteItem(stream, null_segment);
  XLEndFontHeader(stream);
  // 8 descriptor bytes, 10 for the resolution segment and 6 for the null segment.
  return 24;
}

namespace {

// What a bitmap character may measure: width and height from 1 to 16,384 dots, and offsets
// from -16,384 to 16,384 dots.
constexpr std::int32_t kMaxBitmapSide = 16384;
constexpr std::int32_t kMaxBitmapOffset = 16384;

// Whether the bitmap can go out as it is: its sizes and offsets within what a character may
// measure, and its bits covering every row.
bool IsSendableBitmap(const GGlyphBitmap& bitmap) {
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > kMaxBitmapSide ||
      bitmap.height > kMaxBitmapSide || bitmap.left < -kMaxBitmapOffset ||
      bitmap.left > kMaxBitmapOffset || bitmap.top < -kMaxBitmapOffset ||
      bitmap.top > kMaxBitmapOffset) {
    return false;
  }
  // Bytes a row needs, e.g. width 10 gives 2.
  const auto row = static_cast<std::uint32_t>((bitmap.width + 7) / 8);
  // The bits must reach the last row's used bytes, e.g. pitch 4, height 3 and width 10 need 4 * 2
  // + 2 = 10 bytes.
  return bitmap.pitch >= 0 && static_cast<std::uint32_t>(bitmap.pitch) >= row &&
         bitmap.bits.size() >= std::uint64_t{static_cast<std::uint32_t>(bitmap.pitch)} *
                                        static_cast<std::uint32_t>(bitmap.height - 1) +
                                    row;
}

}  // namespace

std::uint32_t XLWriteBitmapChar(XLStream* stream, std::uint16_t code, const GGlyphBitmap& bitmap) {
  // A glyph without ink, or one that cannot go out as it is, is sent as the blank character:
  // one dot, not set, at the origin. A character of width or height 0 is refused by the
  // printer, which then drops the page and the rest of the job.
  static const GGlyphBitmap kBlank{1, 1, 1, 0, 0, {0x00}};
  const GGlyphBitmap& sent = IsSendableBitmap(bitmap) ? bitmap : kBlank;
  const auto row = static_cast<std::uint32_t>((sent.width + 7) / 8);
  // Packed rows plus the 10-byte character header; for the blank character 1 + 10 = 11.
  const auto size = row * static_cast<std::uint32_t>(sent.height) + 10;
  XLReadChar(stream, code, size);
  XLDataLength(stream, size);
  XLRawByte(stream, 0);
  XLRawByte(stream, 0);
  // Offsets go as 16-bit two's complement, within range after IsSendableBitmap.
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(static_cast<std::int16_t>(sent.left)));
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(static_cast<std::int16_t>(sent.top)));
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(sent.width));
  XLRawUInt16BE(stream, static_cast<std::uint16_t>(sent.height));
  // Rows are copied one by one so the pitch's extra bytes are not sent.
  for (std::int32_t y = 0; y < sent.height; ++y) {
    XLRawBytes(stream, sent.bits.data() + static_cast<std::size_t>(y) * sent.pitch, row);
  }
  return size;
}

}  // namespace vel
