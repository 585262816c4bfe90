// GBitmapFontManager, GBitmapFontManagerNT40 and GBitmapGlyphCacheNode.
#include "winnt/GBitmapFontManager.h"

#include <cstring>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "platform/engine/winddi.h"

// ---------------------------------------------------------------------------------------------
// GBitmapGlyphCacheNode

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode(GMemoryBlock* block,
                                             const GGlyphMetricsRecord& metrics)
    : GGlyphCacheNode(block), metrics_(metrics) {}

VEL_DEFINE_CLASS(GBitmapGlyphCacheNode, GGlyphCacheNode)

std::uint32_t GBitmapGlyphCacheNode::StoredByteCount() const {
  // To the node's size this adds the version word and the four 16-bit metrics, 2 bytes each.
  return GGlyphCacheNode::StoredByteCount() + vel::kClassVersionSize + 4 * 2;
}

bool GBitmapGlyphCacheNode::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (!GGlyphCacheNode::IsSameKey(other)) {
    return false;
  }
  // The metrics are compared field by field through the defaulted operator==.
  return static_cast<const GBitmapGlyphCacheNode*>(other)->metrics_ == metrics_;
}

// The four metrics are written in record order, origin_x, origin_y, width, height, the order
// Restore reads them in.
template <typename Carrier>
void GBitmapGlyphCacheNode::Save(Carrier& carrier) const {
  GGlyphCacheNode::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, metrics_.origin_x);
  vel::WriteField(carrier, metrics_.origin_y);
  vel::WriteField(carrier, metrics_.width);
  vel::WriteField(carrier, metrics_.height);
}

template <typename Carrier>
void GBitmapGlyphCacheNode::Restore(Carrier& carrier) {
  GGlyphCacheNode::RestoreContents(carrier);
  // Without a good carrier or a readable version word, the node's metrics are left as they were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The metrics are read into a local record and assigned only when all four were read, so a short
  // read fails the carrier and changes nothing.
  GGlyphMetricsRecord metrics;
  if (!vel::ReadField(carrier, metrics.origin_x) || !vel::ReadField(carrier, metrics.origin_y) ||
      !vel::ReadField(carrier, metrics.width) || !vel::ReadField(carrier, metrics.height)) {
    vel::FailCarrier(carrier);
    return;
  }
  metrics_ = metrics;
}

void GBitmapGlyphCacheNode::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmapGlyphCacheNode::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBitmapGlyphCacheNode::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GBitmapGlyphCacheNode::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// ---------------------------------------------------------------------------------------------
// GBitmapFontManager

GBitmapFontManager::~GBitmapFontManager() {
  // The manager owns the cache, and through it every kept node.
  delete cache_;
}

VEL_DEFINE_ABSTRACT_CLASS(GBitmapFontManager, GBaseObject)

std::uint32_t GBitmapFontManager::GlyphCount() const {
  // No cache means nothing was ever kept, because KeepGlyph makes the cache on its first use.
  return cache_ != nullptr ? cache_->GetCount() : 0;
}

const GBitmapGlyphCacheNode* GBitmapFontManager::FindGlyph(std::uint16_t glyph) const {
  // In this code nodes enter the cache only through KeepGlyph, which takes GBitmapGlyphCacheNode,
  // so the cast matches what was inserted.
  return cache_ != nullptr ? static_cast<const GBitmapGlyphCacheNode*>(cache_->Find(glyph))
                           : nullptr;
}

// A null node is ignored, which lets callers pass the result of a failed allocation straight
// through.
void GBitmapFontManager::KeepGlyph(std::uint16_t glyph, GBitmapGlyphCacheNode* node) {
  if (node == nullptr) {
    return;
  }
  if (cache_ == nullptr) {
    cache_ = new (std::nothrow) GGlyphCache;
    // When the cache cannot be made, the node is freed here, so a caller never frees a node after
    // handing it to KeepGlyph.
    if (cache_ == nullptr) {
      delete node;
      return;
    }
  }
  (void)cache_->Insert(glyph, node);
}

std::uint32_t GBitmapFontManager::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GBitmapFontManager::Restore(Carrier& carrier) {
  // The cache is not part of the stored form; a restored manager keeps whatever cache it had, none
  // when newly made.
  GBaseObject::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GBitmapFontManager::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmapFontManager::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBitmapFontManager::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GBitmapFontManager::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
}

// ---------------------------------------------------------------------------------------------
// GBitmapFontManagerNT40

namespace {

GMemoryBlock* EmptyBlock() {
  // An empty block is handed back on failure, so a caller always has a block to delete.
  return new (std::nothrow) GMemoryBlock(nullptr, 0, true);
}

// One glyph of the engine, converted: its metrics and (for a glyph with pixels) the bits of a
// surface with 32-bit aligned rows, padding zeroed. False when the engine fails.
struct ConvertedGlyph {
  GGlyphMetricsRecord metrics;
  std::uint8_t* bits = nullptr;  // new[]; null for an empty glyph
  std::uint32_t size = 0;
};

// One glyph is fetched in FO_GLYPHBITS mode, and its result is read as GLYPHBITS. Its bits are
// copied into a surface and then out of it before the function returns.
bool FetchGlyph(FONTOBJ* font, std::uint16_t glyph, bool want_bits, ConvertedGlyph& out) {
  HGLYPH handle = glyph;
  PVOID data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &data) != 1 || data == nullptr) {
    return false;
  }
  const auto* bits = static_cast<const GLYPHBITS*>(data);
  const LONG width = bits->sizlBitmap.cx;
  const LONG height = bits->sizlBitmap.cy;
  // The height is capped at 0x7FFF so that it fits the 16-bit metric.
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0x7FFF) {
    return false;
  }
  // The stride rounds the row up to 32 bits: width 10 gives 4 bytes, and width 33 gives 8.
  const auto stride = static_cast<std::uint32_t>((width + 31) / 32 * 4);
  out.metrics.origin_x = static_cast<std::int16_t>(bits->ptlOrigin.x);
  // The engine's y is negated so that up is positive: an origin y of -12 is stored as 12.
  out.metrics.origin_y = static_cast<std::int16_t>(-bits->ptlOrigin.y);
  out.metrics.width = static_cast<std::int16_t>(stride * 8);
  out.metrics.height = static_cast<std::int16_t>(height);
  // The empty-glyph path returns true with no bits and a size of 0; the height metric keeps the
  // engine's value.
  if (width == 0 || height == 0) {
    // A glyph without pixels (a space): the engine makes no surface of that size.
    out.metrics.width = 0;
    return true;
  }
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(stride), BMF_1BPP,
                                   BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) {
    return false;
  }
  auto* surface_handle = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* surface = EngLockSurface(surface_handle);
  if (surface == nullptr) {
    (void)EngDeleteSurface(surface_handle);
    return false;
  }
  // Source rows are taken as byte-packed. With width 10, 2 bytes are copied and the other 2 of the
  // 4-byte row are zeroed.
  const auto row_bytes = static_cast<std::uint32_t>((width + 7) / 8);
  auto* scan = static_cast<std::uint8_t*>(surface->pvScan0);
  for (LONG y = 0; y < height; ++y) {
    // Rows are stepped by the surface's lDelta rather than by the stride.
    std::uint8_t* row = scan + static_cast<std::ptrdiff_t>(y) * surface->lDelta;
    std::memcpy(row, bits->aj + static_cast<std::size_t>(y) * row_bytes, row_bytes);
    std::memset(row + row_bytes, 0, stride - row_bytes);
  }
  bool ok = true;
  if (want_bits) {
    out.size = surface->cjBits;
    // cjBits bytes are copied out; a size of 0 leaves bits null, which counts as failure.
    out.bits = out.size != 0 ? new (std::nothrow) std::uint8_t[out.size] : nullptr;
    if (out.bits == nullptr) {
      ok = false;
      out.size = 0;
    } else {
      std::memcpy(out.bits, surface->pvBits, out.size);
    }
  }
  // After a successful lock, the surface is unlocked and deleted on every path.
  EngUnlockSurface(surface);
  (void)EngDeleteSurface(surface_handle);
  return ok;
}

}  // namespace

VEL_DEFINE_CLASS(GBitmapFontManagerNT40, GBitmapFontManager)

std::uint32_t GBitmapFontManagerNT40::StoredByteCount() const {
  return GBitmapFontManager::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GBitmapFontManagerNT40::Restore(Carrier& carrier) {
  GBitmapFontManager::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GBitmapFontManagerNT40::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmapFontManagerNT40::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBitmapFontManagerNT40::SaveContents(RWVirtualOutStream& stream) const {
  GBitmapFontManager::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GBitmapFontManagerNT40::SaveContents(RWBinaryFile& file) const {
  GBitmapFontManager::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::int32_t GBitmapFontManagerNT40::GlyphMetrics(void* font, std::uint16_t glyph,
                                                  GGlyphMetricsRecord& metrics) {
  // A kept glyph answers from the cache. Otherwise the engine is asked for metrics only (want_bits
  // false), and nothing is stored.
  if (const GBitmapGlyphCacheNode* node = FindGlyph(glyph)) {
    metrics = node->GetMetrics();
    return 1;
  }
  metrics = GGlyphMetricsRecord{};
  if (font == nullptr) {
    return 0;
  }
  ConvertedGlyph converted;
  if (!FetchGlyph(static_cast<FONTOBJ*>(font), glyph, false, converted)) {
    return 0;
  }
  metrics = converted.metrics;
  return 1;
}

std::uint32_t GBitmapFontManagerNT40::GlyphBitmap(void* font, std::uint16_t glyph, bool store,
                                                  GGlyphMetricsRecord& metrics,
                                                  GMemoryBlock*& block) {
  block = nullptr;
  if (const GBitmapGlyphCacheNode* node = FindGlyph(glyph)) {
    metrics = node->GetMetrics();
    // A kept glyph is answered with a copy, so the caller can delete its block without touching
    // the cache.
    std::uint8_t* copy = vel::CopyBytes(node->Data(), node->GetSize());
    // When the copy of a non-empty node fails, the node's metrics stay filled while an empty block
    // and 0 are returned.
    if (copy == nullptr && node->GetSize() != 0) {
      block = EmptyBlock();
      return 0;
    }
    // A kept empty glyph yields an empty block and the answer 0, which is why callers check
    // FindGlyph as well as the size.
    block = new (std::nothrow) GMemoryBlock(copy, copy != nullptr ? node->GetSize() : 0, true);
    if (block == nullptr) {
      delete[] copy;
      return 0;
    }
    return block->GetSize();
  }
  // The metrics are zeroed before the fetch, so every failure below leaves a zeroed record.
  metrics = GGlyphMetricsRecord{};
  ConvertedGlyph converted;
  if (font == nullptr || !FetchGlyph(static_cast<FONTOBJ*>(font), glyph, true, converted)) {
    block = EmptyBlock();
    return 0;
  }
  metrics = converted.metrics;
  // The caller's block takes converted.bits; if the block cannot be made, those bits are freed
  // here.
  block = new (std::nothrow) GMemoryBlock(converted.bits, converted.size, true);
  if (block == nullptr) {
    delete[] converted.bits;
    metrics = GGlyphMetricsRecord{};
    return 0;
  }
  // The node gets its own copy of the bytes, so the caller's block and the cache never share
  // memory.
  if (store) {
    // The node takes a copy; when memory is short the glyph is simply not kept.
    std::uint8_t* kept = vel::CopyBytes(converted.bits, converted.size);
    // An empty glyph (size 0) still gets a node with an empty block, so it is found later instead
    // of being fetched again.
    auto* kept_block = kept != nullptr || converted.size == 0
                           ? new (std::nothrow) GMemoryBlock(kept, converted.size, true)
                           : nullptr;
    if (kept_block == nullptr) {
      delete[] kept;
    } else {
      auto* node = new (std::nothrow) GBitmapGlyphCacheNode(kept_block, converted.metrics);
      // If the node cannot be made, its block is freed here, and KeepGlyph then ignores the null
      // node.
      if (node == nullptr) {
        delete kept_block;
      }
      KeepGlyph(glyph, node);
    }
  }
  // The answer is the fetched byte count, which is 0 for an empty glyph even when it has been
  // kept.
  return converted.size;
}
