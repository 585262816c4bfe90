// GAttributeBinding: reads and announced writes of the bound key.
#include "winnt40/GAttributeBinding.h"

#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

// Without a session nothing is written and the answer is 0. Otherwise the settings' own answer is
// passed through.
std::int32_t GAttributeBinding::SetValue(std::uint16_t value) {
  return session_ != nullptr ? session_->GetSettings().SetValue(key_, value) : 0;
}

bool GAttributeBinding::HasChanged() {
  return session_ != nullptr && session_->GetSettings().HasChanged(key_);
}

// Goes through the base's keyed read, so a missing session or key gives 0.
std::uint16_t GAttributeBinding::GetValue() {
  return GBinding::GetValue(key_);
}
