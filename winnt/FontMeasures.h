// Measures of an engine font taken through its transform, in whole device pixels: the em height,
// the width scale and the escapement angle, and the few metrics of the font description that
// follow from them (external leading, the weight with simulated bold). Kernel-mode code keeps off
// the floating-point unit, so everything but the final width ratio is integer arithmetic; the
// angle comes from a table of tangents.
//
// Transforms map notional space (y down, an upright font has eM22 > 0) to device pixels with
// XFORMOBJ_bApplyXform in mode 0, one point at a time.
#pragma once

#include <cstdint>

#include "platform/engine/winddi.h"

namespace vel::text {

// tan((i - 1/2) degrees) x 65536 rounded down for i = 1 to 90; entry 0 is 0 and entry 91 the
// largest 32-bit value, so that every ratio finds its place.
inline constexpr std::uint32_t kTangentCount = 92;
extern const std::int32_t kTangentTable[kTangentCount];

// The smallest n >= L with n^2 >= L^2 + s^2 (L the larger, s the smaller of |x| and |y|): the
// length of (x, y) rounded up, L when s is 0. Computed in 64-bit arithmetic, so any two 32-bit
// coordinates have their length, uncut.
std::int64_t CeilingLength(std::int32_t x, std::int32_t y);

// The whole degrees 0 to 359 of the direction of the transformed down vector (x, y): 0 for
// (0, +y), 90 for (+x, 0), 180 for (0, -y), 270 for (-x, 0). Both coordinates are halved
// (toward zero) until they fit 16 bits; the angle between the vector and the y axis is the
// table entry nearest the arctangent of |x| / |y|.
std::int32_t EscapementOfVector(std::int32_t x, std::int32_t y);

// The em height in device pixels: the length of the transformed (0, units per em), the magnitude
// of the one non-zero coordinate, or 0.
std::int32_t EmHeight(FONTOBJ* font);
// The transformed horizontal unit length over the transformed vertical one, for TrueType fonts
// (1.0 for other fonts, and when the vertical length is 0). Both lengths are measured on vectors
// of 10000 notional units, halved while a coordinate exceeds 40000.
float WidthScale(FONTOBJ* font);
// The escapement of the font's transform, whole degrees 0 to 359.
std::int32_t EscapementAngle(FONTOBJ* font);

// External leading in device pixels: (Mac ascender - Windows ascender - Windows descender - Mac
// descender + Mac line gap, in 16-bit arithmetic, 0 when negative) scaled to the em height,
// rounded up. A font without units per em has none.
std::int16_t ExternalLeading(const IFIMETRICS& ifi, std::int32_t em_height);

// The weight a font is drawn with: the face's, plus 300 for simulated bold, at most 1000.
std::uint16_t InstanceWeight(std::uint16_t face_weight, bool simulated_bold);

}  // namespace vel::text
