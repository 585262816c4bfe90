// The kernel-mode character translator, its code-page table and the engine-semaphore lock.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "framework/core/GSemaphore.h"
#include "platform/CallLog.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GKernelModeCharTranslator.h"
#include "winnt/GKernelModeSemaphore.h"

namespace {

using vel::test::WinntTest;

// The character in a code page, as the C library's converter writes it.
std::string Encode(char16_t character, const char* code_page) {
  // Converts from UTF-16LE to the named code page; if iconv_open cannot make the converter it
  // returns (iconv_t)-1 and the helper answers an empty string, which the callers' size assertion
  // then rejects.
  iconv_t converter = iconv_open(code_page, "UTF-16LE");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return {};
  }
  // Low byte first, as UTF-16LE needs: for U+3042 this gives {0x42, 0x30}.
  char in[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
  char out[8] = {};
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  const std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  // On success the result is the bytes between out and out_at; a failed conversion also gives an
  // empty string.
  return result == static_cast<std::size_t>(-1) ? std::string() : std::string(out, out_at);
}

TEST(CodePageForCharSetTest, MapsEachCharacterSetNumber) {
  const struct {
    std::uint32_t char_set;
    std::uint32_t code_page;
  } cases[] = {{4, 1252},  {5, 1250},  {6, 1254},  {7, 1253}, {8, 1255}, {9, 1256},
               {12, 1257}, {14, 1251}, {15, 874},  {17, 932}, {18, 936}, {19, 936},
               {20, 949},  {21, 949},  {22, 1361}, {23, 950}, {0, 0},    {1, 0},
               {3, 0},     {10, 0},    {13, 0},    {16, 0},   {24, 0},   {0xFFFFFFFF, 0}};
  // Every listed number outside the mapped ones, including 0 and 0xFFFFFFFF, must give code page
  // 0.
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageForCharSet(c.char_set), c.code_page) << c.char_set;
  }
}

using GKernelModeCharTranslatorTest = WinntTest;

// Callers pass double-byte codes as lead * 256 + trail; both bytes are converted together.
TEST_F(GKernelModeCharTranslatorTest, RegressionDoubleByteCodesConvertBothBytes) {
  GKernelModeCharTranslator translator;
  const char16_t hiragana_a = u'\u3042';
  const std::string bytes = Encode(hiragana_a, "CP932");
  ASSERT_EQ(bytes.size(), 2u);
  // The first byte iconv wrote becomes the high half, matching the lead * 256 + trail form the
  // translator takes and returns.
  const auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                               static_cast<unsigned char>(bytes[1]));
  EXPECT_EQ(translator.ToMultiByte(hiragana_a, 17), code);
  EXPECT_EQ(translator.ToWide(code, 17), hiragana_a);
  // A single-byte character of the same code page.
  EXPECT_EQ(translator.ToMultiByte(u'A', 17), 0x41);
  EXPECT_EQ(translator.ToWide(0x41, 17), u'A');
  // Half-width katakana are single bytes above 0x7F in code page 932.
  EXPECT_EQ(translator.ToWide(0xB1, 17), u'\uFF71');
}

TEST_F(GKernelModeCharTranslatorTest, CharacterSetZeroUsesTheSystemCodePage) {
  GKernelModeCharTranslator translator;
  // Character set 0 maps to code page 0 in the table, so these results come from the system code
  // page instead.
  EXPECT_EQ(translator.ToMultiByte(u'\u00E9', 0), 0xE9);  // code page 1252
  EXPECT_EQ(translator.ToWide(0x80, 0), u'\u20AC');
  EXPECT_EQ(translator.ToMultiByte(u'\u0416', 14), 0xC6);  // Cyrillic in 1251
}

TEST_F(GKernelModeCharTranslatorTest, ALockWithoutAnEngineSemaphoreReportsFailure) {
  GKernelModeSemaphore lock;
  ASSERT_TRUE(lock.IsValid());
  // Acquire and Release answer 0 on success, and a second Acquire on the same thread must also
  // succeed.
  EXPECT_EQ(lock.Acquire(), 0);
  EXPECT_EQ(lock.Acquire(), 0);  // re-entrant
  EXPECT_EQ(lock.Release(), 0);
  EXPECT_EQ(lock.Release(), 0);

  // Skip no calls and fail the next one, so only the second lock's engine semaphore is refused.
  vel::platform::FailCalls("EngCreateSemaphore", 0, 1);
  GKernelModeSemaphore failed;
  EXPECT_FALSE(failed.IsValid());
  // A lock whose semaphore was never made still answers: Acquire gives nonzero and Release gives
  // kReleaseFailed rather than 0.
  EXPECT_NE(failed.Acquire(), 0);
  EXPECT_EQ(failed.Release(), vel::kReleaseFailed);
}

}  // namespace
