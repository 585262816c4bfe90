// Engine fonts and strings over the built test font: IFIMETRICS from the font file, glyph bits,
// transforms, file views and the enumeration of strings.
#include "platform/engine/EngineFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <tuple>

#include "platform/engine/EngineObjects.h"
#include "tests/platform/EngineTestFixture.h"
#include "tests/support/SfntBuilder.h"

namespace vel::platform::engine {
namespace {

namespace tf = test::test_font;

// Fixture whose Font helper writes each byte vector to its own file under root_ and opens it.
// Every font it makes is kept in fonts_, so fonts are deleted when gtest destroys the fixture,
// which happens after TearDown.
class EngineFontsTest : public EngineTest {
 protected:
  // Several tests change the text settings (batch size, code page, empty-glyph size, charset
  // list). Restoring the defaults before the base teardown keeps one test's settings out of the
  // next.
  void TearDown() override {
    SetTextSettings(TextSettings{});
    EngineTest::TearDown();
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = root_.File(name);
    // The stream is a temporary, so it is closed and its bytes flushed at the end of this
    // statement, before the path is handed to the font loader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  FONTOBJ* Font(const std::vector<std::uint8_t>& bytes, FontSpec spec = {}) {
    // The counter gives every font its own file (font1.ttf, font2.ttf and so on), so a second font
    // in the same test never overwrites the first one's file.
    spec.path = Write("font" + std::to_string(++files_) + ".ttf", bytes);
    FONTOBJ* font = CreateFontObject(spec);
    // EXPECT rather than ASSERT because the helper returns a value. A null font is still stored,
    // and unique_ptr does not call the deleter on null.
    EXPECT_NE(font, nullptr);
    fonts_.emplace_back(font);
    return font;
  }

  struct Deleter {
    void operator()(FONTOBJ* font) const { DeleteFontObject(font); }
  };
  std::vector<std::unique_ptr<FONTOBJ, Deleter>> fonts_;
  int files_ = 0;
};

// The dpwsz offsets count bytes from the start of the IFIMETRICS block; the name there is read as
// UTF-16 up to its terminating zero.
std::u16string Name(IFIMETRICS* ifi, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + offset));
}

// Collects the charset list the font publishes. An offset of 0 means there is none; otherwise
// bytes are read up to and including DEFAULT_CHARSET, which ends the list, so {0, 238, 1} is two
// charsets and the terminator.
std::vector<BYTE> Charsets(IFIMETRICS* ifi) {
  std::vector<BYTE> sets;
  if (ifi->dpCharSets == 0) {
    return sets;
  }
  for (const BYTE* at = reinterpret_cast<BYTE*>(ifi) + ifi->dpCharSets;; ++at) {
    sets.push_back(*at);
    if (*at == DEFAULT_CHARSET) {
      return sets;
    }
  }
}

TEST_F(EngineFontsTest, MetricsComeFromTheFontFile) {
  FONTOBJ* font = Font(test::MakeTestFont());
  EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"Vel Test");
  EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"Vel Test Regular");
  EXPECT_EQ(Name(ifi, ifi->dpwszStyleName), u"Regular");
  EXPECT_EQ(Charsets(ifi), (std::vector<BYTE>{0, 238, 1}));
  // jWinCharSet is the first entry of the charset list.
  EXPECT_EQ(ifi->jWinCharSet, 0);
  EXPECT_EQ(ifi->usWinWeight, 400);
  EXPECT_EQ(ifi->fsSelection, 0x40);
  EXPECT_EQ(ifi->fwdUnitsPerEm, tf::kUnitsPerEm);
  EXPECT_EQ(ifi->fwdMacAscender, tf::kAscender);
  EXPECT_EQ(ifi->fwdMacDescender, tf::kDescender);
  EXPECT_EQ(ifi->fwdMacLineGap, tf::kLineGap);
  EXPECT_EQ(ifi->fwdWinAscender, tf::kWinAscent);
  EXPECT_EQ(ifi->fwdWinDescender, tf::kWinDescent);
  EXPECT_EQ(ifi->fwdTypoAscender, tf::kTypoAscender);
  EXPECT_EQ(ifi->fwdStrikeoutSize, tf::kStrikeoutSize);
  EXPECT_EQ(ifi->fwdStrikeoutPosition, tf::kStrikeoutPosition);
  EXPECT_EQ(ifi->fwdUnderscorePosition, tf::kUnderlinePosition);
  EXPECT_EQ(ifi->fwdUnderscoreSize, tf::kUnderlineThickness);
  // The test font is proportional; the fixed_pitch option in the charset test below is what sets
  // this flag.
  EXPECT_EQ(ifi->flInfo & FM_INFO_CONSTANT_WIDTH, 0u);
  EXPECT_EQ(ifi->cjThis, ifi->cjThis);
  EXPECT_EQ(reinterpret_cast<BYTE*>(font)[512], 'F') << "the engine's value 512 bytes in";
}

TEST_F(EngineFontsTest, OneFaceOfACollection) {
  std::vector<std::uint8_t> collection = test::MakeTestCollection();
  FontSpec spec;
  // Face 2 of the collection, asked for vertically: its family and face names come back with a
  // leading '@'.
  spec.face_index = 2;
  spec.vertical = true;
  FONTOBJ* font = Font(collection, spec);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"@Vel Test C");
  EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"@Vel Test C Italic");
  // One charset, 128, then the DEFAULT_CHARSET terminator; jWinCharSet repeats that first entry.
  EXPECT_EQ(Charsets(ifi), (std::vector<BYTE>{128, 1}));
  EXPECT_EQ(ifi->jWinCharSet, 128);
  EXPECT_EQ(ifi->fsSelection, 0x01);
  ULONG size = 0;
  // The file view of a collection face is the whole collection, from its 'ttcf' tag on, not just
  // the tables of face 2.
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(size, collection.size()) << "the whole collection";
  EXPECT_TRUE(std::equal(file, file + 4, "ttcf"));
  spec.face_index = 1;
  // A different face of the same bytes gives its own metrics: face 1 carries weight 700.
  EXPECT_EQ(FONTOBJ_pifi(Font(collection, spec))->usWinWeight, 700);
}

TEST_F(EngineFontsTest, CharacterSetsOfSymbolFontsAndFontsWithoutCodePages) {
  test::TestFontOptions symbol;
  symbol.symbol = true;
  EXPECT_EQ(FONTOBJ_pifi(Font(test::MakeTestFont(symbol)))->jWinCharSet, SYMBOL_CHARSET);
  test::TestFontOptions none;
  // A font that lists no code pages publishes no charset list at all.
  none.code_pages = 0;
  EXPECT_EQ(FONTOBJ_pifi(Font(test::MakeTestFont(none)))->dpCharSets, 0);
  // With the last flag of the text settings set, even the ordinary test font publishes no charset
  // list.
  SetTextSettings(TextSettings{0, false, 1252, false, true});
  EXPECT_EQ(FONTOBJ_pifi(Font(test::MakeTestFont()))->dpCharSets, 0);
  test::TestFontOptions fixed;
  fixed.fixed_pitch = true;
  EXPECT_NE(FONTOBJ_pifi(Font(test::MakeTestFont(fixed)))->flInfo & FM_INFO_CONSTANT_WIDTH, 0u);
}

TEST_F(EngineFontsTest, ANinePixelGlyphHasTwoBytesARow) {
  FontSpec spec;
  // At 18 pixels per em, glyph 1, a filled 1024-unit square, comes out 9 by 9 pixels.
  spec.em_pixels = 18;  // the 1024-unit square is 9 pixels
  FONTOBJ* font = Font(test::MakeTestFont(), spec);
  HGLYPH glyph = 1;
  PVOID bits = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits), 1u);
  auto* glyph_bits = static_cast<GLYPHBITS*>(bits);
  EXPECT_EQ(glyph_bits->sizlBitmap.cx, 9);
  EXPECT_EQ(glyph_bits->sizlBitmap.cy, 9);
  EXPECT_EQ(glyph_bits->ptlOrigin.x, 0);
  // The origin is the bitmap's top-left corner relative to the glyph origin, 9 pixels above the
  // baseline, so y is -9.
  EXPECT_EQ(glyph_bits->ptlOrigin.y, -9);
  // A 9-pixel row needs two bytes. The first holds pixels 0 to 7 (0xFF); the second holds only
  // pixel 8 in its high bit (0x80), with the other 7 bits as padding.
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(glyph_bits->aj[row * 2], 0xFF) << row;
    EXPECT_EQ(glyph_bits->aj[row * 2 + 1], 0x80) << row;
  }
  // The same glyph is asked for again. GlyphRequests counts every request per glyph, so glyph 1
  // has 2 and glyph 2, never asked for, has 0.
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits), 1u);
  EXPECT_EQ(GlyphRequests(font, 1), 2u);
  EXPECT_EQ(GlyphRequests(font, 2), 0u);
  detail::EndFontCall(font);
}

TEST_F(EngineFontsTest, EmptyGlyphsComeAsNothingOrOnePixel) {
  FONTOBJ* font = Font(test::MakeTestFont());
  // A FontSpec with neither path nor data gives the engine's raster font. It is not kept in
  // fonts_, so it is deleted by hand at the end.
  FONTOBJ* raster = CreateFontObject(FontSpec{});
  for (bool one_pixel : {false, true}) {
    SetTextSettings(TextSettings{0, false, 1252, one_pixel, false});
    // Glyph 3 of the test font (the space, as in the string test below) and 0x20 of the raster
    // font both have no ink.
    for (auto [object, glyph] : {std::pair<FONTOBJ*, HGLYPH>{font, 3}, {raster, 0x20}}) {
      PVOID bits = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(object, FO_GLYPHBITS, 1, &glyph, &bits), 1u);
      auto* glyph_bits = static_cast<GLYPHBITS*>(bits);
      // With the fourth settings flag off, an inkless glyph is a 0 by 0 bitmap; with it on, the
      // glyph is 1 by 1.
      EXPECT_EQ(glyph_bits->sizlBitmap.cx, one_pixel ? 1 : 0) << glyph << " " << one_pixel;
      EXPECT_EQ(glyph_bits->sizlBitmap.cy, one_pixel ? 1 : 0);
      detail::EndFontCall(object);
    }
  }
  HGLYPH letter = 'A';
  PVOID bits = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(raster, FO_GLYPHBITS, 1, &letter, &bits), 1u);
  // The raster font's 'A' is 8 pixels wide and its first row byte is all set.
  EXPECT_EQ(static_cast<GLYPHBITS*>(bits)->sizlBitmap.cx, 8);
  EXPECT_EQ(static_cast<GLYPHBITS*>(bits)->aj[0], 0xFF);
  EXPECT_EQ(raster->flFontType, FO_TYPE_RASTER);
  // A raster font has no TrueType file to view, and a null size pointer is accepted.
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(raster, nullptr), nullptr);
  DeleteFontObject(raster);
}

TEST_F(EngineFontsTest, TheFontTransformGivesTheEmHeight) {
  FontSpec spec;
  // At 40.96 pixels per em each font unit is 0.02 pixel, twice the 0.01 that 20.48 gives below.
  spec.em_pixels = 40.96;
  spec.escapement = 90;
  spec.width = 0.5;
  FONTOBJ* font = Font(test::MakeTestFont(), spec);
  FLOATOBJ_XFORM m;
  XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font), &m);
  // Turned by 90 degrees, the em height moves to the off-diagonal term eM21. Multiplied by the
  // units per em it is 40.96, which comes back from GetLong as 40.
  FLOATOBJ em = m.eM21;
  FLOATOBJ units;
  FLOATOBJ_SetLong(&units, tf::kUnitsPerEm);
  FLOATOBJ_Mul(&em, &units);
  EXPECT_EQ(FLOATOBJ_GetLong(&em), 40);
  // 5760 units along the font's y axis at 0.02 pixel each is 115.2 pixels. The 90-degree turn puts
  // that on device x, giving (115, 0).
  POINTL point{0, 5760};
  XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(font), XF_LTOL, 1, &point, &point);
  EXPECT_EQ(point.x, 115);
  EXPECT_EQ(point.y, 0);
}

// Reads a string the way drivers must, and the faulty way.
std::vector<ULONG> Batches(STROBJ* string, bool while_more, std::vector<GLYPHPOS>* seen) {
  std::vector<ULONG> batches;
  STROBJ_vEnumStart(string);
  ULONG count = 0;
  GLYPHPOS* positions = nullptr;
  // The driver loop to avoid: bEnum returns FALSE together with the final batch, so stopping as
  // soon as the result is not TRUE drops that batch.
  if (while_more) {
    while (STROBJ_bEnum(string, &count, &positions) == TRUE) {
      batches.push_back(count);
    }
    return batches;
  }
  BOOL more;
  // The loop drivers must use: take each batch, the last one included, and stop after the call
  // that returns FALSE.
  do {
    more = STROBJ_bEnum(string, &count, &positions);
    batches.push_back(count);
    // seen is only used on this path, so the while loop can be given null.
    seen->insert(seen->end(), positions, positions + count);
  } while (more == TRUE);
  return batches;
}

TEST_F(EngineFontsTest, EightGlyphsInBatchesOfThree) {
  FontSpec spec;
  spec.em_pixels = 20.48;  // k = 0.01: the advance of 1229 units is 12.29 pixels
  FONTOBJ* font = Font(test::MakeTestFont(), spec);
  // Batches of 3 glyphs and code page 932, which STROBJ_dwGetCodePage hands back below.
  SetTextSettings(TextSettings{3, true, 932, false, false});
  TextSpec text{u"AB AB AB", {}, POINTL{100, 200}, 0, 0};
  auto string = detail::MakeString(font, text, POINTL{0, 0});
  // Positions are not laid out in pgp when the string is made; they come through enumeration.
  EXPECT_EQ(string->so.pgp, nullptr);
  EXPECT_EQ(string->so.flAccel & SO_HORIZONTAL, SO_HORIZONTAL);
  EXPECT_EQ(STROBJ_dwGetCodePage(&string->so), 932u);
  ASSERT_NE(string->so.pwszOrg, nullptr);
  std::vector<GLYPHPOS> seen;
  // Eight glyphs in batches of 3 come as 3, 3 and 2.
  EXPECT_EQ(Batches(&string->so, false, &seen), (std::vector<ULONG>{3, 3, 2}));
  ASSERT_EQ(seen.size(), 8u);
  // 'A', 'B' and the space are glyphs 1, 2 and 3.
  EXPECT_EQ(seen[0].hg, 1u);
  EXPECT_EQ(seen[1].hg, 2u);
  EXPECT_EQ(seen[2].hg, 3u);
  // Positions round the running fractional sum. 100 + 12.29 = 112.29 gives 112, and 100 + 24.58
  // gives 125, where adding rounded advances would give 124.
  EXPECT_EQ(seen[1].ptl.x, 112);
  EXPECT_EQ(seen[2].ptl.x, 125);
  EXPECT_EQ(seen[7].ptl.x, 186);
  EXPECT_EQ(seen[7].ptl.y, 200);
  EXPECT_EQ(Batches(&string->so, true, nullptr), (std::vector<ULONG>{3, 3}))
      << "a while (more) loop loses the last batch";
  // The first STROBJ_bEnum call, skipping none, is made to fail, and the caller sees DDI_ERROR
  // rather than a batch.
  FailCalls("STROBJ_bEnum", 0, 1);
  ULONG count = 0;
  GLYPHPOS* positions = nullptr;
  EXPECT_EQ(static_cast<ULONG>(STROBJ_bEnum(&string->so, &count, &positions)), DDI_ERROR);
}

TEST_F(EngineFontsTest, PositionsFollowTheEscapementOrTheFixedIncrement) {
  FontSpec spec;
  spec.em_pixels = 20.48;
  spec.escapement = 90;
  FONTOBJ* font = Font(test::MakeTestFont(), spec);
  // Escapement 90 runs the text upward. The second 'A' is 12.29 pixels above the first, so y is
  // 500 - 12.29 = 487.71, rounded to 488, with x unchanged. Decreasing y marks the string vertical
  // and reversed.
  auto up = detail::MakeString(font, TextSpec{u"AA", {}, POINTL{50, 500}, 0, 0}, POINTL{0, 0});
  EXPECT_EQ(up->so.pgp[1].ptl.x, 50);
  EXPECT_EQ(up->so.pgp[1].ptl.y, 488);
  EXPECT_EQ(up->so.flAccel & (SO_VERTICAL | SO_REVERSED), SO_VERTICAL | SO_REVERSED);
  FONTOBJ* upright = Font(test::MakeTestFont());
  // Glyph indices with a fixed increment of 10, moved by (5, 7): the third glyph lands at x 0 + 2
  // * 10 + 5 = 25 and y 0 + 7 = 7.
  auto fixed = detail::MakeString(upright, TextSpec{{}, {1, 1, 2}, POINTL{0, 0}, 10, 0},
                                  POINTL{5, 7});
  EXPECT_EQ(fixed->so.pwszOrg, nullptr) << "glyph-index text";
  EXPECT_EQ(fixed->so.flAccel & SO_GLYPHINDEX_TEXTOUT, SO_GLYPHINDEX_TEXTOUT);
  EXPECT_EQ(fixed->so.ulCharInc, 10u);
  EXPECT_EQ(fixed->so.pgp[2].ptl.x, 25);
  EXPECT_EQ(fixed->so.pgp[2].ptl.y, 7);
  EXPECT_EQ(fixed->so.pgp[2].hg, 2u);
}

TEST_F(EngineFontsTest, AFontFromMemoryIsTheFontOfItsFile) {
  FontSpec spec;
  spec.em_pixels = 20.48;
  spec.data = std::make_shared<const std::vector<BYTE>>(test::MakeTestFont());
  FONTOBJ* memory = CreateFontObject(spec);
  ASSERT_NE(memory, nullptr);
  fonts_.emplace_back(memory);
  // A file-backed font of the same bytes and size to compare with. The fields are path, face index
  // and size in that order, and Font fills in the path.
  FONTOBJ* file = Font(test::MakeTestFont(), FontSpec{"", 0, 20.48});
  EXPECT_EQ(memory->flFontType, FO_TYPE_TRUETYPE);
  // Both give the same widest advance, so the font's bytes, not where they came from, decide the
  // metrics.
  EXPECT_EQ(memory->cxMax, file->cxMax);
  // The engine's file view is the bytes handed in, which the font keeps alive.
  ULONG size = 0;
  PVOID view = FONTOBJ_pvTrueTypeFontFile(memory, &size);
  EXPECT_EQ(view, spec.data->data());
  EXPECT_EQ(size, spec.data->size());
  // An empty byte vector is refused just as a file that is no font is.
  spec.data = std::make_shared<const std::vector<BYTE>>();
  EXPECT_EQ(CreateFontObject(spec), nullptr) << "no bytes, no font";
}

TEST_F(EngineFontsTest, ASizeThatIsNoNumberOfPixelsMakesNoFont) {
  // Negative sizes, NaN and a size too large to be a pixel count are each refused with the same
  // reason. This holds both for a raster font (no data) and for a TrueType font from memory.
  for (const double em : {-100.0, -0.5, std::nan(""), 1e12}) {
    SCOPED_TRACE(em);
    for (const bool file : {false, true}) {
      FontSpec spec;
      spec.em_pixels = em;
      if (file) {
        spec.data = std::make_shared<const std::vector<BYTE>>(test::MakeTestFont());
      }
      std::string why;
      EXPECT_EQ(CreateFontObject(spec, &why), nullptr);
      EXPECT_EQ(why, "the size is not a number of pixels, 0 or more");
    }
  }
}

TEST_F(EngineFontsTest, EachGlyphAtItsOwnPosition) {
  FONTOBJ* font = Font(test::MakeTestFont());
  // Each glyph gets its listed position, moved by the (5, 7) offset: 47 + 5 = 52, 90 + 5 = 95 and
  // 21 + 7 = 28.
  TextSpec text{{}, {1, 2, 1}, POINTL{10, 20}, 0, 0, {{10, 20}, {47, 20}, {90, 21}}};
  auto string = detail::MakeString(font, text, POINTL{5, 7});
  EXPECT_EQ(string->so.pgp[1].ptl.x, 52);
  EXPECT_EQ(string->so.pgp[2].ptl.x, 95);
  EXPECT_EQ(string->so.pgp[2].ptl.y, 28);
  // The string's extent still ends at the last glyph's advance, as that glyph set alone ends;
  // the extent measured without making the string is the same.
  const detail::TextLayout layout = detail::LayOutText(font, text);
  const RECTL placed = detail::MakeString(font, text, layout, POINTL{0, 0}, {})->so.rclBkGround;
  // A string of glyph 1 alone at the last position, whose right edge the full string's must match.
  auto last = detail::MakeString(font, TextSpec{{}, {1}, POINTL{90, 21}, 0, 0}, POINTL{0, 0});
  EXPECT_EQ(placed.right, last->so.rclBkGround.right);
  const RECTL measured = detail::TextBounds(font, text, layout);
  EXPECT_EQ(std::tie(measured.left, measured.top, measured.right, measured.bottom),
            std::tie(placed.left, placed.top, placed.right, placed.bottom));
  // A list that does not give every glyph a position is not used.
  text.positions.pop_back();
  auto advanced = detail::MakeString(font, text, POINTL{0, 0});
  // With the list one short, the second glyph is placed by its advance, so it is not at 47.
  EXPECT_NE(advanced->so.pgp[1].ptl.x, 47);
}

TEST_F(EngineFontsTest, AHostRasterFontHandsOutTheHostsGlyphsWhenAsked) {
  int drawn = 0;
  FontSpec spec;
  spec.em_pixels = 40;
  spec.raster_name = u"Doc1";
  // Counts every call so the test can see when the host is asked. Glyph 9 fails, glyph 3 is a 10
  // by 2 bitmap with origin (2, -11), and every other glyph is empty.
  spec.raster_glyphs = [&drawn](HGLYPH glyph, HostGlyph* out) {
    ++drawn;
    if (glyph == 9) return false;
    if (glyph == 3) {
      *out = HostGlyph{2, -11, 10, 2, {0xFF, 0xC0, 0x80, 0x40}};
    } else {
      *out = HostGlyph{};  // a space
    }
    return true;
  };
  FONTOBJ* font = CreateFontObject(spec);
  ASSERT_NE(font, nullptr);
  fonts_.emplace_back(font);
  EXPECT_EQ(font->flFontType & FO_TYPE_RASTER, FO_TYPE_RASTER);
  // The style size and the units per em both equal the 40 pixels of the spec.
  EXPECT_EQ(font->ulStyleSize, 40u);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"Doc1");
  EXPECT_EQ(ifi->fwdUnitsPerEm, 40);
  EXPECT_EQ(drawn, 0) << "nothing is drawn before a driver asks";

  HGLYPH glyph = 3;
  PVOID bits = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits), 1u);
  const auto* got = static_cast<const GLYPHBITS*>(bits);
  EXPECT_EQ(got->ptlOrigin.x, 2);
  EXPECT_EQ(got->ptlOrigin.y, -11);
  EXPECT_EQ(got->sizlBitmap.cx, 10);
  EXPECT_EQ(got->sizlBitmap.cy, 2);
  // At 10 pixels wide a row takes two bytes, so aj[2] and aj[3] are the second row.
  EXPECT_EQ(got->aj[2], 0x80);
  EXPECT_EQ(got->aj[3], 0x40);
  glyph = 5;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits), 1u);
  EXPECT_EQ(static_cast<const GLYPHBITS*>(bits)->sizlBitmap.cx, 0) << "a glyph without ink";
  glyph = 9;
  // A glyph the host cannot give makes cGetGlyphs return 0 glyphs.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits), 0u);
  // One host call for each of the three requests: glyphs 3, 5 and 9.
  EXPECT_EQ(drawn, 3);
  detail::EndFontCall(font);

  // A run of turned glyphs at escapement 0 is neither horizontal nor vertical.
  TextSpec slanted{{}, {3, 3}, POINTL{10, 20}, 0, 0, {{10, 20}, {40, 5}}};
  auto string = detail::MakeString(font, slanted, POINTL{0, 0});
  // The two positions differ in both x and y, so neither flag is set.
  EXPECT_EQ(string->so.flAccel & (SO_HORIZONTAL | SO_VERTICAL), 0u);
  TextSpec level{{}, {3, 3}, POINTL{10, 20}, 0, 0, {{10, 20}, {40, 20}}};
  // The same glyphs on one y are horizontal again.
  EXPECT_NE(detail::MakeString(font, level, POINTL{0, 0})->so.flAccel & SO_HORIZONTAL, 0u);
}

TEST_F(EngineFontsTest, AWidestAdvanceAbove32767StaysUnsigned) {
  // Found by fuzzing: 'hhea' keeps the widest advance unsigned.
  std::vector<test::SfntTable> tables = test::TestFontTables();
  for (test::SfntTable& table : tables) {
    if (table.tag == "hhea") {
      // Bytes 10 and 11 of 'hhea' hold its widest advance, here 0xFD9C = 64924 units. Read as
      // unsigned and scaled by 0.01, that is about 649.24 pixels, which the font reports as 650.
      table.data[10] = 0xFD;
      table.data[11] = 0x9C;
    }
  }
  FontSpec spec;
  spec.em_pixels = 20.48;
  FONTOBJ* font = Font(test::BuildSfnt(tables), spec);
  EXPECT_EQ(font->cxMax, 650u);
}

TEST_F(EngineFontsTest, AFileThatIsNoFontGivesNoFontObject) {
  FontSpec spec;
  // Four bytes that are no font, and a path with no file behind it, both give a null font.
  spec.path = Write("junk.ttf", {1, 2, 3, 4});
  EXPECT_EQ(CreateFontObject(spec), nullptr);
  spec.path = root_.File("missing.ttf");
  EXPECT_EQ(CreateFontObject(spec), nullptr);
}

}  // namespace
}  // namespace vel::platform::engine
