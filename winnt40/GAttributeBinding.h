// GAttributeBinding: a binding of one 16-bit attribute of the settings.
#pragma once

#include <cstdint>

#include "winnt40/GBinding.h"

class GAttributeBinding : public GBinding {
 public:
  GAttributeBinding(GUISession* session, std::uint32_t key) : GBinding(session), key_(key) {}

  // Writes the value under the bound key (announced; 0 when the key is missing).
  std::int32_t SetValue(std::uint16_t value) override;
  // True when the session holds a change record for the bound key.
  bool HasChanged() override;
  // The value under the bound key, 0 when absent.
  std::uint16_t GetValue() override;
  using GBinding::GetValue;

  std::uint32_t Key() const { return key_; }

 protected:
  std::uint32_t key_;
};
