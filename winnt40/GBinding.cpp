// GBinding: access bits and plain reads of the sheet's settings.
#include "winnt40/GBinding.h"

#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

std::uint32_t GBinding::GetAccessBits() {
  return session_ != nullptr ? session_->GetAccessBits() : 0U;
}

std::uint16_t GBinding::GetValue(std::uint32_t key) {
  return session_ != nullptr ? session_->GetSettings().ValueOr(key, 0) : 0;
}
