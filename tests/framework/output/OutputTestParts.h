// Small makers shared by the back ends' tests: bitmaps from rows, 16-bit texts, counts of a part.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/output/GTextString.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GRGBColor.h"

namespace vel::test {

// A bitmap of `bits` per pixel, `width` x `height`, from rows given top first (each
// (width x bits + 7) / 8 bytes), with a palette of the colours given (none when empty).
inline GBitmap MakeBitmap(std::uint8_t bits, std::int16_t width, std::int16_t height,
                          const std::vector<std::uint8_t>& rows,
                          const std::vector<GRGBColor>& colours) {
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) * bits + 7) / 8;
  const std::uint32_t stride = (row_bytes + 3) & ~3u;
  auto* data = new std::uint8_t[stride * height]();
  for (std::int16_t y = 0; y < height; ++y) {
    std::memcpy(data + stride * y, rows.data() + row_bytes * y, row_bytes);
  }
  GPaletteTable* palette = nullptr;
  if (!colours.empty()) {
    std::vector<GRGBColor> copies = colours;
    GColorPointerVector vector;
    for (GRGBColor& colour : copies) {
      vector.insert(&colour);
    }
    palette = new GPaletteTable(vector);
  }
  return GBitmap(1, data, stride * height, 4, GPoint{0, 0}, GPoint{width, height}, bits, 1, 0,
                 palette, 0, 0, 0, 0, 0, 0, 0, 0);
}

// 16-bit text of code set `kind` (16 Unicode, 1 glyph ids).
inline GTextString Text16(const std::u16string& characters, std::uint32_t kind = 16) {
  std::vector<std::uint16_t> codes(characters.begin(), characters.end());
  const GTextString borrowed(GCharacterBuffer(codes.data(), static_cast<std::uint32_t>(codes.size())),
                             static_cast<std::uint16_t>(codes.size()), 2, kind);
  GTextString owned(borrowed);
  return owned;
}

// How many times `part` stands in `text` (overlapping ones counted).
inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

}  // namespace vel::test
