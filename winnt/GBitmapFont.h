// GBitmapFont and GBitmapFontImp: the render module's font whose glyphs go to the printer as
// bitmaps from the graphics engine. The implementation holds the engine font object (in its
// GFontImp part, valid while the engine's font lives), the two records that describe the font and a
// glyph manager (GBitmapFontManager, made by the services) that fetches and keeps the glyph images.
//
// Glyph collections handed to DownloadGlyphs are GTextString objects: their codes are the glyphs,
// their encoding kind the collection's common value.
//
// Stored forms (after the base's part): u32 class version word, 1. The manager of a restored
// implementation is a new one from the services, without glyphs.
#pragma once

#include <cstdint>

#include "framework/output/fonts/GFont.h"
#include "framework/output/fonts/GFontImp.h"
#include "framework/output/fonts/GFontRecords.h"
#include "winnt/GBitmapFontManager.h"

class GRenderDevice;

class GBitmapFontImp : public GFontImp {
 public:
  // No font object; a manager from the services.
  GBitmapFontImp();
  // The engine font object and its records; a manager from the services.
  GBitmapFontImp(void* font_object, const GFontFaceRecord& face,
                 const GFontInstanceRecord& instance);
  // Deletes the manager.
  ~GBitmapFontImp() override;

  RWCollectable* CreateInstance() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 858, 852 and the root's.
  bool IsKindOf(RWClassID id) const override;
  // The same class, equal GFontImp parts, and the same manager or managers that compare equal.
  bool IsSameKey(const GBaseObject* other) const override;

  // 1 (bitmap).
  std::int32_t FontKind() const override;
  // The face record's character-set field.
  std::uint32_t EncodingCode() const override;
  // Fetches the glyph (keeping it); when the manager's glyph count grew, the implementation
  // learnt something (Touch). 1 when the glyph is kept, else 0.
  std::int32_t DownloadCode(std::uint32_t glyph, std::uint32_t value) override;
  // `glyphs` is a GTextString. With bit 0 of `flags`, DownloadCode for each code in order with
  // the text's encoding kind, 0 at the first failure; otherwise (and for no text) 1.
  std::int32_t DownloadGlyphs(const void* glyphs, std::uint32_t flags) override;
  // Takes what the other copy knows, and its manager (the other is left without one).
  void Merge(GFontImp& other) override;
  // `out` is a GGlyphBitmap: the glyph of `code` (GlyphOfCode) from the manager, kept. 1, or 0
  // when it cannot be had.
  std::int32_t CodeBitmap(std::uint32_t code, void* out) override;

  // The bitmap of a glyph of the engine font object (a new block owned by the caller, and its
  // metrics); the byte count.
  std::uint32_t GlyphBitmap(std::uint16_t glyph, bool store, GGlyphMetricsRecord& metrics,
                            GMemoryBlock*& block);
  // The glyph that a code of the font's text names: the code itself for a bitmap font.
  virtual std::uint16_t GlyphOfCode(std::uint32_t code);
  // The glyph of a character code of the font's character range: the code itself for a bitmap
  // font.
  virtual std::uint16_t GlyphOfCharacter(std::uint16_t character);
  // Characters map to glyphs through the font itself (the render module's metrics object maps
  // nothing): the codes of glyph-index text (kinds 1 and 3) are their glyphs, any other code's
  // glyph is GlyphOfCode. 1, or 0 when memory is short.
  std::int32_t MapString(const GTextString& text, GCharacterBuffer& glyphs) override;
  // One glyph per code of first..last (GlyphOfCharacter); 0 when last is below first or memory is
  // short.
  std::int32_t MapRange(std::uint16_t first, std::uint16_t last, GCharacterBuffer& glyphs) override;

  GBitmapFontManager* GetManager() const { return manager_; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GBitmapFontImp"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);

  GBitmapFontManager* manager_ = nullptr;
};

class GBitmapFont : public GFont {
 public:
  GBitmapFont() = default;
  // A new GBitmapFontImp of the font object and records; `device` is the font's device.
  GBitmapFont(FONTOBJ* font, const GFontFaceRecord& face, const GFontInstanceRecord& instance,
              GRenderDevice* device);
  GBitmapFont(const GBitmapFont& other) = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 857, 851 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // The implementation's (0 without one).
  std::uint32_t EncodingCode() const override;
  std::int32_t FontKind() const override;

  static RWClassID ClassId();
  static const char* ClassName() { return "GBitmapFont"; }
  static RWCollectable* Create();

 protected:
  // The base with an implementation made by a subclass.
  GBitmapFont(GFontImp* implementation, GRenderDevice* device) : GFont(implementation, device) {}

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
};
