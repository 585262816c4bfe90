// The printer escapes that the two modules share: the UI module sends the raster-operation
// override around the page watermark it draws on the application's DC, and the render module
// answers it (and its own pass-through escape).
#pragma once

#include <cstdint>

namespace vel::escape {

// QUERYESCSUPPORT and SETCOPYCOUNT of the platform.
inline constexpr std::uint32_t kQueryEscSupport = 8;
inline constexpr std::uint32_t kSetCopyCount = 17;
// CHECKJPEGFORMAT of the platform: the input is one JPEG file; the answer is 1 when the driver
// takes a picture of exactly those bytes as a JPEG source bitmap (BMF_JPEG) of a stretch blit,
// 0 when the application has to send it as pixels.
inline constexpr std::uint32_t kCheckJpegFormat = 4119;
// The render module's pass-through: the input bytes go to the PCL XL back end as they are.
inline constexpr std::uint32_t kPassThrough = 19025;

// The raster-operation override: the UI module brackets the text it draws on an application's DC
// (the page watermark) with it, and the render module applies it to that text. Input:
//
//   OFFSET SIZE DESCRIPTION
//   0      4    tag kRopOverrideTag, little-endian
//   4      4    the new override, little-endian (0 stands for kDefaultRop)
//
// The answer is the previous override.
inline constexpr std::uint32_t kRopOverride = 0x303EB8ED;
inline constexpr std::uint32_t kRopOverrideTag = 0xCFC14712;
inline constexpr std::uint32_t kRopOverrideSize = 8;
// The override while the watermark is drawn: every raster operation becomes this one.
inline constexpr std::uint16_t kWatermarkRop = 168;
// The override that leaves each call's own raster operation (set at every document start).
inline constexpr std::uint16_t kDefaultRop = 252;

}  // namespace vel::escape
