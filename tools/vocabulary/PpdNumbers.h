// Numbers as a PPD writes them.
#pragma once

#include <string>

namespace vel::vocabulary {

// A length in points to two decimals, trailing zeros and point dropped ("612", "278.88").
[[nodiscard]] std::string PointsText(double points);

}  // namespace vel::vocabulary
