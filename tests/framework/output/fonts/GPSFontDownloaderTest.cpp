// GPSFontDownloader: matching fonts with the printer's device font descriptions, the memory a
// resident font is charged, finding a registered font again, the written encoding vectors and the
// glyph-to-code tables of glyph-index text.
#include "framework/output/fonts/GPSFontDownloader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/fonts/GPSDownloadedFont.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/FwTestFonts.h"
#include "tests/support/FwTestLanguagePeripheral.h"

namespace {

// The base face agrees with Description on weight 400, no italic, a character set (4) that the
// description lists, and size 50. Cases change one field at a time from here.
GFontFaceRecord Face(const char* name = "Helvetica") {
  GFontFaceRecord face;
  face.name = name;
  face.italic = 0;
  face.weight = 400;
  face.char_set = 4;
  face.size = 50;
  face.first_char = 0x20;
  face.last_char = 0xFF;
  return face;
}

GValueVector Sets(std::initializer_list<std::int32_t> sets) {
  GValueVector vector;
  for (std::int32_t set : sets) {
    vector.Append(set);
  }
  return vector;
}

// A description of `name` printed as `printer_name`, weight 400, not italic, for Western Latin
// and Unicode text, of the technology given (`size`: the size field of a bitmap font).
GDeviceFontDescription Description(const char* name, const char* printer_name,
                                   std::uint32_t technology = 1, std::uint16_t size = 0,
                                   std::uint16_t weight = 400, std::uint32_t italic = 0) {
  return GDeviceFontDescription(name, printer_name, 16, Sets({4, 16}), weight, italic, 0, 0,
                                technology, 0, size, 0);
}

// Lists of the descriptions given, one list per group, in order.
std::unique_ptr<GDeviceFontListComposite> Lists(
    std::initializer_list<std::initializer_list<GDeviceFontDescription>> groups) {
  // Each list gets its own key, counting up from the first, in the order the groups are given.
  auto lists = std::make_unique<GDeviceFontListComposite>();
  std::uint32_t key = 0x1a4;
  for (const auto& group : groups) {
    auto* list = new GDeviceFontList(key++);
    for (const GDeviceFontDescription& description : group) {
      EXPECT_TRUE(list->Append(description));
    }
    lists->Insert(list);
  }
  return lists;
}

// Name, weight, italic and character set must all agree for a match. Character set 5 is not among
// the description's sets 4 and 16. Scalable technologies (1 and 2) match any size or width scale,
// while bitmap technology 0 matches only its own size, 50, unscaled.
TEST(GPSFontDownloaderTest, MatchingTakesTheFirstDescriptionOfNameWeightItalicAndCharacterSet) {
  enum Change { kNone, kName, kWeight, kItalic, kCharSet, kSize, kScale };
  const struct {
    const char* name;
    std::uint32_t technology;
    Change change;
    bool matches;
  } cases[] = {
      {"scalable, the same face", 1, kNone, true},
      {"scalable, any size", 1, kSize, true},
      {"scalable, any scale", 2, kScale, true},
      {"another name", 1, kName, false},
      {"another weight", 1, kWeight, false},
      {"italic", 1, kItalic, false},
      {"a character set the font lacks", 1, kCharSet, false},
      {"bitmap, its size", 0, kNone, true},
      {"bitmap, another size", 0, kSize, false},
      {"bitmap, scaled", 0, kScale, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GFontFaceRecord face = Face();
    switch (c.change) {
      case kName: face.name = "Helvetica-Narrow"; break;
      case kWeight: face.weight = 700; break;
      case kItalic: face.italic = 1; break;
      case kCharSet: face.char_set = 5; break;
      case kSize: face.size = 80; break;
      case kScale: face.width_scale = 1.5F; break;
      case kNone: break;
    }
    FwTestFont font(new FwTestFontImp(nullptr, face, vel::test::InstanceRecord(2)), nullptr);
    // The description's size of 50 equals the base face's size, so only the cases that change size
    // or scale can differ on it.
    const auto lists = Lists({{Description("Helvetica", "Helvetica", c.technology, 50)}});
    const GDeviceFontDescription* found = MatchResidentFont(*lists, font);
    EXPECT_EQ(found != nullptr, c.matches);
  }

  // List by list, description by description: the first match wins.
  const auto lists = Lists({{Description("Times", "Times-Roman")},
                            {Description("Helvetica", "Helvetica-First"),
                             Description("Helvetica", "Helvetica-Second")},
                            {Description("Helvetica", "Helvetica-Third")}});
  // Times is passed over, and the first Helvetica in list order wins over the second in the same
  // list and the one in a later list.
  FwTestFont font(new FwTestFontImp(nullptr, Face(), vel::test::InstanceRecord(2)), nullptr);
  const GDeviceFontDescription* found = MatchResidentFont(*lists, font);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->GetSecondName().Data()), "Helvetica-First");
  // An empty composite finds nothing.
  EXPECT_EQ(MatchResidentFont(GDeviceFontListComposite(), font), nullptr);
}

// The charge depends only on the number of codes in the range. Counts of 95 and 255, an empty
// range, and counts whose low byte is zero (256 and 65536) all come to 2048 bytes, while 736 codes
// come to 226 KiB.
TEST(GPSFontDownloaderTest, AResidentFontIsChargedByItsCharacterRange) {
  const struct {
    std::uint16_t first;
    std::uint16_t last;
    std::uint32_t bytes;
  } cases[] = {
      {0x20, 0x7E, 2048},          // 95 codes
      {0x00, 0xFE, 2048},          // 255
      {0x00, 0xFF, 2 * 1024},      // 256: low byte 0
      {0x20, 0x2FF, 226 * 1024},   // 736 = 0x2E0
      {0x00, 0xFFFF, 2 * 1024},    // 65536: low byte 0
      {0x80, 0x20, 2048},          // an empty range
  };
  for (const auto& c : cases) {
    GFontFaceRecord face = Face();
    face.first_char = c.first;
    face.last_char = c.last;
    EXPECT_EQ(ResidentFontBytes(face), c.bytes) << c.first << ".." << c.last;
  }
}

// A resident font of `description` listed for `face` and held by a font outside the list too.
GDownloadedFont* ListResident(GPSFontDownloader& list, GLanguagePeripheral* owner,
                              const GDeviceFontDescription* description,
                              const GFontFaceRecord& face, std::uint32_t bytes,
                              std::unique_ptr<GDownloadedFont>& outside) {
  // The handle is marked resident and takes the description's address as its id. A clone of it is
  // listed, so the list and the outside handle each hold one.
  outside = std::make_unique<GPSDownloadedFontHandle>(owner);
  outside->SetState(GDownloadedFontImp::kResident);
  outside->SetId(reinterpret_cast<std::uintptr_t>(description));
  GDownloadedFont* listed = outside->Clone();
  // The instance record must match the one later fonts use (2) for Find to see the entry.
  EXPECT_EQ(list.Add(face, vel::test::InstanceRecord(2), listed), 1);
  // The bytes go on the listed copy, and the owner's budget and the list's total show them.
  listed->AddBytes(bytes);
  return listed;
}

// The same face must be found for either technology. Find answers an entry sharing the listed body
// and also records it on the font. A larger face is found only through the scalable description.
TEST(GPSFontDownloaderTest, AScalableResidentFontServesEverySizeABitmapOneOnlyItsOwn) {
  const GDeviceFontDescription scalable = Description("Helvetica", "Helvetica", 1);
  const GDeviceFontDescription bitmap = Description("Helvetica", "Helvetica", 0, 50);
  for (const GDeviceFontDescription* description : {&scalable, &bitmap}) {
    SCOPED_TRACE(description->GetTechnology());
    FwTestLanguagePeripheral owner;
    GPSFontDownloader list;
    std::unique_ptr<GDownloadedFont> outside;
    GDownloadedFont* listed = ListResident(list, &owner, description, Face(), 2048, outside);

    FwTestFont same(new FwTestFontImp(nullptr, Face(), vel::test::InstanceRecord(2)), nullptr);
    GDownloadedFont* found = list.Find(same);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Body(), listed->Body());
    EXPECT_EQ(same.GetDownloadedFont(), found);

    GFontFaceRecord larger = Face();
    larger.size = 80;
    FwTestFont other(new FwTestFontImp(nullptr, larger, vel::test::InstanceRecord(2)), nullptr);
    EXPECT_EQ(list.Find(other) != nullptr, description->GetTechnology() == 1);
  }
}

TEST(GPSFontDownloaderTest, EndOfJobGivesTheMemoryBackAndForgetsTheEncodingVectors) {
  FwTestLanguagePeripheral owner;
  GPSFontDownloader list;
  const GDeviceFontDescription description = Description("Helvetica", "Helvetica");
  std::unique_ptr<GDownloadedFont> first;
  std::unique_ptr<GDownloadedFont> second;
  (void)ListResident(list, &owner, &description, Face(), 2048, first);
  (void)ListResident(list, &owner, &description, Face("Times"), 4096, second);
  // The two residents come to 2048 + 4096 = 6144 bytes, counted both by the owner's budget and by
  // the list.
  EXPECT_EQ(owner.Budget().Used(), 6144u);
  EXPECT_EQ(list.TotalSize(), 6144u);
  list.MarkEncodingWritten(629);
  list.MarkEncodingWritten(621);
  EXPECT_TRUE(list.IsEncodingWritten(629));
  // Only vectors that were marked count as written.
  EXPECT_FALSE(list.IsEncodingWritten(293));

  // Ending the job returns all charged memory and clears the written marks. Resident fonts stay on
  // the printer, per the existing note.
  list.EndJob();
  EXPECT_EQ(list.TotalSize(), 0u);
  EXPECT_EQ(owner.Budget().Used(), 0u);
  EXPECT_EQ(owner.NoFontCalls(), 0);  // resident fonts are never removed from the printer
  EXPECT_FALSE(list.IsEncodingWritten(629));
  EXPECT_FALSE(list.IsEncodingWritten(621));
}

TEST(GPSFontDownloaderTest, AKeptDescriptionOutlivesTheListItWasFoundIn) {
  GPSFontDownloader list;
  const GDeviceFontDescription* kept = nullptr;
  {
    const auto lists = Lists({{Description("Helvetica", "Helvetica-Bold", 1, 0, 700)}});
    FwTestFont font(new FwTestFontImp(nullptr, [] {
                      GFontFaceRecord face = Face();
                      face.weight = 700;
                      return face;
                    }(), vel::test::InstanceRecord(2)), nullptr);
    const GDeviceFontDescription* found = MatchResidentFont(*lists, font);
    ASSERT_NE(found, nullptr);
    // The kept copy belongs to the downloader and is read after the composite it came from has
    // gone at the end of the block.
    kept = list.KeepDescription(*found);
  }
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(kept->GetSecondName().Data()), "Helvetica-Bold");
  // GetFirstMatch answers the weight, 700, that the description was built with.
  EXPECT_EQ(kept->GetFirstMatch(), 700);
}

TEST(GPSFontDownloaderTest, GlyphCodesInvertTheFontsCharacterMapOncePerJob) {
  auto* metrics = new FwFreeTypeMetrics(vel::test::kDejaVuSans.path);
  if (!metrics->IsOpen()) {
    delete metrics;
    // The metrics are deleted here because no font owns them yet.
    GTEST_SKIP() << vel::test::kDejaVuSans.file << " is missing: install "
                 << vel::test::kDejaVuSans.package;
  }
  GFontFaceRecord face = Face("DejaVu Sans");
  face.first_char = 0x20;
  face.last_char = 0x7E;
  face.default_char = '?';
  FwTestFont font(FwTestFontImp::WithMetrics(metrics, face, vel::test::InstanceRecord(2)),
                  nullptr);
  GPSFontDownloader list;
  // The table inverts the font's map for 0x20..0x7E, so the glyph of each code inside the range
  // leads back to that code, '?' included.
  const GPSFontDownloader::GlyphCodes* table = list.CodesOfGlyphs(font);
  ASSERT_NE(table, nullptr);
  for (const char code : {'A', 'z', ' ', '~', '?'}) {
    std::uint16_t found = 0;
    ASSERT_TRUE(GPSFontDownloader::CodeOfGlyph(*table, metrics->GlyphOf(code), found)) << code;
    EXPECT_EQ(found, static_cast<std::uint16_t>(code));
  }
  std::uint16_t found = 0;
  // A glyph of a code outside the face's range, and glyph 0, have no entry.
  EXPECT_FALSE(GPSFontDownloader::CodeOfGlyph(*table, metrics->GlyphOf(0xE9), found));
  EXPECT_FALSE(GPSFontDownloader::CodeOfGlyph(*table, 0, found));

  // Made once a job.
  const int calls = metrics->map_range_calls + metrics->map_code_calls;
  // A second request in the same job answers the same table without asking the metrics again.
  // After EndJob the table is built anew, which takes more calls.
  EXPECT_EQ(list.CodesOfGlyphs(font), table);
  EXPECT_EQ(metrics->map_range_calls + metrics->map_code_calls, calls);
  list.EndJob();
  ASSERT_NE(list.CodesOfGlyphs(font), nullptr);
  EXPECT_GT(metrics->map_range_calls + metrics->map_code_calls, calls);

  // A font that cannot map its range has no table.
  GFontFaceRecord empty = Face();
  empty.first_char = 0x80;
  empty.last_char = 0x20;
  FwTestFont backwards(new FwTestFontImp(nullptr, empty, vel::test::InstanceRecord(2)), nullptr);
  // A backwards range cannot be mapped, and a font without an implementation has nothing to map,
  // so both give no table.
  EXPECT_EQ(list.CodesOfGlyphs(backwards), nullptr);
  FwTestFont none(nullptr, nullptr);
  EXPECT_EQ(list.CodesOfGlyphs(none), nullptr);
}

}  // namespace
