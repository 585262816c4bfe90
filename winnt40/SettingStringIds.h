// The string ids of velres that name the values of the accessory and layout settings. Any other
// value answers -1.
#pragma once

#include <cstdint>

namespace vel {

std::int32_t OutputAccessoryStringId(std::uint16_t value);
std::int32_t MailboxModeStringId(std::uint16_t value);
std::int32_t InputAccessoryStringId(std::uint16_t value);
std::int32_t BookletStringId(std::uint16_t value);
std::int32_t PageOrderStringId(std::uint16_t value);
// "Off", "On".
std::int32_t OffOnStringId(std::uint16_t value);
// "No", "Yes".
std::int32_t NoYesStringId(std::uint16_t value);

}  // namespace vel
