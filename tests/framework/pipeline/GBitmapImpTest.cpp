// Bitmap implementations: row layout, pixel splitting, rows read against Ghostscript's rendering,
// the stored form and restores of damaged records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/GBitmapImp.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GRGBColor.h"
#include "tests/support/FwBitmapFixtures.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/JpegHeaders.h"

namespace {

using vel::test::Bytes;
using vel::test::BytesEqual;
using vel::test::Carrier;
using vel::test::HexBytes;

// An owned copy of `pixels` as a top-down (or bottom-up) image of the given size.
std::unique_ptr<GBitmapImp> Image(std::uint8_t bits, std::int16_t width, std::int16_t height,
                                  const Bytes& pixels, std::uint8_t alignment = 1,
                                  std::int32_t bottom_up = 0, GPaletteTable* palette = nullptr,
                                  std::int32_t has_masks = 0, std::uint32_t red = 0,
                                  std::uint32_t green = 0, std::uint32_t blue = 0) {
  // An empty pixel vector gives a null buffer rather than a zero-length array; otherwise the bytes
  // are copied into a new[] array handed to the image.
  auto* data = pixels.empty() ? nullptr : new std::uint8_t[pixels.size()];
  if (data != nullptr) {
    std::memcpy(data, pixels.data(), pixels.size());
  }
  // Only the depth, size, alignment, palette, row order and masks vary; every other argument is
  // zero, so these images are neither segmented nor double-sized.
  return std::make_unique<GBitmapImp>(1, data, static_cast<std::uint32_t>(pixels.size()),
                                      alignment, GPoint{0, 0}, GPoint{width, height}, bits, 0, 0,
                                      palette, bottom_up, has_masks, red, green, blue, 0, 0, 0);
}

// The scratch row is 120000 bytes of 0xEE, room for 40000 pixels at 3 bytes each. GetRow returns
// the byte count it wrote and the vector is cut to it, so a refused row comes back empty.
Bytes Row(const GBitmapImp& image, std::int32_t x0, std::int32_t x1, std::int32_t y,
          std::int32_t grey = 0) {
  Bytes row(3 * 40000, 0xEE);
  row.resize(image.GetRow(row.data(), x0, x1, y, grey));
  return row;
}

// Each row is 6 bytes of pixels padded to a stride of 8 by alignment 4. Because bottom_up is 1,
// row 0 is the second stored row: it reads back as 09 08 07 0C 0B 0A, each pixel's stored B, G, R
// turned into R, G, B.
GBaseObject* TwoByTwo24() {
  return Image(24, 2, 2, HexBytes("01 02 03 04 05 06 00 00  07 08 09 0A 0B 0C 00 00"), 4, 1)
      .release();
}

// One sample per construction path: default, owned 24-bit bottom-up, 1-bit with a palette, masked
// 16-bit, top-down 32-bit and a JPEG file.
FW_PERSIST_SAMPLES(
    vel::classid::kGBitmapImp,
    {{"bitmap imp default", [] { return new GBitmapImp; }},
     {"bitmap imp 2 x 2 24-bit", TwoByTwo24},
     {"bitmap imp 1-bit with palette",
      [] { return Image(1, 10, 2, HexBytes("B3 5C 00 00 FF 00 00 00"), 4, 0,
                        new GPaletteTable).release(); }},
     {"bitmap imp 16-bit masks",
      [] {
        // The masks 0xF800, 0x7E0 and 0x1F split each 16-bit pixel into 5 red, 6 green and 5 blue
        // bits.
        return Image(16, 2, 1, HexBytes("FF 7F 00 F8"), 4, 0, nullptr, 1, 0xF800, 0x7E0, 0x1F)
            .release();
      }},
     {"bitmap imp 32-bit top-down", [] {
        return Image(32, 1, 2, HexBytes("01 02 03 04  05 06 07 08"), 4).release();
      }},
     {"bitmap imp JPEG", [] {
        const Bytes file = vel::test::JpegHeader({.width = 40, .height = 30});
        return GBitmapImp::NewJpeg(file.data(), static_cast<std::uint32_t>(file.size()));
      }}});

TEST(GBitmapImpTest, JpegPicturesKeepTheirFileAndGiveNoRows) {
  struct Case {
    const char* name;
    vel::test::JpegHeaderSpec spec;
    bool taken;
  };
  // NewJpeg refuses three kinds of file: a progressive frame (0xC2), four components with Adobe
  // transform 2, and three components with transform 0. One component reports 8 bits and three
  // report 24.
  const Case cases[] = {
      {"grey", {.width = 30, .height = 20, .components = 1}, true},
      {"YCbCr", {.width = 7, .height = 9, .components = 3}, true},
      {"progressive", {.components = 3, .frame = 0xC2}, false},
      {"CMYK", {.components = 4, .adobe_transform = 2}, false},
      {"RGB components", {.components = 3, .adobe_transform = 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = vel::test::JpegHeader(c.spec);
    std::unique_ptr<GBitmapImp> picture(
        GBitmapImp::NewJpeg(file.data(), static_cast<std::uint32_t>(file.size())));
    ASSERT_EQ(picture != nullptr, c.taken);
    if (!c.taken) {
      continue;
    }
    EXPECT_TRUE(picture->IsJpeg());
    GRect bounds;
    picture->GetBounds(bounds);
    EXPECT_EQ(bounds, (GRect{0, 0, static_cast<std::int16_t>(c.spec.width),
                             static_cast<std::int16_t>(c.spec.height)}));
    EXPECT_EQ(picture->GetBitsPerPixel(), c.spec.components == 1 ? 8 : 24);
    // A JPEG picture keeps its file rather than decoded pixels, so GetRow writes nothing for it.
    EXPECT_TRUE(Row(*picture, 0, c.spec.width, 0).empty());
    // Every carrier must restore the same file bytes and an equal key.
    for (Carrier carrier : vel::test::kAllCarriers) {
      GBitmapImp restored;
      EXPECT_FALSE(vel::test::RestoreContentsOf(
                       carrier, vel::test::SaveContentsOf(carrier, *picture), restored)
                       .failed);
      EXPECT_TRUE(restored.IsJpeg());
      EXPECT_TRUE(restored.IsSameKey(picture.get()));
      EXPECT_TRUE(BytesEqual(file, Bytes(restored.GetData(),
                                         restored.GetData() + restored.GetDataSize())));
    }
  }
  // A picture's pixels are not a JPEG picture's file, nor the other way round.
  std::unique_ptr<GBaseObject> pixels(TwoByTwo24());
  const Bytes file = vel::test::JpegHeader({.width = 2, .height = 2});
  std::unique_ptr<GBitmapImp> picture(
      GBitmapImp::NewJpeg(file.data(), static_cast<std::uint32_t>(file.size())));
  // IsSameKey tells a JPEG picture from a pixel image of the same size.
  EXPECT_FALSE(picture->IsSameKey(pixels.get()));
}

TEST(GBitmapImpTest, DamagedJpegRecordsFailTheCarrier) {
  const Bytes file = vel::test::JpegHeader({.width = 40, .height = 30});
  std::unique_ptr<GBitmapImp> picture(
      GBitmapImp::NewJpeg(file.data(), static_cast<std::uint32_t>(file.size())));
  const Bytes good = vel::test::SaveContentsOf(Carrier::kFile, *picture);
  // The root part is 12 bytes, the version word 4, the compression 1; the file comes last.
  const std::size_t file_at = good.size() - file.size();
  struct Patch {
    const char* name;
    std::size_t offset;
    Bytes bytes;
  };
  // Offset 16 follows the 12-byte root part and the 4-byte version word. The byte at file_at + 1
  // is the second byte of the JPEG start marker FF D8, so D9 turns it into the end marker.
  const Patch patches[] = {
      {"another compression", 16, HexBytes("02")},
      {"bounds other than the file's", 29, HexBytes("29")},
      {"a depth other than the file's", 33, HexBytes("08")},
      {"rows of pixels", 64, HexBytes("78 00 00 00")},
      {"not a JPEG file", file_at + 1, HexBytes("D9")},
      {"a progressive file", file_at + 21, HexBytes("C2")},
  };
  for (const Patch& patch : patches) {
    Bytes bytes = good;
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
    GBitmapImp target;
    // Each patch alone must make the restore fail and leave the target with no buffer.
    EXPECT_TRUE(vel::test::RestoreContentsOf(Carrier::kFile, bytes, target).failed) << patch.name;
    EXPECT_EQ(target.GetData(), nullptr) << patch.name;
  }
}

// Row bytes are width x bits rounded up to whole bytes, and the stride rounds that up to the
// alignment. For example, 24 bits at width 10 gives 30 bytes, padded to 32 by alignment 4.
// Alignment 0 behaves like 1 (5 and 5), and width 0 gives 0 and 0.
TEST(GBitmapImpTest, RowBytesAndStrideFollowWidthDepthAndAlignment) {
  struct Case {
    std::uint8_t bits;
    std::int16_t width;
    std::uint8_t alignment;
    std::uint32_t row_bytes;
    std::uint32_t stride;
  };
  const Case cases[] = {{1, 10, 4, 2, 4},  {24, 10, 4, 30, 32}, {4, 3, 2, 2, 2},
                        {8, 5, 0, 5, 5},   {32, 1, 8, 4, 8},    {16, 3, 4, 6, 8},
                        {1, 0, 4, 0, 0}};
  for (const Case& c : cases) {
    GBitmapImp image(1, nullptr, 0, c.alignment, GPoint{0, 0}, GPoint{c.width, 1}, c.bits, 0, 0,
                     nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(image.GetRowBytes(), c.row_bytes) << int{c.bits} << " bits, width " << c.width;
    EXPECT_EQ(image.GetStride(), c.stride) << int{c.bits} << " bits, width " << c.width;
  }
  // A 32-bit image reports a depth of 24 and reads 3 bytes per pixel, so ten columns give 30
  // bytes.
  GBitmapImp deep(1, nullptr, 0, 4, GPoint{0, 0}, GPoint{10, 1}, 32, 0, 0, nullptr, 0, 0, 0, 0, 0,
                  0, 0, 0);
  EXPECT_EQ(deep.GetBitsPerPixel(), 24);
  EXPECT_EQ(deep.GetRowByteCount(0, 10), 30u);
}

// Each channel's masked bits are shifted down and then widened or cut to 8 bits, dropping the low
// bits rather than rounding. For example, 5 bits of 31 give 248, 6 bits of 63 give 252, and 10
// bits of 1 give 0.
TEST(GBitmapImpTest, SplitPixelScalesEachChannelToEightBits) {
  struct Case {
    std::uint8_t bits;
    std::int32_t has_masks;
    std::uint32_t red, green, blue;
    std::uint32_t pixel;
    std::uint8_t r, g, b;
  };
  // Without masks, 16 bits default to 5-5-5 and 32 bits to 8-8-8. A zero mask, or a mask that lies
  // above the pixel's bits such as 0x10000 at 16 bits, gives a channel of 0.
  const Case cases[] = {
      {16, 0, 0, 0, 0, 0x7FFF, 248, 248, 248},                         // default 5-5-5
      {16, 1, 0xF800, 0x7E0, 0x1F, 0x07E0, 0, 252, 0},                 // 6-bit green
      {32, 1, 0x3FF00000, 0xFFC00, 0x3FF, 0x3FFFFFFF, 255, 255, 255},  // 10 bits each
      {32, 1, 0x3FF00000, 0xFFC00, 0x3FF, 0x00100401, 0, 0, 0},        // 1 of 1023: 1 / 4
      {32, 0, 0, 0, 0, 0x00123456, 0x12, 0x34, 0x56},                  // default 8-8-8
      {16, 1, 0, 0x3E0, 0x1F, 0x7FFF, 0, 248, 248},                    // no red bits
      {16, 1, 0x10000, 0x3E0, 0x1F, 0xFFFF, 0, 248, 248},              // red outside the pixel
  };
  for (const Case& c : cases) {
    GBitmapImp image(1, nullptr, 0, 4, GPoint{0, 0}, GPoint{1, 1}, c.bits, 0, 0, nullptr, 0,
                     c.has_masks, c.red, c.green, c.blue, 0, 0, 0);
    // The outputs start at 1, so a channel left unwritten shows up as a failure.
    std::uint8_t r = 1;
    std::uint8_t g = 1;
    std::uint8_t b = 1;
    image.SplitPixel(c.pixel, r, g, b);
    EXPECT_EQ(r, c.r) << std::hex << c.pixel;
    EXPECT_EQ(g, c.g) << std::hex << c.pixel;
    EXPECT_EQ(b, c.b) << std::hex << c.pixel;
  }
}

TEST(GBitmapImpTest, GetRowCasesAtEachDepth) {
  // Four stored rows of eight 8-bit pixels: 00..., 01..., 02..., 03...
  static constexpr char kFourRows[] =
      "00 00 00 00 00 00 00 00  01 01 01 01 01 01 01 01"
      "02 02 02 02 02 02 02 02  03 03 03 03 03 03 03 03";
  struct Case {
    const char* name;
    std::uint8_t bits;
    std::int16_t width;
    std::int16_t height;
    const char* pixels;
    std::int32_t bottom_up;
    std::int32_t x0, x1, y, grey;
    const char* expected;
  };
  // 24-bit grey is (30r + 59g + 11b) / 100: pure red 255 gives 76, that is 0x4C. The 1-bit case
  // reads bits 3 to 10 of B3 5C (1011 0011 0101 1100) as 1001 1010, 0x9A, and bits past x1 in the
  // last output byte are cleared.
  const Case cases[] = {
      {"24-bit pixel", 24, 1, 1, "00 00 FF", 0, 0, 1, 0, 0, "FF 00 00"},
      {"24-bit grey", 24, 1, 1, "00 00 FF", 0, 0, 1, 0, 1, "4C"},
      {"bottom-up first row", 8, 8, 4, kFourRows, 1, 0, 8, 0, 0,
       "03 03 03 03 03 03 03 03"},
      {"bottom-up last row", 8, 8, 4, kFourRows, 1, 2, 4, 3, 0,
       "00 00"},
      {"1-bit unaligned", 1, 16, 1, "B3 5C", 0, 3, 11, 0, 0, "9A"},
      {"1-bit tail cleared", 1, 16, 1, "FF FF", 0, 1, 6, 0, 0, "F8"},
      {"1-bit last byte of the row", 1, 13, 1, "B3 5F", 0, 7, 13, 0, 0, "AC"},
      {"4-bit unaligned", 4, 6, 1, "12 34 56", 0, 1, 4, 0, 0, "23 40"},
      {"4-bit aligned", 4, 6, 1, "12 34 56", 0, 2, 6, 0, 0, "34 56"},
      {"16-bit", 16, 2, 1, "FF 7F 1F 00", 0, 0, 2, 0, 0, "F8 F8 F8  00 00 F8"},
      {"32-bit grey", 32, 1, 1, "00 00 FF 00", 0, 0, 1, 0, 1, "4C"},
      {"columns clamped", 8, 4, 1, "0A 0B 0C 0D", 0, -5, 99, 0, 0, "0A 0B 0C 0D"},
      {"columns reversed", 8, 4, 1, "0A 0B 0C 0D", 0, 3, 1, 0, 0, ""},
      {"row below the image", 8, 4, 1, "0A 0B 0C 0D", 0, 0, 4, 1, 0, ""},
      {"row above the image", 8, 4, 1, "0A 0B 0C 0D", 0, 0, 4, -1, 0, ""},
      {"row past the buffer", 8, 4, 2, "0A 0B 0C 0D", 0, 0, 4, 1, 0, ""},
      {"row partly past the buffer", 24, 2, 1, "01 02 03 04 05", 0, 0, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Alignment 1 makes the stride equal the row bytes, so each case's pixel string is just its
    // rows placed end to end.
    auto image = Image(c.bits, c.width, c.height, HexBytes(c.pixels), 1, c.bottom_up);
    EXPECT_TRUE(BytesEqual(HexBytes(c.expected), Row(*image, c.x0, c.x1, c.y, c.grey)))
        << c.name;
  }
}

// Rows long enough for the 32-, 16- and 8-byte steps and their leftovers, from every starting
// column up to 17 at 1 and 4 bits, against each pixel read on its own.
TEST(GBitmapImpTest, UnalignedRowsEqualEveryPixelReadOneByOne) {
  // The bytes follow i x 151 + 0x5B so that neighbouring bytes differ. Byte 0 is B3 so that the
  // row begins with the same bits as the single-row cases above.
  Bytes pixels(160);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(i * 151 + 0x5B);
  }
  pixels[0] = 0xB3;
  for (const std::uint8_t bits : {std::uint8_t{1}, std::uint8_t{4}}) {
    // The widths need 57 bytes at 1 bit (451 pixels) and 58 at 4 bits (115 pixels), enough for the
    // 32-, 16- and 8-byte steps and a tail.
    const std::int32_t width = bits == 1 ? 451 : 115;
    auto image = Image(bits, static_cast<std::int16_t>(width), 1,
                       Bytes(pixels.begin(), pixels.begin() + (width * bits + 7) / 8));
    for (std::int32_t x0 = 0; x0 < 17; ++x0) {
      for (std::int32_t x1 = x0 + 1; x1 <= width; ++x1) {
        const Bytes row = Row(*image, x0, x1, 0);
        // The output is (x1 - x0) x bits rounded up to whole bytes, starting at bit 0 of its first
        // byte whatever x0 is.
        ASSERT_EQ(row.size(), static_cast<std::size_t>(((x1 - x0) * bits + 7) / 8));
        for (std::int32_t bit = 0; bit < static_cast<std::int32_t>(row.size()) * 8; ++bit) {
          const std::int32_t from = x0 * bits + bit;
          // Source bit `from` counts from the top of byte 0. Bits at or past x1 x bits must come
          // out 0, so padding never carries pixels beyond the span.
          const int source = from < x1 * bits ? (pixels[from / 8] >> (7 - from % 8)) & 1 : 0;
          ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, source)
              << int{bits} << " bits, " << x0 << " to " << x1 << ", bit " << bit;
        }
      }
    }
  }
}

// 24-bit rows and direct-colour rows under every kind of mask give, pixel for pixel, what the
// stored bytes and SplitPixel give, in colour and in grey.
TEST(GBitmapImpTest, DirectColourRowsEqualEveryPixelSplitOnItsOwn) {
  struct Case {
    std::uint8_t bits;
    std::int32_t has_masks;
    std::uint32_t red, green, blue;
  };
  const Case cases[] = {
      {24, 0, 0, 0, 0},
      {16, 0, 0, 0, 0},                              // 5-5-5
      {16, 1, 0xF800, 0x7E0, 0x1F},                  // 5-6-5
      {16, 1, 0xA00F, 0x0F00, 0x40F0},               // gaps in the masks
      {16, 1, 0xFF80, 0x007F, 0},                    // 9 bits, 7 bits, none
      {16, 1, 0x30000, 0xFFFF, 0x8001},              // outside the pixel; 16 bits
      {32, 0, 0, 0, 0},                              // 8-8-8
      {32, 1, 0x3FF00000, 0xFFC00, 0x3FF},           // 10 bits each
      {32, 1, 0xFF000000, 0x00F0F000, 0x0000000F},   // top byte, a gap, 4 bits
      {32, 1, 0x80000001, 0x7F, 0xFFFFFFFF},         // 2 bits far apart; 7; 32
  };
  // Wide enough for every vector step (up to 64 pixels at a time) and a tail.
  constexpr std::int16_t kWidth = 114;
  for (const Case& c : cases) {
    // The 16- and 32-bit pixels are read as little-endian words of 2 or 4 bytes. 24-bit pixels are
    // stored as B, G, R.
    const std::uint32_t bytes_per_pixel = c.bits / 8u;
    Bytes pixels(kWidth * bytes_per_pixel);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>(i * 97 + 0x3D + (i >> 3));
    }
    auto image = Image(c.bits, kWidth, 1, pixels, 1, 0, nullptr, c.has_masks, c.red, c.green,
                       c.blue);
    // Starting columns 0, 1, 3, 8 and 33 shift the vector steps against the pixel grid.
    for (const std::int32_t x0 : {0, 1, 3, 8, 33}) {
      for (std::int32_t grey = 0; grey < 2; ++grey) {
        Bytes expected;
        for (std::int32_t x = x0; x < kWidth; ++x) {
          const std::uint8_t* p = pixels.data() + bytes_per_pixel * x;
          std::uint8_t r = 0;
          std::uint8_t g = 0;
          std::uint8_t b = 0;
          if (c.bits == 24) {
            r = p[2];
            g = p[1];
            b = p[0];
          } else {
            std::uint32_t value = 0;
            for (std::uint32_t k = 0; k < bytes_per_pixel; ++k) {
              value |= std::uint32_t{p[k]} << (8 * k);
            }
            image->SplitPixel(value, r, g, b);
          }
          if (grey != 0) {
            // Grey uses integer division, so the fraction is dropped, the same as in the GetRow
            // cases.
            expected.push_back(static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 100));
          } else {
            expected.insert(expected.end(), {r, g, b});
          }
        }
        ASSERT_TRUE(BytesEqual(expected, Row(*image, x0, kWidth, 0, grey)))
            << int{c.bits} << " bits, masks " << std::hex << c.red << " " << c.green << " "
            << c.blue << std::dec << ", from " << x0 << ", grey " << grey;
      }
    }
  }
}

// The BMPs that Ghostscript rendered, read row by row with the palette applied, give the rows
// of the PPM it rendered of the same page; their grey rows give its grey levels.
TEST(GBitmapImpTest, GhostscriptBitmapsReadBackAsTheirPpm) {
  struct Case {
    vel::test::FixtureBytes bmp;
    vel::test::FixtureBytes ppm;
    int bits;
  };
  const Case cases[] = {{vel::test::MonoBmp(), vel::test::MonoPpm(), 1},
                        {vel::test::ColourBmp(4), vel::test::ColourPpm(), 4},
                        {vel::test::ColourBmp(8), vel::test::ColourPpm(), 8},
                        {vel::test::ColourBmp(24), vel::test::ColourPpm(), 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // The fixture BMPs are 37 x 5 pixels, the same page as the PPM, at 1, 4, 8 and 24 bits.
    auto image = vel::test::LoadBmp(c.bmp);
    const auto ppm = vel::test::LoadPpm(c.ppm);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(ppm.width, 37);
    ASSERT_EQ(ppm.height, 5);
    GRect bounds;
    image->GetBounds(bounds);
    ASSERT_EQ(bounds, (GRect{0, 0, 37, 5}));
    for (std::int32_t y = 0; y < ppm.height; ++y) {
      const Bytes row = Row(*image, 0, 37, y);
      // Paletted rows come back as packed indices, so a row's size is GetRowByteCount and not 3
      // bytes per pixel.
      ASSERT_EQ(row.size(), image->GetRowByteCount(0, 37));
      Bytes rgb;
      for (std::int32_t x = 0; x < 37; ++x) {
        if (c.bits == 24) {
          rgb.insert(rgb.end(), row.begin() + 3 * x, row.begin() + 3 * x + 3);
          continue;
        }
        // Indices are packed from the most significant bit. For example, at 4 bits x = 3 starts at
        // bit 12: byte 1, shift 8 - 4 - 4 = 0, the low nibble.
        const std::uint32_t bit = static_cast<std::uint32_t>(x) * c.bits;
        const std::uint32_t index =
            (row[bit / 8] >> (8 - c.bits - bit % 8)) & ((1u << c.bits) - 1);
        const auto* color = dynamic_cast<const GRGBColor*>(image->GetPalette()->GetEntry(index));
        ASSERT_NE(color, nullptr);
        rgb.push_back(static_cast<std::uint8_t>(color->GetRed()));
        rgb.push_back(static_cast<std::uint8_t>(color->GetGreen()));
        rgb.push_back(static_cast<std::uint8_t>(color->GetBlue()));
      }
      ASSERT_TRUE(BytesEqual(Bytes(ppm.Row(y), ppm.Row(y) + 3 * 37), rgb)) << "row " << y;
      // Only the 24-bit image is checked in grey, against the PPM's own R, G, B weighted 30, 59,
      // 11.
      if (c.bits == 24) {
        Bytes grey;
        for (std::int32_t x = 0; x < 37; ++x) {
          const std::uint8_t* p = ppm.Row(y) + 3 * x;
          grey.push_back(static_cast<std::uint8_t>((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100));
        }
        ASSERT_TRUE(BytesEqual(grey, Row(*image, 0, 37, y, 1))) << "grey row " << y;
      }
    }
  }
}

// 16- and 32-bit images made from the PPM: 5-5-5 pixels give (v >> 3) x 8, 8-8-8 ones v.
TEST(GBitmapImpTest, DirectColourImagesMadeFromThePpmReadBackScaled) {
  const auto ppm = vel::test::LoadPpm(vel::test::ColourPpm());
  ASSERT_EQ(ppm.width, 37);
  for (std::uint8_t bits : {std::uint8_t{16}, std::uint8_t{32}}) {
    // Rows are padded to 4 bytes: 16 bits x 37 is 74 bytes, padded to 76; 32 bits x 37 is 148,
    // already aligned.
    const std::uint32_t stride = (37u * bits / 8 + 3) / 4 * 4;
    Bytes pixels(stride * ppm.height);
    for (std::int32_t y = 0; y < ppm.height; ++y) {
      for (std::int32_t x = 0; x < 37; ++x) {
        const std::uint8_t* p = ppm.Row(y) + 3 * x;
        std::uint8_t* q = pixels.data() + stride * y + x * bits / 8;
        if (bits == 16) {
          // Each channel keeps its top 5 bits, with red at bit 10, matching the default 5-5-5
          // layout; the word is stored little-endian.
          const std::uint32_t v = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
          q[0] = static_cast<std::uint8_t>(v);
          q[1] = static_cast<std::uint8_t>(v >> 8);
        } else {
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
          // The fourth byte is filled with 0x77 and no 8-8-8 channel covers it, so it must not
          // reach the output.
          q[3] = 0x77;
        }
      }
    }
    auto image = Image(bits, 37, static_cast<std::int16_t>(ppm.height), pixels, 4);
    for (std::int32_t y = 0; y < ppm.height; ++y) {
      Bytes expected(ppm.Row(y), ppm.Row(y) + 3 * 37);
      if (bits == 16) {
        for (auto& v : expected) {
          // A 5-bit channel read back as 8 bits is (v >> 3) x 8, so 255 comes back as 248 and 200
          // stays 200.
          v = static_cast<std::uint8_t>((v >> 3) * 8);
        }
      }
      ASSERT_TRUE(BytesEqual(expected, Row(*image, 0, 37, y))) << int{bits} << " bits, row " << y;
    }
  }
}

TEST(GBitmapImpTest, TwoByTwoImageWritesItsFieldsPaletteAndPixels) {
  std::unique_ptr<GBaseObject> image(TwoByTwo24());
  // The serial number appears as the last four bytes of the root part, stored little-endian as 04
  // 03 02 01.
  image->SetSerialNumber(0x01020304);
  // Saved as a record: the file magic, class id 552, then 111 bytes of contents.
  const Bytes expected = HexBytes(
      "88 88 00 00  28 02"
      "01 00 00 00  00 00 00 00  04 03 02 01"        // root part
      "01 00 00 00  01 00 00 00  10 00 00 00"        // version, ownsData, dataSize 16
      "00 00 00 00 02 00 02 00  18  00"              // bounds, 24 bits, format byte
      "00 00 00 00  01 00 00 00  04"                 // doubleWorkingSize, bottomUp, alignment
      "00 00  00 00 00 00  00 00"                    // rowsPerSegment, segmentInfo, segmentStep
      "00 00 00 00  00 00 00 00"                     // workingSize, workingSizeKnown
      "08 00 00 00  06 00 00 00  00 00 00 00"        // stride, rowBytes, hasMasks
      "00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00"  // red, green, blue
      "FF FF 00 00 00 00"                            // no palette
      "01 02 03 04 05 06 00 00  07 08 09 0A 0B 0C 00 00");
  // The magic is 4 bytes and the class id 0x0228 (552) 2 bytes. The contents then run from the
  // root part through the 6-byte no-palette marker to the 16 pixel bytes.
  EXPECT_TRUE(BytesEqual(expected, vel::test::SaveGraph(Carrier::kFile, image.get())));
  EXPECT_EQ(expected.size(), 4u + 2 + 111);
  auto* imp = static_cast<GBitmapImp*>(image.get());
  // Without doubling, the working size equals dataSize, 16.
  EXPECT_EQ(imp->GetWorkingSize(), 16u);
}

TEST(GBitmapImpTest, MasklessSixteenBitImageStoresItsDefaultChannels) {
  // A 16-bit image without masks still stores its default 5-5-5 channels.
  auto image = Image(16, 1, 1, HexBytes("00 00"), 4);
  const Bytes bytes = vel::test::SaveContentsOf(Carrier::kFile, *image);
  // The channels follow the root part (12 bytes) and 59 bytes of fields.
  ASSERT_GE(bytes.size(), 89u);
  // Each channel is a 4-byte mask, then its shift, then its bit count: red 0x7C00 at shift 10,
  // green 0x3E0 at shift 5, blue 0x1F at shift 0, each 5 bits.
  EXPECT_TRUE(BytesEqual(HexBytes("00 7C 00 00 0A 05  E0 03 00 00 05 05  1F 00 00 00 00 05"),
                         Bytes(bytes.begin() + 71, bytes.begin() + 89)));
}

TEST(GBitmapImpTest, DamagedRecordsFailTheCarrierAndKeepNoBuffer) {
  struct Patch {
    const char* name;
    std::size_t offset;  // into the contents: the root part is 12 bytes, the version word 4
    Bytes bytes;
  };
  // The offsets follow the layout above: dataSize at 20, right and bottom at 28 and 30, depth at
  // 32, segment fields at 43, stride at 59, rowBytes at 63 and red's shift at 75. A dataSize of 13
  // fails because the last row needs stride 8 plus 6 row bytes, 14 in all.
  const Patch patches[] = {
      {"huge dataSize", 20, HexBytes("FF FF FF 7F")},
      {"dataSize short of the last row", 20, HexBytes("0D 00 00 00")},
      {"bounds reversed", 28, HexBytes("FE FF")},
      {"depth 7", 32, HexBytes("07")},
      {"stride below row bytes", 59, HexBytes("04 00 00 00")},
      {"stride not aligned", 59, HexBytes("07 00 00 00")},
      {"rowBytes wrong", 63, HexBytes("05 00 00 00")},
      {"rows past the buffer", 30, HexBytes("03 00")},
      {"segments past the buffer", 43, HexBytes("01 00 00 00 00 00 01 00")},
      {"shift past the pixel", 75, HexBytes("40")},
      {"pixels cut short", 105, {}},
  };
  std::unique_ptr<GBaseObject> image(TwoByTwo24());
  const Bytes good = vel::test::SaveContentsOf(Carrier::kFile, *image);
  for (const Patch& patch : patches) {
    Bytes bytes = good;
    // An empty patch means the record is cut at the offset instead of overwritten.
    if (patch.bytes.empty()) {
      bytes.resize(patch.offset);
    } else {
      std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
    }
    GBitmapImp target;
    EXPECT_TRUE(vel::test::RestoreContentsOf(Carrier::kFile, bytes, target).failed) << patch.name;
    EXPECT_EQ(target.GetData(), nullptr) << patch.name;
    Bytes row(64);
    // After a failed restore no row reads anything, including rows -1 and 2 to 3, which are
    // outside the 2 x 2 bounds.
    for (std::int32_t y = -1; y < 4; ++y) {
      EXPECT_EQ(target.GetRow(row.data(), 0, 2, y, 0), 0u) << patch.name;
    }
  }
}

TEST(GBitmapImpTest, RestoreReplacesTheOldBufferAndPalette) {
  // The target starts as a 1-bit image with a palette, so a successful restore has to drop both
  // its buffer and its palette.
  auto target = Image(1, 10, 2, HexBytes("B3 5C 00 00 FF 00 00 00"), 4, 0, new GPaletteTable);
  std::unique_ptr<GBaseObject> image(TwoByTwo24());
  for (Carrier carrier : vel::test::kAllCarriers) {
    const Bytes bytes = vel::test::SaveContentsOf(carrier, *image);
    EXPECT_FALSE(vel::test::RestoreContentsOf(carrier, bytes, *target).failed);
    EXPECT_EQ(target->GetPalette(), nullptr);
    EXPECT_EQ(target->GetOwnsData(), 1);
    EXPECT_TRUE(target->IsSameKey(image.get()));
    // The restored image is still bottom-up: row 0 is the second stored row, with each pixel
    // turned from B, G, R into R, G, B.
    EXPECT_TRUE(BytesEqual(HexBytes("09 08 07 0C 0B 0A"), Row(*target, 0, 2, 0)));
    EXPECT_TRUE(BytesEqual(HexBytes("03 02 01 06 05 04"), Row(*target, 0, 2, 1)));
  }
}

TEST(GBitmapImpTest, PaletteCopiesBuffersAndPatterns) {
  auto* palette = new GPaletteTable;
  auto image = Image(8, 2, 1, HexBytes("00 01"), 1, 0, palette);
  // Setting the palette the image already holds keeps the same object.
  image->SetPalette(palette);  // the palette already held stays
  EXPECT_EQ(image->GetPalette(), palette);
  EXPECT_EQ(image->GetPalette()->GetCount(), 2u);

  // Copying gives the copy its own palette and pixel buffer while the key stays equal.
  GBitmapImp copy(*image);
  EXPECT_TRUE(copy.IsSameKey(image.get()));
  EXPECT_NE(copy.GetPalette(), palette);
  EXPECT_NE(copy.GetData(), image->GetData());
  GBitmapImp assigned;
  assigned = *image;
  EXPECT_TRUE(assigned.IsSameKey(image.get()));

  // An 8 x 8 pattern over the caller's bits: rows exactly `stride` bytes apart, not owned.
  std::uint8_t bits[8 * 4] = {};
  // Byte 28 is the first byte of row 7 at a stride of 4, so only that row's first pixel is set.
  bits[4 * 7] = 0x80;
  GBitmapImp pattern(1, bits, 4, GPoint{8, 8});
  EXPECT_EQ(pattern.GetOwnsData(), 0);
  EXPECT_EQ(pattern.GetStride(), 4u);
  EXPECT_TRUE(BytesEqual(HexBytes("80"), Row(pattern, 0, 8, 7)));
  // After MakeOwnCopy the image reads its own buffer and no longer the caller's array, yet row 7
  // reads the same.
  pattern.MakeOwnCopy();
  EXPECT_NE(pattern.GetData(), bits);
  EXPECT_TRUE(BytesEqual(HexBytes("80"), Row(pattern, 0, 8, 7)));
  // The test expects each of these strides to be refused, for a 24-bit pattern one pixel wide: the
  // image ends with empty bounds and no data.
  for (std::uint32_t stride : {0u, 2u, 256u}) {
    GBitmapImp empty(24, bits, stride, GPoint{1, 8});
    GRect bounds;
    empty.GetBounds(bounds);
    EXPECT_EQ(bounds, GRect{}) << stride;
    EXPECT_EQ(empty.GetData(), nullptr) << stride;
  }
}

// Row i of a segmented buffer starts at (i / rowsPerSegment) x (segmentStep x 65536) +
// (i mod rowsPerSegment) x stride; a row past the buffer reads nothing.
TEST(GBitmapImpTest, SegmentedRowsStartAtTheirSegment) {
  // Four bytes past one segment hold rows 2 and 3. The last three constructor arguments are
  // segmentStep 1, rowsPerSegment 2 and segmentInfo 77. With a stride of 2, row 1 starts at 2 and
  // row 3 at 65536 + 2.
  const std::uint32_t size = 65536 + 4;
  auto* data = new std::uint8_t[size]();
  data[2] = 0x11;
  data[65536 + 2] = 0x33;
  GBitmapImp image(1, data, size, 1, GPoint{0, 0}, GPoint{2, 5}, 8, 0, 0, nullptr, 0, 0, 0, 0, 0,
                   1, 2, 77);
  EXPECT_TRUE(image.IsSegmented());
  EXPECT_EQ(image.GetSegmentInfo(), 77u);
  EXPECT_TRUE(BytesEqual(HexBytes("11 00"), Row(image, 0, 2, 1)));
  EXPECT_TRUE(BytesEqual(HexBytes("33 00"), Row(image, 0, 2, 3)));
  EXPECT_TRUE(Row(image, 0, 2, 4).empty());  // would start at 131072
  for (Carrier carrier : vel::test::kAllCarriers) {
    const Bytes bytes = vel::test::SaveContentsOf(carrier, image);
    GBitmapImp target;
    // Rows 4 lies past the buffer: the record is refused.
    EXPECT_TRUE(vel::test::RestoreContentsOf(carrier, bytes, target).failed);
  }
  // A copy keeps the segment layout: row 3 still comes from the second segment.
  GBitmapImp four(image);
  EXPECT_TRUE(BytesEqual(HexBytes("33 00"), Row(four, 0, 2, 3)));
}

TEST(GBitmapImpTest, WorkingSizeDoublesWhenAskedAndIsCached) {
  auto* data = new std::uint8_t[8]();
  // After the depth, 3 is the format byte and 1 asks for double working size, so the 8-byte buffer
  // reports 16. The second call checks that the cached value stays the same.
  GBitmapImp image(1, data, 8, 1, GPoint{0, 0}, GPoint{8, 1}, 8, 3, 1, nullptr, 0, 0, 0, 0, 0, 0,
                   0, 0);
  EXPECT_TRUE(image.HasDoubleWorkingSize());
  EXPECT_EQ(image.GetFormatByte(), 3);
  EXPECT_EQ(image.GetWorkingSize(), 16u);
  EXPECT_EQ(image.GetWorkingSize(), 16u);
  // rowsPerSegment is 0 here, so the image is not segmented.
  EXPECT_FALSE(image.IsSegmented());
}

}  // namespace
