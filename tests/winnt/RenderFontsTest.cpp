// The render module's fonts: glyph bitmaps fetched from the engine and kept, the bitmap and
// TrueType fonts with their download rules and file check, the metrics that answer nothing, the
// stored forms, and DrvDestroyFont letting go of everything kept for a font.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "framework/output/fonts/GTTFontSource.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/SfntBuilder.h"
#include "tests/winnt/WinntFonts.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/DdiEntries.h"
#include "winnt/GBitmapFont.h"
#include "winnt/GBitmapFontManager.h"
#include "winnt/GDeviceObjectCacheNT.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GFontUsageRegistry.h"
#include "winnt/GRenderFontPool.h"
#include "winnt/GTTFont.h"
#include "winnt/GTTFontFileNT.h"

namespace {

using vel::platform::engine::GlyphRequests;
using vel::test::EngineFont;
using vel::test::FontAt;

class RenderFontsTest : public vel::test::FontPoolTest {
 protected:
  // Writes the generated font to test.ttf under the fixture's root and answers the path of the
  // written file.
  std::string TestFont(const vel::test::TestFontOptions& options = {}) {
    return vel::test::WriteFontFile(root_.File("test.ttf"), vel::test::MakeTestFont(options));
  }
};

GTextString Codes(const std::vector<std::uint16_t>& codes) {
  // The vector is only borrowed here; CopyOf gives the GTextString its own copy, so the text does
  // not point into the caller's vector after it is gone.
  const GCharacterBuffer borrowed(codes.data(), static_cast<std::uint32_t>(codes.size()));
  return GTextString(GCharacterBuffer::CopyOf(borrowed), static_cast<std::uint16_t>(codes.size()),
                     2, 1);
}

// --- Glyph bitmaps -------------------------------------------------------------------------------

TEST_F(RenderFontsTest, AGlyphNinePixelsWideHasFourByteRowsWithZeroPadding) {
  // The test font's square is half an em: 9 pixels at 18.
  EngineFont font(FontAt(TestFont(), 18));
  ASSERT_NE(font.Get(), nullptr);
  GBitmapFontManagerNT40 manager;
  GGlyphMetricsRecord metrics;
  GMemoryBlock* block = nullptr;
  // Answers the byte size of the bitmap and hands back through block a memory block that the
  // caller owns, which is why it goes straight into a unique_ptr.
  const std::uint32_t size = manager.GlyphBitmap(font.Get(), 1, true, metrics, block);
  const std::unique_ptr<GMemoryBlock> held(block);
  // The width is reported in bits of the padded row, so 9 pixels round up to one 4-byte row of 32
  // bits.
  EXPECT_EQ(metrics.width, 32);  // a 4-byte stride
  ASSERT_GT(metrics.height, 0);
  // One 4-byte row per scan line, so the size is 4 × height.
  EXPECT_EQ(size, 4u * static_cast<std::uint32_t>(metrics.height));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->GetSize(), size);
  std::uint32_t widest = 0;
  for (std::int16_t row = 0; row < metrics.height; ++row) {
    const std::uint8_t* bits = block->GetData() + 4 * row;
    // The row is read with its first byte as the most significant, so the leftmost pixel is the
    // top bit of the word.
    const std::uint32_t word = static_cast<std::uint32_t>(bits[0]) << 24 | bits[1] << 16 |
                               bits[2] << 8 | bits[3];
    // The mask covers every bit after the first nine; these must be zero padding.
    EXPECT_EQ(word & 0x007FFFFF, 0u) << "row " << row;  // nothing past the ninth pixel
    widest = std::max(widest, word);
  }
  // 0xFF800000 has nine top bits set: all 8 bits of the first byte and the top bit of the second.
  EXPECT_EQ(widest, 0xFF800000u);  // the square's full row: nine pixels
  // Kept: a second request is answered from the cache.
  GMemoryBlock* again = nullptr;
  // The second call answers the same size and again hands over a block that the caller must free,
  // but the engine was asked for glyph 1 only once and only one glyph is kept.
  EXPECT_EQ(manager.GlyphBitmap(font.Get(), 1, true, metrics, again), size);
  const std::unique_ptr<GMemoryBlock> held_again(again);
  EXPECT_EQ(GlyphRequests(font.Get(), 1), 1u);
  EXPECT_EQ(manager.GlyphCount(), 1u);
}

TEST_F(RenderFontsTest, RasterGlyphsEmptyGlyphsAndFailures) {
  EngineFont raster(vel::platform::engine::FontSpec{});
  ASSERT_NE(raster.Get(), nullptr);
  GBitmapFontManagerNT40 manager;
  GGlyphMetricsRecord metrics;
  // GlyphMetrics answers 1 and fills the record but does not add the glyph to the manager.
  EXPECT_EQ(manager.GlyphMetrics(raster.Get(), 'A', metrics), 1);
  EXPECT_EQ(metrics, (GGlyphMetricsRecord{0, 10, 32, 12}));
  EXPECT_EQ(manager.GlyphCount(), 0u);  // metrics keep nothing

  // The space has no pixels: its metrics, an empty block, and no engine bitmap.
  GMemoryBlock* block = nullptr;
  // A glyph with no pixels answers size 0 yet still hands back a non-null empty block for the
  // caller to delete, and the glyph is kept (FindGlyph finds it).
  EXPECT_EQ(manager.GlyphBitmap(raster.Get(), ' ', true, metrics, block), 0u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 0u);
  delete block;
  EXPECT_EQ(metrics.height, 0);
  EXPECT_EQ(metrics.width, 0);
  EXPECT_NE(manager.FindGlyph(' '), nullptr);

  // No font object: zeroed, empty, nothing kept.
  GBitmapFontManagerNT40 other;
  // The record is filled with nonzero values first to show that the null-font path overwrites them
  // with zeros.
  metrics = GGlyphMetricsRecord{1, 2, 3, 4};
  EXPECT_EQ(other.GlyphBitmap(nullptr, 'A', true, metrics, block), 0u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 0u);
  delete block;
  EXPECT_EQ(metrics, GGlyphMetricsRecord{});
  EXPECT_EQ(other.GlyphMetrics(nullptr, 'A', metrics), 0);
  EXPECT_EQ(other.GlyphCount(), 0u);

  // A glyph the engine cannot give.
  EngineFont font(FontAt(TestFont()));
  // Glyph 4000 is beyond the font's glyphs: size 0, zeroed metrics, nothing kept; the returned
  // block is still the caller's to delete.
  EXPECT_EQ(other.GlyphBitmap(font.Get(), 4000, true, metrics, block), 0u);
  delete block;
  EXPECT_EQ(metrics, GGlyphMetricsRecord{});
  EXPECT_EQ(other.GlyphCount(), 0u);
}

// --- Fonts and their downloads -------------------------------------------------------------------

GFontFaceRecord Face(std::uint32_t char_set) {
  // Every face differs only in char_set, which the fonts below report back as their encoding code.
  GFontFaceRecord face;
  face.resolution_x = 600;
  face.resolution_y = 600;
  face.size = 50;
  face.char_set = char_set;
  face.name = "Vel Test";
  return face;
}

GFontInstanceRecord Instance(std::uint32_t flags) {
  GFontInstanceRecord instance;
  instance.flags = flags;
  return instance;
}

TEST_F(RenderFontsTest, DownloadFlagsDecideWhichGlyphsAreFetched) {
  EngineFont font(FontAt(TestFont()));
  ASSERT_NE(font.Record(), nullptr);
  // The middle code 4000 cannot be fetched, so each case shows whether downloading stops at it,
  // goes past it or never fetches at all.
  const GTextString failing_second = Codes({1, 4000, 2});
  struct Case {
    const char* what;
    bool truetype;
    std::uint32_t flags;
    std::int32_t answer;
    bool third_fetched;
  };
  const Case cases[] = {
      {"bitmap, bit 0: stops at the failure", false, 1, 0, false},
      {"bitmap, bit 0 clear: nothing", false, 2, 1, false},
      {"TrueType, bit 0 only: nothing", true, 1, 1, false},
      {"TrueType, bit 1: every glyph", true, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<GBitmapFontImp> implementation(
        c.truetype ? new GTTFontImp(font.Get(), Face(16), Instance(c.flags))
                   : new GBitmapFontImp(font.Get(), Face(16), Instance(c.flags)));
    const ULONG first_before = GlyphRequests(font.Get(), 1);
    const ULONG third_before = GlyphRequests(font.Get(), 2);
    EXPECT_EQ(implementation->DownloadGlyphs(&failing_second, c.flags), c.answer);
    // The fetching flag is bit 0 (value 1) for a bitmap font and bit 1 (value 2) for TrueType;
    // glyph 1 is fetched only when flags equals that value, and after the failure only the
    // TrueType case goes on to glyph 2.
    const bool fetched = c.flags == (c.truetype ? 2u : 1u);
    EXPECT_EQ(GlyphRequests(font.Get(), 1) - first_before, fetched ? 1u : 0u);
    EXPECT_EQ(GlyphRequests(font.Get(), 2) - third_before, c.third_fetched ? 1u : 0u);
    // With no text there is nothing to fetch, and every case answers 1.
    EXPECT_EQ(implementation->DownloadGlyphs(nullptr, c.flags), 1);
  }
  // A new glyph teaches the implementation something; a known one does not.
  GBitmapFontImp implementation(font.Get(), Face(16), Instance(1));
  const std::uint32_t changes = implementation.GetChangeCount();
  // The first download of a code raises the change count by one; repeating the same code answers 1
  // without raising it again.
  EXPECT_EQ(implementation.DownloadCode(1, 0), 1);
  EXPECT_EQ(implementation.GetChangeCount(), changes + 1);
  EXPECT_EQ(implementation.DownloadCode(1, 0), 1);
  EXPECT_EQ(implementation.GetChangeCount(), changes + 1);
  EXPECT_EQ(implementation.DownloadCode(3, 0), 1);  // the space: empty, still a glyph
}

TEST_F(RenderFontsTest, FontsForwardToTheirImplementations) {
  EngineFont font(FontAt(TestFont()));
  ASSERT_NE(font.Record(), nullptr);
  const GTTFont truetype(font.Get(), Face(16), Instance(1), nullptr);
  // The TrueType font reports kind 3 and takes its encoding from the face's char_set; the bitmap
  // font below reports kind 1 and has no TrueType source.
  EXPECT_EQ(truetype.FontKind(), 3);
  EXPECT_EQ(truetype.EncodingCode(), 16u);
  EXPECT_EQ(truetype.CheckFile(), 1);
  GTTFontSource* source = TrueTypeSourceOf(truetype);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetTableSize(vel::truetype::kHead), 54u);
  std::uint16_t glyphs = 0;
  EXPECT_EQ(source->GetNumGlyphs(glyphs), 1);
  EXPECT_EQ(glyphs, 4);
  // Under encoding 16, 'A' maps to glyph 1 of the test font's four glyphs.
  EXPECT_EQ(source->MapCharToGlyph(false, 'A', 16), 1);
  // A copy shares the implementation.
  const std::unique_ptr<GFont> copy(static_cast<GFont*>(truetype.Clone()));
  // Clone gives a new font object that points to the same implementation, not a copy of it.
  EXPECT_EQ(copy->GetImplementation(), truetype.GetImplementation());

  const GBitmapFont bitmap(font.Get(), Face(3), Instance(1), nullptr);
  EXPECT_EQ(bitmap.FontKind(), 1);
  EXPECT_EQ(bitmap.EncodingCode(), 3u);
  EXPECT_EQ(TrueTypeSourceOf(bitmap), nullptr);

  // The bitmap of a character code: through the character map for TrueType text.
  GGlyphBitmap image;
  // The copy maps 'A' to glyph 1 and fetches it from the engine once; the rows are whole bytes, so
  // pitch × 8 equals the width.
  EXPECT_EQ(copy->CodeBitmap('A', &image), 1);
  EXPECT_EQ(image.pitch * 8, image.width);
  EXPECT_GT(image.height, 0);
  EXPECT_EQ(image.bits.size(), static_cast<std::size_t>(image.pitch) * image.height);
  EXPECT_EQ(GlyphRequests(font.Get(), 1), 1u);
}

TEST_F(RenderFontsTest, AFileWithoutPostFailsTheFileCheck) {
  std::vector<vel::test::SfntTable> tables = vel::test::TestFontTables();
  vel::test::RemoveTable(tables, "post");
  EngineFont font(
      FontAt(vel::test::WriteFontFile(root_.File("nopost.ttf"), vel::test::BuildSfnt(tables))));
  ASSERT_NE(font.Record(), nullptr);
  const GTTFont truetype(font.Get(), Face(16), Instance(1), nullptr);
  // Without a post table the file check fails, and a font with no implementation fails it too.
  EXPECT_EQ(truetype.CheckFile(), 0);
  EXPECT_EQ(GTTFont().CheckFile(), 0);
}

TEST_F(RenderFontsTest, TheMetricsAnswerNothing) {
  GFontMetricsNT40 metrics;
  std::uint16_t glyphs[4] = {};
  std::uint16_t glyph = 9;
  // Every query of these metrics answers 0, whatever it is given.
  EXPECT_EQ(metrics.MapRange(nullptr, 1, 4, glyphs), 0);
  EXPECT_EQ(metrics.MapCode(nullptr, 'A', glyph), 0);
  EXPECT_EQ(metrics.CodeMetrics(nullptr, 12, 'A', nullptr), 0);
  EXPECT_EQ(metrics.CodeBitmap(nullptr, 12, 'A', nullptr), 0);
}

// --- DrvDestroyFont ------------------------------------------------------------------------------

TEST_F(RenderFontsTest, DestroyFontDropsCachedFontsAndFreesTheRecord) {
  // Held through a pointer so that the engine font can be released at the end, after both destroy
  // calls.
  auto font = std::make_unique<EngineFont>(FontAt(TestFont()));
  FONTOBJ* fo = font->Get();
  GFontConsumerRecord* record = font->Record();
  ASSERT_NE(record, nullptr);
  const std::uint16_t table[] = {3, 2, 0x41};
  // A character table and a second buffer are attached, so the record owns memory that
  // DrvDestroyFont has to free.
  ASSERT_TRUE(record->CopyCharTable(table));
  record->second_buffer = new std::uint8_t[16];
  GDeviceObjectCacheNT cache(nullptr);
  // Two fonts are cached under the same font key with different states, 16 and 18, so destroying
  // the font must drop both.
  cache.StoreWithState(vel::FontKeyOf(fo), 16,
                       GCountedPtr(new GTTFont(fo, Face(16), Instance(1), nullptr)));
  cache.StoreWithState(vel::FontKeyOf(fo), 18,
                       GCountedPtr(new GBitmapFont(fo, Face(1), Instance(1), nullptr)));
  ULONG count = 0;
  const DRVFN* functions = vel::velgr::GetDDIFunctionTable(&count);
  void (*destroy)(FONTOBJ*) = nullptr;
  // DrvDestroyFont is looked up by its index in the driver's DDI table, the same table the engine
  // is given.
  for (ULONG i = 0; i < count; ++i) {
    if (functions[i].iFunc == INDEX_DrvDestroyFont) {
      destroy = reinterpret_cast<void (*)(FONTOBJ*)>(functions[i].pfn);
    }
  }
  ASSERT_NE(destroy, nullptr);
  // A copy kept past its call (as a page kept by a filter holds it).
  const std::unique_ptr<GBaseObject> kept(cache.FindCopyWithState(vel::FontKeyOf(fo), 16));
  ASSERT_NE(kept, nullptr);
  destroy(fo);
  EXPECT_EQ(cache.Count(2), 0u);
  auto* kept_font = static_cast<GFont*>(kept.get());
  // After the destroy, the copy's shared implementation has lost its font handle, so CodeBitmap
  // answers 0 instead of reaching the engine.
  EXPECT_EQ(kept_font->GetImplementation()->GetFontHandle(), nullptr);
  GGlyphBitmap image;
  EXPECT_EQ(kept_font->CodeBitmap('A', &image), 0);
  EXPECT_EQ(vel::ConsumerRecordOf(fo), nullptr);
  EXPECT_EQ(GFontUsageRegistry::Existing()->Count(), 0u);
  // A second DC's deletion finds nothing marked and frees nothing.
  destroy(fo);
  font.reset();
}

// --- Classes and stored forms --------------------------------------------------------------------

TEST_F(RenderFontsTest, ClassesKnowTheirIdsAndBases) {
  namespace id = vel::classid;
  struct Case {
    // kinds lists the class's own id first, then the ids of its bases; the first entry is what IsA
    // must answer.
    std::unique_ptr<GBaseObject> object;
    std::vector<RWClassID> kinds;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<GTTFontFileNT>(), {id::kGTTFontFileNT, id::kGTTFontReader}});
  cases.push_back({std::make_unique<GBitmapFontManagerNT40>(),
                   {id::kGBitmapFontManagerNT40, id::kGBitmapFontManager}});
  cases.push_back({std::make_unique<GBitmapGlyphCacheNode>(),
                   {id::kGBitmapGlyphCacheNode, id::kGGlyphCacheNode}});
  cases.push_back({std::make_unique<GBitmapFont>(), {id::kGBitmapFont, id::kGFont}});
  cases.push_back({std::make_unique<GTTFont>(), {id::kGTTFont, id::kGBitmapFont, id::kGFont}});
  cases.push_back({std::make_unique<GBitmapFontImp>(), {id::kGBitmapFontImp, id::kGFontImp}});
  cases.push_back(
      {std::make_unique<GTTFontImp>(), {id::kGTTFontImp, id::kGBitmapFontImp, id::kGFontImp}});
  cases.push_back({std::make_unique<GFontMetricsNT40>(), {id::kGFontMetricsNT40, id::kGFontMetrics}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds.front());
    EXPECT_EQ(c.object->IsA(), c.kinds.front());
    for (const RWClassID kind : c.kinds) {
      EXPECT_TRUE(c.object->IsKindOf(kind));
    }
    // Every class in the list also reports being kind of class id 751, while none is kind of the
    // spooler provider.
    EXPECT_TRUE(c.object->IsKindOf(751));
    EXPECT_FALSE(c.object->IsKindOf(id::kGSpoolerProvider));
    // CreateInstance makes a fresh object of the same class, owned here by the unique_ptr.
    std::unique_ptr<RWCollectable> made(c.object->CreateInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IsA(), c.kinds.front());
  }
}

TEST_F(RenderFontsTest, StoredFormsRoundTrip) {
  GFontFaceRecord face = Face(16);
  // The weight and escapement are set away from their defaults, so the round trip must carry
  // values other than the defaults.
  face.weight = 700;
  GFontInstanceRecord instance = Instance(2);
  instance.escapement = GReal(90);
  const std::vector<vel::test::FwSample> samples = {
      {"TrueType file", [] { return new GTTFontFileNT(5); }, {}},
      {"bitmap font manager", [] { return new GBitmapFontManagerNT40; }, {}},
      {"glyph node",
       [] {
         auto* bits = new std::uint8_t[8]{1, 2, 3, 4, 5, 6, 7, 8};
         return new GBitmapGlyphCacheNode(new GMemoryBlock(bits, 8, true),
                                          GGlyphMetricsRecord{-1, 10, 32, 2});
       },
       {}},
      {"font metrics", [] { return new GFontMetricsNT40; }, {}},
      {"bitmap font without implementation", [] { return new GBitmapFont; }, {}},
      {"TrueType font without implementation", [] { return new GTTFont; }, {}},
      {"bitmap implementation", [=] { return new GBitmapFontImp(nullptr, face, instance); }, {}},
      {"TrueType implementation", [=] { return new GTTFontImp(nullptr, face, instance); }, {}},
  };
  for (const vel::test::FwSample& sample : samples) {
    SCOPED_TRACE(sample.name);
    // Each sample's factory makes a new object on every call, so every carrier checked starts from
    // its own fresh object.
    vel::test::CheckEveryCarrier(sample);
  }
  // Nodes differ by their metrics as well as their bytes.
  auto* bits = new std::uint8_t[1]{7};
  const GBitmapGlyphCacheNode node(new GMemoryBlock(bits, 1, true), {0, 1, 32, 1});
  // A copy compares equal to its source.
  GBitmapGlyphCacheNode other(node);
  EXPECT_TRUE(node.IsEqual(&other));
  const GBitmapGlyphCacheNode moved(new GMemoryBlock(new std::uint8_t[1]{7}, 1, true),
                                    {1, 1, 32, 1});
  // The bitmap byte is the same; only the first metric differs (1 instead of 0), and that alone
  // makes the nodes unequal.
  EXPECT_FALSE(node.IsEqual(&moved));
  // The stored form is the base node's size plus the one byte of bitmap data plus 12 more bytes.
  EXPECT_EQ(node.StoredByteCount(), GGlyphCacheNode(nullptr).StoredByteCount() + 1 + 12);
}

}  // namespace
