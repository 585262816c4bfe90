// The pieces the page filters share.
#include "framework/pipeline/PageFilterParts.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GTransformAttribute.h"

namespace vel {

std::int16_t TruncateToShort(float value) {
  // NaN is handled first because every comparison with NaN is false, so it would pass both range
  // checks below.
  if (std::isnan(value)) {
    return 0;
  }
  // Values at or beyond the limits are clamped before the cast. Inside the range the cast
  // truncates toward zero, so -3.7 gives -3.
  if (value >= static_cast<float>(std::numeric_limits<std::int16_t>::max())) {
    return std::numeric_limits<std::int16_t>::max();
  }
  if (value <= static_cast<float>(std::numeric_limits<std::int16_t>::min())) {
    return std::numeric_limits<std::int16_t>::min();
  }
  return static_cast<std::int16_t>(value);
}

std::int32_t ReduceDegrees(std::int32_t angle) {
  // C++ % keeps the sign of the dividend: -30 % 360 is -30, which is raised to 330, and 720 gives
  // 0.
  const std::int32_t reduced = angle % 360;
  return reduced < 0 ? reduced + 360 : reduced;
}

void ConcatenateCommandTransform(GCommand& command, const GTransformAttribute& page) {
  GState* bundle = command.GetGraphicBundle();
  if (bundle == nullptr) {
    return;
  }
  // The old transform is taken out and held by found, which deletes it when the function returns,
  // after its concatenation has been filed.
  std::unique_ptr<GBaseObject> found(bundle->RemoveByClassId(classid::kGTransformAttribute));
  if (const auto* transform = dynamic_cast<const GTransformAttribute*>(found.get())) {
    bundle->SetAttribute(new (std::nothrow) GTransformAttribute(Concatenate(*transform, page)));
  }
}

}  // namespace vel
