// GFontImp over a real font: character mapping with the default glyph, used glyphs and their
// download, equality, the change count, and the samples of the persistence harness.
#include "framework/output/fonts/GFontImp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GFontMetrics.h"
#include "rw/RWCollectable.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTestFonts.h"

namespace {

using vel::test::kDejaVuSans;

// DejaVu Sans with a character range of 0x20 to 0x7E and '?' as default character.
class GFontImpTest : public ::testing::Test {
 protected:
  // The metrics object is made with new because the font takes it over once built. If the font
  // file cannot be opened, no font exists yet to own it, so it is deleted here and the test is
  // skipped.
  void SetUp() override {
    metrics_ = new FwFreeTypeMetrics(kDejaVuSans.path);
    if (!metrics_->IsOpen()) {
      delete metrics_;
      GTEST_SKIP() << kDejaVuSans.file << " is missing: install " << kDejaVuSans.package;
    }
    // The face is built at an em size of 40. Its range is then narrowed to 0x20..0x7E with '?' as
    // default, so any code outside the range must come back as the glyph of '?'.
    GFontFaceRecord face = vel::test::FaceRecordOf(kDejaVuSans.path, 40);
    face.first_char = 0x20;
    face.last_char = 0x7E;
    face.default_char = '?';
    font_.reset(FwTestFontImp::WithMetrics(metrics_, face, vel::test::InstanceRecord(1)));
  }

  // Builds the expected glyphs straight from the metrics, without going through the font: a code
  // inside 0x20..0x7E gives its own glyph, any other code gives the glyph of '?'. For example,
  // 0x7C..0x85 gives the glyphs of '|', '}' and '~' followed by seven '?' glyphs. The counter is
  // 32-bit so that a last code of 0xFFFF cannot wrap and loop forever.
  std::vector<std::uint16_t> Expected(std::uint16_t first, std::uint16_t last) const {
    std::vector<std::uint16_t> glyphs;
    for (std::uint32_t code = first; code <= last; ++code) {
      const bool inside = code >= 0x20 && code <= 0x7E;
      glyphs.push_back(metrics_->GlyphOf(inside ? code : '?'));
    }
    return glyphs;
  }

  // Copies the buffer into a vector so gtest can compare it whole and print it on failure.
  static std::vector<std::uint16_t> Entries(const GCharacterBuffer& glyphs) {
    std::vector<std::uint16_t> entries;
    for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
      entries.push_back(glyphs.At(i));
    }
    return entries;
  }

  FwFreeTypeMetrics* metrics_ = nullptr;  // owned by the font
  std::unique_ptr<FwTestFontImp> font_;
};

// Each case gives the calls to the metrics' range operation it expects. Ranges wholly outside the
// face need no range call, since every entry is the default glyph. A failing range operation must
// still leave every entry correct and the call successful.
TEST_F(GFontImpTest, MapRangeGivesEntryCodeMinusFirst) {
  const struct {
    const char* name;
    std::uint16_t first;
    std::uint16_t last;
    bool fail_ranges;
    int range_calls;
  } cases[] = {
      {"inside", 0x41, 0x45, false, 1},
      {"straddling the first character", 0x10, 0x22, false, 1},
      {"straddling the last character", 0x7C, 0x85, false, 1},
      {"wholly below", 0x01, 0x10, false, 0},
      {"wholly above", 0x90, 0x95, false, 0},
      {"failing range operation", 0x41, 0x45, true, 1},
      {"failing range operation, straddling", 0x1E, 0x21, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The metrics are shared by all cases, so the failure switch and the call counter are reset
    // for each one.
    metrics_->fail_ranges = c.fail_ranges;
    metrics_->map_range_calls = 0;
    GCharacterBuffer glyphs;
    // The font must answer 1 and fill a buffer of its own, not one it borrows.
    ASSERT_EQ(font_->MapRange(c.first, c.last, glyphs), 1);
    EXPECT_TRUE(glyphs.IsOwned());
    EXPECT_EQ(Entries(glyphs), Expected(c.first, c.last));
    EXPECT_EQ(metrics_->map_range_calls, c.range_calls);
  }
}

TEST_F(GFontImpTest, AnUnmappableDefaultCharacterFailsOnlyWhenItIsNeeded) {
  // The default character and 'B' are both made unmappable, so each call below shows whether the
  // default was looked up.
  metrics_->unmappable = {'?', 'B'};
  GCharacterBuffer glyphs;
  EXPECT_EQ(font_->MapRange(0x10, 0x22, glyphs), 0);  // codes below the range need it
  EXPECT_EQ(font_->MapRange(0x41, 0x41, glyphs), 1);  // nothing needs it
  // Once the range operation fails, an unmappable code inside the range falls back to the default.
  // With '?' also unmappable, that fallback fails and so does the call.
  metrics_->fail_ranges = true;
  EXPECT_EQ(font_->MapRange(0x41, 0x43, glyphs), 0);  // 'B' needs it
  // With only 'B' unmappable and ranges still failing, 'B' takes the glyph of '?' while its
  // neighbours keep their own.
  metrics_->unmappable = {'B'};
  ASSERT_EQ(font_->MapRange(0x41, 0x43, glyphs), 1);
  EXPECT_EQ(Entries(glyphs), (std::vector<std::uint16_t>{metrics_->GlyphOf('A'),
                                                         metrics_->GlyphOf('?'),
                                                         metrics_->GlyphOf('C')}));
  // A backwards range, with its first code above its last, fails.
  EXPECT_EQ(font_->MapRange(0x43, 0x41, glyphs), 0);
}

TEST_F(GFontImpTest, MapStringMapsEachCharacterIntoAnOwnedArray) {
  const std::uint8_t text_codes[] = {'H', 'i', 'B', '!'};
  GTextString text(GCharacterBuffer(text_codes, 4), 4, 1, 16);
  // The output buffer starts out borrowing this array. The checks below show that MapString swaps
  // in an owned array instead of writing through it.
  const std::uint16_t borrowed[] = {9, 9, 9, 9};
  GCharacterBuffer glyphs(borrowed, 4);
  metrics_->unmappable = {'B'};
  ASSERT_EQ(font_->MapString(text, glyphs), 1);
  EXPECT_TRUE(glyphs.IsOwned());
  EXPECT_EQ(borrowed[0], 9);
  EXPECT_EQ(Entries(glyphs),
            (std::vector<std::uint16_t>{metrics_->GlyphOf('H'), metrics_->GlyphOf('i'),
                                        metrics_->GlyphOf('?'), metrics_->GlyphOf('!')}));
  // Once the default character is unmappable too, 'B' has no fallback and the whole string fails.
  metrics_->unmappable = {'B', '?'};
  EXPECT_EQ(font_->MapString(text, glyphs), 0);
}

TEST_F(GFontImpTest, UsedGlyphsDownloadInOrderAndStopAtTheFirstFailure) {
  const std::uint8_t codes[] = {'C', 'A', 'B', 'A'};
  GTextString text(GCharacterBuffer(codes, 4), 4, 1, 16);
  // The call answers 4 for four codes although 'A' repeats. The download below still sends 'A'
  // only once, and in ascending order.
  EXPECT_EQ(font_->AddUsedGlyphs(text), 4u);
  // The finishing step's result, 7, is what a fully successful download answers.
  font_->finish_result = 7;
  EXPECT_EQ(font_->DownloadUsedGlyphs(), 7);
  const std::uint32_t set = font_->GetMetricBlock().char_set;
  EXPECT_EQ(font_->downloaded, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                   {'A', set}, {'B', set}, {'C', set}}));
  // Only the record is cleared. The used glyphs stay, so the second download walks the same three
  // codes again.
  font_->downloaded.clear();
  font_->failing_code = 'B';
  // 'B' is recorded before it fails, which gives two entries, and 'C' is never reached. The finish
  // count stays at 1 from the first run, so no finishing step runs after a failure.
  EXPECT_EQ(font_->DownloadUsedGlyphs(), 0);
  EXPECT_EQ(font_->downloaded.size(), 2u);
  EXPECT_EQ(font_->finish_calls, 1);
}

// In each case, flags 2 and 3 (the value 2 bit set) answer 1 and never reach the glyph step.
// Otherwise a finish result of 0 gives 0 with no glyph step, and a finish result of 1 runs the
// glyph step once and answers its result of 5.
TEST_F(GFontImpTest, EnsureDownloadedFollowsTheDownloadFlags) {
  const struct {
    std::uint32_t flags;
    std::int32_t finish;
    std::int32_t expected;
    int glyph_calls;
  } cases[] = {{2, 0, 1, 0}, {3, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 5, 1}, {0, 1, 5, 1}};
  for (const auto& c : cases) {
    FwTestFontImp font(nullptr, GFontFaceRecord{}, vel::test::InstanceRecord(c.flags));
    font.finish_result = c.finish;
    font.glyphs_result = 5;
    EXPECT_EQ(font.EnsureDownloaded(nullptr, 0), c.expected) << c.flags;
    EXPECT_EQ(font.glyphs_calls, c.glyph_calls) << c.flags;
  }
}

// Both per-code queries must reach the metrics with the cell height, which is the size plus the
// internal leading narrowed to 16 bits, together with the code asked for.
TEST_F(GFontImpTest, CodeQueriesUseTheCellHeight) {
  std::int32_t advance = 0;
  ASSERT_EQ(font_->CodeMetrics('M', &advance), 1);
  EXPECT_GT(advance, 0);
  vel::test::FwGlyphBitmap bitmap;
  ASSERT_EQ(font_->CodeBitmap('M', &bitmap), 1);
  EXPECT_GT(bitmap.width, 0);
  const auto& face = font_->GetMetricBlock();
  const auto cell = static_cast<std::int16_t>(face.size + face.internal_leading);
  EXPECT_EQ(metrics_->code_queries,
            (std::vector<std::pair<std::int16_t, std::uint32_t>>{{cell, 'M'}, {cell, 'M'}}));
}

// A glyph sent as a bitmap is as large as the font's em size makes it: the height of 'H' in pixels
// is its outline's height in design units scaled by the em size in pixels over the units per em.
TEST_F(GFontImpTest, ABitmapGlyphIsAsHighAsTheEmSizeMakesIt) {
  // A separate FreeType face gives the reference outline. Platform 3, encoding 1 selects the
  // Windows Unicode character map, and the control box is in design units.
  vel::test::FreeTypeFace reference(kDejaVuSans.path);
  ASSERT_TRUE(reference.IsOpen());
  ASSERT_TRUE(reference.SelectCharMap(3, 1));
  long x_min = 0;
  long y_min = 0;
  long x_max = 0;
  long y_max = 0;
  ASSERT_TRUE(reference.ControlBox(reference.CharIndex('H'), x_min, y_min, x_max, y_max));
  // Two em sizes show that the bitmap scales with the em size rather than keeping one fixed size.
  // Each pass builds its own metrics, which its font owns.
  for (const std::int16_t em : {40, 200}) {
    SCOPED_TRACE(em);
    auto* metrics = new FwFreeTypeMetrics(kDejaVuSans.path);
    const std::unique_ptr<FwTestFontImp> font(FwTestFontImp::WithMetrics(
        metrics, vel::test::FaceRecordOf(kDejaVuSans.path, em), vel::test::InstanceRecord(1)));
    vel::test::FwGlyphBitmap bitmap;
    ASSERT_EQ(font->CodeBitmap('H', &bitmap), 1);
    // Expected pixels are design units times em over units per em. For example, an outline 1000
    // units high with 2000 units per em at em 40 is 20 pixels. A tolerance of one pixel allows for
    // rounding.
    const double height = static_cast<double>(y_max - y_min) * em / reference.UnitsPerEm();
    EXPECT_NEAR(bitmap.height, height, 1.0);
    const double width = static_cast<double>(x_max - x_min) * em / reference.UnitsPerEm();
    EXPECT_NEAR(bitmap.width, width, 1.0);
  }
}

// Touch raises the change count and answers the new value. At 0xFFFFFFFF the count stays put
// instead of wrapping to 0.
TEST(GFontImpValuesTest, TouchStopsAtTheMaximum) {
  FwTestFontImp font;
  EXPECT_EQ(font.GetChangeCount(), 0u);
  EXPECT_EQ(font.Touch(), 1u);
  font.SetChangeCount(0xFFFFFFFF);
  EXPECT_EQ(font.Touch(), 0xFFFFFFFFu);
}

// Instance records 1 and 2 differ only in their download flags and still give the same key. A face
// name differing by one letter does not.
TEST(GFontImpValuesTest, EqualityIgnoresTheDownloadFlags) {
  GFontFaceRecord face;
  face.name = "Face";
  FwTestFontImp a(nullptr, face, vel::test::InstanceRecord(1));
  FwTestFontImp b(nullptr, face, vel::test::InstanceRecord(2));
  EXPECT_TRUE(a.IsSameKey(&b));
  face.name = "Fact";
  FwTestFontImp c(nullptr, face, vel::test::InstanceRecord(1));
  EXPECT_FALSE(a.IsSameKey(&c));
  // A font with metrics and one without differ even with equal empty faces. This is checked from
  // both sides because IsSameKey is called on each.
  std::unique_ptr<FwTestFontImp> d(FwTestFontImp::WithMetrics(
      new FwFreeTypeMetrics, GFontFaceRecord{}, vel::test::InstanceRecord(1)));
  FwTestFontImp e(nullptr, GFontFaceRecord{}, vel::test::InstanceRecord(1));
  EXPECT_FALSE(d->IsSameKey(&e));
  EXPECT_FALSE(e.IsSameKey(d.get()));
}

// Each implementation gets a fresh id, even when built the same way.
TEST(GFontImpValuesTest, FontIdsAreNewForEachImplementation) {
  FwTestFontImp a;
  FwTestFontImp b;
  EXPECT_NE(a.GetFontId(), b.GetFontId());
}

// The persistence harness: metrics, implementations with and without metrics.
GFontFaceRecord SampleFace() {
  // Every field gets a value unlike a default record's: negatives, a fractional scale, and codes
  // near the top of the 16-bit range. A field dropped or cut short on the round trip would
  // therefore show.
  GFontFaceRecord face;
  face.resolution_x = 600;
  face.resolution_y = 600;
  face.ascender = 1901;
  face.internal_leading = -1;
  face.external_leading = 3;
  face.italic = 1;
  face.weight = 700;
  face.char_set = 16;
  face.width_scale = 1.25F;
  face.size = -42;
  face.first_char = 0x20;
  face.last_char = 0xFFFC;
  face.default_char = 0xFFFD;
  face.name = "DejaVu Sans";
  face.vertical = 1;
  return face;
}

// The metrics class is sampled once, built by its default constructor.
FW_PERSIST_SAMPLES(FwFreeTypeMetrics::kClassId,
                   {{"metrics", [] { return new FwFreeTypeMetrics; }}});

FW_PERSIST_SAMPLES(FwTestFontImp::kClassId,
                   {{"with metrics",
                     [] {
                       // This sample carries metrics, instance record 3 and a change count of 77,
                       // so each of them goes through saving and restoring.
                       auto* font = FwTestFontImp::WithMetrics(
                           new FwFreeTypeMetrics, SampleFace(),
                           vel::test::InstanceRecord(3, 270.0F));
                       font->SetChangeCount(77);
                       return font;
                     }},
                    {"without metrics, empty name", [] {
                       // This sample has no metrics and an empty face, so the round trip also
                       // covers the null metrics record and an empty name.
                       return new FwTestFontImp(nullptr, GFontFaceRecord{},
                                                vel::test::InstanceRecord(0, -30.0F));
                     }}});

TEST(GFontImpValuesTest, TheStoredSizeCountsNameFieldsAndMetrics) {
  std::unique_ptr<FwTestFontImp> with(FwTestFontImp::WithMetrics(
      new FwFreeTypeMetrics, SampleFace(), vel::test::InstanceRecord(3)));
  FwTestFontImp without(nullptr, SampleFace(), vel::test::InstanceRecord(3));
  FwFreeTypeMetrics metrics;
  // The sizes below are counted on top of the bare base object's stored size.
  const std::uint32_t base = GBaseObject().StoredByteCount();
  EXPECT_EQ(metrics.StoredByteCount(), base + 4 + 4);  // GFontMetrics: base + 4, then the test's
  const std::uint32_t nil = RWTotalStoredSize(nullptr);
  // The 11 matches the length of "DejaVu Sans", the sample's name; 104 is the rest of the fields;
  // nil is the record a missing metrics object leaves.
  EXPECT_EQ(without.StoredByteCount(), base + 11 + 104 + nil + 4);  // then the test's version
  // Holding metrics replaces the null record with the metrics' whole stored size, so the two fonts
  // differ by exactly that amount less nil.
  EXPECT_EQ(with->StoredByteCount() - without.StoredByteCount(), metrics.TotalStoredSize() - nil);
}

}  // namespace
