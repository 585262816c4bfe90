// Reading settings and configuration entries: the object under a key in a group, and the number
// a value or range attribute holds.
#pragma once

#include <cstdint>

class GBaseObject;

namespace vel {

// The object under `key` in `group`, searched as the group searches (depth first in a
// composite); null for a null group or a key it does not hold.
GBaseObject* FindSetting(const GBaseObject* group, std::uint32_t key);

// The number of a value attribute (its unsigned 16 bits, 0 to 65535) or of a range attribute (its
// current value, signed 16 bits); false, and `value` unchanged, for null and any other object. A
// setting whose meaning is a signed number stored in a value attribute (an angle) is narrowed by
// its reader: the attribute itself holds an unsigned number.
bool ReadSetting(const GBaseObject* attribute, std::int32_t& value);
// The same for the object under `key` in `group`.
bool ReadSetting(const GBaseObject* group, std::uint32_t key, std::int32_t& value);

// The number of a value or range attribute, or `fallback` for anything else.
std::int32_t SettingOr(const GBaseObject* attribute, std::int32_t fallback);
// The same for the object under `key` in `group`.
std::int32_t SettingOr(const GBaseObject* group, std::uint32_t key, std::int32_t fallback);

}  // namespace vel
