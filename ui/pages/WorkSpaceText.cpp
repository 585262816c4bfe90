// Formatting and reading of the driver work space's text.
#include "ui/pages/WorkSpaceText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/win32/text.h"

namespace vel {

std::u16string FormatWorkSpace(std::uint16_t hundredths, char16_t separator) {
  char16_t whole[16] = {};
  char16_t part[16] = {};
  (void)wsprintfW(whole, u"%d", static_cast<int>(hundredths / 100));
  (void)wsprintfW(part, u"%02d", static_cast<int>(hundredths % 100));
  std::u16string text(whole);
  text.push_back(separator);
  text.append(part);
  return text;
}

std::int32_t ParseWorkSpace(std::u16string_view text, char16_t separator, std::int32_t minimum,
                            std::int32_t maximum, std::int32_t fallback) {
  // The number is read as a scanf "%f" would read it (leading blanks, a sign, digits with a
  // point, an exponent), but without the process locale: only the point is a decimal point.
  std::string narrow;
  for (char16_t c : text.substr(0, kWorkSpaceTextLimit)) {
    if (c == separator) {
      c = u'.';
    }
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  std::size_t start = narrow.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) {
    return fallback;
  }
  bool negative = false;
  if (narrow[start] == '+' || narrow[start] == '-') {
    negative = narrow[start] == '-';
    ++start;
  }
  double number = 0;
  const char* first = narrow.data() + start;
  const char* last = narrow.data() + narrow.size();
  // A second sign after the first is no number.
  if (first == last || *first == '+' || *first == '-') {
    return fallback;
  }
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc()) {
    return fallback;
  }
  // The whole text is the number: anything after it (another separator than this locale's, more
  // digits after it) would be dropped, and so would a third decimal.
  if (std::string_view(end, static_cast<std::size_t>(last - end))
          .find_first_not_of(" \t\n\v\f\r") != std::string_view::npos) {
    return fallback;
  }
  const char* point = std::find(first, end, '.');
  const char* decimals = point;
  while (decimals != end && decimals + 1 != end && decimals[1] >= '0' && decimals[1] <= '9') {
    ++decimals;
  }
  if (point != end && decimals - point > 2) {
    return fallback;
  }
  const double hundredths = (negative ? -number : number) * 100.0 + 0.5;
  // Only a finite value inside the range is converted: anything else is no work space.
  if (!std::isfinite(hundredths) || hundredths <= static_cast<double>(minimum) - 1.0 ||
      hundredths >= static_cast<double>(maximum) + 1.0) {
    return fallback;
  }
  const auto value = static_cast<std::int32_t>(hundredths);
  return value >= minimum && value <= maximum ? value : fallback;
}

}  // namespace vel
