// The print path's paths in the engine's form: figures, runs of lines and of Bézier points, closes,
// and the storage of one path serving the next without anything of it left over.
#include "tools/velpdf/EngineSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::velpdf {
namespace {

using pdfin::Path;
using pdfin::PathPart;
using platform::engine::PathSpec;
using Kind = PathPart::Kind;

PathPart Move(double x, double y) { return PathPart{Kind::kMove, {{x, y}}}; }
PathPart Line(double x, double y) { return PathPart{Kind::kLine, {{x, y}}}; }
PathPart Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
  return PathPart{Kind::kCurve, {{x1, y1}, {x2, y2}, {x3, y3}}};
}
PathPart Close() { return PathPart{Kind::kClose, {}}; }

// A spec written out: per figure "start [L or B points]... closed", in whole pixels times 16.
std::string Describe(const PathSpec& spec) {
  std::string text;
  for (const auto& figure : spec) {
    text += "(" + std::to_string(figure.start.x) + "," + std::to_string(figure.start.y) + ")";
    for (const auto& run : figure.runs) {
      text += run.beziers ? " B" : " L";
      for (const POINTFIX& p : run.points) {
        text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
      }
    }
    text += figure.closed ? " closed; " : "; ";
  }
  return text;
}

TEST(EngineSinkTest, PathsBecomeFiguresAndRunsWithNothingLeftOfThePathBefore) {
  struct Case {
    const char* name;
    Path path;
    const char* expected;
  };
  const Case cases[] = {
      {"runs of lines and curves in one figure",
       {Move(0, 0), Line(1, 0), Line(2, 0), Curve(2, 1, 3, 1, 3, 2), Line(0, 2)},
       "(0,0) L 16,0 32,0 B 32,16 48,16 48,32 L 0,32; "},
      {"two figures, the first closed",
       {Move(0, 0), Line(1, 0), Line(1, 1), Close(), Move(2, 2), Curve(3, 2, 3, 3, 2, 3)},
       "(0,0) L 16,0 16,16 closed; (32,32) B 48,32 48,48 32,48; "},
      {"moves only", {Move(1, 1), Move(2, 2), Close()}, ""},
      {"a lone move, and a segment after a close",
       {Move(5, 5), Move(0, 0), Line(1, 0), Close(), Line(0, 1)},
       "(0,0) L 16,0 closed; (0,0) L 0,16; "},
      {"a segment with no move starts at the origin", {Line(1, 1)}, "(0,0) L 16,16; "},
      {"a move left at the end", {Move(0, 0), Line(0.5, 0), Move(9, 9)}, "(0,0) L 8,0; "},
  };
  // Each case converted fresh, then all of them in turn into one spec (large after small and
  // small after large), both ways alike.
  PathSpec reused;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PathSpec fresh;
      ToPathSpec(c.path, fresh);
      EXPECT_EQ(Describe(fresh), c.expected);
      ToPathSpec(c.path, reused);
      EXPECT_EQ(Describe(reused), c.expected);
    }
  }
}

}  // namespace
}  // namespace vel::velpdf

namespace vel::velpdf {
namespace {

// A picture of 3 x 2 pixels from its six colours (0xRRGGBB).
pdfin::Picture PictureOf(const std::vector<std::uint32_t>& pixels) {
  pdfin::Picture picture;
  picture.width = 3;
  picture.height = 2;
  for (std::uint32_t c : pixels) {
    picture.rgb.push_back(static_cast<std::uint8_t>(c >> 16));
    picture.rgb.push_back(static_cast<std::uint8_t>(c >> 8));
    picture.rgb.push_back(static_cast<std::uint8_t>(c));
  }
  return picture;
}

// A picture goes out at the depth its pixels need: one bit for two colours (whatever they are,
// the first pixel's colour index 0), eight for greys, RGB for anything else.
TEST(EngineSinkTest, APictureGoesOutAtTheDepthItsPixelsNeed) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pixels;
    ULONG format;
    std::uint32_t zero;  // the two colours of a one-bit picture
    std::uint32_t one;
  };
  const Case cases[] = {
      {"all white", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, BMF_1BPP,
       0xFFFFFF, 0xFFFFFF},
      {"black text on white", {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF}, BMF_1BPP, 0xFFFFFF, 0},
      {"two colours", {0xFF0000, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF}, BMF_1BPP,
       0xFF0000, 0x0000FF},
      {"three greys", {0xFFFFFF, 0, 0x808080, 0, 0, 0}, BMF_8BPP, 0, 0},
      {"grey then colour late", {0xFFFFFF, 0, 0x808080, 0, 0, 0x808081}, BMF_24BPP, 0, 0},
      {"colours", {0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0}, BMF_24BPP, 0, 0},
  };
  const auto colour = [](const std::uint8_t* c) {
    return static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureDepth depth = DepthOf(PictureOf(c.pixels));
    EXPECT_EQ(depth.format, c.format);
    if (c.format == BMF_1BPP) {
      EXPECT_EQ(colour(depth.colours[0]), c.zero);
      EXPECT_EQ(colour(depth.colours[1]), c.one);
    }
  }
}

// A side past the driver's 16-bit rectangles wrapped, and the picture printed as a black box or
// not at all: it is sent shrunk by a whole step, each pixel the mean of those it stands for.
TEST(EngineSinkTest, APictureSideTooLongForTheDriverIsShrunk) {
  pdfin::Picture picture;
  picture.width = 5;
  picture.height = 1;
  picture.rgb = {0, 0, 0, 30, 60, 90, 60, 120, 180, 255, 255, 255, 101, 0, 0};
  const pdfin::Picture shrunk = ShrunkToSide(picture, 2);
  EXPECT_EQ(shrunk.width, 2);  // a step of 3: two pixels of 3 and 2
  EXPECT_EQ(shrunk.height, 1);
  EXPECT_EQ(shrunk.rgb, (std::vector<std::uint8_t>{30, 60, 90, 178, 128, 128}));
}

TEST(EngineSinkTest, APictureOfManyTonesForAGreyPrinterIsGreyLevelsWithinItsBounds) {
  // 4 x 2 pixels: red, green, blue, white over black, grey, white, black.
  pdfin::Picture picture;
  picture.width = 4;
  picture.height = 2;
  picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                 0,   0, 0, 100, 100, 100, 255, 255, 255, 0, 0, 0};
  struct Case {
    const char* name;
    std::int32_t most_width, most_height;
    std::vector<std::uint8_t> levels;  // the grey picture's, row after row
  } const cases[] = {
      // Red, green and blue weigh 30, 59 and 11 in 100, as the driver weighs them.
      {"within its own size", 4, 2, {76, 150, 28, 255, 0, 100, 255, 0}},
      {"half as wide", 2, 2, {113, 142, 50, 128}},
      {"one pixel", 1, 1, {108}},
      {"bounds past its size", 9, 9, {76, 150, 28, 255, 0, 100, 255, 0}},
  };
  for (const Case& c : cases) {
    const pdfin::Picture grey = GreyLevelsWithin(picture, c.most_width, c.most_height);
    std::vector<std::uint8_t> levels;
    for (std::size_t i = 0; i < grey.rgb.size(); i += 3) {
      EXPECT_TRUE(grey.rgb[i] == grey.rgb[i + 1] && grey.rgb[i] == grey.rgb[i + 2]) << c.name;
      levels.push_back(grey.rgb[i]);
    }
    EXPECT_EQ(static_cast<std::size_t>(grey.width) * grey.height, levels.size()) << c.name;
    EXPECT_EQ(levels, c.levels) << c.name;
  }
}

}  // namespace
}  // namespace vel::velpdf
