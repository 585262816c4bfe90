// How many of an embedded TrueType face's glyphs have their outline in it: faces whose location
// table or glyph table is cut short, in both location formats.
#include "tools/velpdf/FaceOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FreeTypeFace.h"
#include "tests/support/SfntBuilder.h"

namespace vel::pdfin {
namespace {

using test::SfntTable;

TEST(FaceOutlinesTest, CutTablesLeaveTheGlyphsBeforeTheCut) {
  for (const bool long_loca : {false, true}) {
    test::TestFontOptions options;
    options.long_loca = long_loca;
    const std::vector<SfntTable> whole = test::TestFontTables(options);
    const std::size_t entry = long_loca ? 4 : 2;
    std::vector<SfntTable> tables = whole;
    const std::vector<std::uint8_t> loca = test::TableOf(tables, "loca");
    // The glyph table's length where glyph 1 (the square) ends.
    const std::size_t square_end =
        long_loca ? (std::size_t{loca[8]} << 24 | std::size_t{loca[9]} << 16 |
                     std::size_t{loca[10]} << 8 | loca[11])
                  : (std::size_t{loca[4]} << 8 | loca[5]) * 2;
    struct Case {
      const char* name;
      std::string tag;
      std::size_t length;  // the table cut to this many bytes
      std::optional<std::uint32_t> cut_at;
    } const cases[] = {
        {"a whole face", "loca", loca.size(), std::nullopt},
        {"a location table one entry short", "loca", 4 * entry, 3},
        {"a location table cut inside an entry", "loca", 3 * entry + 1, 2},
        {"a location table of one entry", "loca", entry, 0},
        {"an empty location table (FreeType does not read the face)", "loca", 0, std::nullopt},
        {"a glyph table ending after the square", "glyf", square_end, 2},
        {"a glyph table cut inside the square", "glyf", square_end - 3, 1},
        {"an empty glyph table (the missing glyph has no outline anyway)", "glyf", 0, 1},
    };
    for (const Case& c : cases) {
      tables = whole;
      std::vector<std::uint8_t>& table = test::TableOf(tables, c.tag);
      table.resize(c.length);
      const std::vector<std::uint8_t> face = test::BuildSfnt(tables);
      EXPECT_EQ(OutlinesCutAt(face), c.cut_at) << c.name << (long_loca ? ", long" : ", short");
    }
  }
}

TEST(FaceOutlinesTest, ARealFaceCutShort) {
  // DejaVu Sans (32-bit locations) with its location table cut inside the Latin letters.
  test::FreeTypeFace real(test::kDejaVuSans.path);
  if (!real.IsOpen()) GTEST_SKIP() << "no " << test::kDejaVuSans.path;
  std::vector<SfntTable> tables;
  for (const std::uint32_t tag : real.TableTags()) {
    SfntTable table;
    for (int shift = 24; shift >= 0; shift -= 8) table.tag += static_cast<char>(tag >> shift);
    ASSERT_TRUE(real.LoadTable(tag, table.data));
    tables.push_back(std::move(table));
  }
  EXPECT_EQ(OutlinesCutAt(test::BuildSfnt(tables)), std::nullopt);
  std::vector<std::uint8_t>& loca = test::TableOf(tables, "loca");
  const std::vector<std::uint8_t> whole = loca;
  loca.resize(40 * 4);
  EXPECT_EQ(OutlinesCutAt(test::BuildSfnt(tables)), 39u);
  // Entries that fall back from glyph 50 on.
  loca = whole;
  for (std::size_t k = 51; k < loca.size() / 4; ++k) {
    std::copy(loca.begin() + 40, loca.begin() + 44, loca.begin() + 4 * k);
  }
  EXPECT_EQ(OutlinesCutAt(test::BuildSfnt(tables)), 50u);
}

TEST(FaceOutlinesTest, FacesNotJudgedHere) {
  // Not a face, and a face without outlines or their locations (FreeType's judgement, where it
  // is used).
  EXPECT_EQ(OutlinesCutAt({}), std::nullopt);
  EXPECT_EQ(OutlinesCutAt(std::vector<std::uint8_t>(100, 7)), std::nullopt);
  std::vector<SfntTable> tables = test::TestFontTables();
  test::RemoveTable(tables, "glyf");
  test::RemoveTable(tables, "loca");
  EXPECT_EQ(OutlinesCutAt(test::BuildSfnt(tables)), std::nullopt);
}

// The location table's directory entry: its index, to patch its length (offset 12 of the entry).
std::size_t LocaEntry(const std::vector<std::uint8_t>& face) {
  const std::size_t count = std::size_t{face[4]} << 8 | face[5];
  for (std::size_t i = 0; i < count; ++i) {
    if (std::equal(face.begin() + 12 + 16 * i, face.begin() + 16 + 16 * i, "loca")) {
      return 12 + 16 * i;
    }
  }
  return 0;
}

void SetLength(std::vector<std::uint8_t>* face, std::size_t entry, std::uint32_t length) {
  for (int k = 0; k < 4; ++k) (*face)[entry + 12 + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
}

TEST(FaceOutlinesTest, ALocationTableShortOnlyInItsLengthIsReadWhole) {
  for (const bool long_loca : {false, true}) {
    test::TestFontOptions options;
    options.long_loca = long_loca;
    const std::vector<std::uint8_t> whole = test::BuildSfnt(test::TestFontTables(options));
    const std::size_t entry = LocaEntry(whole);
    ASSERT_NE(entry, 0u);
    const std::uint32_t length = static_cast<std::uint32_t>(5 * (long_loca ? 4 : 2));
    struct Case {
      const char* name;
      std::uint32_t recorded;  // the directory's length
      bool table_cut;          // the table itself cut to that length (the next table follows)
      std::optional<std::uint32_t> cut_at;  // of the face as read
    } const cases[] = {
        {"a whole table", length, false, std::nullopt},
        {"a length of one entry, the entries in place", length / 5, false, std::nullopt},
        {"a length inside an entry, the entries in place", length - 1, false, std::nullopt},
        {"a table cut for good", length / 5 * 3, true, 2},
        {"an empty table", 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
      std::vector<std::uint8_t> face = whole;
      if (c.table_cut) {
        std::vector<SfntTable> tables = test::TestFontTables(options);
        test::TableOf(tables, "loca").resize(c.recorded);
        face = test::BuildSfnt(tables);
      } else {
        SetLength(&face, entry, c.recorded);
      }
      const std::vector<std::uint8_t> read = LocationsAsRead(face);
      ASSERT_EQ(read.size(), face.size()) << c.name;
      // Only the recorded length changes, and only to the whole table's.
      const bool mended = c.recorded != 0 && c.recorded < length && !c.table_cut;
      std::vector<std::uint8_t> expected = face;
      if (mended) SetLength(&expected, entry, length);
      EXPECT_EQ(read, expected) << c.name << (long_loca ? ", long" : ", short");
      if (c.recorded != 0) EXPECT_EQ(OutlinesCutAt(read), c.cut_at) << c.name;
    }
  }
  // Bytes that are no face come back as they are.
  for (const std::vector<std::uint8_t>& odd :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(11, 0),
        std::vector<std::uint8_t>{0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}}) {
    EXPECT_EQ(LocationsAsRead(odd), odd);
  }
}

}  // namespace
}  // namespace vel::pdfin
