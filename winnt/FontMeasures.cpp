// Font measures through the engine's transform.
#include "winnt/FontMeasures.h"

#include <algorithm>
#include <cstdlib>

#include "vel_flavour.h"

namespace vel::text {

// EscapementOfVector bisects this table, so its entries must ascend; the index where the search
// stops is taken directly as an angle in degrees.
const std::int32_t kTangentTable[kTangentCount] = {
    0,       571,     1716,    2861,    4008,    5157,    6310,    7466,    8627,    9794,
    10966,   12146,   13333,   14528,   15733,   16948,   18174,   19412,   20663,   21928,
    23207,   24502,   25815,   27145,   28495,   29866,   31259,   32675,   34115,   35583,
    37078,   38603,   40160,   41751,   43377,   45041,   46746,   48494,   50287,   52129,
    54023,   55973,   57981,   60052,   62191,   64402,   66689,   69060,   71519,   74074,
    76732,   79501,   82390,   85408,   88566,   91878,   95355,   99014,   102870,  106945,
    111258,  115834,  120702,  125893,  131444,  137399,  143805,  150722,  158217,  166372,
    175283,  185067,  195866,  207853,  221245,  236315,  253408,  272977,  295613,  322119,
    353600,  391627,  438511,  497795,  575202,  680617,  832713,  1071504, 1501021, 2502718,
    7509681, 2147483647,
};

namespace {

// The point transformed by the font's transform; false when the font has none.
bool Transform(FONTOBJ* font, LONG x, LONG y, POINTL* out) {
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  POINTL point{x, y};
  // The point is transformed in place, and `out` is written only on success, so callers keep their
  // zeroed point when the font has no transform.
  if (xform == nullptr || XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &point, &point) == FALSE) {
    return false;
  }
  *out = point;
  return true;
}

}  // namespace

// Returns the smallest integer whose square reaches x² + y², which is the Euclidean length rounded
// up. For (3, 4) the target is 25 and the range is [4, 7], giving 5; for (1, 1) the target is 2
// and the result is 2.
std::int64_t CeilingLength(std::int32_t x, std::int32_t y) {
  const std::uint64_t ax = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(x)));
  const std::uint64_t ay = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(y)));
  const std::uint64_t large = std::max(ax, ay);
  const std::uint64_t small = std::min(ax, ay);
  // With one component zero, the length is exactly the other one.
  if (small == 0) {
    return static_cast<std::int64_t>(large);
  }
  // Both are at most 2^31, so the sum of squares is at most 2^63; the answer lies in
  // [large, large + small].
  const std::uint64_t target = large * large + small * small;
  std::uint64_t low = large;
  std::uint64_t high = large + small;
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (middle * middle >= target) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return static_cast<std::int64_t>(low);
}

std::int32_t EscapementOfVector(std::int32_t x, std::int32_t y) {
  // Halving both components keeps them within 16 bits, so the products in the search cannot
  // overflow, and their ratio is roughly kept.
  while (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    x /= 2;
    y /= 2;
  }
  const std::int64_t ax = std::abs(x);
  const std::int64_t ay = std::abs(y);
  std::int32_t angle = 0;
  if (x == 0) {
    angle = 0;
  } else if (y == 0) {
    angle = 90;
  } else {
    std::uint32_t low = 0;
    std::uint32_t high = kTangentCount - 1;
    // The bisection keeps `low` at an entry whose product with ay stays below ax × 65536 and moves
    // `high` to one that reaches it. The resulting angle is at most kTangentCount - 2.
    while (low + 1 < high) {
      const std::uint32_t middle = (low + high) / 2;
      if (kTangentTable[middle] * ay >= ax * 65536) {
        high = middle;
      } else {
        low = middle;
      }
    }
    angle = static_cast<std::int32_t>(low);
  }
  // The quadrant picks the final angle. (3, 0) gives 90 and (0, -5) gives 180; (-3, 0) gives 270,
  // and (0, 5) gives 0.
  if (x >= 0) {
    return y >= 0 ? angle : 180 - angle;
  }
  if (y <= 0) {
    return 180 + angle;
  }
  return angle == 0 ? 0 : 360 - angle;
}

// Transforms the vertical vector of the font's units per em and takes its rounded-up length,
// capped at INT32_MAX. A result of (12, 16) gives 20. It returns 0 without metrics or a transform.
std::int32_t EmHeight(FONTOBJ* font) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  POINTL em{0, 0};
  if (ifi == nullptr || !Transform(font, 0, ifi->fwdUnitsPerEm, &em)) {
    return 0;
  }
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(CeilingLength(em.x, em.y), INT32_MAX));
}

float WidthScale(FONTOBJ* font) {
  // Only TrueType fonts are measured; every other font keeps a scale of 1.
  if (font == nullptr || (font->flFontType & FO_TYPE_TRUETYPE) == 0) {
    return 1.0F;
  }
  LONG horizontal = 10000;
  LONG vertical = 10000;
  POINTL across{0, 0};
  POINTL down{0, 0};
  for (;;) {
    if (!Transform(font, horizontal, 0, &across) || !Transform(font, 0, vertical, &down)) {
      return 1.0F;
    }
    const bool too_large = across.x > 40000 || across.y > 40000 || down.x > 40000 || down.y > 40000;
    // Both probes are halved until no transformed coordinate exceeds 40000, or until halving would
    // leave both at zero.
    if (!too_large || (horizontal / 2 == 0 && vertical / 2 == 0)) {
      break;
    }
    horizontal /= 2;
    vertical /= 2;
  }
  const std::int64_t width = CeilingLength(across.x, across.y);
  const std::int64_t height = CeilingLength(down.x, down.y);
  // A zero height returns 1 rather than dividing by zero. For example, across (5000, 0) and down
  // (0, 10000) give 0.5.
  if (height == 0) {
    return 1.0F;
  }
  // Both lengths are below 2^31 here: the transformed coordinates are at most 40000 or the
  // vectors have shrunk to a unit.
  GReal ratio = GReal(static_cast<int>(std::min<std::int64_t>(width, INT32_MAX)));
  ratio /= GReal(static_cast<int>(std::min<std::int64_t>(height, INT32_MAX)));
  return RealToFloat(ratio);
}

std::int32_t EscapementAngle(FONTOBJ* font) {
  POINTL down{0, 0};
  // Returns the escapement of the font's transformed vertical vector, or 0 when the font has no
  // transform.
  if (!Transform(font, 0, 5760, &down)) {
    return 0;
  }
  return EscapementOfVector(down.x, down.y);
}

std::int16_t ExternalLeading(const IFIMETRICS& ifi, std::int32_t em_height) {
  // The gap is truncated to 16 bits, and a negative result counts as zero.
  auto gap = static_cast<std::int16_t>(ifi.fwdMacAscender - ifi.fwdWinAscender -
                                       ifi.fwdWinDescender - ifi.fwdMacDescender +
                                       ifi.fwdMacLineGap);
  if (gap < 0) {
    gap = 0;
  }
  const std::int64_t units = ifi.fwdUnitsPerEm;
  if (units == 0) {
    return 0;
  }
  // The gap is scaled from font units to em_height and rounded up: a gap of 100 with em_height 20
  // and 2048 units gives (2000 + 2047) / 2048 = 1.
  return static_cast<std::int16_t>((gap * static_cast<std::int64_t>(em_height) + units - 1) /
                                   units);
}

std::uint16_t InstanceWeight(std::uint16_t face_weight, bool simulated_bold) {
  std::uint32_t weight = face_weight;
  if (simulated_bold) {
    weight += 300;
  }
  // A simulated bold adds 300 and the result is capped at 1000, so 400 becomes 700 and 800 becomes
  // 1000.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(weight, 1000));
}

}  // namespace vel::text
