// GFeatureTipBinding: whether a feature's Feature Tip button shows, from the state and message id
// that a rule left in the UI-state group.
//
// Hidden (2) while the settings may not be changed; with state 1 shown (0) unless the message is
// the marker 11902; otherwise shown only for the notes 5300 to 5399, which show without a
// conflict.
#pragma once

#include <cstdint>

#include "winnt40/GBinding.h"

class GFeatureTipBinding : public GBinding {
 public:
  GFeatureTipBinding(GUISession* session, std::uint32_t state_key, std::uint32_t message_key)
      : GBinding(session), state_key_(state_key), message_key_(message_key) {}

  std::int32_t GetState() override;
  // The message id in the UI state (0 when absent).
  std::uint16_t GetMessageId();
  std::uint16_t GetTipState();

  std::uint32_t StateKey() const { return state_key_; }
  std::uint32_t MessageKey() const { return message_key_; }

 private:
  std::uint32_t state_key_;
  std::uint32_t message_key_;
};
