// GBinding: the model half of a control group: one or two attributes of the sheet's settings,
// reached through the UI session. The wrapper (GWrapper) shows what its binding holds and follows
// the binding's state.
#pragma once

#include <cstdint>

class GUISession;

class GBinding {
 public:
  // What GetState answers.
  static constexpr std::int32_t kEnabled = 0;
  static constexpr std::int32_t kDisabled = 1;
  static constexpr std::int32_t kHidden = 2;

  explicit GBinding(GUISession* session) : session_(session) {}
  GBinding(const GBinding&) = delete;
  GBinding& operator=(const GBinding&) = delete;
  virtual ~GBinding() = default;

  // 0 enabled, 1 disabled, 2 hidden.
  virtual std::int32_t GetState() { return kEnabled; }
  // The session's access bits: bit 0 set means the settings may not be changed.
  virtual std::uint32_t GetAccessBits();
  virtual std::int32_t SetValue(std::uint16_t /*value*/) { return 0; }
  virtual bool HasChanged() { return false; }
  virtual std::uint16_t GetValue() { return 0; }

  // Any key of the settings (0 when absent).
  std::uint16_t GetValue(std::uint32_t key);
  GUISession* Session() const { return session_; }

 protected:
  GUISession* session_;
};
