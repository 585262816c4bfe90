// The driver work space as the Configure tab shows and reads it: a number of hundredths shown as
// a decimal number with two places and the locale's decimal separator ("11.57", or "11,57" with a
// comma separator), and the text a user typed read back into hundredths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Characters of the edit that count.
inline constexpr std::size_t kWorkSpaceTextLimit = 7;

// "<v / 100><separator><v % 100 as two digits>".
std::u16string FormatWorkSpace(std::uint16_t hundredths, char16_t separator);

// The text (its first kWorkSpaceTextLimit characters) read as a decimal number with the separator
// as decimal point, times 100 plus one half, truncated. Text that is no number, a number whose
// hundredths are not finite or lie outside minimum..maximum give `fallback`.
std::int32_t ParseWorkSpace(std::u16string_view text, char16_t separator, std::int32_t minimum,
                            std::int32_t maximum, std::int32_t fallback);

}  // namespace vel
