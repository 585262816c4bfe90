// GFontMetricsNT40: the render module's font metrics (the services make one for every font
// implementation). The engine maps and renders the glyphs of its fonts itself, so every query
// answers 0.
//
// Stored form (after the metrics' part): u32 class version word, 1.
#pragma once

#include <cstdint>

#include "framework/output/fonts/GFontMetrics.h"

class GFontMetricsNT40 : public GFontMetrics {
 public:
  GFontMetricsNT40() = default;
  GFontMetricsNT40(const GFontMetricsNT40& other) = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 868, 866 and the root's.
  bool IsKindOf(RWClassID id) const override;

  // All 0.
  std::int32_t MapRange(void* font, std::uint16_t first, std::uint16_t last,
                        std::uint16_t* glyphs) override;
  std::int32_t MapCode(void* font, std::uint16_t code, std::uint16_t& glyph) override;
  std::int32_t CodeMetrics(void* font, std::int16_t cell_height, std::uint32_t code,
                           void* out) override;
  std::int32_t CodeBitmap(void* font, std::int16_t cell_height, std::uint32_t code,
                          void* out) override;

  static RWClassID ClassId();
  static const char* ClassName() { return "GFontMetricsNT40"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
};
