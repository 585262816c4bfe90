// GRangeBinding: a binding of a 16-bit attribute of the settings whose limits come from a range
// attribute of the printer configuration.
#pragma once

#include <cstdint>

#include "winnt40/GAttributeBinding.h"

class GRangeBinding : public GAttributeBinding {
 public:
  // Without a range: maximum 32767, minimum, step and default 0.
  static constexpr std::int16_t kMaximumWithoutRange = 32767;

  GRangeBinding(GUISession* session, std::uint32_t key, std::uint32_t range_key)
      : GAttributeBinding(session, key), range_key_(range_key) {}

  std::int16_t GetMaximum();
  std::int16_t GetMinimum();
  std::int16_t GetStep();
  std::int16_t GetDefault();

  std::uint32_t RangeKey() const { return range_key_; }

 protected:
  std::uint32_t range_key_;
};
