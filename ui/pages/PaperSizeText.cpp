// Paper size texts and the custom size parsers.
#include "ui/pages/PaperSizeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/profile.h"

namespace vel::pages {

namespace {

// Inches are parsed only while they stay far from any size a printer takes, so that the single
// precision rounding below is always defined.
constexpr double kLargestInches = 1.0e6;

// Copies each char into one char16_t with no decoding; the callers pass digits, separators and
// profile text.
std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The typed text as plain ASCII (at most kMaxTypedSize characters); anything else becomes a
// character that ends a number.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  // Only the first kMaxTypedSize characters are read, so a longer text is judged by those alone.
  for (const char16_t c : text.substr(0, kMaxTypedSize)) {
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return narrow;
}

// True when no digit follows position `at`: what follows the number is a unit ("216mm") or
// nothing, never more of a number that was not read ("7,5" where the point is the separator).
bool NoDigitFrom(const std::string& text, std::size_t at) {
  // Only ASCII digits count here; blanks, letters, signs and the '?' that Narrow puts for other
  // characters may follow the number.
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      return false;
    }
  }
  return true;
}

// Accepts leading whitespace (space, and tab through carriage return), one optional sign and a run
// of digits; an empty text, or anything else before the first digit, gives nullopt. Text after the
// digits is allowed only when it holds no digit, so "216 mm" gives 216 and "210.5" gives none.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') {
    return std::nullopt;
  }
  // Larger numbers stop growing: any of them is out of every range, and the caller may still
  // multiply by 1000.
  constexpr std::int64_t kLargest = 1'000'000'000'000;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kLargest);
  }
  if (!NoDigitFrom(text, i)) {
    return std::nullopt;
  }
  // A negative result such as "-5" is returned as read; the caller's range check refuses it.
  return negative ? -value : value;
}

}  // namespace

std::u16string FormatCustomSize(std::uint32_t value, std::uint32_t unit,
                                std::u16string_view decimal) {
  // Micrometres round to the nearest millimetre, halves up: 215900 gives (215900 + 500) / 1000 =
  // 216. The sum is taken in 64 bits, so it cannot wrap even for the largest uint32.
  if (unit == kUnitMicrometre) {
    return Widen(std::to_string((static_cast<std::uint64_t>(value) + 500) / 1000));
  }
  // Hundredths split into whole inches and a two-digit remainder: 850 gives "8", the separator,
  // "50"; 5 gives "0" and "05". The buffer holds two digits and the terminator.
  char hundredths[4];
  std::snprintf(hundredths, sizeof hundredths, "%02u", static_cast<unsigned>(value % 100));
  return Widen(std::to_string(value / 100)) + std::u16string(decimal) + Widen(hundredths);
}

std::optional<std::uint32_t> ParseCustomSize(std::u16string_view text,
                                             std::uint32_t unit,
                                             std::u16string_view decimal,
                                             std::uint32_t minimum,
                                             std::uint32_t maximum) {
  // Millimetres: 216 typed becomes 216000 micrometres, tested against the range in 64 bits before
  // the narrowing cast.
  if (unit == kUnitMicrometre) {
    const std::optional<std::int64_t> millimetres = ParseWholeNumber(Narrow(text));
    if (!millimetres) {
      return std::nullopt;
    }
    const std::int64_t micrometres = *millimetres * 1000;
    // minimum and maximum widen to int64 here, so a negative or saturated count is compared
    // exactly and refused.
    if (micrometres < minimum || micrometres > maximum) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(micrometres);
  }
  // Only the first occurrence of the separator becomes '.', so "8,5,5" reads as 8.5 followed by
  // ",5", which the digit check then refuses.
  std::u16string typed(text.substr(0, kMaxTypedSize));
  if (!decimal.empty()) {
    const std::size_t at = typed.find(decimal);
    if (at != std::u16string::npos) {
      typed.replace(at, decimal.size(), u".");
    }
  }
  const std::string narrow = Narrow(typed);
  char* end = nullptr;
  // strtod skips leading blanks and stops at the first character it cannot use; end marks that
  // place.
  const double inches = std::strtod(narrow.c_str(), &end);
  // Refused when nothing was read, a digit follows the number, or the value is infinite, NaN,
  // negative or above kLargestInches.
  if (end == narrow.c_str() ||
      !NoDigitFrom(narrow, static_cast<std::size_t>(end - narrow.c_str())) ||
      !std::isfinite(inches) || inches < 0 || inches > kLargestInches) {
    return std::nullopt;
  }
  // The product is taken in float, then rounded half up by adding 0.5 before truncation: "8,5"
  // with a comma separator reads 8.5, the product is 850.0, and 850.5 truncates to 850.
  const double hundredths = static_cast<double>(static_cast<float>(inches) * 100.0F) + 0.5;
  // Testing the rounded double against [minimum, maximum + 1) keeps exactly the values whose
  // truncation lands in [minimum, maximum]: with maximum 1700, 1700.9 is taken as 1700 and 1701.0
  // is refused.
  if (hundredths < minimum || hundredths >= static_cast<double>(maximum) + 1.0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(hundredths);
}

std::uint32_t StepCustomSize(std::uint32_t value,
                             std::uint32_t unit,
                             int delta,
                             std::uint32_t minimum,
                             std::uint32_t maximum) {
  // A delta of 1 or more steps up; zero and any negative delta step down.
  const std::int64_t direction = delta >= 1 ? 1 : -1;
  std::int64_t next = static_cast<std::int64_t>(value);
  if (unit == kUnitMicrometre) {
    next += direction * 1000;
  } else {
    next += direction * 10;
    // Inches snap down to a whole tenth after the step: 853 up gives 863 then 860, down gives 843
    // then 840. Below zero the remainder is negative, so -7 becomes 0.
    next -= next % 10;
  }
  // Clamping happens in 64 bits, so a step below zero or past the bounds lands on the bound before
  // the cast.
  if (next < minimum) {
    next = minimum;
  }
  if (next > maximum) {
    next = maximum;
  }
  return static_cast<std::uint32_t>(next);
}

std::u16string FormatSizeText(const SizeTextInput& input, std::u16string_view decimal,
                              const SizeWords& words) {
  // Orientation picks which dimension comes first, and swap then reverses that choice.
  const double smaller = std::min(input.width, input.height);
  const double larger = std::max(input.width, input.height);
  double first = input.landscape ? larger : smaller;
  double second = input.landscape ? smaller : larger;
  if (input.swap) {
    std::swap(first, second);
  }
  const auto number = [&](double inches) {
    char buffer[64];
    if (!input.in_inches) {
      // Millimetres are the inches times 25.4, printed with no decimals: 8.5 gives 215.9 and so
      // "216".
      std::snprintf(buffer, sizeof buffer, "%1.0lf", inches * 25.4);
      return Widen(buffer);
    }
    // Two decimals are printed, then trailing zeros and a bare point are dropped: 8.50 gives
    // "8.5", 11.00 gives "11". The size > 1 guards keep at least one character.
    std::snprintf(buffer, sizeof buffer, "%1.2lf", inches);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
      while (text.size() > 1 && text.back() == '0') {
        text.pop_back();
      }
      if (text.size() > 1 && text.back() == '.') {
        text.pop_back();
      }
    }
    std::u16string wide;
    for (const char c : text) {
      // Each '.' becomes the whole separator string, which may be longer than one character.
      if (c == '.') {
        wide += decimal;
      } else {
        wide.push_back(static_cast<char16_t>(c));
      }
    }
    return wide;
  };
  return number(first) + words.by + number(second) +
         (input.in_inches ? words.inches : words.millimetres);
}

// Stored choice 1 is inches and 2 is millimetres; any other value, 0 included, defers to the
// profile, where a missing iMeasure reads as 0 and so gives millimetres.
bool MeasureInInches(std::uint16_t measure) {
  if (measure == 1) {
    return true;
  }
  if (measure == 2) {
    return false;
  }
  return GetProfileIntA("intl", "iMeasure", 0) == 1;
}

std::u16string SystemDecimal() {
  // The separator is read into 8 zeroed bytes, so a longer profile value is cut.
  char buffer[8] = {};
  (void)GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer);
  return Widen(buffer);
}

}  // namespace vel::pages
