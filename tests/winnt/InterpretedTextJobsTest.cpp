// Text jobs through velgr drawn by the independent PCL XL interpreter beside Ghostscript's drawing
// of the same job's PostScript: glyphs without ink (a space, a no-break space, a tab that a
// TrueType face leaves empty, a control code of the raster face) under either engine setting for
// empty glyphs, one text of 1,100 distinct characters, and a face whose character range says
// one character. The PCL XL job must pass the checker, be drawn clean, and put its ink where the
// PostScript job puts it, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/PclXlInterpreter.h"
#include "tests/support/TempDir.h"
#include "tests/winnt/ModelJobTest.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"

namespace {

using vel::test::Bytes;
using vel::test::GsPage;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
// Both drawings at 100 dpi: a line whose baseline is at Y inches has its ink within these rows.
constexpr int kDrawDpi = 100;

// The columns of a band of rows that hold ink (a channel darker than mid-grey).
std::vector<bool> InkColumns(const GsPage& page, int top, int bottom) {
  std::vector<bool> ink(static_cast<std::size_t>(page.width), false);
  for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y) {
    for (int x = 0; x < page.width; ++x) {
      const std::uint32_t rgb = page.Pixel(x, y);
      if ((rgb >> 16 & 0xFF) < 128 || (rgb >> 8 & 0xFF) < 128 || (rgb & 0xFF) < 128) {
        ink[static_cast<std::size_t>(x)] = true;
      }
    }
  }
  return ink;
}

// The runs of inked columns: [first, last] of each.
std::vector<std::pair<int, int>> InkGroups(const std::vector<bool>& ink) {
  std::vector<std::pair<int, int>> groups;
  for (int x = 0; x < static_cast<int>(ink.size()); ++x) {
    if (!ink[static_cast<std::size_t>(x)]) {
      continue;
    }
    if (!groups.empty() && groups.back().second >= x - 1) {
      groups.back().second = x;
    } else {
      groups.emplace_back(x, x);
    }
  }
  return groups;
}

class InterpretedTextJobsTest : public vel::test::ModelJobTest<> {
 protected:
  void SetUp() override {
    if (!std::ifstream(kDejaVu) || !std::ifstream(kLiberation)) {
      GTEST_SKIP() << "fonts-dejavu-core and fonts-liberation2 are needed; scripts/setup "
                      "installs them";
    }
    VEL_SKIP_WITHOUT_GHOSTSCRIPT();
    VEL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    ModelJobTest::SetUp();
  }
  void TearDown() override { vel::platform::spooler::ResetStore(); }

  // The printer bytes of a job's text for a model ("pclxl" or "postscript").
  Bytes Play(const std::string& text, const std::string& model) {
    vel::velprint::PlayOptions options = Options(model, "out");
    options.fonts = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                     fonts_.Path().string()};
    return ModelJobTest::Play(text, "job", options, model);
  }

  // Both drawings of a one-page job: the PCL XL job checked and drawn clean.
  struct Drawings {
    GsPage pclxl;
    GsPage postscript;
  };
  std::optional<Drawings> Draw(const std::string& job) {
    const Bytes pclxl = Play(job, "pclxl");
    const vel::test::XlCheckResult check = vel::test::PclXlChecker().Check(pclxl);
    EXPECT_EQ(check.ErrorCount(), 0u) << check.Report();
    const vel::test::XlRenderRun xl = vel::test::RenderPclXl(pclxl, {kDrawDpi});
    EXPECT_TRUE(xl.Clean()) << xl.Report();
    vel::test::GsOptions options;
    options.device = "ppmraw";
    options.resolution = kDrawDpi;
    const vel::test::GsRun ps = vel::test::RunGhostscript(Play(job, "postscript"), options);
    EXPECT_TRUE(ps.Succeeded()) << ps.output;
    if (!xl.Clean() || xl.pages.size() != 1 || ps.pages.size() != 1) {
      ADD_FAILURE() << xl.pages.size() << " PCL XL and " << ps.pages.size()
                    << " PostScript pages, not 1 each";
      return std::nullopt;
    }
    return Drawings{xl.pages[0], ps.pages[0]};
  }

  // The line whose baseline lies `inches` down the page: its ink groups in both drawings agree
  // (the same number, each edge within two pixels); answers the PCL XL groups.
  static std::vector<std::pair<int, int>> SameInk(const Drawings& drawn, double inches) {
    const int baseline = static_cast<int>(inches * kDrawDpi);
    const int top = baseline - kDrawDpi * 6 / 10;
    const int bottom = baseline + kDrawDpi * 2 / 10;
    const auto xl = InkGroups(InkColumns(drawn.pclxl, top, bottom));
    const auto ps = InkGroups(InkColumns(drawn.postscript, top, bottom));
    EXPECT_EQ(xl.size(), ps.size());
    for (std::size_t i = 0; i < std::min(xl.size(), ps.size()); ++i) {
      EXPECT_NEAR(xl[i].first, ps[i].first, 2) << "group " << i;
      EXPECT_NEAR(xl[i].second, ps[i].second, 2) << "group " << i;
    }
    return xl;
  }

  vel::test::TempDir fonts_;  // faces made by a test
};

// A space and a no-break space (DejaVu Sans), a tab that Liberation Serif maps to its empty
// glyph 0, and a control code of the raster face: the interpreter draws the visible glyphs where
// Ghostscript draws them, with the engine handing empty glyphs as 0 x 0 and as 1 x 1.
TEST_F(InterpretedTextJobsTest, InklessGlyphsPrintAsTheirAdvanceWithEitherEngineSetting) {
  for (const char* setting : {"0x0", "1x1"}) {
    SCOPED_TRACE(std::string("emptyglyph=") + setting);
    const std::string job = std::string("vjob 1\nengine emptyglyph=") + setting +
                            "\n"
                            "printer \"Ink\"\n"
                            "dc paper=1 dpi=600\n"
                            "doc \"Ink\"\n"
                            "page\n"
                            "font sans file=DejaVuSans.ttf size=36pt\n"
                            "font serif file=LiberationSerif-Regular.ttf size=36pt\n"
                            "font system raster size=12pt\n"
                            "text sans 1in 1in \"A B" +
                            vel::platform::ToUtf8(u"\u00A0") +
                            "C\"\n"
                            "text serif 1in 2in \"A\\x09B C\"\n"
                            "text system 1in 3in \"A\\x01B C\"\n"
                            "endpage\n"
                            "enddoc\n";
    const auto drawn = Draw(job);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(SameInk(*drawn, 1).size(), 3u);  // A, B, C
    EXPECT_EQ(SameInk(*drawn, 2).size(), 3u);
    EXPECT_FALSE(SameInk(*drawn, 3).empty());
  }
}

// One text of 1,100 distinct characters in DejaVu Sans at 6 pt, more than a font header may
// declare (1,024): the glyphs go out in runs that fit, and every one is drawn, the last ones too.
// And "Hello" in a copy of DejaVu Sans whose OS/2 range says one character (0x41).
TEST_F(InterpretedTextJobsTest, TextsBeyondTheFontsDeclaredCharactersPrintWhole) {
  vel::test::FreeTypeFace face(kDejaVu);
  ASSERT_TRUE(face.IsOpen());
  std::string many;
  int count = 0;
  for (std::uint32_t code = 0x21; code < 0xFFFF && count < 1100; ++code) {
    if (code == '"' || code == '\\' || (code >= 0x300 && code < 0x370) || face.CharIndex(code) == 0) {
      continue;
    }
    vel::platform::AppendUtf8(many, code);
    ++count;
  }
  ASSERT_EQ(count, 1100);

  std::ifstream in(kDejaVu, std::ios::binary);
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The table directory: OS/2's usFirstCharIndex and usLastCharIndex lie at bytes 64 and 66.
  const auto be16 = [&](std::size_t at) { return file[at] << 8 | file[at + 1]; };
  const auto be32 = [&](std::size_t at) {
    return static_cast<std::size_t>(be16(at)) << 16 | static_cast<std::size_t>(be16(at + 2));
  };
  bool patched = false;
  for (int i = 0, tables = be16(4); i < tables; ++i) {
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    if (std::string(file.begin() + entry, file.begin() + entry + 4) == "OS/2") {
      const std::size_t os2 = be32(entry + 8);
      for (std::size_t at : {os2 + 64, os2 + 66}) {
        file[at] = 0x00;
        file[at + 1] = 0x41;
      }
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  std::ofstream(fonts_.File("OneCharacter.ttf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  const std::string job =
      "vjob 1\n"
      "printer \"Many\"\n"
      "dc paper=1 dpi=600\n"
      "doc \"Many\"\n"
      "page\n"
      "font small file=DejaVuSans.ttf size=6pt\n"
      "font one file=OneCharacter.ttf size=36pt\n"
      "text small 0.5in 1in \"" +
      many +
      "\" charinc=4\n"
      "text one 1in 2in \"Hello\"\n"
      "endpage\n"
      "enddoc\n";
  const auto drawn = Draw(job);
  ASSERT_TRUE(drawn);
  // The 1,100 glyphs overlap into one band of ink from 0.5 inch to about 7.8 inches.
  const auto band = SameInk(*drawn, 1);
  ASSERT_FALSE(band.empty());
  EXPECT_GT(band.back().second, 7 * kDrawDpi);
  EXPECT_EQ(SameInk(*drawn, 2).size(), 5u);  // H, e, l, l, o
}

}  // namespace
