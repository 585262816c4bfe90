// Job titles as the printer's PJL takes them.
#include "tools/vocabulary/PjlNames.h"

#include <gtest/gtest.h>

namespace vel::vocabulary {
namespace {

TEST(JobNameTest, TitlesBecomePrintableAsciiWithTheirLettersKept) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Rechnung f\u00fcr M\u00fcller", "Rechnung fuer Mueller"},
      {"Stra\u00dfe \u00c4rger \u00d6l", "Strasse Aerger Oel"},
      {"caf\u00e9 \u0141\u00f3d\u017a \u0160koda \u00e5", "cafe Lodz Skoda a"},
      {"\u201cQuote\u201d \u2013 a\u2026 20\u20ac", "'Quote' - a... 20EUR"},
      {"say \"hi\"\ttab\x01", "say 'hi'tab"},
      {"\u041e\u0442\u0447\u0435\u0442 1", "????? 1"},
      {"bad \xff\xc3 utf", "bad ?? utf"},
      {"\xe0\x80\xaf overlong", "??? overlong"},
  };
  for (const auto& c : cases) EXPECT_EQ(PjlJobName(c.title), c.name) << c.title;
  // The limit never cuts a transliteration in two.
  EXPECT_EQ(PjlJobName("ab\u00fc", 3), "ab");
  EXPECT_EQ(PjlJobName(std::string(200, 'x')).size(), 80u);
}

}  // namespace
}  // namespace vel::vocabulary
