// The driver host against the logging test driver: the engine's order of calls, clipping to the
// surface, banding, resets, escapes, poison mode and the ledgers, pinned by a golden trace.
//
// To regenerate the golden trace after an intended change, run the test with
// VEL_UPDATE_GOLDEN=1 and review the difference of tests/platform/golden/driver_host_trace.txt.
#include "platform/engine/DriverHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/EngineTestFixture.h"
#include "tests/support/SfntBuilder.h"
#include "VelTargetPaths.h"

namespace vel::platform::engine {
namespace {

// Fixture for tests that run the logging test driver through DriverHost and then inspect the call
// log and the ledgers inherited from EngineTest.
class DriverHostTest : public EngineTest {
 protected:
  // Builds a zeroed DEVMODEW record with only dmSize and dmCopies set. In these tests, copies 2
  // gives a banding surface and copies 1 does not, as the banded trace expectations further down
  // show.
  static std::vector<BYTE> Devmode(SHORT copies) {
    std::vector<BYTE> record(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmCopies = copies;
    return record;
  }

  // On failure this records a non-fatal failure carrying the loader's error and returns null.
  // Callers therefore still ASSERT_NE, because an EXPECT cannot end the test.
  std::unique_ptr<DriverHost> Load(DriverHostOptions options = {}) {
    std::string error;
    auto host = DriverHost::Load(VEL_LOGGING_DRIVER, options, &error);
    EXPECT_NE(host, nullptr) << error;
    return host;
  }
};

// A closed figure from (x,y) through (x+100,y) to (x+50,y+80), made of one line run of two points.
PathSpec Triangle(LONG x, LONG y) {
  PathFigure figure;
  figure.start = Fix(x, y);
  figure.runs.push_back(PathRun{false, {Fix(x + 100, y), Fix(x + 50, y + 80)}});
  figure.closed = true;
  return {figure};
}

PathSpec CurveAndLine() {
  PathFigure curve;
  curve.start = Fix(10, 10);
  curve.runs.push_back(PathRun{true, {Fix(20, 0), Fix(30, 20), Fix(40, 10)}});
  curve.runs.push_back(PathRun{false, {POINTFIX{50 * 16 + 8, 10 * 16}}});
  PathFigure line;
  line.start = Fix(100, 100);
  line.runs.push_back(PathRun{false, {Fix(200, 100)}});
  return {curve, line};
}

// The buffer is stride × height bytes, filled with i*7+1 (wrapping at 256) so neighbouring bytes
// differ and a misplaced byte changes the trace.
BitmapSpec Bits(ULONG format, LONG width, LONG height, bool top_down) {
  BitmapSpec spec{format, width, height, top_down, {}};
  spec.bits.resize(static_cast<std::size_t>(BitmapStride(format, width)) * height);
  for (std::size_t i = 0; i < spec.bits.size(); ++i) {
    spec.bits[i] = static_cast<BYTE>(i * 7 + 1);
  }
  return spec;
}

// Every drawing call once, some of them crossing or outside the surface; text in the raster
// font, in a TrueType font (when given) and in a device font.
void DrawEverything(DeviceContext& dc, FONTOBJ* raster, FONTOBJ* truetype, FONTOBJ* device) {
  // A three-unit-wide stroke with miter joins and a two-entry style array of 4 and 2.
  LineSpec line;
  line.attributes.fl = 0;
  line.attributes.elWidth.l = 3;
  line.attributes.iJoin = JOIN_MITER;
  line.style = {FLOAT_LONG{.l = 4}, FLOAT_LONG{.l = 2}};
  XformSpec xform{2, 0, 0, 2, 0, 0};
  // The stroke uses a non-identity transform and a brush origin of (1,2), so both must appear in
  // what the driver receives.
  dc.StrokePath(CurveAndLine(), ClipSpec{}, xform, BrushSpec::Solid(0x00336699), POINTL{1, 2},
                line, R2_COPYPEN);
  // Two overlapping clip rectangles, so the fill is clipped by more than one rectangle.
  ClipSpec two{{RECTL{0, 0, 100, 100}, RECTL{50, 50, 150, 150}}, std::nullopt};
  dc.FillPath(Triangle(20, 20), two, BrushSpec::Hatch(HS_CROSS, 0x000000FF, 0x00FFFFFF),
              POINTL{0, 0}, R2_COPYPEN, FP_WINDINGMODE);
  // This triangle spans x 5050..5150, so it crosses the right edge of the 5100-pixel-wide surface
  // checked in the golden test.
  dc.StrokeAndFillPath(Triangle(5050, 100), ClipSpec{}, XformSpec{}, BrushSpec::Solid(0),
                       LineSpec{}, BrushSpec::Solid(0x00FFFFFF), POINTL{0, 0}, R2_COPYPEN,
                       FP_ALTERNATEMODE);
  // Clipping by a path instead of by rectangles.
  ClipSpec path_clip;
  path_clip.path = Triangle(300, 300);
  dc.Paint(path_clip, BrushSpec::Hatch(HS_DIAGCROSS, 0x0000FF00, 0), POINTL{0, 0}, R2_COPYPEN);
  dc.Paint(ClipSpec{{RECTL{10, 10, 20, 20}}, std::nullopt}, BrushSpec::Solid(0x00112233),
           POINTL{0, 0}, 0);
  BitmapSpec rgb = Bits(BMF_24BPP, 3, 2, false);
  // The destination rows 3299..3301 straddle row 3300, the first band's lower edge on a banding
  // surface.
  dc.BitBlt(&rgb, ClipSpec{}, nullptr, RECTL{400, 3299, 403, 3301}, POINTL{0, 0}, nullptr,
            POINTL{0, 0}, 0xCCCC);
  // There is no source bitmap, and the destination 9000..9100 lies wholly outside the 5100-wide
  // surface.
  dc.BitBlt(nullptr, ClipSpec{}, nullptr, RECTL{9000, 9000, 9100, 9100}, POINTL{0, 0},
            nullptr, POINTL{0, 0}, 0xF0F0);
  BitmapSpec indexed = Bits(BMF_8BPP, 4, 4, true);
  XlateSpec xlate{PAL_INDEXED, PAL_RGB, {0x000000, 0xFFFFFF, 0x0000FF}, true};
  // The destination starts at (-2,-2), so the copy must be clipped at the surface's top-left
  // corner.
  dc.CopyBits(indexed, ClipSpec{}, &xlate, RECTL{-2, -2, 2, 2}, POINTL{0, 0});
  // The destination's left edge 600 is greater than its right edge 300, so the stretch is given a
  // reversed rectangle.
  dc.StretchBlt(rgb, ClipSpec{}, nullptr, RECTL{600, 600, 300, 900}, RECTL{0, 0, 3, 2}, 3);
  RECTL opaque{40, 3290, 100, 3310};
  // Raster-font text with an opaque rectangle and two extra rectangles, all lying around band row
  // 3300.
  dc.TextOut(raster, TextSpec{u"AB", {}, POINTL{50, 3305}, 0, 0}, ClipSpec{},
             {RECTL{50, 3306, 70, 3307}, RECTL{50, 3301, 70, 3302}}, &opaque,
             BrushSpec::Solid(0x00FF0000), BrushSpec::Solid(0x00FFFFFF), POINTL{0, 0},
             R2_COPYPEN);
  if (truetype != nullptr) {
    dc.TextOut(truetype, TextSpec{u"AB A", {}, POINTL{200, 400}, 0, 0}, ClipSpec{}, {}, nullptr,
               BrushSpec::Solid(0), BrushSpec::Solid(0), POINTL{0, 0}, R2_COPYPEN);
    // Glyph-index text without pgp, in batches of one.
    SetTextSettings(TextSettings{1, true, 0, false, false});
    dc.TextOut(truetype, TextSpec{{}, {2, 1}, POINTL{200, 500}, 30, 0}, ClipSpec{}, {}, nullptr,
               BrushSpec::Solid(0), BrushSpec::Solid(0), POINTL{0, 0}, R2_COPYPEN);
    // SetTextSettings is a free function, so the batch-of-one setting would carry into later
    // drawing unless restored here.
    SetTextSettings(TextSettings{});
  }
  dc.TextOut(device, TextSpec{u"Z", {}, POINTL{10, 10}, 0, 0}, ClipSpec{}, {}, nullptr,
             BrushSpec::Solid(0), BrushSpec::Solid(0), POINTL{0, 0}, R2_COPYPEN);
}

// Owns the three font objects that DrawEverything uses. The raster and device fonts are always
// requested. The TrueType font is requested only for a non-empty path and stays null if creation
// fails.
struct Fonts {
  FONTOBJ* raster = CreateFontObject(FontSpec{});
  FONTOBJ* truetype = nullptr;
  FONTOBJ* device = nullptr;
  explicit Fonts(const std::string& truetype_path) {
    FontSpec device_spec;
    device_spec.device = true;
    device = CreateFontObject(device_spec);
    if (!truetype_path.empty()) {
      FontSpec spec;
      spec.path = truetype_path;
      // An 18-pixel em with an escapement of 90 is set, so TrueType glyphs reach the driver with
      // rotated text settings.
      spec.em_pixels = 18;
      spec.escapement = 90;
      truetype = CreateFontObject(spec);
    }
  }
  ~Fonts() {
    DeleteFontObject(raster);
    DeleteFontObject(device);
    if (truetype != nullptr) {
      DeleteFontObject(truetype);
    }
  }
};

// A missing file yields an empty string, so a missing golden trace fails the comparison instead of
// throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs one scripted document of three pages and compares the whole call log, line by line, with
// the golden file. The pages run twice normally, then once after a reset to copies 2 with banding
// and abort set.
TEST_F(DriverHostTest, TheScriptedSequenceMatchesItsGoldenTrace) {
  ASSERT_TRUE(spooler::PutPrinter(spooler::PrinterRecord{u"Golden"}));
  HANDLE printer = spooler::OpenPrinterHandle(u"Golden", 8);
  std::string font_path = root_.File("test.ttf");
  std::vector<std::uint8_t> font_file = test::MakeTestFont();
  // The TrueType font is created from a file path, so the test font is first written under the
  // fixture's root.
  std::ofstream(font_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(font_file.data()),
             static_cast<std::streamsize>(font_file.size()));
  Fonts fonts(font_path);
  ASSERT_NE(fonts.truetype, nullptr);
  {
    auto host = Load();
    ASSERT_NE(host, nullptr);
    // EnableData().c is the driver's count of function entries. The count and the DDI version pin
    // what DrvEnableDriver handed back.
    EXPECT_EQ(host->EnableData().c, 23u);
    EXPECT_EQ(host->EnableData().iDriverVersion, DDI_DRIVER_VERSION_NT4);
    auto dc = host->CreateDC({printer, u"Golden", u"FILE:", Devmode(1)});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->GdiInfo().ulHorzRes, 5100u);
    // The host presets this field with a recognisable pattern. Finding the pattern unchanged shows
    // the host neither clears nor rewrites fields the driver does not fill.
    EXPECT_EQ(dc->GdiInfo().ulVRefresh, 0xA5A5A5A5u) << "a field the driver left stays as passed";
    EXPECT_EQ(dc->Escape(8, 4, nullptr, 0, nullptr), 4u);
    EXPECT_TRUE(dc->StartDoc(u"Report", 7));
    for (int page = 0; page < 2; ++page) {
      EXPECT_TRUE(dc->StartPage());
      DrawEverything(*dc, fonts.raster, fonts.truetype, fonts.device);
      EXPECT_TRUE(dc->EndPage());
    }
    // The reset to two copies is what turns banding on for the third page.
    EXPECT_TRUE(dc->Reset(Devmode(2)));
    EXPECT_TRUE(dc->Banding());
    dc->SetAbort(true);
    EXPECT_TRUE(dc->StartPage());
    // The third page passes no TrueType font, so only raster and device text run while banded and
    // aborting.
    DrawEverything(*dc, fonts.raster, nullptr, fonts.device);
    EXPECT_TRUE(dc->EndPage());
    dc->DestroyFont(fonts.device);
    EXPECT_EQ(dc->Escape(19025, 3, nullptr, 0, nullptr), 3u);
    // With the device font destroyed by name, the document then ends with ED_ABORTDOC.
    EXPECT_TRUE(dc->EndDoc(ED_ABORTDOC));
  }
  // The printer handle is closed only after the inner scope has destroyed the DC that used it.
  spooler::ClosePrinterHandle(printer);
  std::string trace;
  for (const std::string& line : CallLogSnapshot()) {
    trace += line + "\n";
  }
  std::string golden_path = std::string(VEL_GOLDEN_DIR) + "/driver_host_trace.txt";
  const char* update = std::getenv("VEL_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the golden file. The comparison still runs afterwards and
  // passes trivially against the freshly written trace.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden_path, std::ios::binary) << trace;
  }
  EXPECT_EQ(trace, ReadFile(golden_path)) << "regenerate with VEL_UPDATE_GOLDEN=1";
  // Any object the run created and never freed would show up here as a ledger problem.
  EXPECT_TRUE(LedgerProblems().empty());
}

// The glyph lines of the log ("glyph N at x,y: ..."), cut after their position.
std::vector<std::string> GlyphPositionsLogged() {
  std::vector<std::string> glyphs;
  for (const std::string& line : CallLogSnapshot()) {
    // An rfind at position 0 tests whether the line starts with the prefix. The cut stops at the
    // first colon from index 4, skipping the colon in "drv:". For example, "drv:   glyph 1 at
    // 100,3290: ..." becomes "drv:   glyph 1 at 100,3290".
    if (line.rfind("drv:   glyph ", 0) == 0) {
      glyphs.push_back(line.substr(0, line.find(':', 4)));
    }
  }
  return glyphs;
}

// Glyphs set one by one reach the driver at their own positions, moved by each band's offset on
// a banding surface; a call kept for the bands holds its own copy of the caller's text, which is
// gone before the bands are drawn.
TEST_F(DriverHostTest, PlacedGlyphsReachEveryBandAtTheirOwnPositions) {
  std::string font_path = root_.File("test.ttf");
  std::vector<std::uint8_t> font_file = test::MakeTestFont();
  std::ofstream(font_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(font_file.data()),
             static_cast<std::streamsize>(font_file.size()));
  FontSpec spec;
  spec.path = font_path;
  spec.em_pixels = 18;
  FONTOBJ* font = CreateFontObject(spec);
  ASSERT_NE(font, nullptr);
  auto host = Load();
  ASSERT_NE(host, nullptr);
  // Each run clears the log and destroys its DC before collecting glyph lines. The result
  // therefore holds exactly that run's calls, including any made while the DC shuts down.
  const auto draw = [&](SHORT copies) {
    ClearCallLog();
    auto dc = host->CreateDC({nullptr, u"P", u"LPT1:", Devmode(copies)});
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) {
      return std::vector<std::string>{};
    }
    EXPECT_TRUE(dc->StartDoc(u"Doc", 1));
    EXPECT_TRUE(dc->StartPage());
    {
      // Straddles the first band's lower edge (row 3300).
      auto text = std::make_unique<TextSpec>();
      text->glyphs = {1, 2, 1};
      // Rows 3290 and 3295 lie above band row 3300 and row 3310 lies below it, so the glyphs
      // straddle the band edge.
      text->positions = {POINTL{100, 3290}, POINTL{130, 3310}, POINTL{161, 3295}};
      text->origin = text->positions.front();
      EXPECT_TRUE(dc->TextOut(font, *text, ClipSpec{}, {}, nullptr, BrushSpec::Solid(0),
                              BrushSpec::Solid(0), POINTL{0, 0}, R2_COPYPEN));
    }
    EXPECT_TRUE(dc->EndPage());
    EXPECT_TRUE(dc->EndDoc(0));
    dc.reset();
    return GlyphPositionsLogged();
  };
  // With one copy the surface is not banded and each glyph arrives once, at its given position.
  const std::vector<std::string> at_once = {"drv:   glyph 1 at 100,3290", "drv:   glyph 2 at 130,3310",
                                            "drv:   glyph 1 at 161,3295"};
  EXPECT_EQ(draw(1), at_once);
  // The second band is shifted up by 3300. Rows 3290, 3310 and 3295 therefore arrive as -10, 10
  // and -5, and every glyph is sent to each band whichever band it lands on.
  std::vector<std::string> banded = at_once;
  banded.insert(banded.end(), {"drv:   glyph 1 at 100,-10", "drv:   glyph 2 at 130,10",
                               "drv:   glyph 1 at 161,-5"});
  EXPECT_EQ(draw(2), banded);
  DeleteFontObject(font);
}

TEST_F(DriverHostTest, AnOldEngineOrAShortRecordIsRefused) {
  // The first case is an engine version one below the 0x20000 of the second. The second case is a
  // DRVENABLEDATA size of only 11 bytes. DrvEnableDriver refuses both.
  for (auto [version, size] : {std::pair<ULONG, ULONG>{0x1FFFF, sizeof(DRVENABLEDATA)},
                               std::pair<ULONG, ULONG>{0x20000, 11}}) {
    std::string error;
    DriverHostOptions options;
    options.engine_version = version;
    options.enable_data_size = size;
    EXPECT_EQ(DriverHost::Load(VEL_LOGGING_DRIVER, options, &error), nullptr);
    EXPECT_EQ(error, "DrvEnableDriver failed");
  }
  std::string error;
  // A missing driver file fails earlier, with its own non-empty error instead of the
  // DrvEnableDriver message.
  EXPECT_EQ(DriverHost::Load("/nonexistent/driver.so", {}, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(DriverHostTest, AFailingSurfaceFailsTheDcAndLeavesNothing) {
  auto host = Load();
  ASSERT_NE(host, nullptr);
  // A failing device surface makes CreateDC return null. A failing palette lets the DC be made
  // with a null hpalDefault.
  FailCalls("EngCreateDeviceSurface", 0, 1);
  EXPECT_EQ(host->CreateDC({nullptr, u"P", u"LPT1:", {}}), nullptr);
  FailCalls("EngCreatePalette", 0, 1);
  auto dc = host->CreateDC({nullptr, u"P", u"LPT1:", {}});
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->DevInfo().hpalDefault, nullptr);
}

using DriverHostDeathTest = DriverHostTest;

// GCC names AddressSanitizer by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_TEST_ASAN 1
#endif
#endif

#if defined(VEL_TEST_ASAN)
TEST_F(DriverHostDeathTest, ADriverReadingPathPointsAfterItsCallIsCaught) {
  // The threadsafe style re-runs the test binary for the child, as gtest advises when threads
  // exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Poison mode is on. The logging driver reads the points of the earlier StrokePath during the
  // later Escape, and the child must die with AddressSanitizer's use-after-free report.
  EXPECT_DEATH(
      {
        DriverHostOptions options;
        options.poison = true;
        auto host = DriverHost::Load(VEL_LOGGING_DRIVER, options, nullptr);
        auto dc = host->CreateDC({nullptr, u"P", u"LPT1:", {}});
        dc->StartDoc(u"Doc", 1);
        dc->StartPage();
        dc->StrokePath(Triangle(10, 10), ClipSpec{}, XformSpec{}, BrushSpec::Solid(0),
                       POINTL{0, 0}, LineSpec{}, R2_COPYPEN);
        dc->Escape(0x7001, 0, nullptr, 0, nullptr);
      },
      "use-after-free");
}
#endif

// Eight threads share one host, each with its own DC and fonts. Even threads print one copy and
// odd threads two, so banded and unbanded DCs run at the same time. The test checks only that
// every thread finishes.
TEST_F(DriverHostTest, EightThreadsDriveEightDcs) {
  auto host = Load();
  ASSERT_NE(host, nullptr);
  std::string font_path = root_.File("test.ttf");
  std::vector<std::uint8_t> font_file = test::MakeTestFont();
  std::ofstream(font_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(font_file.data()),
             static_cast<std::streamsize>(font_file.size()));
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&host, &font_path, i] {
      auto dc = host->CreateDC({nullptr, u"P", u"LPT1:", Devmode(i % 2 == 0 ? 1 : 2)});
      // Inside the lambda this ASSERT returns from that thread's function only, not from the test.
      ASSERT_NE(dc, nullptr);
      dc->StartDoc(u"Doc", static_cast<DWORD>(i));
      Fonts fonts(font_path);
      for (int page = 0; page < 3; ++page) {
        dc->StartPage();
        DrawEverything(*dc, fonts.raster, fonts.truetype, fonts.device);
        dc->EndPage();
      }
      dc->EndDoc(0);
      dc.reset();
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

}  // namespace
}  // namespace vel::platform::engine
