// Font measures through the engine's transform: the tangent table, lengths, escapements of
// stand-in fonts, the width scale, external leading and the weight with simulated bold.
#include "winnt/FontMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "platform/engine/EngineFonts.h"
#include "tests/support/SfntBuilder.h"
#include "tests/support/TempDir.h"

namespace vel::text {
namespace {

namespace engine = vel::platform::engine;

// Each font made through the engine goes back through DeleteFontObject when its holder leaves
// scope, so a failed ASSERT that returns early from a test still frees the font.
struct FontDeleter {
  void operator()(FONTOBJ* font) const { engine::DeleteFontObject(font); }
};
using Font = std::unique_ptr<FONTOBJ, FontDeleter>;

// Entry i holds the tangent of i - 0.5 degrees in 16.16 fixed point, rounded down; for example
// entry 1 is floor(tan 0.5° × 65536). The ends are fixed: 0 at the start and the largest 32-bit
// value at entry 91.
TEST(FontMeasuresTest, TangentTableFollowsTheTangent) {
  EXPECT_EQ(kTangentTable[0], 0);
  EXPECT_EQ(kTangentTable[91], 2147483647);
  for (int i = 1; i <= 90; ++i) {
    const double tangent = std::tan((i - 0.5) * 3.14159265358979323846 / 180.0) * 65536.0;
    EXPECT_EQ(kTangentTable[i], static_cast<std::int32_t>(std::floor(tangent))) << i;
  }
}

TEST(FontMeasuresTest, CeilingLengths) {
  const struct {
    std::int32_t x, y;
    std::int64_t length;
  } cases[] = {{0, 0, 0},        {0, -7, 7},          {5, 0, 5},           {3, 4, 5},
               {-3, 4, 5},       {1, 1, 2},           {10000, 1, 10001},   {100, 100, 142},
               {40000, 40000, 56569},                  // above 16 bits: not cut
               {INT32_MIN, INT32_MIN, 3037000500LL}};  // 2^31 x sqrt 2, rounded up
  for (const auto& c : cases) {
    EXPECT_EQ(CeilingLength(c.x, c.y), c.length) << c.x << "," << c.y;
  }
}

// Angles run in whole degrees from the +y axis toward +x, so (5760, 0) is 90 and (0, -5760) is
// 180; the zero vector gives 0.
TEST(FontMeasuresTest, EscapementsOfVectors) {
  const struct {
    std::int32_t x, y;
    std::int32_t angle;
  } cases[] = {
      {0, 5760, 0},       {5760, 0, 90},      {0, -5760, 180},    {-5760, 0, 270},
      {100, 100, 45},     {100, -100, 135},   {-100, -100, 225},  {-100, 100, 315},
      {0, 0, 0},          {1, 5760, 0},       {-1, 5760, 0},      // a tiny tilt rounds to 0
      {2880, 4988, 30},   {4988, 2880, 60},
      // Beyond 16 bits: both are halved until they fit.
      {2000000, 2000000, 45}, {-3000000, 0, 270},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapementOfVector(c.x, c.y), c.angle) << c.x << "," << c.y;
  }
  // Against the arctangent, every whole degree.
  for (int degrees = 0; degrees < 360; ++degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const auto x = static_cast<std::int32_t>(std::lround(30000 * std::sin(radians)));
    const auto y = static_cast<std::int32_t>(std::lround(30000 * std::cos(radians)));
    EXPECT_EQ(EscapementOfVector(x, y), degrees);
  }
}

// A spec with no path gives the raster font, whose em height is 12 at each escapement.
TEST(FontMeasuresTest, StandInFontsAtTheFourEscapements) {
  for (const int escapement : {0, 90, 180, 270}) {
    engine::FontSpec spec;  // the raster font
    spec.escapement = escapement;
    Font font(engine::CreateFontObject(spec));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(EscapementAngle(font.get()), escapement);
    EXPECT_EQ(EmHeight(font.get()), 12);
    EXPECT_EQ(WidthScale(font.get()), 1.0F);  // not TrueType
  }
}

TEST(FontMeasuresTest, TrueTypeEmHeightAndWidthScale) {
  test::TempDir root;
  const std::string path = root.File("test.ttf");
  const auto bytes = test::MakeTestFont();
  // The test font is written to a file because the engine loads TrueType fonts by path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const struct {
    double em, width, escapement;
    std::int32_t em_height;
    float scale;
  } cases[] = {{50, 1, 0, 50, 1.0F},  {50, 2, 0, 50, 2.0F},   {100, 0.5, 90, 100, 0.5F},
               {50, 1, 30, 50, 1.0F}, {2000, 1, 0, 2000, 1.0F}};
  // The em height follows the requested pixels, the width scale follows the width factor, and the
  // escapement passes through unchanged.
  for (const auto& c : cases) {
    engine::FontSpec spec;
    spec.path = path;
    spec.em_pixels = c.em;
    spec.width = c.width;
    spec.escapement = c.escapement;
    Font font(engine::CreateFontObject(spec));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(EmHeight(font.get()), c.em_height) << c.em;
    EXPECT_NEAR(WidthScale(font.get()), c.scale, 0.001) << c.em << " " << c.width;
    EXPECT_EQ(EscapementAngle(font.get()), static_cast<std::int32_t>(c.escapement));
  }
  // A font of no height: the vertical length is 0, and the scale 1.0.
  engine::FontSpec flat;
  flat.path = path;
  flat.em_pixels = 0;
  Font font(engine::CreateFontObject(flat));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(EmHeight(font.get()), 0);
  EXPECT_EQ(WidthScale(font.get()), 1.0F);
}

TEST(FontMeasuresTest, ExternalLeading) {
  IFIMETRICS ifi{};
  ifi.fwdUnitsPerEm = 2048;
  ifi.fwdMacAscender = 1900;
  ifi.fwdWinAscender = 1638;
  ifi.fwdWinDescender = 410;
  ifi.fwdMacDescender = -500;
  ifi.fwdMacLineGap = 67;  // gap 1900 - 1638 - 410 + 500 + 67 = 419
  // The leading is the gap scaled to the em and rounded up: 419 × 50 = 20950, and 20950 / 2048 =
  // 10.23 becomes 11.
  EXPECT_EQ(ExternalLeading(ifi, 50), (419 * 50 + 2047) / 2048);
  EXPECT_EQ(ExternalLeading(ifi, 0), 0);
  ifi.fwdMacLineGap = -1000;  // negative: none
  EXPECT_EQ(ExternalLeading(ifi, 50), 0);
  ifi.fwdMacLineGap = 67;
  ifi.fwdUnitsPerEm = 0;  // no units per em: none, and no division
  EXPECT_EQ(ExternalLeading(ifi, 50), 0);
}

// These cases fit simulated bold adding 300 and capping at 1000; for example 800 gives 1000, not
// 1100.
TEST(FontMeasuresTest, WeightWithSimulatedBold) {
  EXPECT_EQ(InstanceWeight(800, true), 1000);
  EXPECT_EQ(InstanceWeight(400, true), 700);
  EXPECT_EQ(InstanceWeight(400, false), 400);
  EXPECT_EQ(InstanceWeight(700, true), 1000);
}

}  // namespace
}  // namespace vel::text
