// The JPEG header reader: size, components and coding of well-formed headers, which of them a
// printer takes, and headers that are cut short or malformed.
#include "framework/pipeline/JpegFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/JpegHeaders.h"

namespace {

using vel::test::JpegHeader;
using vel::test::JpegHeaderSpec;

// Each case builds a header from a JpegHeaderSpec, where unset fields keep the spec's defaults,
// and then checks three things. The reader must accept it, the frame's size and component count
// must match the spec, and IsPrintableJpeg must give the expected answer. Width and height are
// compared with the spec, not with literals.
TEST(JpegFrameTest, HeadersTellSizeComponentsAndWhetherAPrinterTakesThem) {
  struct Case {
    const char* name;
    JpegHeaderSpec spec;
    bool printable;
  };
  const Case cases[] = {
      {"grey", {.width = 300, .height = 200, .components = 1}, true},
      {"YCbCr behind JFIF", {.components = 3}, true},
      {"YCbCr by its ids", {.components = 3, .jfif = false}, true},
      {"Adobe says YCbCr", {.components = 3, .jfif = false, .adobe_transform = 1}, true},
      {"Adobe says RGB", {.components = 3, .adobe_transform = 0}, false},
      {"RGB ids, no marker", {.components = 3, .jfif = false, .first_id = 'R'}, false},
      {"CMYK", {.components = 4, .adobe_transform = 2}, false},
      {"progressive", {.components = 3, .frame = 0xC2}, false},
      {"extended sequential", {.components = 1, .frame = 0xC1}, false},
      {"12-bit", {.components = 1, .precision = 12}, false},
  };
  for (const Case& c : cases) {
    // Tags each failure with the case name, since every case runs inside one test.
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = JpegHeader(c.spec);
    vel::JpegFrame frame;
    // An ASSERT inside the loop returns from the whole test, so a header that fails to read also
    // skips the cases after it.
    ASSERT_TRUE(vel::ReadJpegFrame(file.data(), file.size(), frame));
    EXPECT_EQ(frame.width, c.spec.width);
    EXPECT_EQ(frame.height, c.spec.height);
    EXPECT_EQ(frame.components, c.spec.components);
    // In this table a printable header is a baseline frame with 8-bit precision and either one
    // component or YCbCr. YCbCr is recognised from JFIF, from the component ids or from Adobe
    // transform 1. RGB, CMYK, progressive, extended and 12-bit frames are not printable.
    EXPECT_EQ(vel::IsPrintableJpeg(frame), c.printable);
  }
}

TEST(JpegFrameTest, CutOrMalformedHeadersAreNotRead) {
  const std::vector<std::uint8_t> good = JpegHeader({});
  vel::JpegFrame frame;
  // Every cut before the frame header's end.
  const std::size_t frame_end = good.size() - 6;
  for (std::size_t size = 0; size < frame_end; ++size) {
    EXPECT_FALSE(vel::ReadJpegFrame(good.data(), size, frame)) << "cut at " << size;
  }
  struct Patch {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // The frame segment starts at offset 20. Its bytes are the marker at +0..1, the length at +2..3,
  // the precision at +4, the height at +5..6, the width at +7..8 and the component count at +9.
  const std::size_t sof = 2 + 18;  // SOI, JFIF
  // Offset 1 is the second byte of the start-of-image marker. Offsets 4 and 5 are the JFIF
  // segment's big-endian length: 0x7F in the high byte reaches far past the file, and 0x01 in the
  // low byte gives a length of 1. Nine components need more bytes than the header holds.
  const Patch patches[] = {
      {"no start of image", 1, 0xD9},
      {"bytes between markers", sof, 0x00},
      {"a marker longer than the file", 4, 0x7F},
      {"a length below its own two bytes", 5, 0x01},
      {"height 0", sof + 6, 0x00},
      {"no component", sof + 9, 0x00},
      {"more components than the header holds", sof + 9, 9},
  };
  for (const Patch& p : patches) {
    // Each patch starts from a fresh copy of the good header, so only one fault is present at a
    // time.
    std::vector<std::uint8_t> bad = good;
    bad[p.at] = p.value;
    // The height is two big-endian bytes, so both are cleared to make it 0 whatever the default
    // height is.
    if (p.at == sof + 6) bad[sof + 5] = 0;  // the height's high byte too
    EXPECT_FALSE(vel::ReadJpegFrame(bad.data(), bad.size(), frame)) << p.name;
  }
  // The scan starts, or the image ends, before any frame.
  const std::vector<std::uint8_t> scan_first = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
  EXPECT_FALSE(vel::ReadJpegFrame(scan_first.data(), scan_first.size(), frame));
  // A null buffer with a nonzero size must be refused, not read.
  EXPECT_FALSE(vel::ReadJpegFrame(nullptr, 10, frame));
}

}  // namespace
