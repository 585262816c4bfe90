// GTTFont and GTTFontImp: the render module's TrueType font, which the back ends may download as
// outlines. The implementation is a bitmap font implementation (its glyphs can still be had as
// bitmaps) that also holds the pooled GTTFontFile of its engine font object, asked of the process's
// font pool when the implementation is made; its TrueType reads forward to that file with the
// engine font object.
//
// Stored forms (after the base's part): u32 class version word, 1. A restored implementation has no
// font file.
#pragma once

#include <cstdint>

#include "framework/output/fonts/GTTFontSource.h"
#include "winnt/GBitmapFont.h"

class GTTFontFile;

class GTTFontImp : public GBitmapFontImp, public GTTFontSource {
 public:
  GTTFontImp() = default;
  // The font object's pooled file from the process's pool (none without a pool).
  GTTFontImp(void* font_object, const GFontFaceRecord& face, const GFontInstanceRecord& instance);
  // Lets go of the pooled file.
  ~GTTFontImp() override;

  RWCollectable* CreateInstance() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 854, 858, 852 and the root's.
  bool IsKindOf(RWClassID id) const override;
  // The same class, equal bitmap parts, and the same pooled file or files that compare equal.
  bool IsSameKey(const GBaseObject* other) const override;

  // 3 (TrueType).
  std::int32_t FontKind() const override;
  // With bit 1 of `flags`, DownloadCode for every code in order (not stopping at a failure): 0
  // when any failed. Otherwise 1.
  std::int32_t DownloadGlyphs(const void* glyphs, std::uint32_t flags) override;
  // The glyph of a code: the code itself for glyph-index text (encoding codes 1 and 3), else the
  // character map's glyph for the font's encoding.
  std::uint16_t GlyphOfCode(std::uint32_t code) override;
  // The character map's glyph of a character (Unicode for a font of glyph-index text).
  std::uint16_t GlyphOfCharacter(std::uint16_t character) override;

  // 1 when the pooled file holds 'cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'name',
  // 'post' and 'OS/2'.
  int CheckFile();
  GTTFontFile* GetFontFile() const { return file_; }

  // --- GTTFontSource: forwarded to the pooled file (0 without one) ------------------------
  std::uint32_t ReadTableData(std::uint32_t index, std::uint32_t offset, bool cache,
                              std::uint8_t* buffer, std::uint32_t length) override;
  std::uint32_t GetTable(std::uint32_t index, bool cache, GMemoryBlock*& block) override;
  std::uint32_t GetTableSize(std::uint32_t index) override;
  std::uint32_t GetGlyphData(bool cache, std::uint16_t glyph, GMemoryBlock*& block) override;
  std::uint16_t MapCharToGlyph(bool vertical, std::uint16_t code,
                               std::uint32_t char_set) override;
  int CacheGlyph(std::uint16_t glyph) override;
  int GetNumGlyphs(std::uint16_t& count) override;
  int GetTypoDescender(std::int16_t& descender) override;
  int GetHMetrics(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& bearing) override;
  int GetVMetrics(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& bearing) override;

  static RWClassID ClassId();
  static const char* ClassName() { return "GTTFontImp"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);

  GTTFontFile* file_ = nullptr;
};

class GTTFont : public GBitmapFont {
 public:
  GTTFont() = default;
  // A new GTTFontImp of the font object and records (none when memory is short).
  GTTFont(FONTOBJ* font, const GFontFaceRecord& face, const GFontInstanceRecord& instance,
          GRenderDevice* device);
  GTTFont(const GTTFont& other) = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 853, 857, 851 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // The implementation's file check (0 without an implementation).
  int CheckFile() const;

  static RWClassID ClassId();
  static const char* ClassName() { return "GTTFont"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
};
