// The Type 42 font's data from a TrueType face: the sfnts strings (tables, order, limits), the
// faces that cannot go as Type 42, the glyph check, and the outlines with their components.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/output/PSType42Font.h"
#include "tests/framework/output/fonts/FontTestFixture.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/FwTestTrueTypeFont.h"

namespace vel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a big-endian 32-bit value from four bytes starting at `at`, with no bounds check, so
// callers first assert the size; bytes 00 01 00 00 give 0x00010000, the sfnt version checked
// below.
std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Each test opens its fonts through Open, which keeps both the image and the font in the fixture
// so they live until TearDown.
class PSType42FontTest : public FontTest {
 protected:
  // The fonts are dropped before the base fixture tears down, while the images they were built
  // over still exist.
  void TearDown() override {
    fonts_.clear();
    FontTest::TearDown();
  }
  // The image is stored first because the font is built over its Source(); the returned reference
  // stays valid as more fonts are opened, since the vector holds pointers. Every font gets the
  // same face record: character set 16, codes 0x20 to 0xFF, size 50.
  FwTestTrueTypeFontImp& Open(const std::string& path, Bytes image) {
    images_.push_back(std::make_unique<TestTrueType>(TestTrueType{path, std::move(image)}));
    GFontFaceRecord face;
    face.char_set = 16;
    face.first_char = 0x20;
    face.last_char = 0xFF;
    face.size = 50;
    face.name = "Vel Test";
    fonts_.push_back(std::make_unique<FwTestTrueTypeFontImp>(images_.back()->Source(), face,
                                                             InstanceRecord(2), nullptr));
    return *fonts_.back();
  }
  // Owned images each font reads from; unique_ptr keeps their addresses fixed as the vector grows.
  std::vector<std::unique_ptr<TestTrueType>> images_;
  std::vector<std::unique_ptr<FwTestTrueTypeFontImp>> fonts_;
};

TEST_F(PSType42FontTest, TheTestFontsTablesGoInOneStringWithoutLocaAndGlyf) {
  auto& font = Open("test", MakeTestFont());
  PSType42Font type42;
  ASSERT_TRUE(type42.Prepare(font));
  ASSERT_EQ(type42.Strings().size(), 1u);
  const Bytes& sfnt = type42.Strings()[0];
  // The test font has no 'cvt ', 'fpgm' or 'prep': four tables, sorted, each at a 4-byte offset
  // inside the string and padded there.
  ASSERT_GE(sfnt.size(), 12u + 64u);
  EXPECT_EQ(U32At(sfnt, 0), 0x00010000u);
  EXPECT_EQ(U32At(sfnt, 4), 0x00040040u);  // 4 tables, search range 64
  const char* tags[] = {"head", "hhea", "hmtx", "maxp"};
  // The first table starts after the 12-byte offset table and four 16-byte directory entries: 12 +
  // 64 = 76.
  std::uint32_t end = 12 + 64;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(tags[i]);
    // Each directory entry holds the tag at +0, the offset at +8 and the length at +12.
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    EXPECT_EQ(std::string(sfnt.begin() + static_cast<std::ptrdiff_t>(entry),
                          sfnt.begin() + static_cast<std::ptrdiff_t>(entry) + 4),
              tags[i]);
    EXPECT_EQ(U32At(sfnt, entry + 8), end);
    // The next table starts at this one's length rounded up to 4: a length of 54 moves `end` by
    // 56.
    end += (U32At(sfnt, entry + 12) + 3) & ~3u;
  }
  // The string ends right after the last padded table, with nothing else after it.
  EXPECT_EQ(sfnt.size(), end);
  EXPECT_EQ(type42.NumGlyphs(), test_font::kGlyphs);
}

TEST_F(PSType42FontTest, ARealFacesStringsHoldWholeTablesWithinTheLimit) {
  const Bytes dejavu = ReadFontFile(kDejaVuSans.path);
  // An empty image means the file could not be read.
  if (dejavu.empty()) {
    GTEST_SKIP() << kDejaVuSans.file << " is missing: install " << kDejaVuSans.package;
  }
  PSType42Font sans;
  ASSERT_TRUE(sans.Prepare(Open("dejavu", dejavu)));
  // Its 'cvt ', 'fpgm' and 'prep' come too.
  EXPECT_EQ(U32At(sans.Strings()[0], 4) >> 16, 7u);
  for (const Bytes& string : sans.Strings()) {
    // Each string stays within the limit and ends on a 4-byte boundary.
    EXPECT_LE(string.size(), PSType42Font::kMaxSfntsData);
    EXPECT_EQ(string.size() % 4, 0u);
  }
}

TEST_F(PSType42FontTest, FacesThatCannotGoAsType42AreRefused) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<SfntTable>&);
  };
  // Each case damages one table of the test font: head's magic number at byte 12, units per em at
  // 18 to 19, the low byte of the loca format at 51, maxp's glyph count at 4 to 5, the low byte of
  // hhea's metric count at 35, and a 65536-byte fpgm.
  const Case cases[] = {
      {"no glyf", [](auto& t) { RemoveTable(t, "glyf"); }},
      {"no loca", [](auto& t) { RemoveTable(t, "loca"); }},
      {"no hmtx", [](auto& t) { RemoveTable(t, "hmtx"); }},
      {"head cut short", [](auto& t) { TableOf(t, "head").resize(40); }},
      {"head magic wrong", [](auto& t) { TableOf(t, "head")[12] = 0; }},
      {"units per em 0", [](auto& t) { TableOf(t, "head")[18] = TableOf(t, "head")[19] = 0; }},
      {"a loca format of 5", [](auto& t) { TableOf(t, "head")[51] = 5; }},
      {"no glyphs", [](auto& t) { TableOf(t, "maxp")[4] = TableOf(t, "maxp")[5] = 0; }},
      {"more metrics than glyphs", [](auto& t) { TableOf(t, "hhea")[35] = 9; }},
      {"hmtx shorter than its metrics", [](auto& t) { TableOf(t, "hmtx").resize(8); }},
      {"a table over one string", [](auto& t) { SetTable(t, "fpgm", Bytes(65536, 0xB0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SfntTable> tables = TestFontTables();
    c.damage(tables);
    PSType42Font type42;
    EXPECT_FALSE(type42.Prepare(Open(c.name, BuildSfnt(tables))));
    // A refused face leaves no partial strings behind.
    EXPECT_TRUE(type42.Strings().empty());
  }
}

TEST_F(PSType42FontTest, DamagedGlyphsAreFound) {
  const Bytes square = SimpleGlyph({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  ASSERT_TRUE(IsSoundGlyph(square.data(), static_cast<std::uint32_t>(square.size()), 4));
  // A null glyph of length 0 is sound, as an empty outline like a space is.
  ASSERT_TRUE(IsSoundGlyph(nullptr, 0, 4));
  const Bytes composite = CompositeGlyph({{0, 1}, {0, 2}});
  ASSERT_TRUE(IsSoundGlyph(composite.data(), static_cast<std::uint32_t>(composite.size()), 4));
  struct Case {
    const char* name;
    Bytes data;
  };
  Bytes falling_ends = SimpleGlyph({{0, 0}, {0, 100}, {100, 100}});
  falling_ends[1] = 2;  // two contours: ends 2 and then the instruction length, 0
  Bytes long_instructions = square;
  // In a one-contour glyph the instruction length follows the 10-byte header and one 2-byte
  // contour end; a high byte of 0x7F asks for far more instructions than the data holds.
  long_instructions[12] = 0x7F;
  const Case cases[] = {
      {"shorter than its header", Bytes(square.begin(), square.begin() + 8)},
      {"coordinates cut off", Bytes(square.begin(), square.end() - 3)},
      {"instructions beyond the end", long_instructions},
      {"contour ends falling", falling_ends},
      {"component beyond the glyphs", CompositeGlyph({{0, 9}})},
      {"component record cut off", Bytes(composite.begin(), composite.end() - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsSoundGlyph(c.data.data(), static_cast<std::uint32_t>(c.data.size()), 4));
  }
}

TEST_F(PSType42FontTest, ComponentsGoFirstOnceAndAGlyphMadeOfItselfGoesEmpty) {
  // Glyphs: 0 .notdef, 1 square, 2 triangle, 3 space, 4 = 1 + 2, 5 = 4 + 1, 6 = 6 (itself),
  // 7 = 8 and 8 = 7 (a loop).
  std::vector<SfntTable> tables = TestFontTables();
  const Bytes square = SimpleGlyph({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  const Bytes triangle = SimpleGlyph({{0, 0}, {50, 100}, {100, 0}});
  const std::vector<Bytes> glyphs = {square,
                                     square,
                                     triangle,
                                     {},
                                     CompositeGlyph({{0, 1}, {0, 2}}),
                                     CompositeGlyph({{0, 4}, {0, 1}}),
                                     CompositeGlyph({{0, 6}}),
                                     CompositeGlyph({{0, 8}}),
                                     CompositeGlyph({{0, 7}})};
  auto [glyf, loca] = GlyfAndLoca(glyphs, false);
  SetTable(tables, "glyf", glyf);
  SetTable(tables, "loca", loca);
  Bytes& maxp = TableOf(tables, "maxp");
  // Glyph count 9 as a big-endian 16-bit value, so that every glyph in the list exists.
  maxp[4] = 0;
  maxp[5] = 9;
  auto& font = Open("composites", BuildSfnt(tables));

  std::set<std::uint16_t> sent;
  std::vector<PSType42Glyph> out;
  // Glyph 5 is 4 + 1 and glyph 4 is 1 + 2, so its components come first (1, 2, then 4) and 1 is
  // not repeated, because `sent` already holds it; .notdef is not collected.
  CollectType42Glyphs(font, 9, 5, sent, out);
  std::vector<std::uint16_t> order;
  for (const PSType42Glyph& g : out) {
    order.push_back(g.glyph);
    EXPECT_EQ(g.data, glyphs[g.glyph]) << g.glyph;
  }
  EXPECT_EQ(order, (std::vector<std::uint16_t>{1, 2, 4, 5}));
  out.clear();
  CollectType42Glyphs(font, 9, 4, sent, out);  // sent already
  CollectType42Glyphs(font, 9, 9, sent, out);  // no such glyph
  EXPECT_TRUE(out.empty());

  CollectType42Glyphs(font, 9, 6, sent, out);
  CollectType42Glyphs(font, 9, 7, sent, out);
  // Three glyphs come out: 6, and 7 together with 8, which is walked from 7.
  ASSERT_EQ(out.size(), 3u);
  for (const PSType42Glyph& g : out) {
    SCOPED_TRACE(g.glyph);
    // 6 refers to itself; 8 (walked from 7) refers to 7, which is being walked.
    EXPECT_EQ(g.data.empty(), g.glyph == 6 || g.glyph == 8);
  }
}

}  // namespace
}  // namespace vel::test
