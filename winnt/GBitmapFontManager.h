// GBitmapFontManager: the glyph images of a font that goes to the printer as bitmaps, fetched from
// the graphics engine one glyph at a time and kept in a glyph cache by glyph index, so that each
// glyph is fetched once. GBitmapFontManagerNT40 is the working class (the services make it);
// GBitmapGlyphCacheNode is what its cache holds: the bitmap and its four metrics.
//
// A glyph bitmap is one bit per pixel, the leftmost pixel in the high bit, rows top first, each row
// ((width + 31) / 32) × 4 bytes with the bits past the glyph's width zero.
//
// Stored forms (after the root part):
//   GBitmapFontManager       u32 class version word, 1   (the cache is not stored; a restored or
//                                                         copied manager starts without one)
//   GBitmapFontManagerNT40   the manager's part, then u32 class version word, 1
//   GBitmapGlyphCacheNode    the node's part, u32 class version word, 1, then the four metrics as
//                            16-bit values in record order
#pragma once

#include <cstdint>

#include "framework/core/GBaseObject.h"
#include "framework/output/fonts/GGlyphCache.h"

class GMemoryBlock;

// The metrics of a glyph bitmap, four 16-bit values in this order.
struct GGlyphMetricsRecord {
  std::int16_t origin_x = 0;         // x of the glyph origin (bitmap left edge from the origin)
  std::int16_t origin_y = 0;         // the negated y of the engine's glyph origin (up is positive)
  std::int16_t width = 0;            // bitmap width in bits: the row stride in bytes × 8
  std::int16_t height = 0;           // rows
  bool operator==(const GGlyphMetricsRecord&) const = default;
};

class GBitmapGlyphCacheNode : public GGlyphCacheNode {
 public:
  GBitmapGlyphCacheNode() = default;
  // Takes the block's bytes (and deletes the block), with the glyph's metrics.
  GBitmapGlyphCacheNode(GMemoryBlock* block, const GGlyphMetricsRecord& metrics);
  GBitmapGlyphCacheNode(const GBitmapGlyphCacheNode& other) = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  // The node's size + 12.
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 871, 870 and the root's.
  bool IsKindOf(RWClassID id) const override;
  // The same class, equal node parts and equal metrics.
  bool IsSameKey(const GBaseObject* other) const override;

  const GGlyphMetricsRecord& GetMetrics() const { return metrics_; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GBitmapGlyphCacheNode"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
  template <typename Carrier>
  void Save(Carrier& carrier) const;

  GGlyphMetricsRecord metrics_;
};

class GBitmapFontManager : public GBaseObject {
 public:
  GBitmapFontManager() = default;
  // Starts without a glyph cache.
  GBitmapFontManager(const GBitmapFontManager& other) : GBaseObject(other) {}
  GBitmapFontManager& operator=(const GBitmapFontManager&) = delete;
  ~GBitmapFontManager() override;

  // The bitmap of a glyph of the engine font object: a new block (owned by the caller) and its
  // metrics; answers the block's byte count (0 with a zeroed record and an empty block when the
  // glyph cannot be had). With `store` the glyph is kept in the cache.
  virtual std::uint32_t GlyphBitmap(void* font, std::uint16_t glyph, bool store,
                                    GGlyphMetricsRecord& metrics, GMemoryBlock*& block) = 0;
  // The number of glyphs kept.
  virtual std::uint32_t GlyphCount() const;
  // The metrics of a glyph: 1, or 0 with a zeroed record.
  virtual std::int32_t GlyphMetrics(void* font, std::uint16_t glyph,
                                    GGlyphMetricsRecord& metrics) = 0;

  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 863 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // The kept node of a glyph, or null.
  const GBitmapGlyphCacheNode* FindGlyph(std::uint16_t glyph) const;

  static RWClassID ClassId();
  static const char* ClassName() { return "GBitmapFontManager"; }

 protected:
  // Keeps a node under the glyph (the cache is made on first use; the node is freed when it
  // cannot be kept).
  void KeepGlyph(std::uint16_t glyph, GBitmapGlyphCacheNode* node);

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);

  GGlyphCache* cache_ = nullptr;
};

class GBitmapFontManagerNT40 : public GBitmapFontManager {
 public:
  GBitmapFontManagerNT40() = default;
  GBitmapFontManagerNT40(const GBitmapFontManagerNT40& other) = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 865, 863 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // `font` is a FONTOBJ. The glyph's bits come from FONTOBJ_cGetGlyphs and go through an engine
  // surface of 32-bit aligned rows; a glyph of width or height 0 is empty (no surface: metrics
  // filled, empty block, answer 0).
  std::uint32_t GlyphBitmap(void* font, std::uint16_t glyph, bool store,
                            GGlyphMetricsRecord& metrics, GMemoryBlock*& block) override;
  std::int32_t GlyphMetrics(void* font, std::uint16_t glyph,
                            GGlyphMetricsRecord& metrics) override;

  static RWClassID ClassId();
  static const char* ClassName() { return "GBitmapFontManagerNT40"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
};
