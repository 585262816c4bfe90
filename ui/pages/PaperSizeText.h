// The texts of paper sizes on the Paper tab and in the Custom Paper Size dialog, and the parsing
// of what a person types into the dialog's width and height edits.
//
// Custom sizes are held in hundredths of an inch (unit 0) or micrometres (unit 3). Typed numbers
// are parsed wide (whole millimetres as a 64-bit integer, inches as a double) and tested against
// the allowed range before they are narrowed, so that no typed number can wrap into the range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel::pages {

inline constexpr std::uint32_t kUnitHundredthInch = 0;
inline constexpr std::uint32_t kUnitMicrometre = 3;

// At most this many characters of an edit are read.
inline constexpr std::size_t kMaxTypedSize = 16;

// A custom size value as the edit shows it: whole millimetres ((value + 500) / 1000) in unit 3,
// "<inches><separator><hundredths, two digits>" in unit 0.
std::u16string FormatCustomSize(std::uint32_t value, std::uint32_t unit,
                                std::u16string_view decimal);

// The typed text as a value of the unit, or none when it is no number or the value lies outside
// [minimum, maximum]. Millimetres are read as a whole number (leading blanks, a sign, digits)
// times 1000; inches with the first decimal separator taken as the point ("%f" style), times 100,
// rounded half up at single precision as the edit always has ("8,505" gives 851 where the comma
// is the separator). A digit after the number refuses the text (a unit may follow: "216mm"):
// "7,5" where the point is the separator, or "210.5" millimetres, is no number rather than 7 or
// 210.
std::optional<std::uint32_t> ParseCustomSize(std::u16string_view text,
                                             std::uint32_t unit,
                                             std::u16string_view decimal,
                                             std::uint32_t minimum,
                                             std::uint32_t maximum);

// One up-down step: 1 mm in unit 3, 0.1 inch in unit 0 (where the result is cut down to a whole
// tenth), up for a delta of at least 1, else down; clamped to [minimum, maximum].
std::uint32_t StepCustomSize(std::uint32_t value,
                             std::uint32_t unit,
                             int delta,
                             std::uint32_t minimum,
                             std::uint32_t maximum);

// The words of the paper size text: " by ", " inches", " mm.".
struct SizeWords {
  std::u16string by;
  std::u16string inches;
  std::u16string millimetres;
};

// What the paper size text shows of one paper.
struct SizeTextInput {
  double width = 0;   // inches
  double height = 0;  // inches
  bool landscape = false;
  bool in_inches = true;
  // Two or six pages per sheet on the effective paper: the numbers change places.
  bool swap = false;
};

// "<first> by <second> inches" (or " mm."): the smaller dimension first in portrait, the larger in
// landscape. Inches with two decimals, trailing zeros and a bare point cut; millimetres whole; the
// point given as the system's decimal separator.
std::u16string FormatSizeText(const SizeTextInput& input, std::u16string_view decimal,
                              const SizeWords& words);

// The measurement of the paper size texts for a stored choice (285): 1 inches, 2 millimetres,
// 0 the system's ("iMeasure" of "intl": 1 inches, anything else millimetres).
bool MeasureInInches(std::uint16_t measure);
// The system's decimal separator ("sDecimal" of "intl", "." when missing).
std::u16string SystemDecimal();

}  // namespace vel::pages
