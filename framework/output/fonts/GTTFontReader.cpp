// GTTFontReader: tables, glyphs, character map, metrics, locking and the stored form.
#include "framework/output/fonts/GTTFontReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/DriverError.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GCharTranslator.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GSemaphore.h"
#include "framework/core/StoredBytes.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/GGlyphCache.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "framework/output/fonts/GTTTableCache.h"
#include "framework/output/fonts/TrueTypeData.h"
#include "framework/pipeline/HeldRecord.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace tt = vel::truetype;

namespace vel::truetype {

// Each table index is a position in this array, so the tags must stay in the order of the index
// constants (tt::kCmap and the rest). An index at or past kTableCount gives tag 0.
std::uint32_t TableTag(std::uint32_t index) {
  static constexpr std::uint32_t kTags[kTableCount] = {
      Tag("cmap"), Tag("head"), Tag("glyf"), Tag("loca"), Tag("maxp"), Tag("mort"),
      Tag("name"), Tag("OS/2"), Tag("post"), Tag("cvt "), Tag("edt0"), Tag("edt1"),
      Tag("cryp"), Tag("fpgm"), Tag("gdir"), Tag("hdmx"), Tag("hhea"), Tag("hmtx"),
      Tag("vhea"), Tag("vmtx"), Tag("kern"), Tag("LTSH"), Tag("GSUB"), Tag("prep")};
  return index < kTableCount ? kTags[index] : 0;
}

}  // namespace vel::truetype

namespace {

// Names this unit in the reports of a lock that cannot be taken or released.
constexpr const char* kUnit = "ttftfile";

// The tables whose presence makes a usable font, in the order they are tested.
constexpr std::uint32_t kRequiredTables[] = {tt::kCmap, tt::kGlyf, tt::kHead, tt::kHhea,
                                             tt::kHmtx, tt::kLoca, tt::kMaxp, tt::kName,
                                             tt::kPost, tt::kOS2};
// The tables that Preload reads, in order.
constexpr std::uint32_t kPreloadTables[] = {tt::kCmap, tt::kMaxp, tt::kMort, tt::kName,
                                            tt::kOS2,  tt::kCvt,  tt::kHead, tt::kFpgm,
                                            tt::kHhea, tt::kHmtx, tt::kVhea, tt::kVmtx,
                                            tt::kGSUB, tt::kPrep};

// Fixed offsets of the header fields that the reader decodes.
constexpr std::uint32_t kIndexToLocFormat = 50;  // 'head'
constexpr std::uint32_t kNumGlyphs = 4;          // 'maxp'
constexpr std::uint32_t kTypoDescender = 70;     // 'OS/2'
constexpr std::uint32_t kFirstCharIndex = 64;    // 'OS/2'
constexpr std::uint32_t kLastCharIndex = 66;     // 'OS/2'
constexpr std::uint32_t kLongMetricsCount = 34;  // 'hhea' and 'vhea'

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Character sets.
constexpr std::uint32_t kGlyphIndexSet = 1;
constexpr std::uint32_t kSymbolSet = 3;
constexpr std::uint32_t kUnicodeSet = 16;
constexpr std::uint32_t kShiftJisSet = 17;
// The code whose glyph Preload caches for Shift-JIS text, in addition to glyph 0.
constexpr std::uint16_t kPreloadCode = 165;

// The character set through whose code page a (3, encoding) subtable is reached from Unicode;
// 0 for an encoding without one. PRC (3) is code page 936, the sets 18 and 19; Big5 (4) is code
// page 950, set 23.
std::uint32_t CharSetOfEncoding(std::uint16_t encoding) {
  // Encoding 2, for example, gives 17, the Shift-JIS set that Preload also tests for. Encodings 0,
  // 1 and anything above 6 give 0.
  switch (encoding) {
    case 2:
      return 17;
    case 3:
      return 18;
    case 4:
      return 23;
    case 5:
      return 21;
    case 6:
      return 22;
    default:
      return 0;
  }
}

// Appends `value` only when the list lacks it and reports whether it did, so an owner added twice
// is listed once.
template <typename T>
bool AddOnce(std::vector<T>& list, T value) {
  if (std::find(list.begin(), list.end(), value) != list.end()) {
    return false;
  }
  list.push_back(value);
  return true;
}

// Erases the first equal entry; since AddOnce keeps entries unique, that is the only one. Returns
// false when the value is absent.
template <typename T>
bool RemoveValue(std::vector<T>& list, T value) {
  auto at = std::find(list.begin(), list.end(), value);
  if (at == list.end()) {
    return false;
  }
  list.erase(at);
  return true;
}

}  // namespace

// The bytes of one table for a lookup, from the cache when it holds them, else read for it.
class GTTFontReader::TableBytes {
 public:
  // A cached table is viewed in place, with nothing copied or owned. Otherwise GetTable reads it,
  // possibly leaving a copy in the cache, and this object owns the returned block until it is
  // destroyed. An absent or unreadable table leaves an empty view, which Present reports as false.
  TableBytes(GTTFontReader& reader, GTTFontHandle font, std::uint32_t index) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (reader.table_cache_ != nullptr && reader.table_cache_->View(index, data, size)) {
      view_ = tt::ByteView(data, size);
      return;
    }
    (void)reader.GetTable(font, index, true, owned_);
    if (owned_ != nullptr) {
      view_ = tt::ByteView(owned_->GetData(), owned_->GetSize());
    }
  }
  // Copying is barred because two copies would both delete owned_.
  TableBytes(const TableBytes&) = delete;
  TableBytes& operator=(const TableBytes&) = delete;
  ~TableBytes() { delete owned_; }

  bool Present() const { return view_.Size() != 0; }
  const tt::ByteView& View() const { return view_; }

 private:
  GMemoryBlock* owned_ = nullptr;
  tt::ByteView view_;
};

// A new reader takes the pool's next font id; with no pool its id is 0.
GTTFontReader::GTTFontReader()
    : GTTFontReader(GTTFontPool::Instance() != nullptr ? GTTFontPool::Instance()->NextFontId()
                                                       : 0) {}

// The semaphore is made only when OS services exist.
GTTFontReader::GTTFontReader(std::uint32_t font_id) : font_id_(font_id) {
  if (GOSServices* services = GetOSServices()) {
    lock_ = services->CreateSemaphore();
  }
}

// The reader must not be locked here, since the semaphore it would hold is deleted with it.
GTTFontReader::~GTTFontReader() {
  delete table_cache_;
  delete glyph_cache_;
  delete lock_;
}

VEL_DEFINE_CLASS_KINDS(GTTFontReader, GBaseObject)

void GTTFontReader::Lock() {
  // locked_ is set only once the semaphore is held and cleared before it is released, so it reads
  // 1 only while the lock is held.
  vel::AcquireOrReport(lock_, kUnit, __LINE__);
  locked_ = 1;
}

void GTTFontReader::Unlock() {
  locked_ = 0;
  vel::ReleaseOrReport(lock_, kUnit, __LINE__);
}

bool GTTFontReader::AddSaveRequest(std::uint32_t owner) {
  return AddOnce(save_requests_, owner);
}

bool GTTFontReader::RemoveSaveRequest(std::uint32_t owner) {
  return RemoveValue(save_requests_, owner);
}

bool GTTFontReader::HasSaveRequest(std::uint32_t owner) const {
  return std::find(save_requests_.begin(), save_requests_.end(), owner) != save_requests_.end();
}

bool GTTFontReader::AddUser(std::uint32_t owner) {
  return AddOnce(users_, owner);
}

bool GTTFontReader::RemoveUser(std::uint32_t owner) {
  return RemoveValue(users_, owner);
}

// --- Caches ----------------------------------------------------------------------------------

void GTTFontReader::StoreTable(std::uint32_t index, GMemoryBlock* block) {
  // Ownership of `block` always passes here: if the cache cannot be made, the block is deleted.
  // change_count_ grows by what SetTable reports, which marks the stored form as changed.
  if (table_cache_ == nullptr) {
    table_cache_ = new (std::nothrow) GTTTableCache;
    if (table_cache_ == nullptr) {
      delete block;
      return;
    }
  }
  change_count_ += static_cast<std::uint32_t>(table_cache_->SetTable(index, block));
}

void GTTFontReader::StoreGlyph(std::uint16_t glyph, const std::uint8_t* data,
                               std::uint32_t size) {
  // The cache gets its own copy of the bytes because the caller keeps `data`. GetGlyphData has
  // already given that buffer to the block it returns.
  if (glyph_cache_ == nullptr) {
    glyph_cache_ = new (std::nothrow) GGlyphCache;
    if (glyph_cache_ == nullptr) {
      return;
    }
  }
  std::uint8_t* copy = vel::CopyBytes(data, size);
  if (copy == nullptr && size != 0) {
    return;
  }
  auto* node = new (std::nothrow) GGlyphCacheNode(new (std::nothrow) GMemoryBlock(copy, size, true));
  if (node == nullptr) {
    return;
  }
  if (size != 0 && node->GetSize() != size) {
    delete node;  // the block around the copy could not be made
    return;
  }
  change_count_ += static_cast<std::uint32_t>(glyph_cache_->Insert(glyph, node));
}

// --- Tables ----------------------------------------------------------------------------------

int GTTFontReader::HasRequiredTables(GTTFontHandle font) {
  // Checks the font's table directory, not the cache, and stops at the first required table of
  // length 0.
  for (std::uint32_t index : kRequiredTables) {
    if (GetTableLength(font, tt::TableTag(index)) == 0) {
      return 0;
    }
  }
  return 1;
}

// There are three paths, in order. First, a cached table serves the range when it covers it, and a
// cached empty table means the table is absent. Second, when caching is allowed, an absent table
// is recorded as empty, a range past the table's end fails, and a table under kWholeTableLimit is
// read whole, copied from and cached. Otherwise only the range is read, all or nothing. For
// example, offset 10 and length 4 in a 12-byte table end at 14, past 12, so the result is 0.
std::uint32_t GTTFontReader::ReadTableData(GTTFontHandle font, std::uint32_t index,
                                           std::uint32_t offset, bool cache,
                                           std::uint8_t* buffer, std::uint32_t length) {
  if (index >= tt::kTableCount || (buffer == nullptr && length != 0)) {
    return 0;
  }
  // The sum is taken in 64 bits so a large offset cannot wrap. In 32 bits, 0xFFFFFFF0 + 0x20 would
  // give 0x10 and pass the range test.
  const std::uint64_t end = std::uint64_t{offset} + length;
  const std::uint8_t* cached = nullptr;
  std::uint32_t cached_size = 0;
  if (table_cache_ != nullptr && table_cache_->View(index, cached, cached_size)) {
    // A cached table too short for the range is not used; the range is checked against the font's
    // own data below.
    if (end <= cached_size) {
      if (length != 0) {
        std::memcpy(buffer, cached + offset, length);
      }
      return length;
    }
    if (cached_size == 0) {
      return 0;  // the cache remembers that the font has no such table
    }
  }
  const std::uint32_t tag = tt::TableTag(index);
  if (CachingAllowed(cache)) {
    const std::uint32_t table_length = GetTableLength(font, tag);
    if (table_length == 0) {
      StoreTable(index, new (std::nothrow) GMemoryBlock(nullptr, 0, true));
      return 0;
    }
    if (end > table_length) {
      return 0;
    }
    if (table_length < tt::kWholeTableLimit) {
      GMemoryBlock* block = nullptr;
      const std::uint32_t read = ReadTable(font, tag, block, table_length);
      if (block == nullptr || read < table_length || block->GetSize() < table_length ||
          block->GetData() == nullptr) {
        delete block;
        return 0;
      }
      if (length != 0) {
        std::memcpy(buffer, block->GetData() + offset, length);
      }
      StoreTable(index, block);
      return length;
    }
  }
  // The direct read needs a length, so a zero-length request returns 0 here, as it does from the
  // cache.
  if (length == 0) {
    return 0;
  }
  return ReadTableRange(font, tag, offset, buffer, length) == length ? length : 0;
}

// The caller owns the returned block. A table cached as empty yields a null block and 0. A table
// found absent in the font yields an empty non-null block and 0, and is cached as empty when
// allowed. A table at or over kWholeTableLimit is returned but never cached.
std::uint32_t GTTFontReader::GetTable(GTTFontHandle font, std::uint32_t index, bool cache,
                                      GMemoryBlock*& block) {
  block = nullptr;
  if (index >= tt::kTableCount) {
    return 0;
  }
  if (table_cache_ != nullptr && table_cache_->IsLoaded(index)) {
    // The cache hands back a block that this method must delete, so the caller gets a clone of its
    // own.
    GMemoryBlock* cached = table_cache_->GetTable(index);
    if (cached == nullptr) {
      return 0;
    }
    const std::uint32_t size = cached->GetSize();
    // Only a non-empty cached table is cloned; an empty one leaves the block null.
    if (size != 0) {
      block = cached->Clone();
    }
    delete cached;
    return block != nullptr ? size : 0;
  }
  const std::uint32_t tag = tt::TableTag(index);
  const std::uint32_t length = GetTableLength(font, tag);
  if (length == 0) {
    block = new (std::nothrow) GMemoryBlock(nullptr, 0, true);
    if (CachingAllowed(cache)) {
      StoreTable(index, new (std::nothrow) GMemoryBlock(nullptr, 0, true));
    }
    return 0;
  }
  GMemoryBlock* read_block = nullptr;
  const std::uint32_t read = ReadTable(font, tag, read_block, length);
  if (read_block == nullptr || read < length || read_block->GetSize() < length ||
      read_block->GetData() == nullptr) {
    delete read_block;
    return 0;
  }
  if (CachingAllowed(cache) && length < tt::kWholeTableLimit) {
    StoreTable(index, read_block->Clone());
  }
  block = read_block;
  return length;
}

// A cached size takes precedence over the font's directory, including 0 for a table cached as
// absent.
std::uint32_t GTTFontReader::GetTableSize(GTTFontHandle font, std::uint32_t index) {
  if (index >= tt::kTableCount) {
    return 0;
  }
  const std::uint8_t* cached = nullptr;
  std::uint32_t size = 0;
  if (table_cache_ != nullptr && table_cache_->View(index, cached, size)) {
    return size;
  }
  return GetTableLength(font, tt::TableTag(index));
}

// Runs once per reader. Each preload table not yet cached is read whole; an absent one is recorded
// as empty. A failed read records nothing, so a later lookup tries again. Glyph 0 and its
// components are then cached, and for Shift-JIS text also the glyph of kPreloadCode. The answer is
// always 1, whatever failed.
int GTTFontReader::Preload(GTTFontHandle font, std::uint32_t char_set) {
  if (preloaded_ != 0) {
    return 1;
  }
  for (std::uint32_t index : kPreloadTables) {
    if (table_cache_ != nullptr && table_cache_->IsLoaded(index)) {
      continue;
    }
    const std::uint32_t tag = tt::TableTag(index);
    const std::uint32_t length = GetTableLength(font, tag);
    if (length == 0) {
      StoreTable(index, new (std::nothrow) GMemoryBlock(nullptr, 0, true));
      continue;
    }
    GMemoryBlock* block = nullptr;
    const std::uint32_t read = ReadTable(font, tag, block, length);
    if (block == nullptr || read < length || block->GetSize() < length ||
        block->GetData() == nullptr) {
      delete block;
      continue;
    }
    StoreTable(index, block);
  }
  (void)CacheGlyph(font, 0);
  if (char_set == kShiftJisSet) {
    (void)CacheGlyph(font, MapCharToGlyph(font, false, kPreloadCode, kShiftJisSet));
  }
  preloaded_ = 1;
  return 1;
}

// --- Decoded values and metrics ---------------------------------------------------------------

bool GTTFontReader::ReadU16(GTTFontHandle font, std::uint32_t index, std::uint32_t offset,
                            bool cache, std::uint16_t& value) {
  // The two bytes are big-endian: 0x01 0x2C give 300.
  std::uint8_t bytes[2];
  if (ReadTableData(font, index, offset, cache, bytes, 2) != 2) {
    return false;
  }
  value = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

// Each decoded value is read at most once per reader. Marking it known bumps change_count_,
// because the value is part of the stored form.
bool GTTFontReader::ReadDecoded(GTTFontHandle font, std::uint32_t index, std::uint32_t offset,
                                Decoded& decoded) {
  if (decoded.known) {
    return true;
  }
  if (!ReadU16(font, index, offset, false, decoded.value)) {
    return false;
  }
  decoded.known = true;
  ++change_count_;
  return true;
}

int GTTFontReader::GetNumGlyphs(GTTFontHandle font, std::uint16_t& count) {
  if (!ReadDecoded(font, tt::kMaxp, kNumGlyphs, glyph_count_)) {
    return 0;
  }
  count = glyph_count_.value;
  return 1;
}

int GTTFontReader::GetTypoDescender(GTTFontHandle font, std::int16_t& descender) {
  if (!ReadDecoded(font, tt::kOS2, kTypoDescender, descender_)) {
    return 0;
  }
  descender = static_cast<std::int16_t>(descender_.value);
  return 1;
}

// The header's long-metrics count n splits the metrics table. A glyph below n has a 4-byte record
// holding its advance and then its bearing. A later glyph shares the last record's advance and
// takes its bearing from the 2-byte array after the n records, at 4n + 2(glyph - n) = 2(glyph +
// n). For example, with n = 3 and glyph 5, the advance is at 8 and the bearing at 16. A count of 0
// fails before 4n - 4 is formed.
int GTTFontReader::GetMetrics(GTTFontHandle font, std::uint16_t glyph, std::uint32_t header,
                              std::uint32_t metrics, Decoded& long_count,
                              std::uint16_t& advance, std::int16_t& bearing) {
  if (!ReadDecoded(font, header, kLongMetricsCount, long_count) || long_count.value == 0) {
    return 0;
  }
  const std::uint32_t n = long_count.value;
  const std::uint32_t advance_at = glyph < n ? 4u * glyph : 4u * n - 4;
  const std::uint32_t bearing_at = glyph < n ? 4u * glyph + 2 : 2u * (glyph + n);
  std::uint16_t raw_bearing = 0;
  if (!ReadU16(font, metrics, advance_at, true, advance) ||
      !ReadU16(font, metrics, bearing_at, false, raw_bearing)) {
    return 0;
  }
  bearing = static_cast<std::int16_t>(raw_bearing);
  return 1;
}

int GTTFontReader::GetHMetrics(GTTFontHandle font, std::uint16_t glyph, std::uint16_t& advance,
                               std::int16_t& bearing) {
  return GetMetrics(font, glyph, tt::kHhea, tt::kHmtx, h_metrics_, advance, bearing);
}

int GTTFontReader::GetVMetrics(GTTFontHandle font, std::uint16_t glyph, std::uint16_t& advance,
                               std::int16_t& bearing) {
  return GetMetrics(font, glyph, tt::kVhea, tt::kVmtx, v_metrics_, advance, bearing);
}

// --- Glyphs ------------------------------------------------------------------------------------

std::uint32_t GTTFontReader::GetGlyphData(GTTFontHandle font, bool cache, std::uint16_t glyph,
                                          GMemoryBlock*& block) {
  // A glyph found in the cache is served without touching 'maxp', 'head' or 'loca'.
  block = nullptr;
  if (glyph_cache_ != nullptr) {
    if (const GGlyphCacheNode* node = glyph_cache_->Find(glyph)) {
      block = node->GetData();
      return block != nullptr ? node->GetSize() : 0;
    }
  }
  std::uint16_t glyphs = 0;
  // A glyph at or past the 'maxp' count fails and leaves the block null.
  if (GetNumGlyphs(font, glyphs) == 0 || glyph >= glyphs) {
    return 0;
  }
  // 255 marks the 'head' location format as unread, so it is read only once. Only format 1 selects
  // 32-bit 'loca' entries; any other value selects 16-bit ones.
  if (location_format_ == 255) {
    std::uint16_t format = 0;
    if (!ReadU16(font, tt::kHead, kIndexToLocFormat, false, format)) {
      return 0;
    }
    location_format_ = static_cast<std::uint8_t>(format & 0xFF);
  }
  const bool long_offsets = location_format_ == 1;
  std::uint8_t offsets[8];
  const std::uint32_t pair = tt::LocaPairSize(long_offsets);
  if (ReadTableData(font, tt::kLoca, tt::LocaPairOffset(glyph, long_offsets), true, offsets, pair) !=
      pair) {
    return 0;
  }
  // A glyph spans from its own 'loca' entry to the next one. A glyph of length 0 still gets a
  // non-null block with no data and returns 0, so callers detect failure by a null block, not by
  // the length.
  const auto [start, length] = tt::DecodeLocaPair(offsets, long_offsets);
  // The glyph must lie inside 'glyf' before anything is allocated for it: the offsets come from
  // the font.
  if (length != 0 &&
      std::uint64_t{start} + length > GetTableSize(font, tt::kGlyf)) {
    return 0;
  }
  std::uint8_t* data = nullptr;
  if (length != 0) {
    data = new (std::nothrow) std::uint8_t[length];
    if (data == nullptr ||
        ReadTableData(font, tt::kGlyf, start, true, data, length) != length) {
      delete[] data;
      return 0;
    }
  }
  // The block owns `data`, while StoreGlyph caches a separate copy, so each is freed on its own.
  block = new (std::nothrow) GMemoryBlock(data, length, true);
  if (block == nullptr) {
    delete[] data;
    return 0;
  }
  if (CachingAllowed(cache)) {
    StoreGlyph(glyph, data, length);
  }
  return length;
}

// walk.done is made only when a composite glyph is met, and is freed here after the whole walk.
int GTTFontReader::CacheGlyph(GTTFontHandle font, std::uint16_t glyph) {
  CompositeWalk walk;
  const int result = CacheGlyphAt(font, glyph, 0, walk);
  delete[] walk.done;
  return result;
}

// Components may name one glyph many times over, at every level: a glyph done at some level is
// not walked again at that level or above it, where its components have as much room and none
// of them can lie on the path (that would be a loop through the glyph, which fails the walk).
// Without this the walk could take the number of components to the power of the depth.
int GTTFontReader::CacheGlyphAt(GTTFontHandle font, std::uint16_t glyph, int depth,
                                CompositeWalk& walk) {
  // done[g] = d + 1 records that g was finished at depth d, so g is skipped at any depth up to d
  // and walked again deeper, where fewer levels remain. For example, a glyph finished at depth 2
  // stores 3: it is skipped at depths 0 to 2 and walked at depth 3.
  if (walk.done != nullptr && depth < walk.done[glyph]) {
    return 1;
  }
  std::uint16_t* const path = walk.path;
  GMemoryBlock* block = nullptr;
  const std::uint32_t length = GetGlyphData(font, true, glyph, block);
  if (block == nullptr) {
    return 0;
  }
  // The bytes are read from a copy: caching the components may replace what the cache holds.
  std::uint8_t* copy = length == 0 ? nullptr : block->TakeData();
  delete block;
  if (length != 0 && copy == nullptr) {
    return 0;
  }
  tt::ByteView data(copy, length);
  std::int16_t contours = 0;
  int result = 1;
  // A negative contour count marks a composite glyph. A simple glyph, or one too short to hold the
  // count, is done once its bytes are cached.
  if (data.I16(0, contours) && contours < 0) {
    if (walk.done == nullptr) {
      // One zeroed entry for each possible 16-bit glyph id.
      walk.done = new (std::nothrow) std::uint8_t[std::size_t{1} << 16]();
      if (walk.done == nullptr) {
        delete[] copy;
        return 0;
      }
    }
    path[depth] = glyph;
    // Components begin after the 10-byte glyph header. Each holds flags and a glyph index (4
    // bytes), then two arguments (4 bytes as words, else 2), then at most one transform: a 2-by-2
    // matrix (8), separate x and y scales (4) or one scale (2). For example, flags 0x0009 take 4 +
    // 4 + 2 = 10 bytes.
    std::uint64_t at = 10;
    std::uint16_t flags = kMoreComponents;
    while ((flags & kMoreComponents) != 0) {
      std::uint16_t component = 0;
      if (!data.U16(at, flags) || !data.U16(at + 2, component)) {
        result = 0;
        break;
      }
      // A component already on the path from the root forms a loop and fails the walk. The depth
      // limit keeps every depth written to path below kMaxCompositeDepth.
      const bool on_path = std::find(path, path + depth + 1, component) != path + depth + 1;
      if (on_path || depth + 1 >= tt::kMaxCompositeDepth ||
          CacheGlyphAt(font, component, depth + 1, walk) == 0) {
        result = 0;
        break;
      }
      at += 4;
      at += (flags & kArgsAreWords) != 0 ? 4 : 2;
      if ((flags & kHaveTwoByTwo) != 0) {
        at += 8;
      } else if ((flags & kHaveXYScale) != 0) {
        at += 4;
      } else if ((flags & kHaveScale) != 0) {
        at += 2;
      }
    }
  }
  delete[] copy;
  // Only a success is recorded, so a glyph that failed is walked again wherever it is met.
  if (result != 0 && walk.done != nullptr && depth >= walk.done[glyph]) {
    walk.done[glyph] = static_cast<std::uint8_t>(depth + 1);
  }
  return result;
}

// --- Character map -----------------------------------------------------------------------------

std::uint16_t GTTFontReader::MapCharToGlyph(GTTFontHandle font, bool vertical,
                                            std::uint16_t code, std::uint32_t char_set) {
  // Glyph-index text needs no map: the code is the glyph.
  if (char_set == kGlyphIndexSet) {
    return code;
  }
  TableBytes cmap(*this, font, tt::kCmap);
  if (!cmap.Present()) {
    return 0;
  }
  // The subtable choice, and a format 4 layout, are kept between calls. They are redone when the
  // 'cmap' bytes move or change size, or when the character set changes.
  if (cmap_memo_.data != cmap.View().Data() || cmap_memo_.size != cmap.View().Size() ||
      cmap_memo_.char_set != char_set) {
    // 'OS/2' is read (and cached) with the choice, whether or not this set needs its fields.
    const bool has_os2 = TableBytes(*this, font, tt::kOS2).Present();
    CmapMemo memo{cmap.View().Data(), cmap.View().Size(), char_set,
                  tt::ChooseCmapSubtable(cmap.View(), char_set), {}, has_os2};
    if (memo.choice.found && memo.choice.format == 4) {
      memo.format4 = tt::ReadFormat4Layout(cmap.View(), memo.choice.offset);
    }
    cmap_memo_ = memo;
  }
  // A font without 'OS/2' maps nothing, whichever subtable serves the set.
  if (!cmap_memo_.has_os2) {
    return 0;
  }
  const tt::CmapChoice choice = cmap_memo_.choice;
  if (!choice.found) {
    return 0;
  }
  // The code is first brought into the subtable's encoding. For example, if the 'OS/2' first
  // character is 0xF020, its high nibble is 0xF000, so under encoding 0 code 0x41 becomes 0xF041;
  // codes above 0xFF pass unchanged. Under encoding 0 with no high nibble, a code-page translation
  // is used only when the last character is 256 or more.
  std::uint16_t lookup = code;
  if (choice.encoding == 0 || (choice.encoding == 1 && char_set != kUnicodeSet &&
                               char_set != kSymbolSet)) {
    // Only these sets read 'OS/2': the range of codes the font covers.
    TableBytes os2(*this, font, tt::kOS2);
    std::uint16_t first = 0;
    if (!os2.View().U16(kFirstCharIndex, first)) {
      return 0;
    }
    const std::uint16_t high = first & 0xF000;
    GCharTranslator* translator = nullptr;
    if (choice.encoding == 0) {
      std::uint16_t last = 0;
      if (high != 0) {
        lookup = code <= 0xFF ? static_cast<std::uint16_t>(high | code) : code;
      } else if (!os2.View().U16(kLastCharIndex, last)) {
        return 0;
      } else if (last >= 256) {
        if ((translator = GetCodePageTranslator()) == nullptr) {
          return 0;
        }
        lookup = translator->ToWide(code, char_set);
      }
    } else if (high == 0xF000) {
      lookup = code <= 0xFF ? static_cast<std::uint16_t>(0xF000 | code) : code;
    } else {
      if ((translator = GetCodePageTranslator()) == nullptr) {
        return 0;
      }
      lookup = translator->ToWide(code, char_set);
    }
  } else if (choice.encoding != 1 && char_set == kUnicodeSet) {
    const std::uint32_t target = CharSetOfEncoding(choice.encoding);
    GCharTranslator* translator = target != 0 ? GetCodePageTranslator() : nullptr;
    if (translator == nullptr) {
      return 0;
    }
    lookup = translator->ToMultiByte(static_cast<char16_t>(code), target);
  }
  std::uint16_t glyph = 0;
  // Only formats 4 and 2 are looked up; any other chosen format maps to 0.
  if (choice.format == 4) {
    glyph = tt::LookupFormat4(cmap.View(), cmap_memo_.format4, lookup);
  } else if (choice.format == 2) {
    glyph = tt::LookupFormat2(cmap.View(), choice.offset, lookup);
  } else {
    return 0;
  }
  if (!vertical) {
    return glyph;
  }
  // Vertical substitution uses 'mort' when the font has it, else 'GSUB', else keeps the horizontal
  // glyph.
  if (GetTableSize(font, tt::kMort) != 0) {
    TableBytes mort(*this, font, tt::kMort);
    return tt::MortVerticalSubstitute(mort.View(), glyph);
  }
  if (GetTableSize(font, tt::kGSUB) != 0) {
    TableBytes gsub(*this, font, tt::kGSUB);
    return tt::GsubVerticalSubstitute(gsub.View(), glyph);
  }
  return glyph;
}

// --- Merging, equality, stored form ----------------------------------------------------------

void GTTFontReader::AssignFrom(GTTFontReader& other) {
  // The other reader's caches are absorbed into this one's, which are made when needed; if that
  // fails, they are left out. Its decoded values replace these, whether known or not. This reader
  // keeps its own font id, change count, owner lists, preload mark and cmap memo.
  if (&other == this) {
    return;
  }
  if (other.table_cache_ != nullptr) {
    if (table_cache_ == nullptr) {
      table_cache_ = new (std::nothrow) GTTTableCache;
    }
    if (table_cache_ != nullptr) {
      (void)table_cache_->Absorb(*other.table_cache_);
    }
  }
  if (other.glyph_cache_ != nullptr) {
    if (glyph_cache_ == nullptr) {
      glyph_cache_ = new (std::nothrow) GGlyphCache;
    }
    if (glyph_cache_ != nullptr) {
      (void)glyph_cache_->Absorb(*other.glyph_cache_);
    }
  }
  location_format_ = other.location_format_;
  groups_[0] = other.groups_[0];
  groups_[1] = other.groups_[1];
  glyph_count_ = other.glyph_count_;
  descender_ = other.descender_;
  h_metrics_ = other.h_metrics_;
  v_metrics_ = other.v_metrics_;
}

namespace {

template <typename Cache>
bool SameCache(const Cache* a, const Cache* b) {
  if (a == b) {
    return true;
  }
  return a != nullptr && b != nullptr && a->IsSameKey(b);
}

}  // namespace

bool GTTFontReader::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The cast guards the field reads below; the class and base-key tests follow it.
  const auto* that = dynamic_cast<const GTTFontReader*>(other);
  if (that == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  auto same = [](const Decoded& a, const Decoded& b) {
    return a.known == b.known && a.value == b.value;
  };
  // The font id and change count are not part of the key: two readers match on their decoded
  // values and their cache contents.
  return location_format_ == that->location_format_ && groups_[0] == that->groups_[0] &&
         groups_[1] == that->groups_[1] && same(glyph_count_, that->glyph_count_) &&
         same(descender_, that->descender_) && same(h_metrics_, that->h_metrics_) &&
         same(v_metrics_, that->v_metrics_) && SameCache(table_cache_, that->table_cache_) &&
         SameCache(glyph_cache_, that->glyph_cache_);
}

// Both pointers are cleared so the destructor or a later restore does not delete the caches again.
void GTTFontReader::ForgetRestoredMembers() {
  delete table_cache_;
  table_cache_ = nullptr;
  delete glyph_cache_;
  glyph_cache_ = nullptr;
}

// 57 is the fixed part written after the base and must change with any field Save writes. The
// caches are sized under a size-purpose save table, matching the scope Save uses to write them.
std::uint32_t GTTFontReader::StoredByteCount() const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  return GBaseObject::StoredByteCount() + 57 + RWTotalStoredSize(table_cache_) +
         RWTotalStoredSize(glyph_cache_);
}

namespace {

// The known flag goes out as a 32-bit 0 or 1, and the value is written even when unknown, so the
// record's size does not depend on what was decoded.
template <typename Carrier>
void WriteDecoded(Carrier& carrier, bool known, std::uint16_t value) {
  vel::WriteField(carrier, static_cast<std::uint32_t>(known ? 1 : 0));
  vel::WriteField(carrier, value);
}

template <typename Carrier>
bool ReadDecodedField(Carrier& carrier, bool& known, std::uint16_t& value) {
  std::uint32_t flag = 0;
  if (!vel::ReadField(carrier, flag) || !vel::ReadField(carrier, value)) {
    return false;
  }
  known = flag != 0;
  return true;
}

template <typename Carrier>
void WriteGroup(Carrier& carrier, const GTTMetricGroup& group) {
  vel::WriteField(carrier, group.value);
  vel::WriteField(carrier, group.first);
  vel::WriteField(carrier, group.second);
  vel::WriteField(carrier, group.third);
}

// Stops at the first field that cannot be read.
template <typename Carrier>
bool ReadGroup(Carrier& carrier, GTTMetricGroup& group) {
  return vel::ReadField(carrier, group.value) && vel::ReadField(carrier, group.first) &&
         vel::ReadField(carrier, group.second) && vel::ReadField(carrier, group.third);
}

}  // namespace

template <typename Carrier>
void GTTFontReader::Save(Carrier& carrier) const {
  // The fields go in exactly the order Restore reads them, followed by the two caches as
  // collectable records, all under one save table.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, change_count_);
  vel::WriteField(carrier, font_id_);
  vel::WriteByte(carrier, location_format_);
  WriteGroup(carrier, groups_[0]);
  WriteGroup(carrier, groups_[1]);
  WriteDecoded(carrier, glyph_count_.known, glyph_count_.value);
  WriteDecoded(carrier, descender_.known, descender_.value);
  WriteDecoded(carrier, h_metrics_.known, h_metrics_.value);
  WriteDecoded(carrier, v_metrics_.known, v_metrics_.value);
  carrier << static_cast<const RWCollectable*>(table_cache_);
  carrier << static_cast<const RWCollectable*>(glyph_cache_);
}

template <typename Carrier>
void GTTFontReader::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Everything is read into locals first, and the reader changes only once both caches are
  // restored too, so a failed restore leaves it as it was. A short fixed field fails the carrier.
  // A cache that cannot be restored ends the restore, and a table cache already restored is
  // deleted when the glyph cache fails.
  std::uint32_t change_count = 0;
  std::uint32_t font_id = 0;
  std::uint8_t location_format = 0;
  GTTMetricGroup groups[2];
  Decoded decoded[4];
  if (!vel::ReadField(carrier, change_count) || !vel::ReadField(carrier, font_id) ||
      !vel::ReadByte(carrier, location_format) || !ReadGroup(carrier, groups[0]) ||
      !ReadGroup(carrier, groups[1])) {
    vel::FailCarrier(carrier);
    return;
  }
  for (Decoded& value : decoded) {
    if (!ReadDecodedField(carrier, value.known, value.value)) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  GBaseObject* tables = nullptr;
  if (!vel::RestoreOwnedRecord(carrier, GTTTableCache::ClassId(), tables)) {
    return;
  }
  GBaseObject* glyphs = nullptr;
  if (!vel::RestoreOwnedRecord(carrier, GGlyphCache::ClassId(), glyphs)) {
    delete tables;
    return;
  }
  delete table_cache_;
  delete glyph_cache_;
  table_cache_ = static_cast<GTTTableCache*>(tables);
  glyph_cache_ = static_cast<GGlyphCache*>(glyphs);
  change_count_ = change_count;
  font_id_ = font_id;
  location_format_ = location_format;
  groups_[0] = groups[0];
  groups_[1] = groups[1];
  glyph_count_ = decoded[0];
  descender_ = decoded[1];
  h_metrics_ = decoded[2];
  v_metrics_ = decoded[3];
}

// Streams and binary files share the templates, so both store the same fields.
void GTTFontReader::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTFontReader::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTFontReader::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GTTFontReader::SaveContents(RWBinaryFile& file) const {
  Save(file);
}
