// GRangeBinding: the limits of the bound value from the configuration's range attribute.
#include "winnt40/GRangeBinding.h"

#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

std::int16_t GRangeBinding::GetMaximum() {
  // The value is preset to the fallback and the getter's status is ignored, so the preset value is
  // what is answered when no range is read.
  std::int16_t value = kMaximumWithoutRange;
  if (session_ != nullptr) {
    (void)session_->GetConfiguration().GetRangeMaximum(range_key_, &value);
  }
  return value;
}

std::int16_t GRangeBinding::GetMinimum() {
  // The minimum, step and default all fall back to 0.
  std::int16_t value = 0;
  if (session_ != nullptr) {
    (void)session_->GetConfiguration().GetRangeMinimum(range_key_, &value);
  }
  return value;
}

std::int16_t GRangeBinding::GetStep() {
  std::int16_t value = 0;
  if (session_ != nullptr) {
    (void)session_->GetConfiguration().GetRangeStep(range_key_, &value);
  }
  return value;
}

std::int16_t GRangeBinding::GetDefault() {
  std::int16_t value = 0;
  if (session_ != nullptr) {
    (void)session_->GetConfiguration().GetRangeValue(range_key_, &value);
  }
  return value;
}
