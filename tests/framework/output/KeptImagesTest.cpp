// Images kept in the printer's memory and drawn by reference, in both back ends. PostScript: the
// samples travel through the strongest decode filter of the printer's language level, and an
// image drawn again is drawn from the data kept; pages rendered by Ghostscript at 100 dpi equal
// the pages of plain hexadecimal images (Level 1), pixel for pixel. PCL XL: an image drawn again
// runs from a user stream; the independent interpreter draws the same pages as without streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GPostScript.h"
#include "framework/pipeline/GBitmap.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "framework/pipeline/GTransformAttribute.h"
#include "tests/framework/output/OutputTestParts.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/PclXlInterpreter.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::Bytes;
using vel::test::GsOptions;
using vel::test::GsPage;
using vel::test::GsRun;
using vel::test::JobHarness;
using vel::test::MakeBitmap;
using vel::test::MakeTestMedia;
using vel::test::PageSettings;
using vel::test::RenderPclXl;
using vel::test::RunGhostscript;
using vel::test::XlRenderRun;

GGraphicBundle* Black() {
  auto* bundle = new GGraphicBundle;
  bundle->SetPen(new GNoPen);
  bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255))));
  return bundle;
}

// A 24-bit photograph-like gradient, a flat 4-bit indexed drawing, a 1-bit mask, and two grey
// noises that no coding shrinks (8100 bytes each: one fits a memory setting of 1, two do not).
struct Pictures {
  GBitmap photo;
  GBitmap flat;
  GBitmap mask;
  GBitmap noise_a;
  GBitmap noise_b;
  Pictures() {
    std::uint32_t seed = 1;
    for (GBitmap* noise : {&noise_a, &noise_b}) {
      std::vector<std::uint8_t> grey;
      for (int i = 0; i < 90 * 90; ++i) {
        seed = seed * 1103515245u + 12345u;
        grey.push_back(static_cast<std::uint8_t>(seed >> 16));
      }
      *noise = MakeBitmap(8, 90, 90, grey, {});
    }
    // The photograph has a coarse grain, so that JPEG does not halve its runs in PCL XL: it is
    // sent as rows, 4 KB or more, and kept.
    std::vector<std::uint8_t> rgb;
    const auto grain = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) & 127);
    };
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x + grain()),
                               static_cast<std::uint8_t>(y * 2 + grain()),
                               static_cast<std::uint8_t>(120 - x - y / 2 + grain())});
      }
    }
    photo = MakeBitmap(24, 80, 60, rgb, {});
    std::vector<std::uint8_t> nibbles;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 20; ++x) {
        nibbles.push_back(static_cast<std::uint8_t>(((y / 10) << 4) | ((x / 5) & 3)));
      }
    }
    flat = MakeBitmap(4, 40, 40, nibbles,
                      {GRGBColor(255, 255, 255, 255), GRGBColor(200, 30, 30, 255),
                       GRGBColor(30, 160, 30, 255), GRGBColor(20, 20, 180, 255)});
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 4; ++x) {
        bits.push_back(static_cast<std::uint8_t>((y % 8 < 4) ? 0xF0 : 0x3C));
      }
    }
    mask = MakeBitmap(1, 32, 32, bits, {});
  }
};

// Letter at 300 dpi.
std::shared_ptr<const GMedia> Letter() {
  return MakeTestMedia(2, 2550, 3300, nullptr, 300);
}

GRasterGraphic* Draw(const GBitmap& image, GRect destination) {
  GRect bounds;
  image.GetBounds(bounds);
  return new GRasterGraphic(image, Black(), bounds, destination, GBitmap());
}

// Three pages: every picture; the same pictures again at other places, the photograph at the same
// size and at another; the photograph twice more on the last page, and the two noises, the first
// drawn again after the second.
std::vector<std::vector<GCommand*>> PicturePages(const Pictures& p) {
  return {{Draw(p.photo, GRect{100, 100, 500, 400}), Draw(p.flat, GRect{600, 100, 800, 300}),
           Draw(p.mask, GRect{100, 500, 420, 820})},
          {Draw(p.flat, GRect{104, 100, 304, 300}), Draw(p.photo, GRect{600, 600, 1000, 900}),
           Draw(p.mask, GRect{900, 100, 1220, 420}), Draw(p.photo, GRect{600, 1000, 760, 1120})},
          {Draw(p.photo, GRect{200, 900, 600, 1200}), Draw(p.photo, GRect{200, 1300, 1000, 1900}),
           Draw(p.noise_a, GRect{1100, 100, 1280, 280}), Draw(p.noise_b, GRect{1100, 300, 1280, 480}),
           Draw(p.noise_a, GRect{1100, 500, 1280, 680})}};
}

// The harness's configuration (the back end's) names the language level (none for 0) and the
// memory setting.
void Configure(JobHarness& harness, int level, std::int16_t memory) {
  GConfiguration& configuration = harness.Configuration();
  delete configuration.RemoveByKey(vel::key::kDeviceMemory);
  configuration.Add(new GRangeAttribute(0, 132, 1, memory, vel::key::kDeviceMemory));
  if (level > 0) {
    configuration.Add(
        new GValueAttribute(static_cast<std::uint16_t>(level), vel::key::kPostScriptLevel));
  }
}

using PageMaker = std::vector<std::vector<GCommand*>> (*)(const Pictures&);

// The bytes of a job of the pages at 300 dpi through the back end, colour or grey.
std::string PrintPages(GPeripheral* back_end, bool colour, int level, std::int16_t memory,
                       PageMaker make_pages = PicturePages) {
  JobHarness harness(back_end);
  Configure(harness, level, memory);
  auto* group = new GAttributeComposite(vel::key::kPageStartGroup);
  group->Add(new GValueAttribute(300, vel::key::kResolutionX));
  group->Add(new GValueAttribute(300, vel::key::kResolutionY));
  harness.SetJobSetting(group);
  harness.SetJobValue(vel::key::kGreyPictures, colour ? 0 : 1);
  const Pictures pictures;
  EXPECT_EQ(harness.StartDocument(u"Pictures"), 0);
  for (const std::vector<GCommand*>& page : make_pages(pictures)) {
    EXPECT_EQ(harness.StartPage(PageSettings{0, {}, {}, Letter()}), 0);
    for (GCommand* command : page) {
      EXPECT_EQ(harness.Send(command), 0);
    }
    EXPECT_EQ(harness.EndPage(), 0);
  }
  EXPECT_EQ(harness.EndDocument(), 0);
  return harness.LastJob().Text();
}

// The PostScript of a job of the pages at 300 dpi, colour or grey.
std::string PrintJob(int level, std::int16_t memory, bool colour,
                     PageMaker make_pages = PicturePages) {
  const std::string text =
      PrintPages(vel::data::BuildPostScript(nullptr), colour, level, memory, make_pages);
  const std::size_t start = text.find("%!PS-Adobe");
  const std::size_t end = text.find("%%EOF\r\n");
  return start == std::string::npos || end == std::string::npos
             ? std::string()
             : text.substr(start, end + 7 - start);
}

std::vector<vel::test::GsPage> Render(const std::string& job) {
  GsOptions options;
  options.device = "ppmraw";
  options.resolution = 100;
  const GsRun run = RunGhostscript(job, options);
  EXPECT_TRUE(run.Succeeded()) << run.output;
  return run.pages;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

bool SevenBitClean(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 128) {
      return false;
    }
  }
  return true;
}

TEST(KeptImagesTest, CodedAndKeptImagesRenderAsTheHexadecimalOnesDo) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    const std::string plain = PrintJob(1, 100, colour);
    ASSERT_NE(plain.find("ASCIIHexDecode"), std::string::npos);
    const std::vector<vel::test::GsPage> expected = Render(plain);
    ASSERT_EQ(expected.size(), 3u);
    // Level 2 and 3 with room for every picture, and with room for one noise at a time (each
    // noise forgets what was kept before it).
    for (const int level : {2, 3}) {
      for (const std::int16_t memory : {100, 1}) {
        SCOPED_TRACE("level " + std::to_string(level) + " memory " + std::to_string(memory));
        const std::string job = PrintJob(level, memory, colour);
        // The pages' drawing as the printer decodes it.
        const std::string text = vel::test::DecodedPageBodies(job);
        EXPECT_EQ(text.find("ASCIIHexDecode"), std::string::npos);
        EXPECT_TRUE(SevenBitClean(job));
        EXPECT_LT(job.size(), plain.size() * 3 / 4);
        if (level == 3) {
          EXPECT_NE(text.find("/FlateDecode filter"), std::string::npos);
          EXPECT_NE(text.find("%%LanguageLevel: 3"), std::string::npos);
        } else {
          // The procedure set names Flate for the printers that take it; nothing uses it here.
          EXPECT_EQ(text.find("/FlateDecode filter"), std::string::npos);
          EXPECT_EQ(text.find(" BF\r\n"), std::string::npos);
          EXPECT_NE(text.find("%%LanguageLevel: 2"), std::string::npos);
        }
        if (memory == 100) {
          // Each picture is sent once and drawn by reference every time.
          EXPECT_EQ(Occurrences(text, " currentfile /ASCII85Decode filter { ["), 5u);
          EXPECT_EQ(Occurrences(text, " IX get "), 12u);
          EXPECT_EQ(Occurrences(text, " undef"), 0u);
        } else {
          // The noises forget each other: both are sent twice.
          EXPECT_GE(Occurrences(text, " undef"), 2u);
        }
        const std::vector<vel::test::GsPage> pages = Render(job);
        ASSERT_EQ(pages.size(), expected.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
          EXPECT_TRUE(pages[i].rgb == expected[i].rgb) << "page " << i + 1;
        }
      }
    }
  }
}

TEST(KeptImagesTest, AJobAfterAnAbortedOneSendsItsPicturesAgain) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  JobHarness harness(vel::data::BuildPostScript(nullptr));
  Configure(harness, 3, 100);
  const Pictures pictures;
  ASSERT_EQ(harness.StartDocument(u"Aborted"), 0);
  ASSERT_EQ(harness.StartPage(PageSettings{0, {}, {}, Letter()}), 0);
  ASSERT_EQ(harness.Send(Draw(pictures.photo, GRect{100, 100, 500, 400})), 0);
  ASSERT_EQ(harness.AbortJob(), 0);
  ASSERT_EQ(harness.StartDocument(u"Next"), 0);
  ASSERT_EQ(harness.StartPage(PageSettings{0, {}, {}, Letter()}), 0);
  ASSERT_EQ(harness.Send(Draw(pictures.photo, GRect{100, 100, 500, 400})), 0);
  ASSERT_EQ(harness.EndPage(), 0);
  ASSERT_EQ(harness.EndDocument(), 0);
  const std::string job = harness.LastJob().Text();
  EXPECT_EQ(Occurrences(vel::test::DecodedPageBodies(job), "/Img1 currentfile"), 1u);
  const GsRun run = RunGhostscript(job.substr(job.find("%!PS-Adobe")));
  EXPECT_TRUE(run.Succeeded()) << run.output;
}

// The independent PCL XL interpreter's pages of a job, each page's pixels; the run must be clean.
std::vector<std::vector<std::uint8_t>> RenderXL(const std::string& job) {
  const XlRenderRun run = RenderPclXl(Bytes(job.begin(), job.end()));
  EXPECT_TRUE(run.Clean()) << run.Report();
  std::vector<std::vector<std::uint8_t>> pages;
  for (const GsPage& page : run.pages) {
    pages.push_back(page.rgb);
  }
  return pages;
}

TEST(KeptImagesTest, PCLXLImagesDrawnAgainRunFromUserStreamsAndLookAsBefore) {
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    // No memory: every image is sent where it is drawn, as it always was.
    const std::string plain = PrintPages(vel::data::BuildKestrix(nullptr), colour, 0, 0);
    const std::string kept = PrintPages(vel::data::BuildKestrix(nullptr), colour, 0, 100);
    const std::string tight = PrintPages(vel::data::BuildKestrix(nullptr), colour, 0, 1);
    // BeginStream, ExecStream and RemoveStream after their StreamName attribute.
    const std::string begin = "\xf8\x8b\x5b";
    const std::string exec = "\xf8\x8b\x5e";
    const std::string remove = "\xf8\x8b\x5f";
    // One stream for each picture of 4 KB or more, whatever sizes it is drawn at: in colour the
    // photograph (drawn at three sizes) and the noises; the small flat drawing and mask go as
    // they are. Grey pictures are a third of the size, so fewer of them reach 4 KB.
    EXPECT_EQ(Occurrences(plain, begin), 0u);
    if (colour) {
      EXPECT_EQ(Occurrences(kept, begin), 3u);
      EXPECT_EQ(Occurrences(kept, exec), 8u);
    } else {
      EXPECT_GE(Occurrences(kept, begin), 1u);
      EXPECT_GT(Occurrences(kept, exec), Occurrences(kept, begin));
    }
    EXPECT_EQ(Occurrences(kept, remove), 0u);
    EXPECT_LT(kept.size(), plain.size());
    if (colour) {
      // Grey noise stays 8 bits a pixel in colour output: one noise at a time fits.
      EXPECT_GE(Occurrences(tight, remove), 2u);
    }
    VEL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    const std::vector<std::vector<std::uint8_t>> expected = RenderXL(plain);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(RenderXL(kept), expected);
    EXPECT_EQ(RenderXL(tight), expected);
  }
}

// The photograph drawn at one size, at a second (larger, by whole numbers), at the first again
// on the next page, and at a third whose scales are no whole numbers.
constexpr GRect kFirstSize{100, 100, 500, 400};
constexpr GRect kSecondSize{100, 500, 900, 1100};
constexpr GRect kFirstAgain{1200, 200, 1600, 500};
constexpr GRect kThirdSize{1200, 700, 1450, 870};
std::vector<std::vector<GCommand*>> ResizedPages(const Pictures& p) {
  return {{Draw(p.photo, kFirstSize), Draw(p.photo, kSecondSize)},
          {Draw(p.photo, kFirstAgain), Draw(p.photo, kThirdSize)}};
}
// The same drawings on pages that a page filter turned a quarter and halved (as 2-up does).
std::vector<std::vector<GCommand*>> TurnedResizedPages(const Pictures& p) {
  std::vector<std::vector<GCommand*>> pages = ResizedPages(p);
  for (std::vector<GCommand*>& page : pages) {
    for (GCommand* command : page) {
      static_cast<GRasterGraphic*>(command)->GetGraphicBundle()->Add(
          new GTransformAttribute(90, GPoint{0, 3300}, GScale{0.5f, 0.5f}));
    }
  }
  return pages;
}

TEST(KeptImagesTest, AnImageDrawnAtOtherSizesIsSentOnceInBothLanguages) {
  for (const PageMaker make_pages : {ResizedPages, TurnedResizedPages}) {
    const bool turned = make_pages == TurnedResizedPages;
    SCOPED_TRACE(turned ? "turned and halved" : "upright");
    // PCL XL: one user stream holds the only BeginImage (DestinationSize, then the operator);
    // each drawing runs it, those at another size than the first under a stretched transform.
    const std::string plain_xl =
        PrintPages(vel::data::BuildKestrix(nullptr), true, 0, 0, make_pages);
    const std::string kept_xl =
        PrintPages(vel::data::BuildKestrix(nullptr), true, 0, 100, make_pages);
    const std::string begin_image = "\xf8\x67\xb0";
    EXPECT_EQ(Occurrences(plain_xl, begin_image), 4u);
    EXPECT_EQ(Occurrences(kept_xl, begin_image), 1u);
    EXPECT_EQ(Occurrences(kept_xl, "\xf8\x8b\x5b"), 1u);  // BeginStream
    EXPECT_EQ(Occurrences(kept_xl, "\xf8\x8b\x5e"), 4u);  // ExecStream
    EXPECT_LT(kept_xl.size() * 2, plain_xl.size());
    EXPECT_TRUE(vel::test::PassesPclXlCheck(Bytes(kept_xl.begin(), kept_xl.end())));
    // PageAngle 90, SetPageRotation: the turned pages are turned.
    EXPECT_EQ(kept_xl.find(std::string("\xc3\x5a\x00\xf8\x29\x76", 6)) != std::string::npos,
              turned);

    // PostScript: one body, four drawings by reference.
    const std::string plain_ps = PrintJob(1, 100, true, make_pages);
    const std::string kept_ps = PrintJob(3, 100, true, make_pages);
    const std::string kept_text = vel::test::DecodedPageBodies(kept_ps);
    EXPECT_EQ(Occurrences(kept_text, " currentfile /ASCII85Decode filter { ["), 1u);
    EXPECT_EQ(Occurrences(kept_text, " IX get "), 4u);

    if (vel::test::GhostscriptAvailable()) {
      const auto pixels = [](const std::vector<GsPage>& pages) {
        std::vector<std::vector<std::uint8_t>> rgb;
        for (const GsPage& page : pages) {
          rgb.push_back(page.rgb);
        }
        return rgb;
      };
      const std::vector<std::vector<std::uint8_t>> expected = pixels(Render(plain_ps));
      EXPECT_EQ(expected.size(), 2u);
      EXPECT_TRUE(pixels(Render(kept_ps)) == expected);
    }
    // The interpreter draws the image run from the stream under the stretched transform on the
    // same pixels as the image sent again at that size.
    if (!vel::test::PclXlInterpreterPath().empty()) {
      EXPECT_EQ(RenderXL(kept_xl), RenderXL(plain_xl));
    }
  }
}

// One page of a 24-bit noise of 60000 bytes: no coding shrinks it, and its operators fill several
// blocks of the capture stream.
std::vector<std::vector<GCommand*>> LargeNoisePage(const Pictures&) {
  std::uint32_t seed = 7;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 200 * 100 * 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    rgb.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  static const GBitmap noise = MakeBitmap(24, 200, 100, rgb, {});
  return {{Draw(noise, GRect{100, 100, 500, 300})}};
}

TEST(KeptImagesTest, PCLXLImageLargerThanTheStoreGoesAsItIsWhereverItOutgrowsIt) {
  // Without memory the image outgrows the store at its first bytes; with a memory setting of 1
  // only after a block of its rows was captured. Either way it goes as it is, the same bytes.
  const std::string none =
      PrintPages(vel::data::BuildKestrix(nullptr), true, 0, 0, LargeNoisePage);
  const std::string small =
      PrintPages(vel::data::BuildKestrix(nullptr), true, 0, 1, LargeNoisePage);
  const std::string large =
      PrintPages(vel::data::BuildKestrix(nullptr), true, 0, 100, LargeNoisePage);
  const std::string begin_image = "\xf8\x67\xb0";
  const std::string begin_stream = "\xf8\x8b\x5b";
  EXPECT_EQ(small, none);
  EXPECT_EQ(Occurrences(small, begin_image), 1u);
  EXPECT_EQ(Occurrences(small, begin_stream), 0u);
  // With room, the same image is kept in a stream whose data carry the same operators.
  EXPECT_EQ(Occurrences(large, begin_stream), 1u);
  EXPECT_TRUE(vel::test::PassesPclXlCheck(Bytes(small.begin(), small.end())));
  if (!vel::test::PclXlInterpreterPath().empty()) {
    EXPECT_EQ(RenderXL(large), RenderXL(small));
  }
}

}  // namespace
