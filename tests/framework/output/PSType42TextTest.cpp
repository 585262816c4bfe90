// The PostScript back end's TrueType text as Type 42 fonts: where the printer takes them (language
// level and version), each outline sent once a job and again after the job or an abort, parts of
// 256 codes, the faces and fonts that go as bitmaps instead, and pages that Ghostscript draws as
// it draws the bitmap fonts' pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GPostScript.h"
#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "tests/framework/output/fonts/FontTestFixture.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/framework/output/OutputTestParts.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/FwTestTrueTypeFont.h"
#include "tests/support/Ghostscript.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {
namespace {

// A job through the PostScript back end of a printer of the language level and version given (0:
// none named), with TrueType fonts over real files or images.
class PSType42Text : public FontTest {
 protected:
  void TearDown() override {
    harness_.reset();
    fonts_.clear();
    FontTest::TearDown();
  }

  void MakePrinter(std::uint16_t level, std::uint16_t version) {
    harness_ = std::make_unique<JobHarness>(vel::data::BuildPostScript(nullptr));
    GConfiguration& configuration = harness_->Configuration();
    delete configuration.RemoveByKey(vel::key::kPostScriptLevel);
    delete configuration.RemoveByKey(vel::key::kPostScriptVersion);
    if (level != 0) {
      configuration.Add(new GValueAttribute(level, vel::key::kPostScriptLevel));
    }
    if (version != 0) {
      configuration.Add(new GValueAttribute(version, vel::key::kPostScriptVersion));
    }
  }
  GPostScript& BackEnd() const { return *dynamic_cast<GPostScript*>(harness_->BackEnd()); }

  // DejaVu Sans at `size` pixels, bitmap download allowed (what the render module gives a
  // TrueType font without a resident match); null when the file is missing.
  GFont* DejaVu(std::int16_t size = 200, std::uint16_t weight = 0, std::uint32_t vertical = 0) {
    const std::vector<std::uint8_t> image = ReadFontFile(kDejaVuSans.path);
    if (image.empty()) {
      return nullptr;
    }
    GFontFaceRecord face = FaceRecordOf(kDejaVuSans.path, size, 16);
    face.vertical = vertical;
    GFontInstanceRecord instance = InstanceRecord(1);
    instance.weight = weight != 0 ? weight : face.weight;
    return Keep(kDejaVuSans.path, image, face, instance);
  }
  GFont* Keep(const std::string& path, const std::vector<std::uint8_t>& image,
              const GFontFaceRecord& face, const GFontInstanceRecord& instance) {
    sources_.push_back(std::make_unique<TestTrueType>(TestTrueType{path, image}));
    fonts_.emplace_back(MakeTrueTypeFont(*sources_.back(), face, instance));
    return fonts_.back().get();
  }

  void Start() {
    ASSERT_EQ(harness_->StartDocument(u"Text"), 0);
    ASSERT_EQ(harness_->StartPage(PageSettings{0, {}, {}, MakeTestMedia(2, 5100, 6600)}), 0);
  }
  void End() {
    ASSERT_EQ(harness_->EndPage(), 0);
    ASSERT_EQ(harness_->EndDocument(), 0);
  }
  // The text with x advances of `step` (the last 0).
  void Show(GFont* font, const std::u16string& text, GPoint at = {600, 600},
            std::int16_t step = 160, std::uint32_t kind = 16) {
    const GTextString string = Text16(text, kind);
    std::vector<std::int16_t> xs(text.size(), step);
    xs.back() = 0;
    const GTextEscapements borrowed(
        GCharacterBuffer(xs.data(), static_cast<std::uint32_t>(xs.size())), GCharacterBuffer(),
        static_cast<std::uint16_t>(xs.size()));
    const GTextEscapements advances(borrowed);
    ASSERT_EQ(BackEnd().WriteText(font, &string, &advances, at), 0);
  }
  // The last job's text, its page bodies decoded.
  std::string PostScript() const { return harness_->LastJob().PlainText(); }
  // Runs the last job as it was sent.
  void ExpectGhostscriptRuns() const {
    if (!GhostscriptAvailable()) {
      return;
    }
    const std::string job = harness_->LastJob().Text();
    const GsRun run = RunGhostscript(job.substr(job.find("%!PS-Adobe")));
    EXPECT_TRUE(run.Succeeded()) << run.output;
  }

  std::unique_ptr<JobHarness> harness_;
  std::vector<std::unique_ptr<TestTrueType>> sources_;
  std::vector<std::unique_ptr<FwTestFont>> fonts_;
};

#define VEL_DEJAVU_OR_SKIP(font)                                                              \
  if ((font) == nullptr) {                                                                    \
    GTEST_SKIP() << kDejaVuSans.file << " is missing: install " << kDejaVuSans.package;       \
  }

TEST_F(PSType42Text, TrueTypeGoesAsType42WhereThePrinterTakesItElseAsBitmaps) {
  struct Case {
    std::uint16_t level;
    std::uint16_t version;
    bool type42;
  };
  // Level 2 before version 2015 adds no glyphs to a defined Type 42 font.
  const Case cases[] = {{3, 0, true},      {3, 3010, true},  {2, 2015, true}, {2, 2014, false},
                        {2, 2013, false}, {2, 0, false},    {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.version));
    MakePrinter(c.level, c.version);
    GFont* font = DejaVu();
    VEL_DEJAVU_OR_SKIP(font);
    Start();
    Show(font, u"Hello");
    ASSERT_NE(font->GetDownloadedFont(), nullptr);
    EXPECT_EQ(font->GetDownloadedFont()->GetState(),
              c.type42 ? GDownloadedFontImp::kTrueType : GDownloadedFontImp::kBitmap);
    End();
    const std::string text = PostScript();
    EXPECT_EQ(Count(text, "/FontType 42 def"), c.type42 ? 1u : 0u);
    EXPECT_EQ(Count(text, "/FontType 3 def"), c.type42 ? 0u : 1u);
    EXPECT_EQ(BackEnd().GetTextDiagnostics().outline, c.type42 ? 1u : 0u);
    ExpectGhostscriptRuns();
  }
}

TEST_F(PSType42Text, EachOutlineGoesOnceAJobAndAgainAfterTheJobOrAnAbort) {
  MakePrinter(3, 3010);
  GFont* font = DejaVu();
  VEL_DEJAVU_OR_SKIP(font);
  GFont* smaller = DejaVu(100);
  for (int job = 0; job < 3; ++job) {
    SCOPED_TRACE(job);
    Start();
    // The two sizes of the face share one font: H, e, l and o once, each size selected.
    Show(font, u"Hello");
    Show(smaller, u"Hole", {600, 900});
    EXPECT_GT(BackEnd().Budget().Used(), 1024u);
    if (job == 1) {
      ASSERT_EQ(harness_->AbortJob(), 0);
      EXPECT_EQ(BackEnd().Budget().Used(), 0u);
      continue;
    }
    End();
    EXPECT_EQ(BackEnd().Budget().Used(), 0u);
    const std::string text = PostScript();
    EXPECT_EQ(Count(text, "TTDejaVuSans-0 10 dict dup begin /FontType 42 def"), 1u);
    EXPECT_EQ(Count(text, " findfont dup /GlyphDirectory get "), 4u);
    EXPECT_EQ(Count(text, " findfont /Encoding get "), 4u);
    EXPECT_EQ(Count(text, "TTDejaVuSans-0 MF\r\n"), 2u);
    EXPECT_EQ(Count(text, "/FontType 3 def"), 0u);
    EXPECT_NE(text.find("600 600 ( !\"\"#)("), std::string::npos);
    EXPECT_NE(text.find("600 900 ( #\"!)("), std::string::npos);
    ExpectGhostscriptRuns();
  }
}

TEST_F(PSType42Text, ManyCharactersFillSeveralPartsSharingTheOutlines) {
  MakePrinter(3, 0);
  GFont* font = DejaVu(40);
  VEL_DEJAVU_OR_SKIP(font);
  std::u16string many;
  for (char16_t c = 0x100; c < 0x100 + 300; ++c) {
    many.push_back(c);
  }
  Start();
  Show(font, many, {600, 600}, 10);
  Show(font, u"\u0101\u0200\u0102", {600, 900}, 10);
  End();
  const std::string text = PostScript();
  EXPECT_EQ(Count(text, "/FontType 42 def"), 1u);
  EXPECT_EQ(Count(text, "TTDejaVuSans-1 /0TTDejaVuSans-0 findfont dup length dict copy"), 1u);
  EXPECT_EQ(Count(text, "TTDejaVuSans-2"), 0u);
  EXPECT_NE(text.find("3160 600 ("), std::string::npos);
  EXPECT_NE(text.find("610 900 ( )("), std::string::npos);
  ExpectGhostscriptRuns();
}

TEST_F(PSType42Text, GlyphIndexTextAndCodedTextInOneFontKeepApart) {
  MakePrinter(3, 0);
  GFont* font = DejaVu();
  VEL_DEJAVU_OR_SKIP(font);
  Start();
  // "A" as a character (glyph 36 of the face), then 0x41 as a glyph id: two slots, two glyphs.
  Show(font, u"A");
  Show(font, u"A", {600, 900}, 160, 1);
  End();
  const std::string text = PostScript();
  EXPECT_EQ(Count(text, " findfont dup /GlyphDirectory get 36 "), 1u);
  EXPECT_EQ(Count(text, " findfont dup /GlyphDirectory get 65 "), 1u);
  EXPECT_NE(text.find("/Encoding get 32 /g36 put"), std::string::npos);
  EXPECT_NE(text.find("/Encoding get 33 /g65 put"), std::string::npos);
  ExpectGhostscriptRuns();
}

TEST_F(PSType42Text, FontsThatCannotGoAsType42GoAsBitmaps) {
  struct Case {
    const char* name;
    std::uint16_t weight;    // the instance's (simulated bold above the face's)
    std::uint32_t vertical;  // the face's
    bool damaged;            // the font image without 'glyf'
  };
  const Case cases[] = {{"simulated bold", 700, 0, false},
                        {"vertical", 0, 1, false},
                        {"no outlines", 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePrinter(3, 0);
    GFont* font = nullptr;
    if (c.damaged) {
      std::vector<SfntTable> tables = TestFontTables();
      RemoveTable(tables, "glyf");
      GFontFaceRecord face = FaceRecordOf(kDejaVuSans.path, 100, 16);
      face.name = "Vel Test";
      font = Keep("damaged", BuildSfnt(tables), face, InstanceRecord(1));
    } else {
      font = DejaVu(200, c.weight, c.vertical);
      VEL_DEJAVU_OR_SKIP(font);
    }
    Start();
    Show(font, u"AB");
    Show(font, u"BA", {600, 900});
    ASSERT_NE(font->GetDownloadedFont(), nullptr);
    EXPECT_EQ(font->GetDownloadedFont()->GetState(), GDownloadedFontImp::kBitmap);
    End();
    const std::string text = PostScript();
    EXPECT_EQ(Count(text, "/FontType 42"), 0u);
    EXPECT_EQ(Count(text, "/FontType 3 def"), 1u);
    ExpectGhostscriptRuns();
  }
}

TEST_F(PSType42Text, AFontWithoutOutlinesOfATypeFortyTwoFontsNameGoesAsBitmaps) {
  MakePrinter(3, 0);
  GFont* outline = DejaVu();
  VEL_DEJAVU_OR_SKIP(outline);
  // Of the same name, size and character set, with no TrueType file to send outlines from.
  FwTestFont bitmap(FwTestFontImp::WithMetrics(new FwFreeTypeMetrics(kDejaVuSans.path),
                                               outline->GetMetricBlock(), InstanceRecord(1)),
                    nullptr);
  Start();
  Show(outline, u"AB");
  Show(&bitmap, u"BA", {600, 900});
  ASSERT_NE(bitmap.GetDownloadedFont(), nullptr);
  EXPECT_EQ(bitmap.GetDownloadedFont()->GetState(), GDownloadedFontImp::kBitmap);
  End();
  const std::string text = PostScript();
  EXPECT_EQ(Count(text, "/FontType 42 def"), 1u);
  EXPECT_EQ(Count(text, "/FontType 3 def"), 1u);
  EXPECT_EQ(BackEnd().GetTextDiagnostics().skipped, 0u);
  ExpectGhostscriptRuns();
}

// The dark pixels of `a` farther than one pixel from any dark pixel of `b`.
std::size_t StrayInk(const GsPage& a, const GsPage& b, std::size_t* ink) {
  std::size_t stray = 0;
  *ink = 0;
  const auto dark = [](const GsPage& page, int x, int y) {
    return (page.Pixel(x, y) & 0xFF) < 128;
  };
  for (int y = 1; y + 1 < a.height; ++y) {
    for (int x = 1; x + 1 < a.width; ++x) {
      if (!dark(a, x, y)) {
        continue;
      }
      ++*ink;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          near = dark(b, x + dx, y + dy);
        }
      }
      stray += near ? 0 : 1;
    }
  }
  return stray;
}

TEST_F(PSType42Text, Type42PagesLookLikeTheBitmapFontsPages) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  // The same texts, sizes 40 to 200 pixels at 600 dpi, as Type 42 (Level 3) and as bitmaps (Level
  // 2 before version 2015), drawn at 100 dpi: outline and bitmap edges may fall a pixel apart,
  // and at most 1 % of either page's ink lies farther from the other's.
  std::vector<GsPage> pages;
  for (const std::uint16_t level : {3, 2}) {
    MakePrinter(level, 0);
    Start();
    int y = 400;
    for (const std::int16_t size : {40, 60, 100, 200}) {
      GFont* font = DejaVu(size);
      VEL_DEJAVU_OR_SKIP(font);
      Show(font, u"Printer driver: Type 42 & glyphs (Qq@%)", {300, static_cast<std::int16_t>(y)},
           static_cast<std::int16_t>(size * 6 / 10));
      y += size * 2;
    }
    End();
    GsOptions options;
    options.device = "ppmraw";
    options.resolution = 100;
    const std::string text = PostScript();
    const GsRun run = RunGhostscript(text.substr(text.find("%!PS-Adobe")), options);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    ASSERT_EQ(run.pages.size(), 1u);
    pages.push_back(run.pages[0]);
  }
  ASSERT_EQ(pages[0].width, pages[1].width);
  ASSERT_EQ(pages[0].height, pages[1].height);
  std::size_t ink_outline = 0;
  std::size_t ink_bitmap = 0;
  const std::size_t stray_outline = StrayInk(pages[0], pages[1], &ink_outline);
  const std::size_t stray_bitmap = StrayInk(pages[1], pages[0], &ink_bitmap);
  EXPECT_GT(ink_outline, 2000u);
  EXPECT_GT(ink_bitmap, 2000u);
  EXPECT_LE(stray_outline * 100, ink_outline);
  EXPECT_LE(stray_bitmap * 100, ink_bitmap);
}

}  // namespace
}  // namespace vel::test
