// The private printer escape through which the UI module brackets the text it draws on an
// application's DC (the page watermark) and the render module takes that text's raster operation:
//
//   OFFSET SIZE DESCRIPTION
//   0      4    tag 0xCFC14712, little-endian
//   4      4    the raster-operation value for the following text (0: the default)
//
// The escape answers the previous value; 0 stands for the default.
#pragma once

#include <cstdint>

namespace vel {

inline constexpr std::int32_t kRopOverrideEscape = 0x303EB8ED;
inline constexpr std::uint32_t kRopOverrideTag = 0xCFC14712;
inline constexpr std::uint32_t kRopOverrideInputSize = 8;
// The value of watermark text.
inline constexpr std::uint32_t kWatermarkRop = 168;
// The device's value when no override is in force.
inline constexpr std::uint32_t kDefaultTextRop = 252;

}  // namespace vel
