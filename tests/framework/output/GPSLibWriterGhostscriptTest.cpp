// Documents written with the PostScript emitter alone, run through Ghostscript: every operator
// family interprets without an error, a filled rectangle lands at the device pixels where the page
// transform puts it, bitmap font glyphs land on their pixels, upright, also when they are painted
// in bands, and every glyph name of the encoding vectors is one the resident fonts know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "framework/output/postscript/GPSLibWriter.h"
#include "framework/output/postscript/PSDataFilters.h"
#include "tests/framework/output/PSTestSink.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"

namespace {

using vel::ps::PSDataFilter;
using vel::test::GsOptions;
using vel::test::GsRun;
using vel::test::PSTestSink;
using vel::test::RunGhostscript;

// Collects the statuses of a run of calls; the document tests want every one to be 0.
class Statuses {
 public:
  void operator+=(std::int32_t status) {
    if (status != GPSLibWriter::kOk) {
      ++failures_;
    }
  }
  int Failures() const { return failures_; }

 private:
  int failures_ = 0;
};

// A rectangle of device pixels as a closed path.
void Rectangle(GPSLibWriter& w,
               Statuses& s,
               std::int16_t left,
               std::int16_t top,
               std::int16_t right,
               std::int16_t bottom) {
  s += w.NewPath();
  s += w.MoveTo(left, top);
  s += w.LineTo(right, top);
  s += w.LineTo(right, bottom);
  s += w.LineTo(left, bottom);
  s += w.ClosePath();
}

void FillWithBrush(GPSLibWriter& w, Statuses& s) {
  s += w.GSave();
  s += w.UseBrush();
  s += w.Fill();
  s += w.GRestore();
}

// Page 1: paths, fills, strokes, dashes, arcs, curves, clips and two images. The red rectangle
// covers device pixels 600..1200 in both directions, one to two inches from the top left corner.
void DrawingPage(GPSLibWriter& w, Statuses& s) {
  s += w.PageSetup(612, 792, 0, "", 0, 255);
  // Before any brush or pen: the setup's defaults paint black.
  Rectangle(w, s, 3000, 300, 3100, 400);
  FillWithBrush(w, s);
  s += w.GSave();
  s += w.UsePen();
  s += w.Stroke();
  s += w.GRestore();

  s += w.BeginBrush();
  s += w.SetRGBColor(1.0f, 0.0f, 0.0f);
  s += w.EndDefinition();
  Rectangle(w, s, 600, 600, 1200, 1200);
  FillWithBrush(w, s);

  const std::uint16_t dash[] = {40, 20, 10, 20};
  const std::uint16_t no_dash[] = {0, 0};
  s += w.BeginPen();
  s += w.SetDash(dash, 4, 5);
  s += w.SetLineWidth(6.5f);
  s += w.SetRGBColor(0.0f, 0.0f, 1.0f);
  s += w.EndDefinition();
  s += w.SetLineCap(1);
  s += w.SetLineJoin(2);
  s += w.SetMiterLimit(0.5f);
  s += w.NewPath();
  s += w.MoveTo(1500, 600);
  s += w.LineTo(2500, 700);
  s += w.CurveTo(2600, 800, 2400, 900, 2500, 1000);
  s += w.ArcTo(2000, 1000, 2000, 1200, 50.0f);
  s += w.GSave();
  s += w.UsePen();
  s += w.Stroke();
  s += w.GRestore();
  s += w.SetDash(no_dash, 2, 0);
  s += w.SetSolidLine();
  s += w.NewPath();
  s += w.Arc(4000, 1000, 300.0f, 0.0f, 360.0f);
  s += w.ArcN(4000, 1000, 150.0f, 360.0f, 0.0f);
  s += w.EOFill();

  // A clipped region, then back to the whole page.
  s += w.GSave();
  Rectangle(w, s, 2000, 1500, 2600, 2100);
  s += w.EOClip();
  Rectangle(w, s, 1900, 1400, 2700, 2200);
  s += w.Fill();
  s += w.GRestore();
  s += w.InitClip();
  Rectangle(w, s, 0, 0, 5100, 6600);
  s += w.Clip();

  // A 1-bit indexed image: an 8 x 8 checker over a black and white palette.
  const std::uint8_t palette[] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
  const std::uint8_t checker[] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  s += w.GSave();
  s += w.Translate(600, 3400);
  s += w.Scale(800, -800);
  s += w.SetColorSpace(1, 1, palette);
  s += w.BeginImage(8, 8, 1, 1, 1);
  s += w.WriteHex(checker, sizeof checker);
  s += w.EndImageData();
  s += w.GRestore();

  // An 8-bit RGB image of 40 x 30 samples.
  std::vector<std::uint8_t> rgb(40 * 30 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = static_cast<std::uint8_t>(i * 7);
  }
  s += w.GSave();
  s += w.Translate(2000, 4000);
  s += w.Scale(1200, -900);
  s += w.SetColorSpace(1, 8, nullptr);
  s += w.BeginImage(40, 30, 1, 8, 0);
  s += w.WriteHex(rgb.data(), static_cast<std::uint32_t>(rgb.size()));
  s += w.EndImageData();
  s += w.GRestore();

  // The same samples coded, read through currentfile: in the page's text, then kept in the
  // printer's memory and drawn from there, then after a Flush, plain between two runs of a coded
  // page body.
  std::vector<std::uint8_t> coded;
  vel::ps::FlateEncode(rgb.data(), rgb.size(), coded);
  std::string text;
  vel::ps::ASCII85Encode(coded.data(), coded.size(), text);
  const auto text_size = static_cast<std::uint32_t>(text.size());
  const auto place = [&](std::int16_t left) {
    s += w.GSave();
    s += w.Translate(left, 6000);
    s += w.Scale(600, -450);
    s += w.SetColorSpace(1, 8, nullptr);
  };
  place(600);
  s += w.BeginCodedImage(40, 30, 1, 8, 0, "FlateDecode");
  s += w.WriteASCII85(text.data(), text_size);
  s += w.GRestore();
  s += w.DefineImageData(1, static_cast<std::uint32_t>(coded.size()), text.data(), text_size);
  place(1400);
  s += w.DrawImageData(40, 30, 1, 8, 0, "FlateDecode", 1);
  s += w.GRestore();
  s += w.Flush();
  place(2200);
  s += w.SuspendBodyCoding();
  s += w.BeginCodedImage(40, 30, 1, 8, 0, "FlateDecode");
  s += w.WriteASCII85(text.data(), text_size);
  w.ResumeBodyCoding();
  s += w.GRestore();
  s += w.UndefineImageData(1);
  s += w.PageTrailer();
}

// Page 2: a pattern fill and text in every vector, with characters that need escaping.
void PatternAndTextPage(GPSLibWriter& w, Statuses& s) {
  s += w.PageSetup(612, 792, 0, "Plain (recycled)\\", 1, 2);
  std::vector<std::uint8_t> tile(8 * 8 * 3);
  for (std::size_t i = 0; i < tile.size(); ++i) {
    tile[i] = static_cast<std::uint8_t>((i / 3 + i / 24) % 2 == 0 ? 0x20 : 0xE0);
  }
  s += w.GSave();
  s += w.BeginPattern(8, 8, 8);
  s += w.WriteHex(tile.data(), static_cast<std::uint32_t>(tile.size()));
  s += w.EndPattern(1, 1);
  s += w.GRestore();
  s += w.BeginBrush();
  s += w.SetPattern(1);
  s += w.EndDefinition();
  Rectangle(w, s, 300, 300, 2000, 1000);
  FillWithBrush(w, s);

  s += w.BeginBrush();
  s += w.SetRGBColor(0.0f, 0.5f, 0.0f);
  s += w.EndDefinition();
  const char text[] = "A)B\\(\0x\x01\xe9\xa3";
  const auto length = static_cast<std::uint32_t>(sizeof text - 1);
  const std::int16_t advances[] = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
  const std::int16_t symbol_sets[] = {293, 180, 620, 621, 629, 295, 296, 310, 0};
  std::int16_t y = 1500;
  for (std::int16_t set : symbol_sets) {
    s += w.DefineEncoding(set);
    s += w.SelectFont(set == 621 ? "Symbol" : "Times-Roman", 60.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                      set == 180 ? 20.0f : 0.0f, set);
    s += w.MoveTo(300, y);
    s += w.GSave();
    s += w.UseBrush();
    s += w.XShow(text, length, advances, 10);
    s += w.GRestore();
    s += w.MoveTo(1500, y);
    s += w.YShow(text, length, advances, 10);
    s += w.MoveTo(2500, y);
    s += w.XYShow(text, length, advances, 10, advances, 3);
    y = static_cast<std::int16_t>(y + 150);
  }
  // A font of size 0 and a show with fewer advances than characters.
  s += w.SelectFont("Helvetica", 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, -0.0f, 629);
  s += w.MoveTo(300, y);
  s += w.XShow("abc", 3, advances, 1);
  s += w.PageTrailer();
}

std::string TwoPageDocument(PSDataFilter body = PSDataFilter::kNone) {
  PSTestSink sink;
  GPSLibWriter w(&sink);
  w.SetLanguageLevel(3);
  w.SetBodyFilter(body);
  Statuses s;
  s += w.DocumentSetup(600, 600, 0, 1, 1, 3, 0, 4);
  DrawingPage(w, s);
  PatternAndTextPage(w, s);
  s += w.DocumentTrailer();
  s += w.Flush();
  EXPECT_EQ(0, s.Failures());
  return sink.text;
}

TEST(GPSLibWriterGhostscriptTest, ATwoPageDocumentRunsWithoutError) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const GsRun run = RunGhostscript(TwoPageDocument());
  EXPECT_TRUE(run.Succeeded()) << run.output;
}

TEST(GPSLibWriterGhostscriptTest, AFilledRectangleLandsAtItsDevicePixels) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  GsOptions options;
  options.device = "ppmraw";
  options.resolution = 72;  // 600 device pixels = 72 rendered pixels
  const GsRun run = RunGhostscript(TwoPageDocument(), options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  ASSERT_EQ(2u, run.pages.size());
  const vel::test::GsPage& page = run.pages[0];
  ASSERT_EQ(612, page.width);
  ASSERT_EQ(792, page.height);
  // Device pixels 600..1200 are rendered pixels 72..144, counted from the top left.
  EXPECT_EQ(0xFF0000u, page.Pixel(73, 73));
  EXPECT_EQ(0xFF0000u, page.Pixel(108, 108));
  EXPECT_EQ(0xFF0000u, page.Pixel(142, 142));
  EXPECT_EQ(0xFFFFFFu, page.Pixel(70, 108));   // left of it
  EXPECT_EQ(0xFFFFFFu, page.Pixel(146, 108));  // right of it
  EXPECT_EQ(0xFFFFFFu, page.Pixel(108, 70));   // above it
  EXPECT_EQ(0xFFFFFFu, page.Pixel(108, 146));  // below it
  // The black square painted before any brush, at device 3000..3100 x 300..400.
  EXPECT_EQ(0x000000u, page.Pixel(372, 42));
}

// A page with a bitmap font of three glyphs: 'A' (65), 600 pixels square, its upper half black,
// shown with its baseline at (1200, 1200); 'B' (66), 600 wide and 1200 tall (90,000 bytes of rows,
// more than a string holds), its lower half black, shown at (2400, 2400); 'D' (68), 600 square of
// noise that no filter makes shorter, shown at (3600, 1200); all 100 pixels right of their
// origin. Code 67 has no glyph.
std::string BitmapFontDocument(std::int32_t level, PSDataFilter body = PSDataFilter::kNone) {
  PSTestSink sink;
  GPSLibWriter w(&sink);
  w.SetLanguageLevel(level);
  w.SetBodyFilter(body);
  Statuses s;
  s += w.DocumentSetup(600, 600, 0, 1, 1, 3, 0, 4);
  s += w.PageSetup(612, 792, 0, "", 0, 255);
  s += w.DefineBitmapFont("1BMTest-0");
  std::vector<std::uint8_t> a(80 * 600, 0);  // pitch 80: 75 bytes used
  std::fill(a.begin(), a.begin() + 80 * 300, 0xFF);
  s += w.AddBitmapGlyph("1BMTest-0", 65, 600, 600, 100, 600, a.data(), 80);
  std::vector<std::uint8_t> b(75 * 1200, 0);
  std::fill(b.begin() + 75 * 600, b.end(), 0xFF);
  s += w.AddBitmapGlyph("1BMTest-0", 66, 600, 1200, 100, 1200, b.data(), 75);
  std::vector<std::uint8_t> noise(75 * 600);
  std::uint32_t seed = 12345;
  for (std::uint8_t& byte : noise) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  s += w.AddBitmapGlyph("1BMTest-0", 68, 600, 600, 100, 600, noise.data(), 75);
  s += w.SelectBitmapFont("1BMTest-0");
  const std::int16_t none[] = {0, 0};
  s += w.MoveTo(1200, 1200);
  s += w.XShow("AC", 2, none, 2);
  s += w.MoveTo(2400, 2400);
  s += w.XShow("B", 1, none, 1);
  s += w.MoveTo(3600, 1200);
  s += w.XShow("D", 1, none, 1);
  s += w.PageTrailer();
  s += w.DocumentTrailer();
  s += w.Flush();
  EXPECT_EQ(0, s.Failures());
  return sink.text;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(GPSLibWriterGhostscriptTest, BitmapGlyphsLandOnTheirPixelsUpright) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  // Level 2 codes the rows that fit one string with LZW (or RunLength), Level 3 with Flate; the
  // noise goes as it is (BN); the larger glyph goes out in two bands of hexadecimal rows.
  const struct {
    std::int32_t level;
    const char* coded;
  } cases[] = {{2, " BL\r\n"}, {3, " BF\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string document = BitmapFontDocument(c.level);
    EXPECT_EQ(2u, Occurrences(document, ">} imagemask"));
    EXPECT_EQ(1u, Occurrences(document, c.coded));
    EXPECT_EQ(1u, Occurrences(document, " BN\r\n"));
    GsOptions options;
    options.device = "ppmraw";
    options.resolution = 72;  // 600 device pixels = 72 rendered pixels
    const GsRun run = RunGhostscript(document, options);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    ASSERT_EQ(1u, run.pages.size());
    const vel::test::GsPage& page = run.pages[0];
    // 'A' covers device x 1300..1900, y 600..1200 (rendered 156..228, 72..144): black above y 900.
    EXPECT_EQ(0x000000u, page.Pixel(190, 80));
    EXPECT_EQ(0x000000u, page.Pixel(158, 106));
    EXPECT_EQ(0xFFFFFFu, page.Pixel(190, 110));
    EXPECT_EQ(0xFFFFFFu, page.Pixel(153, 90));  // left of it
    EXPECT_EQ(0xFFFFFFu, page.Pixel(231, 90));  // right of it
    EXPECT_EQ(0xFFFFFFu, page.Pixel(190, 69));  // above it
    // 'B' covers device x 2500..3100, y 1200..2400 (rendered 300..372, 144..288): black below
    // y 1800 (rendered 216), across the band border at row 873 (rendered 249).
    EXPECT_EQ(0xFFFFFFu, page.Pixel(336, 200));
    for (int y : {220, 247, 251, 285}) {
      EXPECT_EQ(0x000000u, page.Pixel(336, y)) << y;
    }
    EXPECT_EQ(0xFFFFFFu, page.Pixel(336, 291));  // below it
    // 'D' covers device x 3700..4300, y 600..1200 (rendered 444..516, 72..144): at this
    // resolution a rendered pixel that any of its noise touches is black, so all of them are.
    for (int y : {74, 108, 141}) {
      for (int x : {446, 480, 513}) {
        EXPECT_EQ(0x000000u, page.Pixel(x, y)) << x << "," << y;
      }
    }
    for (int y : {68, 148}) {
      for (int x = 440; x < 520; x += 8) {
        EXPECT_EQ(0xFFFFFFu, page.Pixel(x, y)) << x << "," << y;
      }
    }
  }
}

// The lines of a job that are DSC comments ("%%..."), in order.
std::vector<std::string> StructureComments(const std::string& job) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < job.size();) {
    std::size_t end = job.find("\r\n", at);
    end = end == std::string::npos ? job.size() : end;
    if (job.compare(at, 2, "%%") == 0) {
      lines.push_back(job.substr(at, end - at));
    }
    at = end + 2;
  }
  return lines;
}

TEST(GPSLibWriterGhostscriptTest, CodedPageBodiesPrintAsThePlainOnes) {
  // Each page's drawing travels coded, in one run of coded text or more (the drawing page's
  // Flush and plain picture split it in three): the structure comments stay plain and the pages
  // print alike to the pixel. The two-page job's runs decode to the plain job's text, a fraction
  // of it; the bitmap glyphs' rows go as bytes in a coded body instead (the noise glyph's of every
  // byte value).
  struct Case {
    const char* name;
    std::string plain;
    std::string coded;
    int runs;
    bool same_text;
  };
  const Case cases[] = {
      {"Flate", TwoPageDocument(), TwoPageDocument(PSDataFilter::kFlate), 4, true},
      {"LZW", TwoPageDocument(), TwoPageDocument(PSDataFilter::kLZW), 4, true},
      {"glyphs Flate", BitmapFontDocument(3), BitmapFontDocument(3, PSDataFilter::kFlate), 1,
       false},
      {"glyphs LZW", BitmapFontDocument(2), BitmapFontDocument(2, PSDataFilter::kLZW), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.runs, vel::test::CodedRuns(c.coded));
    EXPECT_EQ(StructureComments(c.plain), StructureComments(c.coded));
    if (c.same_text) {
      EXPECT_EQ(c.plain, vel::test::DecodedPageBodies(c.coded));
      EXPECT_LT(c.coded.size(), c.plain.size() * 3 / 4);
    }
    if (!vel::test::GhostscriptAvailable()) {
      continue;
    }
    GsOptions options;
    options.device = "ppmraw";
    options.resolution = 72;
    const GsRun plain = RunGhostscript(c.plain, options);
    const GsRun coded = RunGhostscript(c.coded, options);
    ASSERT_TRUE(plain.Succeeded()) << plain.output;
    ASSERT_TRUE(coded.Succeeded()) << coded.output;
    ASSERT_EQ(plain.pages.size(), coded.pages.size());
    for (std::size_t i = 0; i < plain.pages.size(); ++i) {
      EXPECT_TRUE(plain.pages[i].rgb == coded.pages[i].rgb) << "page " << i + 1;
    }
  }
}

// Two pages of the same texts in Helvetica at 40 pixels: the first shown with xshow, the second
// with the packed shows (Y with the font's advance table, X where an advance is far from its
// code's first).
std::string PackedShowDocument() {
  struct Line {
    const char* text;
    std::vector<std::int16_t> advances;
  };
  const Line lines[] = {
      {"Hello, world", {30, 22, 9, 9, 22, 11, 11, 29, 22, 13, 9, 22}},
      {"Hello, world", {31, 21, 9, 10, 22, 11, 12, 28, 22, 14, 9, 21}},
      {"Hello, world", {60, 22, 9, 9, 22, 11, 11, 29, 22, 13, 9, 22}},
      {"(\\)", {8, 9, 60}},
      {"abcdefghijklmnopqrstuvwxyz", std::vector<std::int16_t>(26, 24)},
      {"zyxwvutsrqponmlkjihgfedcba", std::vector<std::int16_t>(26, 23)},
  };
  PSTestSink sink;
  GPSLibWriter w(&sink);
  Statuses s;
  s += w.DocumentSetup(600, 600, 0, 1, 1, 3, 0, 4);
  s += w.DefineEncoding(629);
  for (const bool packed : {false, true}) {
    s += w.PageSetup(612, 792, 0, "", 0, 255);
    std::int16_t y = 300;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const Line& line = lines[i];
      if (i == 0) {
        s += w.SelectFont("Helvetica", 40.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 629);
      }
      const auto length = static_cast<std::uint32_t>(std::string(line.text).size());
      if (packed) {
        s += w.ShowPacked(300, y, line.text, length, line.advances.data());
      } else {
        s += w.GSave();
        s += w.MoveTo(300, y);
        s += w.UseBrush();
        s += w.XShow(line.text, length, line.advances.data(), length);
        s += w.GRestore();
      }
      y = static_cast<std::int16_t>(y + 100);
    }
    s += w.PageTrailer();
  }
  s += w.DocumentTrailer();
  s += w.Flush();
  EXPECT_EQ(0, s.Failures());
  return sink.text;
}

TEST(GPSLibWriterGhostscriptTest, PackedShowsPrintAsXShowDoes) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const std::string document = PackedShowDocument();
  EXPECT_NE(std::string::npos, document.find(")Y\r\n"));
  EXPECT_NE(std::string::npos, document.find(")X\r\n"));
  GsOptions options;
  options.device = "ppmraw";
  options.resolution = 150;
  const GsRun run = RunGhostscript(document, options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  ASSERT_EQ(2u, run.pages.size());
  const std::vector<std::uint8_t>& shown = run.pages[0].rgb;
  EXPECT_NE(std::count(shown.begin(), shown.end(), 0), 0) << "the text prints";
  EXPECT_TRUE(shown == run.pages[1].rgb);
}

// For each vector, prints "MISSING /name in Font" for a name other than /.notdef that the font's
// CharStrings lack, and "checked" at the end.
std::string NameCheck() {
  PSTestSink sink;
  GPSLibWriter w(&sink);
  Statuses s;
  s += w.WriteString(
      "%!PS\r\n"
      "/check { % vector fontname\r\n"
      "  dup findfont /CharStrings get exch 3 -1 roll {\r\n"
      "    dup type /nametype eq {\r\n"
      "      dup /.notdef ne {\r\n"
      "        2 index exch 2 copy known { pop pop } {\r\n"
      "          (MISSING /) print exch pop =only ( in ) print dup = } ifelse\r\n"
      "      } { pop } ifelse\r\n"
      "    } { pop } ifelse\r\n"
      "  } forall pop pop\r\n"
      "} def\r\n");
  for (std::int16_t set : {293, 180, 620, 629}) {
    s += w.DefineEncoding(set);
    for (const char* font : {"Times-Roman", "Helvetica"}) {
      s += w.WriteString("SymbolEcoding");
      s += w.WriteShort(set);
      s += w.WriteString("/");
      s += w.WriteString(font);
      s += w.WriteString(" check\r\n");
    }
  }
  s += w.DefineEncoding(621);
  s += w.WriteString("SymbolEcoding621 /Symbol check\r\n(checked) =\r\n");
  s += w.Flush();
  EXPECT_EQ(0, s.Failures());
  return sink.text;
}

TEST(GPSLibWriterGhostscriptTest, EveryVectorNameIsAGlyphOfTheResidentFonts) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const GsRun run = RunGhostscript(NameCheck());
  ASSERT_TRUE(run.Succeeded()) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("MISSING")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("checked")) << run.output;
}

}  // namespace
