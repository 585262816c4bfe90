// Pictures kept as JPEG files go to the printer as those files: PCL XL as the data of one JPEG
// ReadImage, PostScript through DCTDecode. Both printers draw them as they draw the same picture
// sent as pixels; a picture drawn again is sent once; each back end says which files it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/output/GPostScript.h"
#include "framework/output/JpegEncoder.h"
#include "framework/output/postscript/PSDataFilters.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "tests/framework/output/OutputTestParts.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"
#include "tests/support/PclXlInterpreter.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::GsPage;
using vel::test::JobHarness;
using vel::test::MakeBitmap;
using vel::test::MakeTestMedia;
using vel::test::PageSettings;

constexpr int kWidth = 192;
constexpr int kHeight = 128;

// A smooth picture with a fine grain and a dark bar across it: `components` bytes a pixel, rows
// from the top. Its file is larger than the smallest picture a printer keeps.
std::vector<std::uint8_t> Samples(int components) {
  std::vector<std::uint8_t> samples;
  std::uint32_t seed = 3;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // On a grid of 96 x 64.
      const int u = x * 96 / kWidth;
      const int v = y * 64 / kHeight;
      const bool bar = v / 8 == 4 && u > 10 && u < 80;
      const int rgb[3] = {40 + u * 2, 30 + v * 3, 220 - u - v};
      for (int k = 0; k < components; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int grain = static_cast<int>((seed >> 16) & 31);
        const int level = std::min(255, (components == 1 ? 60 + u + v : rgb[k]) + grain);
        samples.push_back(static_cast<std::uint8_t>(bar ? 20 : level));
      }
    }
  }
  return samples;
}

std::vector<std::uint8_t> JpegFile(const std::vector<std::uint8_t>& samples, int components) {
  std::vector<std::uint8_t> file;
  vel::JpegEncoder encoder(kWidth, kHeight, components, 92, file);
  for (int y = 0; y < kHeight; ++y) {
    encoder.AddRow(samples.data() + static_cast<std::size_t>(y) * kWidth * components);
  }
  encoder.Finish();
  return file;
}

// The same picture as pixels: 24-bit rows in the bitmap's blue-green-red order, or 8-bit greys.
GBitmap PixelBitmap(const std::vector<std::uint8_t>& samples, int components) {
  std::vector<std::uint8_t> rows = samples;
  if (components == 3) {
    for (std::size_t i = 0; i + 2 < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
    return MakeBitmap(24, kWidth, kHeight, rows, {});
  }
  std::vector<GRGBColor> greys;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    greys.emplace_back(v, v, v, 255);
  }
  return MakeBitmap(8, kWidth, kHeight, rows, greys);
}

GRasterGraphic* Draw(const GBitmap& image, GRect destination) {
  GRect bounds;
  image.GetBounds(bounds);
  auto* bundle = new GGraphicBundle;
  bundle->SetPen(new GNoPen);
  bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255))));
  return new GRasterGraphic(image, bundle, bounds, destination, GBitmap());
}

// A one-page job at 300 dpi on Letter: the picture at two places (the second drawn again at
// another size), colour or grey output, PostScript at `level` (0 for PCL XL).
std::string PrintPage(GPeripheral* back_end, int level, bool colour, const GBitmap& picture) {
  JobHarness harness(back_end);
  GConfiguration& configuration = harness.Configuration();
  delete configuration.RemoveByKey(vel::key::kDeviceMemory);
  configuration.Add(new GRangeAttribute(0, 132, 1, 100, vel::key::kDeviceMemory));
  if (level > 0) {
    configuration.Add(
        new GValueAttribute(static_cast<std::uint16_t>(level), vel::key::kPostScriptLevel));
  }
  auto* group = new GAttributeComposite(vel::key::kPageStartGroup);
  group->Add(new GValueAttribute(300, vel::key::kResolutionX));
  group->Add(new GValueAttribute(300, vel::key::kResolutionY));
  harness.SetJobSetting(group);
  harness.SetJobValue(vel::key::kGreyPictures, colour ? 0 : 1);
  EXPECT_EQ(harness.StartDocument(u"Pictures"), 0);
  EXPECT_EQ(harness.StartPage(PageSettings{0, {}, {}, MakeTestMedia(2, 2550, 3300, nullptr, 300)}),
            0);
  EXPECT_EQ(harness.Send(Draw(picture, GRect{150, 150, 534, 406})), 0);
  EXPECT_EQ(harness.Send(Draw(picture, GRect{150, 600, 342, 728})), 0);
  EXPECT_EQ(harness.EndPage(), 0);
  EXPECT_EQ(harness.EndDocument(), 0);
  return harness.LastJob().Text();
}

std::vector<GsPage> Render(const std::string& job, bool postscript) {
  if (postscript) {
    vel::test::GsOptions options;
    options.device = "ppmraw";
    options.resolution = 100;
    const vel::test::GsRun run =
        vel::test::RunGhostscript(job.substr(std::min(job.find("%!PS-Adobe"), job.size())),
                                  options);
    EXPECT_TRUE(run.Succeeded()) << run.output;
    return run.pages;
  }
  const vel::test::XlRenderRun run =
      vel::test::RenderPclXl(vel::test::Bytes(job.begin(), job.end()));
  EXPECT_TRUE(run.Clean()) << run.Report();
  return run.pages;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == ' ' || c == '\r' || c == '\n'; }),
             text.end());
  return text;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(JpegPicturesTest, TheJobCarriesTheFileOnceAndThePrinterDrawsThePicture) {
  struct Case {
    const char* name;
    int level;  // 0: PCL XL
    int components;
    bool colour;
  };
  const Case cases[] = {
      {"PCL XL colour", 0, 3, true},          {"PCL XL grey picture", 0, 1, true},
      {"PCL XL grey output", 0, 1, false},    {"PostScript 2 colour", 2, 3, true},
      {"PostScript 3 grey output", 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool postscript = c.level > 0;
    if (postscript && !vel::test::GhostscriptAvailable()) {
      continue;
    }
    const std::vector<std::uint8_t> samples = Samples(c.components);
    const std::vector<std::uint8_t> file = JpegFile(samples, c.components);
    ASSERT_GT(file.size(), 4096u);  // kept by the printer when drawn again
    const GBitmap jpeg(GBitmapImp::NewJpeg(file.data(), static_cast<std::uint32_t>(file.size())));
    ASSERT_TRUE(jpeg.IsJpeg());
    const auto back_end = [&]() -> GPeripheral* {
      if (postscript) return vel::data::BuildPostScript(nullptr);
      return vel::data::BuildKestrix(nullptr);
    };
    const std::string job = PrintPage(back_end(), c.level, c.colour, jpeg);
    if (postscript) {
      std::string text;
      vel::ps::ASCII85Encode(file.data(), file.size(), text);
      const std::string bodies = vel::test::DecodedPageBodies(job);
      EXPECT_EQ(Occurrences(WithoutSpaces(bodies), WithoutSpaces(text)), 1u);
      EXPECT_EQ(Occurrences(bodies, "/DCTDecode filter"), 2u);
    } else {
      // A kept picture's file goes in blocks of the user stream: its start, in the first block,
      // shows it is sent once, and the job is not much larger than the file.
      EXPECT_EQ(Occurrences(job, std::string(file.begin(), file.begin() + 1024)), 1u);
      EXPECT_LT(job.size(), file.size() + 4096);
    }
    if (!postscript && vel::test::PclXlInterpreterPath().empty()) {
      continue;
    }
    // The printer draws the file as it draws the picture's pixels, within JPEG's loss.
    const std::vector<GsPage> drawn = Render(job, postscript);
    const std::vector<GsPage> expected =
        Render(PrintPage(back_end(), c.level, c.colour, PixelBitmap(samples, c.components)),
               postscript);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(drawn[0].rgb.size(), expected[0].rgb.size());
    // Compared by the means of blocks of 4 x 4 pixels, which a printer's halftone of the pixels
    // (grey output) leaves as they are.
    const GsPage& a = drawn[0];
    const GsPage& b = expected[0];
    std::size_t blocks = 0;
    std::size_t far = 0;
    for (int y = 0; y + 4 <= a.height; y += 4) {
      for (int x = 0; x + 4 <= a.width; x += 4) {
        for (int channel = 0; channel < 3; ++channel) {
          int sum_a = 0;
          int sum_b = 0;
          for (int dy = 0; dy < 4; ++dy) {
            for (int dx = 0; dx < 4; ++dx) {
              const std::size_t at = (static_cast<std::size_t>(y + dy) * a.width + x + dx) * 3;
              sum_a += a.rgb[at + channel];
              sum_b += b.rgb[at + channel];
            }
          }
          ++blocks;
          far += std::abs(sum_a - sum_b) > 16 * 24 ? 1 : 0;
        }
      }
    }
    EXPECT_LT(far, blocks / 200) << "blocks far apart";
    // The picture is where it belongs: its dark bar, 4/8 to 5/8 of the way down the first one
    // (50 to 178 by 50 to 135 at 100 dpi).
    EXPECT_LT(drawn[0].Pixel(100, 97) & 0xFF, 80u);
    EXPECT_GT(drawn[0].Pixel(100, 70) & 0xFF, 80u);
  }
}

TEST(JpegPicturesTest, EachBackEndSaysWhichFilesItTakes) {
  struct Case {
    const char* name;
    int level;  // 0: PCL XL
    bool colour;
    bool grey_taken;
    bool colour_taken;
  };
  const Case cases[] = {
      {"PCL XL colour", 0, true, true, true},     {"PCL XL grey", 0, false, true, false},
      {"PostScript 1", 1, true, false, false},    {"PostScript 2 colour", 2, true, true, true},
      {"PostScript 3 grey", 3, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GPeripheral* back_end = nullptr;
    if (c.level > 0) {
      back_end = vel::data::BuildPostScript(nullptr);
    } else {
      back_end = vel::data::BuildKestrix(nullptr);
    }
    JobHarness harness(back_end);
    if (c.level > 0) {
      harness.Configuration().Add(
          new GValueAttribute(static_cast<std::uint16_t>(c.level), vel::key::kPostScriptLevel));
    }
    harness.SetJobValue(vel::key::kGreyPictures, c.colour ? 0 : 1);
    ASSERT_EQ(harness.StartDocument(u"Asked"), 0);
    const auto* language = dynamic_cast<const GLanguagePeripheral*>(back_end);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->TakesJpeg(1), c.grey_taken);
    EXPECT_EQ(language->TakesJpeg(3), c.colour_taken);
    EXPECT_FALSE(language->TakesJpeg(4));
    EXPECT_EQ(harness.EndDocument(), 0);
  }
}

}  // namespace
