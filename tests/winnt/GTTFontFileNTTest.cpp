// The TrueType file over engine memory: its table reads against FreeType's for a real face and for
// each face of a collection, the table lookups and name scans on damaged files, the raw reads, the
// glyph outlines and the scaled metrics, and the render module's pool of readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/output/fonts/GGlyphCache.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontFile.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/SfntBuilder.h"
#include "tests/winnt/WinntFonts.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GRenderFontPool.h"
#include "winnt/GTTFontFileNT.h"
#include "winnt/SfntDirectory.h"

namespace {

using vel::test::EngineFont;
using vel::test::FontAt;
using vel::truetype::Tag;
using Bytes = std::vector<std::uint8_t>;

// Setup starts the module after the base fixture; Write stores font bytes under the test's
// temporary root and returns the path.
class GTTFontFileNTTest : public vel::test::WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    StartModule();
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    return vel::test::WriteFontFile(root_.File(name), bytes);
  }
};

// Returns no bytes for a null block or a block without data; otherwise copies GetSize bytes
// starting at GetData.
Bytes BlockBytes(const GMemoryBlock* block) {
  if (block == nullptr || block->GetData() == nullptr) {
    return {};
  }
  return Bytes(block->GetData(), block->GetData() + block->GetSize());
}

// Every table FreeType finds in the face reads the same through the reader, whole and as a block.
void ExpectTablesOfFreeType(FONTOBJ* font, const std::string& path, long face) {
  // FreeType opens the same file and face independently and supplies the reference list of tables
  // and their contents.
  vel::test::FreeTypeFace reference(path, face);
  ASSERT_TRUE(reference.IsOpen());
  GTTFontFileNT reader;
  const std::vector<std::uint32_t> tags = reference.TableTags();
  // Requiring at least 10 tables keeps a face with almost no tables from passing the loop with few
  // checks.
  ASSERT_GE(tags.size(), 10u);
  for (const std::uint32_t tag : tags) {
    SCOPED_TRACE(tag);
    Bytes expected;
    ASSERT_TRUE(reference.LoadTable(tag, expected));
    // Each table is checked three ways: its length, a range read from offset 0 over that full
    // length, and a block read.
    const std::uint32_t length = reader.GetTableLength(font, tag);
    ASSERT_EQ(length, expected.size());
    Bytes read(length);
    EXPECT_EQ(reader.ReadTableRange(font, tag, 0, read.data(), length), length);
    EXPECT_EQ(read, expected);
    GMemoryBlock* block = nullptr;
    EXPECT_EQ(reader.ReadTable(font, tag, block, length), length);
    // The block is owned before the assertions, so it is freed on every path out of the loop body.
    const std::unique_ptr<GMemoryBlock> held(block);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->OwnsData());  // it points into the engine's view
    EXPECT_EQ(BlockBytes(block), expected);
  }
}

TEST_F(GTTFontFileNTTest, TablesOfARealFaceEqualFreeType) {
  const char* path = vel::test::kDejaVuSans.path;
  // The real face comes from a system package, and the test is skipped when that package is not
  // installed.
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "needs " << vel::test::kDejaVuSans.package;
  }
  EngineFont font(FontAt(path));
  ASSERT_NE(font.Get(), nullptr);
  ASSERT_NE(font.Record(), nullptr);
  // A single-face file has its table directory at byte 0.
  EXPECT_EQ(font.Record()->face_offset, 0u);
  ExpectTablesOfFreeType(font.Get(), path, 0);
}

TEST_F(GTTFontFileNTTest, EachFaceOfACollectionIsFoundByItsNameAlsoWithALeadingAt) {
  const Bytes file = vel::test::MakeTestCollection();
  const std::string path = Write("three.ttc", file);
  // Each of the three faces is opened once plain and once with vertical set, which the trace marks
  // with "@".
  for (const bool vertical : {false, true}) {
    for (std::uint32_t face = 0; face < 3; ++face) {
      SCOPED_TRACE(testing::Message() << "face " << face << (vertical ? " @" : ""));
      auto spec = FontAt(path, 50, face);
      spec.vertical = vertical;
      EngineFont font(spec);
      ASSERT_NE(font.Get(), nullptr);
      std::uint32_t offset = 0;
      // The face offset is worked out from the collection header here, apart from the engine, and
      // must equal the one in the record.
      ASSERT_TRUE(vel::sfnt::CollectionFaceOffset(vel::sfnt::ByteView(file.data(),
                                                                      static_cast<std::uint32_t>(file.size())),
                                                  face, offset));
      ASSERT_NE(font.Record(), nullptr);
      EXPECT_EQ(font.Record()->face_offset, offset);
      EXPECT_EQ(font.Record()->file_size, file.size());
      // The engine's private block past the FONTOBJ is never read.
      EXPECT_EQ(font.Record()->word9, 0u);
      ExpectTablesOfFreeType(font.Get(), path, face);
    }
  }
}

// --- Lookups on damaged files -------------------------------------------------------------------

// A 'name' table of one record (platform 3, encoding 1, name id 4) with the given text, and
// fields that the cases spoil.
struct NameTable {
  // A format other than 0 is one of the spoiled cases.
  std::uint16_t format = 0;
  // A record count of 0 is another spoiled case.
  std::uint16_t count = 1;
  int storage_shift = 0;      // added to the string-storage offset
  std::uint16_t length = 0;   // 0: the text's length
  std::uint16_t offset = 0;   // into the string storage
};

// Layout: a 6-byte header (format, count, storage offset), one 12-byte record, then the text as
// big-endian UTF-16. By default the storage offset is 6 + 12 = 18, so the string starts right
// after the record at storage offset 0; "Vel Test B" gives length 20 and a 38-byte table.
Bytes MakeName(const std::u16string& text, const NameTable& spoil) {
  vel::test::SfntWriter out;
  const auto storage = static_cast<std::uint16_t>(6 + 12 * 1 + spoil.storage_shift);
  out.U16(spoil.format).U16(spoil.count).U16(storage);
  // The record's platform, encoding, language and name id: 3, 1, 0x409 and 4.
  out.U16(3).U16(1).U16(0x409).U16(4);
  out.U16(spoil.length != 0 ? spoil.length : static_cast<std::uint16_t>(2 * text.size()));
  out.U16(spoil.offset);
  for (const char16_t c : text) {
    out.U16(c);
  }
  return out.Data();
}

// Builds two faces with family and full name "Vel Test A" and "Vel Test B", then replaces only the
// second face's name table with the given bytes.
Bytes CollectionWithSecondName(const Bytes& name) {
  std::vector<std::vector<vel::test::SfntTable>> faces;
  for (const char16_t* family : {u"Vel Test A", u"Vel Test B"}) {
    vel::test::TestFontOptions options;
    options.family = family;
    options.full_name = family;
    faces.push_back(vel::test::TestFontTables(options));
  }
  vel::test::SetTable(faces[1], "name", name);
  return vel::test::BuildCollection(faces);
}

TEST(SfntDirectoryTest, NameScanMatchesOnlyWholeRecordsInsideTheTable) {
  struct Case {
    const char* what;
    NameTable spoil;
    bool found;
  };
  // With the 38-byte table: shift -2 puts storage at 16, inside the record that ends at 18; shift
  // 400 puts it at 418; offset 30 makes the string end at 18 + 30 + 20 = 68; length 22 runs 2
  // bytes past the 20-byte string.
  const Case cases[] = {
      {"a sound record", {}, true},
      {"format 1", {1, 1, 0, 0, 0}, false},
      {"no records", {0, 0, 0, 0, 0}, false},
      {"records run past the string storage", {0, 1, -2, 0, 0}, false},
      {"string storage beyond the table", {0, 1, 400, 0, 0}, false},
      {"a string past the table's end", {0, 1, 0, 0, 30}, false},
      {"a longer record", {0, 1, 0, 22, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = CollectionWithSecondName(MakeName(u"Vel Test B", c.spoil));
    const vel::sfnt::ByteView view(file.data(), static_cast<std::uint32_t>(file.size()));
    std::uint32_t second = 0;
    ASSERT_TRUE(vel::sfnt::CollectionFaceOffset(view, 1, second));
    std::uint32_t offset = 0;
    // On a hit the scan must return the second face's offset, not the first's; on a miss offset is
    // expected to stay at 0.
    EXPECT_EQ(vel::sfnt::FaceOffsetByName(view, u"Vel Test B", offset), c.found);
    EXPECT_EQ(offset, c.found ? second : 0u);
  }
}

TEST(SfntDirectoryTest, DirectoriesTablesAndCollectionsAreBoundedByTheFile) {
  const Bytes font = vel::test::MakeTestFont();
  const auto size = static_cast<std::uint32_t>(font.size());
  vel::sfnt::TableSpan span;
  const vel::sfnt::ByteView whole(font.data(), size);
  // A lookup on the whole file succeeds first, and its span gives the end of glyf for the
  // shortened view below.
  ASSERT_TRUE(vel::sfnt::FindTable(whole, 0, Tag("glyf"), span));
  // The directory cut short, the table past the end, a face offset past the end.
  EXPECT_FALSE(vel::sfnt::FindTable(vel::sfnt::ByteView(font.data(), 12 + 16 * 3), 0, Tag("post"),
                                    span));
  // The view ends one byte before glyf does, so the table no longer fits.
  EXPECT_FALSE(vel::sfnt::FindTable(vel::sfnt::ByteView(font.data(), span.offset + span.length - 1),
                                    0, Tag("glyf"), span));
  // A face offset near the 32-bit limit, where adding even the 12-byte header would pass 2^32,
  // must still fail.
  EXPECT_FALSE(vel::sfnt::FindTable(whole, 0xFFFFFFF0, Tag("glyf"), span));
  // A tag the font lacks is not found.
  EXPECT_FALSE(vel::sfnt::FindTable(whole, 0, Tag("zzzz"), span));
  // A collection that claims more faces than its offsets hold finds none past them.
  vel::test::SfntWriter ttc;
  // Header: tag, version 1.0, a face count of 0x40000000, and one offset word pointing at byte 20,
  // which lies past the 16 bytes written.
  ttc.Tag("ttcf").U32(0x00010000).U32(0x40000000).U32(12 + 8);
  // offset starts at 7, so the check below shows the miss writes 0.
  std::uint32_t offset = 7;
  const Bytes bytes = ttc.Data();
  EXPECT_FALSE(vel::sfnt::FaceOffsetByName(
      vel::sfnt::ByteView(bytes.data(), static_cast<std::uint32_t>(bytes.size())), u"X", offset));
  EXPECT_EQ(offset, 0u);
}

// --- Raw reads, scaling, glyphs ------------------------------------------------------------------

TEST_F(GTTFontFileNTTest, RawReadsCheckTheTableAndTheFile) {
  EngineFont font(FontAt(Write("test.ttf", vel::test::MakeTestFont())));
  ASSERT_NE(font.Record(), nullptr);
  FONTOBJ* fo = font.Get();
  std::uint8_t buffer[64] = {};
  // RawTableRead answers -1 for a missing table and the table length 54 for a zero count, whether
  // or not a buffer is given.
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("zzzz"), 0, buffer, 4), -1);
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("head"), 0, nullptr, 0), 54);
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("head"), 0, buffer, 0), 54);  // the whole table
  // 50 + 4 = 54 fits the table exactly; 51 + 4 = 55 does not and reads nothing.
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("head"), 50, buffer, 4), 4);
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("head"), 51, buffer, 4), 0);  // past its end
  // 0xFFFFFFFE + 4 wraps past 2^32 to 2, and this must not pass as in range.
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("head"), 0xFFFFFFFE, buffer, 4), 0);
  const std::uint8_t* pointer = nullptr;
  // TablePointer cuts the count to what is left of the table: offset 50 and count 100 give 4 of
  // the 54 bytes.
  EXPECT_EQ(GTTFontFileNT::TablePointer(fo, Tag("head"), 50, &pointer, 100), 4);
  EXPECT_NE(pointer, nullptr);
  EXPECT_EQ(GTTFontFileNT::TablePointer(fo, Tag("head"), 10, &pointer, 4), 4);
  // Offset 55 is past the 54-byte table, so the answer is -1.
  EXPECT_EQ(GTTFontFileNT::TablePointer(fo, Tag("head"), 55, &pointer, 0), -1);
  // A null font object answers 0 and sets the pointer to null.
  EXPECT_EQ(GTTFontFileNT::TablePointer(nullptr, Tag("head"), 0, &pointer, 0), 0);
  EXPECT_EQ(pointer, nullptr);
  // A file that the engine reports shorter than a table's end has no such table.
  GFontConsumerRecord* record = font.Record();
  // Count 0 returns glyf's full length, and glyf_end is the table's position in the file view plus
  // that length.
  const std::int32_t glyf = GTTFontFileNT::TablePointer(fo, Tag("glyf"), 0, &pointer, 0);
  ASSERT_GT(glyf, 0);
  const auto glyf_end = static_cast<std::uint32_t>(pointer - record->file_view) +
                        static_cast<std::uint32_t>(glyf);
  const std::uint32_t size = record->file_size;
  // A file size one byte short of glyf's end makes the table absent to both the raw read and
  // GetTableLength; the size is restored afterwards.
  record->file_size = glyf_end - 1;
  GTTFontFileNT reader;
  EXPECT_EQ(GTTFontFileNT::RawTableRead(fo, Tag("glyf"), 0, nullptr, 0), -1);
  EXPECT_EQ(reader.GetTableLength(fo, Tag("glyf")), 0u);
  record->file_size = size;
  EXPECT_EQ(reader.GetTableLength(nullptr, Tag("glyf")), 0u);
  EXPECT_EQ(reader.ReadTableRange(nullptr, Tag("head"), 0, buffer, 4), 0u);
  GMemoryBlock* block = nullptr;
  // A null font object gives an empty owning block, not a null one, and it must be deleted.
  EXPECT_EQ(reader.ReadTable(nullptr, Tag("head"), block, 54), 0u);
  ASSERT_NE(block, nullptr);  // an empty owning block
  EXPECT_EQ(block->GetSize(), 0u);
  delete block;
  // Asking for 55 bytes of the 54-byte head table gives no block at all.
  EXPECT_EQ(reader.ReadTable(fo, Tag("head"), block, 55), 0u);  // longer than the table
  EXPECT_EQ(block, nullptr);
}

TEST_F(GTTFontFileNTTest, MetricsAreScaledToTheEmHeight) {
  // The values are consistent with (value × em + units − 1) / units in integer division: 150 × 50
  // = 7500, + 2047 = 9547, / 2048 gives 4. A units value of 0 gives 0.
  EXPECT_EQ(GTTFontFileNT::ScaleValue(-217, 50, 2048), -4);  // (-10850 + 2047) / 2048
  EXPECT_EQ(GTTFontFileNT::ScaleValue(150, 50, 2048), 4);
  EXPECT_EQ(GTTFontFileNT::ScaleValue(100, 50, 0), 0);
  // 30000 × 100000 = 3e9, above 2^31, and (3e9 + 2047) / 2048 truncates to 1464844.
  EXPECT_EQ(GTTFontFileNT::ScaleValue(30000, 100000, 2048), 1464844);  // no 32-bit overflow
  EngineFont font(FontAt(Write("test.ttf", vel::test::MakeTestFont()), 50));
  ASSERT_NE(font.Record(), nullptr);
  EXPECT_EQ(GTTFontFileNT::EmHeight(font.Get()), 50);
  // The em height is rounded to the nearest pixel.
  EngineFont rounded(FontAt(Write("test.ttf", vel::test::MakeTestFont()), 50.6));
  EXPECT_EQ(GTTFontFileNT::EmHeight(rounded.Get()), 51);
  EngineFont truncated(FontAt(Write("test.ttf", vel::test::MakeTestFont()), 50.4));
  EXPECT_EQ(GTTFontFileNT::EmHeight(truncated.Get()), 50);
  GTTFontFileNT reader;
  std::int32_t out[2] = {7, 7};
  // Answers 1 and writes -4 and 4, the same pair the ScaleValue checks give for -217 and 150 at em
  // 50; out starts at 7 so both writes are proven.
  EXPECT_EQ(reader.PlatformOperation1(font.Get(), 0, 0, out), 1);
  EXPECT_EQ(out[0], -4);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(reader.PlatformOperation2(font.Get(), 0, 0, out), 1);
  EXPECT_EQ(out[0], 13);  // (530 × 50 + 2047) / 2048
  EXPECT_EQ(out[1], 3);
  // A null font object answers 0 and zeroes both outputs.
  EXPECT_EQ(reader.PlatformOperation1(nullptr, 0, 0, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

// The outline bytes of glyph `glyph` as the test font's tables hold them.
Bytes GlyphOf(const vel::test::TestFontOptions& options, std::uint16_t glyph) {
  // The reference outline comes from the test font's own tables, without going through the reader.
  std::vector<vel::test::SfntTable> tables = vel::test::TestFontTables(options);
  const Bytes& glyf = vel::test::TableOf(tables, "glyf");
  const Bytes& loca = vel::test::TableOf(tables, "loca");
  const vel::sfnt::ByteView view(loca.data(), static_cast<std::uint32_t>(loca.size()));
  std::uint32_t start = 0;
  std::uint32_t next = 0;
  // Long loca holds 32-bit byte offsets at 4 × glyph; short loca holds 16-bit halved offsets at 2
  // × glyph, doubled here. Glyph g spans from entry g to entry g + 1.
  if (options.long_loca) {
    (void)view.U32(4u * glyph, start);
    (void)view.U32(4u * glyph + 4, next);
  } else {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    (void)view.U16(2u * glyph, a);
    (void)view.U16(2u * glyph + 2, b);
    start = 2u * a;
    next = 2u * b;
  }
  return Bytes(glyf.begin() + start, glyf.begin() + next);
}

TEST_F(GTTFontFileNTTest, GlyphOutlinesFollowLocaInEitherFormat) {
  for (const bool long_loca : {false, true}) {
    SCOPED_TRACE(long_loca ? "long offsets" : "short offsets");
    vel::test::TestFontOptions options;
    options.long_loca = long_loca;
    EngineFont font(FontAt(Write(long_loca ? "long.ttf" : "short.ttf",
                                 vel::test::MakeTestFont(options))));
    ASSERT_NE(font.Record(), nullptr);
    GTTFontFileNT reader;
    // A new reader reports an unknown index format until its first glyph read; after that it
    // reports 1 for long and 0 for short.
    EXPECT_EQ(reader.GlyphIndexFormat(), GTTFontFileNT::kFormatUnknown);
    for (std::uint16_t glyph = 0; glyph < 3; ++glyph) {
      GMemoryBlock* block = nullptr;
      const Bytes expected = GlyphOf(options, glyph);
      EXPECT_EQ(reader.GetGlyphData(font.Get(), false, glyph, block), expected.size());
      EXPECT_EQ(BlockBytes(block), expected);
      delete block;
    }
    EXPECT_EQ(reader.GlyphIndexFormat(), long_loca ? 1 : 0);
    // The space has no outline: an empty block and 0.
    GMemoryBlock* block = nullptr;
    EXPECT_EQ(reader.GetGlyphData(font.Get(), false, 3, block), 0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetSize(), 0u);
    delete block;
    // A glyph beyond 'loca' cannot be read.
    EXPECT_EQ(reader.GetGlyphData(font.Get(), false, 4000, block), 0u);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(reader.GetGlyphCache(), nullptr);  // nothing asked to be kept
  }
}

TEST_F(GTTFontFileNTTest, TheIndexFormatIsReadOnceAndKeptGlyphsComeFromTheCache) {
  EngineFont font(FontAt(Write("test.ttf", vel::test::MakeTestFont())));
  GFontConsumerRecord* record = font.Record();
  ASSERT_NE(record, nullptr);
  // A copy of the file that the test may change under the reader.
  Bytes copy(record->file_view, record->file_view + record->file_size);
  record->file_view = copy.data();
  GTTFontFileNT reader;
  const Bytes square = GlyphOf({}, 1);
  GMemoryBlock* block = nullptr;
  // Reading glyph 1 with keeping set to true puts it in the cache, which then holds 1 glyph.
  EXPECT_EQ(reader.GetGlyphData(font.Get(), true, 1, block), square.size());
  delete block;
  ASSERT_NE(reader.GetGlyphCache(), nullptr);
  EXPECT_EQ(reader.GetGlyphCache()->GetCount(), 1u);
  // 'head' now claims long offsets: the reader keeps reading short ones.
  const vel::sfnt::ByteView view(copy.data(), static_cast<std::uint32_t>(copy.size()));
  vel::sfnt::TableSpan head;
  ASSERT_TRUE(vel::sfnt::FindTable(view, 0, Tag("head"), head));
  // Byte 51 is the low byte of head's indexToLocFormat field at offset 50; setting it to 1
  // declares long offsets.
  copy[head.offset + 51] = 1;
  // Glyph 2 still reads correctly with short offsets, because the format was taken at the first
  // read.
  EXPECT_EQ(reader.GetGlyphData(font.Get(), false, 2, block), GlyphOf({}, 2).size());
  EXPECT_EQ(BlockBytes(block), GlyphOf({}, 2));
  delete block;
  // A kept glyph needs no font object.
  EXPECT_EQ(reader.GetGlyphData(nullptr, false, 1, block), square.size());
  EXPECT_EQ(BlockBytes(block), square);
  delete block;
  // Without a font object anything else is an empty block.
  EXPECT_EQ(reader.GetGlyphData(nullptr, false, 2, block), 0u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 0u);
  delete block;
  record->file_view = nullptr;  // the copy goes before the record
}

TEST_F(GTTFontFileNTTest, ABackwardsLocaEntryIsAnEmptyGlyph) {
  EngineFont font(FontAt(Write("test.ttf", vel::test::MakeTestFont())));
  GFontConsumerRecord* record = font.Record();
  ASSERT_NE(record, nullptr);
  Bytes copy(record->file_view, record->file_view + record->file_size);
  record->file_view = copy.data();
  vel::sfnt::TableSpan loca;
  ASSERT_TRUE(vel::sfnt::FindTable(
      vel::sfnt::ByteView(copy.data(), static_cast<std::uint32_t>(copy.size())), 0, Tag("loca"),
      loca));
  // Glyph 1 ends before it starts (short offsets: entries 1 and 2).
  copy[loca.offset + 2] = 0x7F;
  // Bytes 2 and 3 are entry 1, glyph 1's start: 0x7FFF doubled is 65534, beyond entry 2, so the
  // span runs backwards.
  copy[loca.offset + 3] = 0xFF;
  GTTFontFileNT reader;
  GMemoryBlock* block = nullptr;
  // A backwards span gives an empty block and 0, not a failure with a null block.
  EXPECT_EQ(reader.GetGlyphData(font.Get(), false, 1, block), 0u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 0u);
  delete block;
  // The record is cleared before the copy is destroyed, so it never points at freed bytes.
  record->file_view = nullptr;
}

TEST_F(GTTFontFileNTTest, NamesAndCharacterSetsAreReadInsideTheMetricsBlock) {
  const std::string path = Write("three.ttc", vel::test::MakeTestCollection());
  // Face 2 of the collection is opened vertically, so its face name carries a leading "@".
  auto spec = FontAt(path, 50, 2);
  spec.vertical = true;
  EngineFont font(spec);
  IFIMETRICS* ifi = FONTOBJ_pifi(font.Get());
  ASSERT_NE(ifi, nullptr);
  // With true, IfiName drops the leading "@"; with false it keeps it.
  EXPECT_EQ(vel::IfiName(ifi, ifi->dpwszFaceName, true), u"Vel Test C Italic");
  EXPECT_EQ(vel::IfiName(ifi, ifi->dpwszFaceName, false), u"@Vel Test C Italic");
  // An offset equal to cjThis, the end of the block, gives an empty name.
  EXPECT_EQ(vel::IfiName(ifi, static_cast<PTRDIFF>(ifi->cjThis), false), u"");
  EXPECT_EQ(vel::CharSetIndex(ifi, 128), 0u);  // Shift JIS only
  // Character sets 0 and 255 are not in this face's list.
  EXPECT_EQ(vel::CharSetIndex(ifi, 0), vel::kNoCharSetIndex);
  EXPECT_EQ(vel::CharSetIndex(ifi, 255), vel::kNoCharSetIndex);
  // A font without a list: the start of the block is no list.
  const PTRDIFF list = ifi->dpCharSets;
  ifi->dpCharSets = 0;
  // With dpCharSets 0 the list would start at the block's start; the query must find nothing
  // there.
  EXPECT_EQ(vel::CharSetIndex(ifi, static_cast<std::uint8_t>(ifi->cjThis)), vel::kNoCharSetIndex);
  ifi->dpCharSets = list;
  const GTTFontKey key = GTTFontKey::Of(font.Get(), 9);
  // The key built from the font and 9 equals this one, and a 0 in place of the 1 makes the keys
  // differ.
  EXPECT_EQ(key, GTTFontKey(9, u"@Vel Test C", 1, 400));
  EXPECT_FALSE(key == GTTFontKey(9, u"@Vel Test C", 0, 400));
}

// --- The pool ------------------------------------------------------------------------------------

TEST_F(GTTFontFileNTTest, ThePoolKeepsOneReaderPerFaceAndFile) {
  const std::string collection = Write("three.ttc", vel::test::MakeTestCollection());
  GRenderFontPool pool;
  EngineFont small(FontAt(collection, 20, 0));
  EngineFont large(FontAt(collection, 80, 0));
  EngineFont other(FontAt(collection, 20, 2));
  for (const EngineFont* font : {&small, &large, &other}) {
    ASSERT_NE(font->Record(), nullptr);
  }
  // Sizes 20 and 80 of face 0 share one reader, face 2 gets its own, so the pool holds 2.
  const std::unique_ptr<GTTFontFile> a(pool.OpenFontFile(small.Get()));
  const std::unique_ptr<GTTFontFile> b(pool.OpenFontFile(large.Get()));
  const std::unique_ptr<GTTFontFile> c(pool.OpenFontFile(other.Get()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a->GetReader(), b->GetReader());
  EXPECT_NE(a->GetReader(), c->GetReader());
  EXPECT_NE(dynamic_cast<GTTFontFileNT*>(a->GetReader()), nullptr);
  EXPECT_EQ(a->HasRequiredTables(small.Get()), 1);
  EXPECT_EQ(pool.Count(), 2u);
  // A null font object opens nothing.
  EXPECT_EQ(pool.OpenFontFile(nullptr), nullptr);
  // After a reset the pool makes the reader again.
  const std::unique_ptr<GTTFontFile> before_reset(pool.OpenFontFile(small.Get()));
  pool.Reset();
  const std::unique_ptr<GTTFontFile> again(pool.OpenFontFile(small.Get()));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetReader(), a->GetReader());
}

}  // namespace
