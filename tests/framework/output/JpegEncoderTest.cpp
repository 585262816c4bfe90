// Baseline JPEG coding of pixel rows, judged by libjpeg: sizes and components as given, samples
// close to the rows, rows not given and rows past the height, and sizes that cannot be coded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/output/JpegEncoder.h"
#include "tests/support/JpegPicture.h"

namespace vel {
namespace {

// A smooth picture (what JPEG is for): sample (x, y, c), ramps that never wrap.
std::uint8_t Smooth(std::uint32_t x, std::uint32_t y, int c) {
  return static_cast<std::uint8_t>(30 + (x + y) / 2 + static_cast<std::uint32_t>(c) * 30);
}

test::JpegPicture Decoded(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  const std::optional<test::JpegPicture> picture = test::DecodeJpeg(bytes, &why);
  EXPECT_TRUE(picture.has_value()) << why;
  return picture.value_or(test::JpegPicture{});
}

TEST(JpegEncoderTest, PicturesDecodeToTheirSizeAndCloseToTheirSamples) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    int components;
    int quality;
    int largest_error;
  };
  // Sizes that are and are not multiples of 8, one pixel, grey and RGB, several qualities.
  for (const Case& c : {Case{1, 1, 3, 85, 4}, Case{9, 17, 1, 85, 6}, Case{203, 101, 3, 85, 12},
                        Case{64, 64, 1, 100, 2}, Case{40, 24, 3, 30, 24}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                 std::to_string(c.components) + " at " + std::to_string(c.quality));
    std::vector<std::uint8_t> bytes;
    JpegEncoder encoder(c.width, c.height, c.components, c.quality, bytes);
    ASSERT_TRUE(encoder.Valid());
    std::vector<std::uint8_t> row(c.width * c.components);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        for (int k = 0; k < c.components; ++k) row[x * c.components + k] = Smooth(x, y, k);
      }
      encoder.AddRow(row.data());
    }
    encoder.Finish();
    const test::JpegPicture picture = Decoded(bytes);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_EQ(picture.components, c.components);
    EXPECT_EQ(picture.warnings, 0);
    int largest = 0;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        for (int k = 0; k < c.components; ++k) {
          const int got = picture.samples[(y * c.width + x) * c.components + k];
          largest = std::max(largest, std::abs(got - Smooth(x, y, k)));
        }
      }
    }
    EXPECT_LE(largest, c.largest_error);
  }
}

TEST(JpegEncoderTest, RowsNotGivenRepeatTheLastAndRowsPastTheHeightAreIgnored) {
  std::vector<std::uint8_t> bytes;
  JpegEncoder encoder(16, 20, 1, 90, bytes);
  const std::vector<std::uint8_t> dark(16, 30);
  const std::vector<std::uint8_t> light(16, 220);
  for (int y = 0; y < 5; ++y) encoder.AddRow(dark.data());
  encoder.AddRow(light.data());
  encoder.Finish();
  encoder.AddRow(dark.data());  // after the end: nothing
  const test::JpegPicture picture = Decoded(bytes);
  ASSERT_EQ(picture.height, 20u);
  EXPECT_NEAR(picture.samples[0], 30, 3);
  EXPECT_NEAR(picture.samples[16 * 19 + 15], 220, 3);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes.back(), 0xD9);

  // Rows past the height are not coded: the picture is the same without them.
  std::vector<std::uint8_t> again;
  JpegEncoder longer(16, 2, 1, 90, again);
  std::vector<std::uint8_t> exact;
  JpegEncoder two(16, 2, 1, 90, exact);
  for (int y = 0; y < 2; ++y) {
    longer.AddRow(light.data());
    two.AddRow(light.data());
  }
  longer.AddRow(dark.data());
  longer.Finish();
  two.Finish();
  EXPECT_EQ(again, exact);
}

TEST(JpegEncoderTest, SizesAndComponentsThatCannotBeCodedWriteNothing) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    int components;
  };
  for (const Case& c : {Case{0, 5, 1}, Case{5, 0, 3}, Case{65536, 1, 1}, Case{1, 70000, 3},
                        Case{4, 4, 2}, Case{4, 4, 4}}) {
    std::vector<std::uint8_t> bytes;
    JpegEncoder encoder(c.width, c.height, c.components, 85, bytes);
    EXPECT_FALSE(encoder.Valid());
    const std::vector<std::uint8_t> row(16, 0);
    encoder.AddRow(row.data());
    encoder.Finish();
    EXPECT_TRUE(bytes.empty()) << c.width << " x " << c.height << " x " << c.components;
  }
}

}  // namespace
}  // namespace vel
