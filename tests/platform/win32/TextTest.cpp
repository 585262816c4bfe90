// Text services of the Win32 stand-in: formatted print, code page 1252, MulDiv, string helpers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "platform/win32/text.h"

namespace {

TEST(Win32TextTest, FormattedPrintConversions) {
  WCHAR buffer[64];
  // The return is the number of characters written without the terminator: "Settings:12" is 11.
  EXPECT_EQ(wsprintfW(buffer, u"%s:%lu", u"Settings", DWORD{12}), 11);
  EXPECT_EQ(std::u16string(buffer), u"Settings:12");
  // %u takes the full unsigned range, %02lu pads with zeros to two places, %X prints upper-case
  // hex and %x lower-case.
  wsprintfW(buffer, u"%u|%d|%02lu|%04X|%x", 4000000000u, -17, DWORD{7}, 0x3Bu, 0xABCu);
  EXPECT_EQ(std::u16string(buffer), u"4000000000|-17|07|003B|abc");
  // %hs reads a narrow string inside the wide format and %c a wide character; %05d puts the sign
  // ahead of the zero padding.
  wsprintfW(buffer, u"[%5d][%-5d][%05d][%hs][%c][%%]", 42, 42, -42, "narrow", u'W');
  EXPECT_EQ(std::u16string(buffer), u"[   42][42   ][-0042][narrow][W][%]");
  wsprintfW(buffer, u"%d %d", INT_MIN, INT_MAX);
  EXPECT_EQ(std::u16string(buffer), u"-2147483648 2147483647");
}

TEST(Win32TextTest, BoundedPrintCutsAtTheBuffer) {
  WCHAR buffer[6];
  // With room for 6, five characters and the terminator fit, and the return is 5, not the 8 the
  // source holds.
  EXPECT_EQ(wnsprintfW(buffer, 6, u"%s", u"abcdefgh"), 5);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  // A zero-sized buffer has no room even for the terminator, so the call returns -1.
  EXPECT_EQ(wnsprintfW(buffer, 0, u"x"), -1);
  // The unbounded form stops at the platform's 1024 characters.
  std::u16string long_text(2000, u'x');
  // The buffer is larger than the cap, so the cut at 1023 comes from the limit and not from the
  // buffer.
  std::u16string big(2048, u'?');
  EXPECT_EQ(wsprintfW(big.data(), u"%s", long_text.c_str()), 1023);
  EXPECT_EQ(big[1023], 0);
}

TEST(Win32TextTest, MulDivRoundsHalfAwayFromZeroAndReportsOverflow) {
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {2550, 254, 300, 2159},  // 2159.0
      {5, 1, 2, 3},            // 2.5 -> 3
      {-5, 1, 2, -3},          // -2.5 -> -3
      {5, -1, 2, -3},
      {-5, -1, -2, -3},
      {7, 1, 3, 2},                          // 2.33
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 2, 1, -1},                   // overflow
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},  // 2^31 does not fit
      {1, 1, 0, -1},         // divisor 0
  };
  // Results round half away from zero, e.g. 7 * 1 / 3 = 2.33 gives 2 and 5 * 1 / 2 = 2.5 gives 3;
  // overflow and a zero divisor both give -1.
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(Win32TextTest, CodePage1252BothWays) {
  const char narrow[] = "A\x80\x9F\xE9\x81";
  WCHAR wide[8];
  // The length -1 makes the NUL part of the input, so five bytes plus NUL give 6.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 8), 6);
  EXPECT_EQ(std::u16string(wide), u"A\u20AC\u0178\u00E9\u0081");
  // With an explicit length of 5 and no output buffer the call returns the 5 characters it would
  // write, with no terminator counted.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, narrow, 5, nullptr, 0), 5);  // size probe

  char back[8];
  BOOL used = TRUE;
  // used is set TRUE beforehand, so the FALSE afterwards shows the call wrote it.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 8, nullptr, &used), 6);
  EXPECT_STREQ(back, narrow);
  EXPECT_EQ(used, FALSE);
  // A character that 1252 cannot hold becomes the default character.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4E00b", 3, back, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(back, 3), "a?b");
  EXPECT_EQ(used, TRUE);
}

TEST(Win32TextTest, ConversionErrors) {
  WCHAR wide[2];
  SetLastError(0);
  // "abc" with its terminator needs 4 characters and the buffer holds 2, so the call returns 0.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Code page 932 is rejected as a parameter error rather than converted.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  char narrow[2];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Win32TextTest, StringHelpers) {
  WCHAR buffer[4];
  // lstrcpynW copies at most count - 1 characters, terminates, and returns the destination.
  EXPECT_EQ(lstrcpynW(buffer, u"printer", 4), buffer);
  EXPECT_EQ(std::u16string(buffer), u"pri");
  EXPECT_EQ(lstrlenW(buffer), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrcmpiW(u"Letter", u"LETTER"), 0);
  // Case is folded beyond ASCII too, so e-acute matches its capital form.
  EXPECT_EQ(lstrcmpiW(u"\u00E9t\u00E9", u"\u00C9T\u00C9"), 0);
  EXPECT_LT(lstrcmpiW(u"A4", u"b"), 0);
  // When one string is a prefix of the other, the longer one sorts greater.
  EXPECT_GT(lstrcmpiW(u"Legal", u"Leg"), 0);
  EXPECT_EQ(lstrcmpiA("WinNT", "WINNT"), 0);
  EXPECT_NE(lstrcmpiA("WinNT", "LanmanNT"), 0);
}

TEST(Win32TextTest, LastErrorIsPerThread) {
  SetLastError(1234);
  DWORD seen = 99;
  std::thread other([&] {
    // A new thread starts with its own last error of 0, and its SetLastError(5) leaves the main
    // thread's 1234 untouched.
    seen = GetLastError();
    SetLastError(5);
  });
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
