// GFeatureTipBinding: the visibility rule of a Feature Tip.
#include "winnt40/GFeatureTipBinding.h"

#include "resources/ResourceIds.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace {

// The tip state value handled as a conflict.
constexpr std::uint16_t kConflict = 1;
// Message ids 5300 to 5399 show even without a conflict.
constexpr std::uint16_t kFirstNote = 5300;
constexpr std::uint16_t kLastNote = 5399;

}  // namespace

std::uint16_t GFeatureTipBinding::GetMessageId() {
  return session_ != nullptr ? session_->GetUIState().ValueOr(message_key_, 0) : 0;
}

std::uint16_t GFeatureTipBinding::GetTipState() {
  return session_ != nullptr ? session_->GetUIState().ValueOr(state_key_, 0) : 0;
}

// Examples: state 0 with message 5310 is enabled, state 0 with message 4000 is hidden, and state 1
// with message 4000 is enabled.
std::int32_t GFeatureTipBinding::GetState() {
  if ((GetAccessBits() & 1U) != 0) {
    return kHidden;
  }
  const std::uint16_t message = GetMessageId();
  if (GetTipState() == kConflict) {
    return message == IDS_NO_TIP ? kHidden : kEnabled;
  }
  return message >= kFirstNote && message <= kLastNote ? kEnabled : kHidden;
}
