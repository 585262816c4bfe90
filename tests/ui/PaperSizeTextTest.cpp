// The paper size texts and the custom size parsers: display in both units and with both decimal
// separators, typed numbers with their range test before narrowing, up-down steps, and the size
// text's order, trimming and units.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/profile.h"
#include "ui/pages/PaperSizeText.h"

namespace vel::pages {
namespace {

// Bounds in hundredths of an inch: 300 is 3.00 in and 1700 is 17.00 in, so "2.99" (299) and
// "17.01" (1701) fall outside, while "17.004" rounds to 1700 and is accepted.
constexpr std::uint32_t kMin = 300;   // hundredths of an inch
constexpr std::uint32_t kMax = 1700;
// The same bounds in micrometres, 3 × 25400 and 17 × 25400, so "76" mm (76000) and "432" mm
// (432000) are refused while "216" (216000) passes.
constexpr std::uint32_t kMinUm = 76200;  // micrometres
constexpr std::uint32_t kMaxUm = 431800;

TEST(CustomSizeTextTest, ShowsBothUnits) {
  // Micrometres show as whole millimetres rounded to nearest: 215900 is 215.9 mm and gives "216",
  // 215499 is 215.499 and gives "215". Hundredths keep two decimals with the given separator.
  EXPECT_EQ(FormatCustomSize(215900, kUnitMicrometre, u"."), u"216");
  EXPECT_EQ(FormatCustomSize(215499, kUnitMicrometre, u"."), u"215");
  EXPECT_EQ(FormatCustomSize(850, kUnitHundredthInch, u"."), u"8.50");
  EXPECT_EQ(FormatCustomSize(850, kUnitHundredthInch, u","), u"8,50");
  EXPECT_EQ(FormatCustomSize(1405, kUnitHundredthInch, u"."), u"14.05");
  // The largest 32-bit value, 4294967295 µm, is 4294967.295 mm and is expected to print as
  // "4294967".
  EXPECT_EQ(FormatCustomSize(0xFFFFFFFF, kUnitMicrometre, u"."), u"4294967");
}

TEST(CustomSizeTextTest, ParsesTypedNumbersWideBeforeTheRangeTest) {
  struct Case {
    std::u16string text;
    std::uint32_t unit;
    std::u16string decimal;
    std::optional<std::uint32_t> expected;
  };
  // The wide parse matters for negatives too: -4,294,867 mm times 1000, wrapped modulo 2^32, would
  // be 100,296 µm, inside 76200..431800, yet it is refused. Inch fractions round to the nearest
  // hundredth, so 8.505 gives 851.
  const Case cases[] = {
      {u"8,505", kUnitHundredthInch, u",", 851},
      {u"8.505", kUnitHundredthInch, u".", 851},
      {u"8.5", kUnitHundredthInch, u",", 850},  // the point is no separator here: "8"
      // A separator that is not the user's leaves digits unread: refused, never 7.00 or 210 mm.
      {u"7,5", kUnitHundredthInch, u".", std::nullopt},
      {u"7,5", kUnitHundredthInch, u",", 750},
      {u"8.5 in.", kUnitHundredthInch, u".", 850},
      {u"210.5", kUnitMicrometre, u".", std::nullopt},
      {u"210,5", kUnitMicrometre, u",", std::nullopt},
      {u"  14", kUnitHundredthInch, u".", 1400},
      {u"17.004", kUnitHundredthInch, u".", 1700},
      {u"17.01", kUnitHundredthInch, u".", std::nullopt},
      {u"2.99", kUnitHundredthInch, u".", std::nullopt},
      {u"-8.5", kUnitHundredthInch, u".", std::nullopt},
      {u"1e300", kUnitHundredthInch, u".", std::nullopt},
      {u"nan", kUnitHundredthInch, u".", std::nullopt},
      {u"inf", kUnitHundredthInch, u".", std::nullopt},
      {u"abc", kUnitHundredthInch, u".", std::nullopt},
      {u"", kUnitHundredthInch, u".", std::nullopt},
      {u"216", kUnitMicrometre, u".", 216000},
      {u"216mm", kUnitMicrometre, u".", 216000},
      {u"+100", kUnitMicrometre, u".", 100000},
      {u"76", kUnitMicrometre, u".", std::nullopt},  // below the smallest size
      {u"432", kUnitMicrometre, u".", std::nullopt},
      // 4,295,067 mm is 99,704 micrometres once multiplied in 32 bits: never in range.
      {u"4295067", kUnitMicrometre, u".", std::nullopt},
      {u"-4294867", kUnitMicrometre, u".", std::nullopt},
      {u"9999999999999999", kUnitMicrometre, u".", std::nullopt},
      {u"x1", kUnitMicrometre, u".", std::nullopt},
  };
  for (const Case& c : cases) {
    // The UTF-16 text is narrowed one code unit per char for the trace; the cases are plain ASCII.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // Each case gets the bounds of its own unit.
    const bool mm = c.unit == kUnitMicrometre;
    EXPECT_EQ(ParseCustomSize(c.text, c.unit, c.decimal, mm ? kMinUm : kMin, mm ? kMaxUm : kMax),
              c.expected);
  }
}

TEST(CustomSizeTextTest, StepsStayOnTenthsAndInTheRange) {
  struct Case {
    std::uint32_t value;
    std::uint32_t unit;
    int delta;
    std::uint32_t expected;
  };
  // Inch steps move one tenth whatever the delta's size: 850 with 3 gives 860, and 857 gives 860
  // up and 840 down, both 850 moved by a tenth. Results clamp, so 305 down gives 300. Millimetre
  // steps add 1000 µm (215900 to 216900) and clamp the same way.
  const Case cases[] = {
      {857, kUnitHundredthInch, 1, 860},    {857, kUnitHundredthInch, -1, 840},
      {850, kUnitHundredthInch, 3, 860},    {1695, kUnitHundredthInch, 1, 1700},
      {1700, kUnitHundredthInch, 1, 1700},  {305, kUnitHundredthInch, -1, 300},
      {215900, kUnitMicrometre, 1, 216900}, {76500, kUnitMicrometre, -1, kMinUm},
      {431800, kUnitMicrometre, 1, kMaxUm},
  };
  for (const Case& c : cases) {
    const bool mm = c.unit == kUnitMicrometre;
    EXPECT_EQ(StepCustomSize(c.value, c.unit, c.delta, mm ? kMinUm : kMin, mm ? kMaxUm : kMax),
              c.expected)
        << c.value << " " << c.delta;
  }
}

TEST(PaperSizeTextTest, OrdersTrimsAndNamesTheUnits) {
  // The separator between the sides, the inch suffix and the millimetre suffix.
  const SizeWords words{u" by ", u" inches", u" mm."};
  struct Case {
    SizeTextInput input;
    std::u16string decimal;
    std::u16string expected;
  };
  // By the cases, the input holds two sides in inches, then three flags. With the first and third
  // clear the shorter side comes first; either set puts the longer first. The second picks inches;
  // clear, each side becomes rounded millimetres: 8.27 × 25.4 = 210.06 gives 210. Inch text drops
  // trailing zeros.
  const Case cases[] = {
      {{8.5, 11, false, true, false}, u".", u"8.5 by 11 inches"},
      {{11, 8.5, false, true, false}, u".", u"8.5 by 11 inches"},
      {{8.5, 11, true, true, false}, u".", u"11 by 8.5 inches"},
      {{8.5, 11, false, true, true}, u".", u"11 by 8.5 inches"},
      {{8.5, 11, false, true, false}, u",", u"8,5 by 11 inches"},
      {{8.27, 11.69, false, true, false}, u".", u"8.27 by 11.69 inches"},
      {{7.25, 10.5, false, true, false}, u".", u"7.25 by 10.5 inches"},
      {{8.27, 11.69, false, false, false}, u".", u"210 by 297 mm."},
      {{8.5, 11, true, false, false}, u".", u"279 by 216 mm."},
      {{0, 0, false, true, false}, u".", u"0 by 0 inches"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSizeText(c.input, c.decimal, words), c.expected);
  }
}

TEST(PaperSizeTextTest, MeasureFollowsTheChoiceOrTheSystem) {
  // The profile is reset before and after, so values from other tests can't steer the answers and
  // the ones written here don't outlast the test.
  platform::ResetProfile();
  platform::SetProfileString(u"intl", u"iMeasure", u"1");
  // Choice 0 follows the system's iMeasure ("1" gives inches, "0" millimetres); choice 1 gives
  // inches under both system values.
  EXPECT_TRUE(MeasureInInches(0));
  EXPECT_TRUE(MeasureInInches(1));
  EXPECT_FALSE(MeasureInInches(2));
  platform::SetProfileString(u"intl", u"iMeasure", u"0");
  EXPECT_FALSE(MeasureInInches(0));
  EXPECT_TRUE(MeasureInInches(1));
  platform::SetProfileString(u"intl", u"sDecimal", u",");
  EXPECT_EQ(SystemDecimal(), u",");
  platform::ResetProfile();
}

}  // namespace
}  // namespace vel::pages
