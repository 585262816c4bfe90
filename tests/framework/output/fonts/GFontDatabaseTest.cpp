// GFontDatabase: implementations by font id, and font files written to and read from real files.
#include "framework/output/fonts/GFontDatabase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/GStreamHolders.h"
#include "framework/core/StringWidth.h"
#include "rw/RWVirtualStream.h"
#include "framework/core/GRenderDevice.h"
#include "framework/output/fonts/GTTFontFile.h"
#include "tests/framework/output/fonts/FontTestFixture.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTestFonts.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets the font services and pool of FontTest, plus the framework test classes
// registered after them, and a temporary folder in temp_ that holds the font files it writes.
class GFontDatabaseTest : public vel::test::FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    RegisterFrameworkTestClasses();
  }

  // Makes an implementation with no owner, face name Face and instance record 2; the tests expect
  // Find to answer it only when asked for a change count no greater than this one (3 against 4
  // gives null, 3 against 3 the font), and marked sets the save mark that AddFontFile and Save
  // write and clear.
  static FwTestFontImp* NewFont(std::uint32_t change_count, bool marked) {
    GFontFaceRecord face;
    face.name = "Face";
    auto* font = new FwTestFontImp(nullptr, face, vel::test::InstanceRecord(2));
    font->SetChangeCount(change_count);
    if (marked) {
      font->MarkForSave();
    }
    return font;
  }

  // The full path of file in the test's temporary folder as a wide string, the form AddFontFile
  // and SelectFontFile take.
  RWWString Name(const char* file) const {
    RWWString wide;
    (void)WidenString(RWCString(temp_.File(file).c_str()), wide);
    return wide;
  }
  bool Exists(const char* file) const { return std::filesystem::exists(temp_.File(file)); }

  vel::test::TempDir temp_;
};

TEST_F(GFontDatabaseTest, TheTableHoldsOneReferenceOnEachImplementation) {
  GFontDatabase table(nullptr);
  FwTestFontImp* font = NewFont(3, false);
  const std::uint32_t id = font->GetFontId();
  ASSERT_EQ(table.Add(font), 1);
  // A second Add of the same implementation takes no second reference, so the count stays 1 and
  // the table still has one entry.
  ASSERT_EQ(table.Add(font), 1);
  EXPECT_EQ(font->FontReferences(), 1);
  EXPECT_EQ(table.Count(), 1u);
  // The font's count is 3, so asking for 4 finds nothing, while asking for 3 finds it and adds a
  // reference (2) that the caller owns.
  EXPECT_EQ(table.Find(id, 4), nullptr);
  EXPECT_EQ(table.Find(id, 3), font);
  EXPECT_EQ(font->FontReferences(), 2);
  // Remove hands the implementation back without dropping the table's reference, so the count
  // stays at 2.
  EXPECT_EQ(table.Remove(id), font);
  EXPECT_EQ(table.Contains(id), 0);
  EXPECT_EQ(font->FontReferences(), 2);
  // Forcing the count to 0 makes the table's Add the only reference, so Release drops it to zero
  // and deletes the font; the second Release finds no entry and answers 0.
  font->SetFontReferences(0);
  ASSERT_EQ(table.Add(font), 1);
  EXPECT_EQ(table.Release(id), 1);  // deleted with the table's reference (AddressSanitizer)
  EXPECT_EQ(table.Release(id), 0);
}

TEST_F(GFontDatabaseTest, AFontFileCarriesTheMarkedImplementations) {
  GFontDatabase writer(nullptr);
  FwTestFontImp* held = NewFont(1, true);
  FwTestFont font(held, nullptr);
  FwTestFontImp* unmarked = NewFont(1, false);
  FwTestFontImp* only_table = NewFont(1, true);
  for (FwTestFontImp* implementation : {held, unmarked, only_table}) {
    ASSERT_EQ(writer.Add(implementation), 1);
  }
  const std::uint32_t unmarked_id = unmarked->GetFontId();
  const std::uint32_t only_table_id = only_table->GetFontId();
  // Only the marked held and only_table are written; afterwards the table purges every entry that
  // nothing else holds, which leaves held alone, as only it is held by font.
  ASSERT_EQ(writer.AddFontFile(Name("page.fnt")), 1);
  EXPECT_EQ(held->GetSaveFlag(), 0u);  // cleared once written
  // Written, then purged: only what a font holds stays.
  EXPECT_EQ(writer.Count(), 1u);
  EXPECT_EQ(writer.Contains(only_table_id), 0);

  GFontDatabase reader(nullptr);
  // A fresh table reads back the two marked entries as new objects with the same keys; the
  // reference Find adds is dropped at once.
  ASSERT_EQ(reader.SelectFontFile(Name("page.fnt")), 1);
  EXPECT_EQ(reader.CurrentFontFile(), Name("page.fnt"));
  EXPECT_EQ(reader.Count(), 2u);
  GFontImp* restored = reader.Find(held->GetFontId(), 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, held);
  EXPECT_TRUE(restored->IsSameKey(held));
  restored->DropFontReference();
  EXPECT_EQ(reader.Contains(only_table_id), 1);
  EXPECT_EQ(reader.Contains(unmarked_id), 0);

  // The current file is not read again.
  std::filesystem::remove(temp_.File("page.fnt"));
  // The file is gone, yet selecting it still answers 1, since its name is the current file.
  EXPECT_EQ(reader.SelectFontFile(Name("page.fnt")), 1);
}

TEST_F(GFontDatabaseTest, WritingTheCurrentFontFileAgainMakesTheNextSelectionReadIt) {
  // A later job of the device may record a page under a name it used before.
  GFontDatabase table(nullptr);
  ASSERT_EQ(table.Add(NewFont(1, true)), 1);
  ASSERT_EQ(table.AddFontFile(Name("page.fnt")), 1);
  ASSERT_EQ(table.SelectFontFile(Name("page.fnt")), 1);
  // Held only by the table: written, then purged away.
  FwTestFontImp* later = NewFont(1, true);
  const std::uint32_t later_id = later->GetFontId();
  ASSERT_EQ(table.Add(later), 1);
  // Writing under the current file's name clears the current name, so the next selection reads the
  // file again and brings back later, which the purge had dropped.
  ASSERT_EQ(table.AddFontFile(Name("page.fnt")), 1);
  EXPECT_EQ(table.Contains(later_id), 0);
  EXPECT_EQ(table.CurrentFontFile().Length(), 0u);
  ASSERT_EQ(table.SelectFontFile(Name("page.fnt")), 1);
  EXPECT_EQ(table.Contains(later_id), 1);
}

TEST_F(GFontDatabaseTest, FlushDeletesEveryFileItWroteEvenEmptyOnes) {
  {
    GFontDatabase table(nullptr);
    ASSERT_EQ(table.AddFontFile(Name("empty.fnt")), 1);
    ASSERT_TRUE(Exists("empty.fnt"));
    std::ifstream in(temp_.File("empty.fnt"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);  // the table's part is a count of 0
    // The last four bytes of a file with no fonts are all zero.
    EXPECT_EQ(std::vector<char>(bytes.end() - 4, bytes.end()), std::vector<char>(4, 0));
    ASSERT_EQ(table.Add(NewFont(0, true)), 1);
    ASSERT_EQ(table.AddFontFile(Name("one.fnt")), 1);
    // Flush deletes both files the table wrote, the one with no fonts as well.
    table.Flush();
    EXPECT_FALSE(Exists("empty.fnt"));
    EXPECT_FALSE(Exists("one.fnt"));
    ASSERT_EQ(table.AddFontFile(Name("two.fnt")), 1);
  }
  EXPECT_FALSE(Exists("two.fnt"));  // flushed by the destructor
  GFontDatabase table(nullptr);
  // A path in a folder that does not exist cannot be written, so AddFontFile answers 0.
  EXPECT_EQ(table.AddFontFile(Name("no such folder/x.fnt")), 0);
}

// A booklet writes a font file beside each page: the table kept every name until the device went,
// 1.5 MB after a job of 10,000 pages. A file its writer deletes is left to the writer.
TEST_F(GFontDatabaseTest, AFontFileItsWriterDeletesIsNotKeptByTheTable) {
  GFontDatabase table(nullptr);
  // With kByWriter the table does not list the file for deletion, so Flush leaves it on disk, even
  // after it was selected.
  ASSERT_EQ(table.AddFontFile(Name("page.fnt"), GFontDatabase::FontFileRemoval::kByWriter), 1);
  ASSERT_EQ(table.SelectFontFile(Name("page.fnt")), 1);
  table.Flush();
  EXPECT_TRUE(Exists("page.fnt"));
}

TEST_F(GFontDatabaseTest, TheCopyThatKnowsMoreIsKept) {
  GFontDatabase table(nullptr);
  FwTestFontImp* held = NewFont(5, true);
  auto font = std::make_unique<FwTestFont>(held, nullptr);
  const std::uint32_t id = held->GetFontId();
  ASSERT_EQ(table.Add(held), 1);
  ASSERT_EQ(table.AddFontFile(Name("five.fnt")), 1);  // the copy with count 5
  ASSERT_EQ(table.AddFontFile(Name("other.fnt")), 1);

  // A restored copy that knows less is discarded.
  held->SetChangeCount(7);
  // The file's copy has count 5 and held has 7, so held keeps its count and nothing is merged into
  // it.
  ASSERT_EQ(table.SelectFontFile(Name("five.fnt")), 1);
  EXPECT_EQ(table.Find(id, 0), held);
  held->DropFontReference();
  EXPECT_EQ(held->GetChangeCount(), 7u);
  EXPECT_TRUE(held->merged.empty());

  // One that knows more is merged into a copy a font holds...
  held->SetChangeCount(3);
  // Selecting other.fnt first makes five.fnt no longer current, so the next selection reads
  // five.fnt again.
  ASSERT_EQ(table.SelectFontFile(Name("other.fnt")), 1);
  ASSERT_EQ(table.SelectFontFile(Name("five.fnt")), 1);
  EXPECT_EQ(table.Find(id, 0), held);
  held->DropFontReference();
  // Now the file's 5 beats held's 3: the merge raises held to 5 and records the id in merged.
  EXPECT_EQ(held->GetChangeCount(), 5u);
  EXPECT_EQ(held->merged, std::vector<std::uint32_t>{id});

  // A copy only the table holds is purged before the read, and the restored one takes its id.
  held->SetChangeCount(3);
  // With its only font gone, held is left to the table alone.
  font.reset();
  ASSERT_EQ(table.SelectFontFile(Name("other.fnt")), 1);
  ASSERT_EQ(table.SelectFontFile(Name("five.fnt")), 1);
  GFontImp* replacement = table.Find(id, 5);
  ASSERT_NE(replacement, nullptr);
  // Two references: the table's and the one Find added.
  EXPECT_EQ(replacement->FontReferences(), 2);
  replacement->DropFontReference();
}

TEST_F(GFontDatabaseTest, DamagedFontFilesFailSoft) {
  GFontDatabase writer(nullptr);
  FwTestFontImp* first = NewFont(1, true);
  FwTestFontImp* second = NewFont(1, true);
  FwTestFont a(first, nullptr);
  FwTestFont b(second, nullptr);
  ASSERT_EQ(writer.Add(first), 1);
  ASSERT_EQ(writer.Add(second), 1);
  ASSERT_EQ(writer.AddFontFile(Name("good.fnt")), 1);
  const auto size = std::filesystem::file_size(temp_.File("good.fnt"));
  std::filesystem::copy_file(temp_.File("good.fnt"), temp_.File("cut.fnt"));
  // cut.fnt is good.fnt without its last 10 bytes, and junk.fnt is 64 bytes of 0x7f.
  std::filesystem::resize_file(temp_.File("cut.fnt"), size - 10);
  std::ofstream(temp_.File("junk.fnt"), std::ios::binary) << std::string(64, '\x7f');

  GFontDatabase reader(nullptr);
  ASSERT_EQ(reader.SelectFontFile(Name("good.fnt")), 1);
  EXPECT_EQ(reader.SelectFontFile(Name("missing.fnt")), 0);  // changes nothing
  EXPECT_EQ(reader.CurrentFontFile(), Name("good.fnt"));
  for (const char* damaged : {"cut.fnt", "junk.fnt"}) {
    SCOPED_TRACE(damaged);
    EXPECT_EQ(reader.SelectFontFile(Name(damaged)), 0);
    // A damaged file fails the selection and leaves no current file.
    EXPECT_EQ(reader.CurrentFontFile().Length(), 0u);
    EXPECT_LE(reader.Count(), 1u);  // only an entry read whole before the damage
  }
  // Since the failed selections cleared the current name, good.fnt is read again and both entries
  // come back.
  EXPECT_EQ(reader.SelectFontFile(Name("good.fnt")), 1);
  EXPECT_EQ(reader.Count(), 2u);
}

TEST_F(GFontDatabaseTest, SaveAndRestoreWorkThroughAStream) {
  GFontDatabase writer(nullptr);
  FwTestFontImp* font = NewFont(2, true);
  FwTestFont holder(font, nullptr);
  ASSERT_EQ(writer.Add(font), 1);
  // A 64 KiB buffer; after the flush it is cut to the written length, so the reader sees only the
  // saved bytes.
  std::vector<std::uint8_t> buffer(1 << 16);
  GStreamWriter out(buffer.data(), static_cast<std::uint32_t>(buffer.size()), vel::kBinaryFormat);
  ASSERT_EQ(writer.Save(*out.Stream()), 1);
  out.Stream()->Flush();
  buffer.resize(static_cast<std::size_t>(out.Position()));
  // Save clears the save mark, as AddFontFile does.
  EXPECT_EQ(font->GetSaveFlag(), 0u);

  GFontDatabase reader(nullptr);
  GStreamReader in(buffer.data(), static_cast<std::uint32_t>(buffer.size()), vel::kBinaryFormat);
  ASSERT_EQ(reader.Restore(*in.Stream()), 1);
  GFontImp* restored = reader.Find(font->GetFontId(), 2);
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->IsSameKey(font));
  restored->DropFontReference();
}

// The first id of a process is 0: checked in a process of its own.
TEST(GFontDatabaseDeathTest, FontIdsStartAtZeroInAFreshProcess) {
  // The threadsafe style runs the child as a fresh run of the test binary, so no id taken earlier
  // in this process counts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the first two ids are 0 and 1.
  EXPECT_EXIT(
      {
        const std::uint32_t first = GFontDatabase::NextFontId();
        const std::uint32_t second = GFontDatabase::NextFontId();
        std::exit(first == 0 && second == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Seeds of fuzz_font_table, written into VEL_WRITE_FUZZ_SEEDS/fuzz_font_table when that is set:
// font files as a render device's table writes them (byte 0 first), and a stored font, font
// implementation and font metrics on each carrier (the carrier's number + 1 first).
class GFontDatabaseSeedTest : public vel::test::FontDeviceTest {
 protected:
  void SetUp() override {
    FontDeviceTest::SetUp();
    RegisterFrameworkTestClasses();
  }
};

// A seed is one mode byte followed by the payload; an existing file of that name is overwritten.
void WriteSeed(const std::string& path, std::uint8_t mode, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(mode));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

TEST_F(GFontDatabaseSeedTest, WritesFuzzSeedsWhenAsked) {
  // Without the variable the test is skipped, so an ordinary run writes no seeds.
  const char* folder = std::getenv("VEL_WRITE_FUZZ_SEEDS");
  if (folder == nullptr) {
    GTEST_SKIP() << "VEL_WRITE_FUZZ_SEEDS is not set";
  }
  const std::string out = std::string(folder) + "/fuzz_font_table";
  std::filesystem::create_directories(out);
  std::uint32_t cookie = 0;
  GRenderDevice* device = OpenDevice(u"Laser", &cookie);
  ASSERT_NE(device, nullptr);
  // The table of a real render device, so the font files are those a device writes.
  GFontDatabase& table = *device->GetDownloadedFontTable();
  vel::test::TempDir temp;
  // Writes the table's current state into a temporary font file, then stores that file's bytes as
  // a seed with mode 0.
  auto write_file = [&](const char* name) {
    const std::string path = temp.File(name);
    RWWString wide;
    (void)WidenString(RWCString(path.c_str()), wide);
    ASSERT_EQ(table.AddFontFile(wide), 1);
    WriteSeed(out + "/fontfile_" + name, 0, FileBytes(path));
  };
  // Written before any font is added: the seed of a table with no entries.
  write_file("empty");

  // A TrueType reader the device's fonts asked the pool to keep, and two marked implementations,
  // one over real font metrics.
  auto* reader = new vel::test::MemoryFontReader(vel::test::MakeTestFont());
  Pool().Add(reader);
  std::unique_ptr<GTTFontFile> handle(Pool().NewFontFile(reader));
  ASSERT_EQ(handle->Preload(nullptr, 16), 1);
  ASSERT_EQ(handle->RequestSave(cookie), 1);
  GFontFaceRecord face;
  face.name = "Face";
  auto* plain = new FwTestFontImp(nullptr, face, vel::test::InstanceRecord(2));
  FwTestFont plain_font(plain, device);
  plain->MarkForSave();
  ASSERT_EQ(table.Add(plain), 1);
  std::vector<std::pair<std::string, const RWCollectable*>> stored = {{"implementation", plain},
                                                                      {"font", &plain_font}};
  auto* metrics = new FwFreeTypeMetrics(vel::test::kDejaVuSans.path);
  std::unique_ptr<FwTestFont> real_font;
  // The metrics open only if the DejaVu Sans file is found; otherwise they are deleted, and
  // neither the implementation with metrics nor the metrics become seeds.
  if (metrics->IsOpen()) {
    auto* real = FwTestFontImp::WithMetrics(
        metrics, vel::test::FaceRecordOf(vel::test::kDejaVuSans.path, 40),
        vel::test::InstanceRecord(1));
    real_font = std::make_unique<FwTestFont>(real, device);
    real->MarkForSave();
    ASSERT_EQ(table.Add(real), 1);
    stored.emplace_back("implementation_with_metrics", real);
    stored.emplace_back("metrics", metrics);
  } else {
    delete metrics;
  }
  // Written after the implementations are added, so this seed carries them.
  write_file("fonts");

  // Every stored object is saved on every carrier, one seed file each, named after the carrier and
  // the object.
  for (const vel::test::Carrier carrier : vel::test::kAllCarriers) {
    for (const auto& [name, object] : stored) {
      WriteSeed(out + "/" + vel::test::CarrierName(carrier) + "_" + name,
                static_cast<std::uint8_t>(static_cast<int>(carrier) + 1),
                vel::test::SaveGraph(carrier, object));
    }
  }
}

}  // namespace
