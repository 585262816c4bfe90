// What the user asked for, looked at on the printed pages: jobs played through velgr to both
// default models, the PostScript rendered by Ghostscript and the PCL XL by the independent
// interpreter (skipped without it), the pixels probed. A blit to a target reversed left to right
// prints mirrored; the raster operations' swatches (AND, OR, XOR, invert of red on white paper)
// show the colours PCL XL prints, and a grey watermark drawn last with the override 168 leaves
// the text under it legible; an aborted page is not printed and the next document prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlInterpreter.h"
#include "tests/support/TempDir.h"
#include "tests/velprint/SampleJobs.h"
#include "tests/winnt/ModelJobTest.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"
#include "VelTargetPaths.h"

namespace {

constexpr int kDpi = 50;

class PrintedPagesTest : public vel::test::ModelJobTest<::testing::TestWithParam<std::string>> {
 protected:
  void SetUp() override {
    ModelJobTest::SetUp();
    if (Model() == "postscript") {
      VEL_SKIP_WITHOUT_GHOSTSCRIPT();
    } else {
      VEL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    }
  }

  const std::string& Model() const { return GetParam(); }

  // The printer's bytes of the job text, played to the model of the test.
  vel::test::Bytes Play(const std::string& text) {
    vel::velprint::PlayOptions options = Options(Model(), "job");
    options.fonts = vel::velprint::SampleFontFolders();
    return ModelJobTest::Play(text, root_.File("job.vjob"), options, Model());
  }

  // The pages as the model's interpreter prints them, at kDpi.
  std::vector<vel::test::GsPage> Render(const vel::test::Bytes& job) {
    return ModelJobTest::Render(job, Model(), kDpi);
  }
};

// The colour at (x, y) inches.
std::uint32_t At(const vel::test::GsPage& page, double x, double y) {
  return page.Pixel(static_cast<int>(x * kDpi), static_cast<int>(y * kDpi));
}

bool Near(std::uint32_t got, std::uint32_t expected, int tolerance = 40) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) {
      return false;
    }
  }
  return true;
}

std::string Hex(std::uint32_t rgb) {
  std::ostringstream out;
  out << std::hex << rgb;
  return out.str();
}

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kCyan = 0x00FFFF;

// A picture of four pixels (red, green over blue, cyan) stretched upright, to a target reversed
// left to right and to one reversed top to bottom.
TEST_P(PrintedPagesTest, ABlitToAReversedTargetPrintsMirrored) {
  const std::vector<vel::test::GsPage> pages = Render(Play(R"(vjob 1
printer "Mirror"
dc color=2
doc "Mirror"
page
bitmap quad format=24 size=2,2 topdown data=0000FF00FF000000FF0000FFFF000000
stretchblt quad 1in 1in 3in 3in
stretchblt quad 6in 1in 4in 3in
stretchblt quad 1in 6in 3in 4in
endpage
enddoc
)"));
  ASSERT_EQ(pages.size(), 1u);
  struct Probe {
    double x;
    double y;
    std::uint32_t colour;
  };
  const Probe probes[] = {
      {1.5, 1.5, kRed},  {2.5, 1.5, kGreen}, {1.5, 2.5, kBlue},  {2.5, 2.5, kCyan},  // upright
      {4.5, 1.5, kGreen}, {5.5, 1.5, kRed},  {4.5, 2.5, kCyan},  {5.5, 2.5, kBlue},  // mirrored
      {1.5, 4.5, kBlue},  {2.5, 4.5, kCyan}, {1.5, 5.5, kRed},   {2.5, 5.5, kGreen}, // upside down
  };
  for (const Probe& probe : probes) {
    EXPECT_TRUE(Near(At(pages[0], probe.x, probe.y), probe.colour))
        << "(" << probe.x << ", " << probe.y << ") " << Hex(At(pages[0], probe.x, probe.y));
  }
}

// Red mixed into white paper: AND leaves red, OR leaves the paper white, XOR gives cyan, and the
// destination invert gives black. The watermark: black text, then grey text over it with the
// raster-operation override 168 (as the UI module brackets its watermark); the text stays black
// where the watermark's letters cross it, and the watermark prints on the paper around it.
TEST_P(PrintedPagesTest, RasterOperationsShowTheirColoursAndTheWatermarkLeavesTheText) {
  const std::vector<vel::test::GsPage> pages = Render(Play(R"(vjob 1
engine emptyglyph=1x1
printer "Mixes"
dc color=2
doc "Mixes"
page
brush solid #FF0000
mix 0x0909
rect 1in 1in 2in 2in fill
mix 0x0F0F
rect 3in 1in 4in 2in fill
mix 0x0707
rect 5in 1in 6in 2in fill
mix 0x0606
rect 1in 3in 6in 3.5in fill
mix 0x0D0D
font body file=DejaVuSans.ttf size=24pt
escape rop value=168 tag=0xCFC14712
font mark file=DejaVuSans-Bold.ttf size=96pt
brush solid #C0C0C0
text mark 0.8in 5.2in "DRAFT"
escape rop value=252 tag=0xCFC14712
brush solid #000000
text body 1in 8in "Legible"
escape rop value=168 tag=0xCFC14712
brush solid #C0C0C0
rect 0.5in 7.5in 6in 8.2in fill
escape rop value=252 tag=0xCFC14712
endpage
enddoc
)"));
  ASSERT_EQ(pages.size(), 1u);
  const vel::test::GsPage& page = pages[0];
  EXPECT_TRUE(Near(At(page, 1.5, 1.5), kRed)) << "AND " << Hex(At(page, 1.5, 1.5));
  EXPECT_TRUE(Near(At(page, 3.5, 1.5), kWhite)) << "OR " << Hex(At(page, 3.5, 1.5));
  EXPECT_TRUE(Near(At(page, 5.5, 1.5), kCyan)) << "XOR " << Hex(At(page, 5.5, 1.5));
  EXPECT_TRUE(Near(At(page, 3.5, 3.25), kBlack)) << "invert " << Hex(At(page, 3.5, 3.25));
  // The watermark's grey prints on the paper: its letters, and the band beside the word.
  bool grey = false;
  for (double x = 0.8; x < 7.0 && !grey; x += 0.02) {
    grey = Near(At(page, x, 4.9), 0xC0C0C0, 24);
  }
  EXPECT_TRUE(grey) << "no grey of the watermark's letters";
  EXPECT_TRUE(Near(At(page, 5.0, 7.6), 0xC0C0C0, 24)) << Hex(At(page, 5.0, 7.6));
  // Under the grey band over the word, the word's ink is as black as it was printed.
  int black = 0;
  for (double x = 1.0; x < 2.5; x += 0.01) {
    for (double y = 7.75; y < 8.05; y += 0.01) {
      black += Near(At(page, x, y), kBlack, 60) ? 1 : 0;
    }
  }
  EXPECT_GT(black, 100) << "the text under the watermark";
}

// Page 2 of the first document is aborted while it is drawn; the next document prints on the
// same printer: the pages are the first document's red one and the second's green one, and the
// aborted job is closed before the next begins.
TEST_P(PrintedPagesTest, AnAbortedPageIsAbsentAndTheNextDocumentPrints) {
  const vel::test::Bytes out = Play(R"(vjob 1
printer "Abort"
dc color=2
doc "First"
page
brush solid #FF0000
rect 1in 1in 3in 3in fill
endpage
page
brush solid #0000FF
rect 1in 1in 3in 3in fill
enddoc abort
doc "Second"
page
brush solid #00FF00
rect 1in 1in 3in 3in fill
endpage
enddoc
)");
  const std::string text(out.begin(), out.end());
  const std::size_t second = text.find("@PJL JOB NAME=\"Second\"");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(text.rfind("\x1b%-12345X@PJL EOJ NAME=\"First\"\r\n\x1b%-12345X", second),
            std::string::npos);
  const std::vector<vel::test::GsPage> pages = Render(out);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Near(At(pages[0], 2, 2), kRed)) << Hex(At(pages[0], 2, 2));
  EXPECT_TRUE(Near(At(pages[1], 2, 2), kGreen)) << Hex(At(pages[1], 2, 2));
}

INSTANTIATE_TEST_SUITE_P(Models, PrintedPagesTest, ::testing::Values("pclxl", "postscript"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
