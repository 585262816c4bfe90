// The string ids of velres that name the values of the accessory and layout settings. Any other
// value answers -1.
#pragma once

#include <cstdint>

class GSettingsRef;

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

// Through an enumeration of the configuration: the accessory's string id when the enumeration
// offers the accessory index (211 output accessories, 214 input accessories), -1 when it does not
// (or the index has no text), 65535 when the configuration has no such enumeration.
std::int32_t OfferedOutputAccessoryStringId(const GSettingsRef& configuration, std::uint16_t value);
std::int32_t OfferedInputAccessoryStringId(const GSettingsRef& configuration, std::uint16_t value);

}  // namespace vel
