// The values behind the watermark controls: shading and style choices (string ids) as stored
// settings, the font character set of a code page, and the point size a user typed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vel {

// Characters of the size edit that are read.
inline constexpr std::size_t kWatermarkSizeTextLimit = 16;

// The gray level of a shading string id (11065 to 11070); any other id gives 190.
std::uint16_t ShadingLevel(std::uint32_t string_id);
// The shading string id of a stored gray level (11067 "Gray" for a level the list lacks).
std::uint32_t ShadingIdOfLevel(std::uint16_t level);
// The style value of a style string id (11061 to 11064); any other id gives 0.
std::uint16_t StyleValue(std::uint32_t string_id);
// The font of the default watermarks for a code page: its character set and face ("Arial"; the
// far-east code pages 932, 936, 949 and 950 have a fixed face, "Arial" too). A code page the table
// does not list gives the row of 1252 (character set 0).
struct WatermarkFont {
  std::uint8_t char_set;
  std::u16string_view face;
};
WatermarkFont DefaultWatermarkFont(std::uint16_t code_page);
// The character set of DefaultWatermarkFont.
std::uint8_t WatermarkCharSet(std::uint16_t code_page);

// The first kWatermarkSizeTextLimit characters read as a decimal number (leading blanks and a
// sign allowed, digits up to the first other character) without narrowing: true with `out` set
// when there were digits and the number lies in minimum..maximum; `out` is untouched otherwise.
bool ParseWatermarkSize(std::u16string_view text, std::int32_t minimum, std::int32_t maximum,
                        std::uint16_t* out);

}  // namespace vel
