// Text encoding codes, character sets of code pages and font lists, the GB2312 family names, the
// name-table code page of TrueType files (bounded by the file) and printer-font character tables.
#include "winnt/TextEncoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/SfntBuilder.h"
#include "winnt/SfntDirectory.h"

namespace vel::text {
namespace {

using truetype::ByteView;

// The text in code page 936, as iconv converts it.
std::string Cp936(const std::string& utf8) {
  iconv_t convert = iconv_open("CP936", "UTF-8");
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size();
  std::size_t to_left = out.size();
  EXPECT_NE(iconv(convert, &from, &from_left, &to, &to_left), static_cast<std::size_t>(-1));
  iconv_close(convert);
  out.resize(out.size() - to_left);
  return out;
}

TEST(TextEncodingTest, CodePagesGiveTheirCharacterSets) {
  const struct {
    std::uint32_t code_page;
    std::uint8_t char_set;
  } cases[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
               {1250, 238}, {1251, 204}, {1252, 0},   {1253, 161}, {1254, 162},
               {1255, 177}, {1256, 178}, {1257, 186}, {1361, 130}, {0, 255},
               {437, 255},  {65001, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(CharSetOfCodePage(c.code_page), c.char_set) << c.code_page;
  }
}

TEST(TextEncodingTest, EncodingCodeOfEachSelection) {
  const struct {
    std::uint32_t selection;
    std::uint8_t win_char_set;
    std::uint8_t char_set;
    std::uint32_t code;
  } cases[] = {
      {16, 0, 255, 16}, {16, 2, 255, 3},  {17, 0, 255, 16}, {17, 2, 255, 16},
      {18, 0, 255, 1},  {19, 2, 255, 1},  {0, 0, 0, 4},     {1, 0, 238, 5},
      {2, 0, 162, 6},   {3, 0, 161, 7},   {4, 0, 177, 8},   {5, 0, 178, 9},
      {6, 0, 186, 12},  {7, 0, 204, 14},  {8, 0, 222, 15},  {9, 0, 128, 17},
      {10, 0, 129, 21}, {11, 0, 130, 22}, {12, 0, 136, 23}, {13, 0, 2, 3},
      {14, 0, 163, 0},  {15, 0, 255, 0},
      // A symbol font is code 3 whatever its selection below 17.
      {0, 2, 0, 3},     {15, 2, 204, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodingCode(c.selection, c.win_char_set, c.char_set, "Face"), c.code)
        << c.selection << " " << int(c.char_set);
  }
}

TEST(TextEncodingTest, Gb2312FamilyNames) {
  const std::string wide_gb = Cp936("ＧＢ");
  ASSERT_EQ(wide_gb, "\xA3\xC7\xA3\xC2");
  const struct {
    std::string family;
    std::uint32_t code;
  } cases[] = {
      {"", 19},
      {"SimSun", 19},
      {"Song GB2312", 18},
      {"GB231", 19},
      {"xGB2312x", 18},
      {Cp936("仿宋_GB2312"), 18},
      {Cp936("楷体_ＧＢ２３１２"), 18},
      {Cp936("ＧＢ") + "2312", 18},
      // The full-width G and B end the scan: what follows decides.
      {Cp936("ＧＢ１２３４") + "GB2312", 19},
      {Cp936("ＧＢ"), 19},
      {Cp936("ＧＢ２３"), 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Gb2312Code(c.family), c.code) << c.family;
    EXPECT_EQ(EncodingCode(3, 0, 134, c.family), c.code);
  }
}

// An IFIMETRICS block with its character-set list (none when `sets` is empty).
std::vector<std::uint8_t> Metrics(const std::vector<std::uint8_t>& sets) {
  std::vector<std::uint8_t> block(sizeof(IFIMETRICS) + sets.size(), 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->cjThis = static_cast<ULONG>(block.size());
  if (!sets.empty()) {
    ifi->dpCharSets = sizeof(IFIMETRICS);
    std::memcpy(block.data() + sizeof(IFIMETRICS), sets.data(), sets.size());
  }
  // Bytes at the start of the block that a missing list must not be read as.
  ifi->cjIfiExtra = 0x00000000;
  return block;
}

TEST(TextEncodingTest, CharacterSetPositionsInTheFontsList) {
  const auto block = Metrics({0, 238, 204, 134, 1});
  const auto& ifi = *reinterpret_cast<const IFIMETRICS*>(block.data());
  EXPECT_EQ(CharSetPosition(ifi, 0), 0U);
  EXPECT_EQ(CharSetPosition(ifi, 204), 2U);
  EXPECT_EQ(CharSetPosition(ifi, 134), 3U);
  EXPECT_EQ(CharSetPosition(ifi, 128), 16U);
  EXPECT_EQ(CharSetPosition(ifi, kNoCharSet), 16U);
  EXPECT_EQ(CharSetAt(ifi, 1), 238);
  EXPECT_EQ(CharSetAt(ifi, 5), kNoCharSet);  // past the block

  // No list (dpCharSets 0): the start of the block (whose first bytes are 0) is no list.
  const auto none = Metrics({});
  const auto& bare = *reinterpret_cast<const IFIMETRICS*>(none.data());
  EXPECT_EQ(CharSetPosition(bare, 0), 16U);
  EXPECT_EQ(CharSetAt(bare, 0), kNoCharSet);
}

// A 'name' table of Microsoft-platform records in these languages.
std::vector<std::uint8_t> NameTable(const std::vector<std::uint16_t>& languages) {
  test::SfntWriter w;
  const auto count = static_cast<std::uint16_t>(languages.size());
  w.U16(0).U16(count).U16(static_cast<std::uint16_t>(6 + 12 * count));
  for (std::uint16_t language : languages) {
    w.U16(3).U16(1).U16(language).U16(4).U16(2).U16(0);
  }
  w.U16(0x0041);
  return w.Data();
}

std::vector<test::SfntTable> FaceWithName(const std::vector<std::uint8_t>& name) {
  auto tables = test::TestFontTables();
  test::SetTable(tables, "name", name);
  return tables;
}

TEST(TextEncodingTest, NameTableCodePages) {
  const struct {
    std::vector<std::uint16_t> languages;
    std::uint32_t code_page;
  } cases[] = {{{0x0409}, 0},           {{0x0411}, 932},         {{0x0404}, 950},
               {{0x0C04}, 950},         {{0x0412}, 949},         {{0x0804}, 936},
               {{0x1004}, 936},         {{0x0409, 0x0412}, 949}, {{0x0804, 0x0411}, 936}};
  for (const auto& c : cases) {
    const auto file = test::BuildSfnt(FaceWithName(NameTable(c.languages)));
    EXPECT_EQ(NameTableCodePage(ByteView(file.data(), static_cast<std::uint32_t>(file.size()))),
              c.code_page);
  }
  // A record of another platform does not count.
  test::SfntWriter mac;
  mac.U16(0).U16(1).U16(18).U16(1).U16(0).U16(0x0411).U16(4).U16(0).U16(0);
  EXPECT_EQ(ScanNameTable(ByteView(mac.Data().data(), 18)), 0U);
}

TEST(TextEncodingTest, CollectionFirstFaceWithACodePageWins) {
  const auto file = test::BuildCollection({FaceWithName(NameTable({0x0409})),
                                           FaceWithName(NameTable({0x0412})),
                                           FaceWithName(NameTable({0x0411}))});
  EXPECT_EQ(NameTableCodePage(ByteView(file.data(), static_cast<std::uint32_t>(file.size()))),
            949U);
}

TEST(TextEncodingTest, DamagedNameTablesGiveNone) {
  const auto good = NameTable({0x0411});
  ASSERT_EQ(ScanNameTable(ByteView(good.data(), static_cast<std::uint32_t>(good.size()))), 932U);
  const auto damaged = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return ScanNameTable(ByteView(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  };
  EXPECT_EQ(damaged([](auto& b) { b[1] = 1; }), 0U);                  // format 1
  EXPECT_EQ(damaged([](auto& b) { b[3] = 0; }), 0U);                  // no records
  EXPECT_EQ(damaged([](auto& b) { b[5] = 0x40; }), 0U);               // storage past the end
  EXPECT_EQ(damaged([](auto& b) { b[3] = 2; }), 0U);                  // records past the storage
  EXPECT_EQ(damaged([](auto& b) { b.resize(5); }), 0U);               // shorter than 6

  // The file cut at every length: the scan never reads outside it (the sanitizer watches).
  const auto file = test::BuildCollection({FaceWithName(NameTable({0x0409})),
                                           FaceWithName(NameTable({0x0411}))});
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<long>(size));
    const std::uint32_t code_page =
        NameTableCodePage(ByteView(cut.data(), static_cast<std::uint32_t>(cut.size())));
    EXPECT_TRUE(code_page == 0 || code_page == 932) << size;
  }
  // A directory entry whose table runs past the file.
  auto single = test::BuildSfnt(FaceWithName(NameTable({0x0411})));
  const ByteView table = sfnt::TableView(
      ByteView(single.data(), static_cast<std::uint32_t>(single.size())), 0, sfnt::kTagName);
  ASSERT_NE(table.Data(), nullptr);
  const auto at = static_cast<std::size_t>(table.Data() - single.data());
  single.resize(at + table.Size() - 1);
  EXPECT_EQ(NameTableCodePage(ByteView(single.data(), static_cast<std::uint32_t>(single.size()))),
            0U);
}

// A character table of segments (start, end), with the length word first.
std::vector<std::uint16_t> CharacterTable(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& segments) {
  const auto count = static_cast<std::uint16_t>(segments.size());
  std::vector<std::uint16_t> table{0, static_cast<std::uint16_t>(2 * count), 0, 0, 0};
  for (const auto& segment : segments) {
    table.push_back(segment.second);
  }
  table.push_back(0);
  for (const auto& segment : segments) {
    table.push_back(segment.first);
  }
  table[0] = static_cast<std::uint16_t>(table.size());
  return table;
}

TEST(TextEncodingTest, CharacterTablesHoldTheirSegments) {
  EXPECT_TRUE(TableHoldsCharacter(nullptr, 0x4E00));  // no table: every character
  const auto small = CharacterTable({{0x20, 0x7E}, {0xA0, 0xFF}, {0xFFFF, 0xFFFF}});
  for (const auto& [character, held] : std::vector<std::pair<std::uint16_t, bool>>{
           {0x20, true}, {0x41, true}, {0x7E, true}, {0x7F, false}, {0x9F, false},
           {0xA0, true}, {0xFF, true}, {0x100, false}, {0x1F, false}}) {
    EXPECT_EQ(TableHoldsCharacter(small.data(), character), held) << character;
  }
  // Twenty segments: binary steps, then the scan.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> segments;
  for (std::uint16_t i = 0; i < 20; ++i) {
    segments.emplace_back(static_cast<std::uint16_t>(0x100 * i + 0x10),
                          static_cast<std::uint16_t>(0x100 * i + 0x20));
  }
  const auto large = CharacterTable(segments);
  for (std::uint16_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(TableHoldsCharacter(large.data(), static_cast<std::uint16_t>(0x100 * i + 0x15)));
    EXPECT_FALSE(TableHoldsCharacter(large.data(), static_cast<std::uint16_t>(0x100 * i + 0x21)));
    EXPECT_FALSE(TableHoldsCharacter(large.data(), static_cast<std::uint16_t>(0x100 * i + 0x05)));
  }
  EXPECT_FALSE(TableHoldsCharacter(large.data(), 0xF000));
  // A length word too small for the segments it names holds nothing.
  auto damaged = small;
  damaged[0] = 6;
  EXPECT_FALSE(TableHoldsCharacter(damaged.data(), 0x41));
}

}  // namespace
}  // namespace vel::text
