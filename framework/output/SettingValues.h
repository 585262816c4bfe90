// Reading job settings and configuration entries: the 16-bit value of a value or range attribute
// and the text of a string attribute, found by key in a group (a job-settings group, a
// configuration).
#pragma once

#include <cstdint>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/SettingRead.h"

namespace vel {

// The 16 bits of a value attribute or a range attribute (a range's -1 reads 65535); false (and
// `value` unchanged) for anything else. The back ends write these settings as 16-bit fields.
inline bool ReadSettingValue(const GBaseObject* object, std::uint16_t& value) {
  std::int32_t number = 0;
  if (!ReadSetting(object, number)) {
    return false;
  }
  value = static_cast<std::uint16_t>(number);
  return true;
}

// The value of the setting `key` of `group`, or `fallback` when there is none.
inline std::uint16_t SettingValueOr(const GBaseObject* group, std::uint32_t key,
                                    std::uint16_t fallback) {
  std::uint16_t value = fallback;
  return ReadSettingValue(FindSetting(group, key), value) ? value : fallback;
}

// The text of a string attribute, or null.
inline const RWCString* SettingText(const GBaseObject* object) {
  const auto* s = dynamic_cast<const GStringAttribute*>(object);
  return s != nullptr ? &s->GetValue() : nullptr;
}

}  // namespace vel
