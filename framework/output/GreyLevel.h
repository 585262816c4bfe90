// The grey level a colour prints as on a printer sent grey: both back ends weigh red, green and
// blue alike, so that a page prints the same shades in either language.
#pragma once

#include <cstdint>

namespace vel {

// 30 % red, 59 % green, 11 % blue, each 0 to 255; 0 black, 255 white.
inline std::uint8_t GreyLevel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return static_cast<std::uint8_t>((30 * red + 59 * green + 11 * blue) / 100);
}

}  // namespace vel
