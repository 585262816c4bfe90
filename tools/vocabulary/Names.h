// Names as print systems compare them: letters ignoring case, everything else as it is.
#pragma once

#include <string>
#include <string_view>

namespace vel::vocabulary {

// Whether two names are the same ignoring the case of ASCII letters.
[[nodiscard]] bool SameName(std::string_view a, std::string_view b);

// The name in lower case (ASCII letters only).
[[nodiscard]] std::string Lower(std::string_view text);

}  // namespace vel::vocabulary
