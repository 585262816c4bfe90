// Damaged record files: four bytes overwritten at each offset of a record file of 40 records in
// turn. A run that opens the store, reads every record, searches, adds one record and closes
// either reports the damage (a file status other than 0) or leaves a file from which the next run
// reads back, with status 0, every record that the first run read whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/GIterator.h"
#include "framework/core/MPersistentCompositeOnDisk.h"
#include "framework/core/StringWidth.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/RwDiskFileCheck.h"
#include "tests/support/TempDir.h"

namespace {

using vel::test::Bytes;
using vel::test::TempDir;

constexpr int kRecords = 40;
// Serial numbers of the stored leaves (and so their record names) are fixed, so that the file is
// the same on every run.
constexpr std::uint32_t kFirstSerial = 0x5000;
constexpr unsigned char kDamage[4] = {0xFF, 0x7F, 0x00, 0x80};
// Offsets tried per test case: the cases together cover every offset of the file.
constexpr int kShards = 8;

RWWString Wide(const std::string& name) {
  RWWString wide;
  (void)WidenString(RWCString(name.c_str()), wide);
  return wide;
}

GCountedPtr PinnedLeaf(int value) {
  auto* leaf = new FwTestLeaf(value, static_cast<std::uint32_t>(value));
  leaf->SetSerialNumber(kFirstSerial + static_cast<std::uint32_t>(value));
  return GCountedPtr(leaf);
}

std::uint32_t WordAt(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The two record files of 40 leaves (keys and values 1..40), each written once per process: one
// stored in one run, and one where 8 more leaves were stored among them and taken out again in a
// second run, so that its free list holds extents and its tree has seen removals.
//
// A third file holds the leaves 2..41 in a tree of two full leaves of 20 keys: 41 leaves were
// stored in one run, and the first taken out in a second, which merged the first two tree leaves.
enum class Kind { kPlain, kWithHoles, kFullLeaves };

Bytes WriteSoundFile(Kind kind) {
  TempDir folder;
  const std::string name = folder.File("sound.rec");
  const int extra = kind == Kind::kWithHoles ? 8 : kind == Kind::kFullLeaves ? 1 : 0;
  {
    MPersistentCompositeOnDisk store(Wide(name), 0, 0);
    int value = 0;
    for (int i = 0; i < kRecords + extra; ++i) {
      // Every sixth leaf is an extra one (keys above 100).
      store.AddRef(PinnedLeaf(kind == Kind::kWithHoles && i % 6 == 5 ? 100 + i : ++value));
    }
  }
  if (kind == Kind::kFullLeaves) {
    MPersistentCompositeOnDisk store(Wide(name), 0, 0);
    (void)store.RemoveRefByKey(1);
  } else if (extra != 0) {
    MPersistentCompositeOnDisk store(Wide(name), 0, 0);
    for (int i = 5; i < kRecords + extra; i += 6) {
      (void)store.RemoveRefByKey(static_cast<std::uint32_t>(100 + i));
    }
  }
  return vel::test::FileImage(name);
}

const Bytes& SoundFile(Kind kind) {
  static const Bytes plain = WriteSoundFile(Kind::kPlain);
  static const Bytes with_holes = WriteSoundFile(Kind::kWithHoles);
  static const Bytes full_leaves = WriteSoundFile(Kind::kFullLeaves);
  return kind == Kind::kPlain ? plain : kind == Kind::kWithHoles ? with_holes : full_leaves;
}

// What one run saw: the keys of the records that read whole (a leaf with its own key and value),
// and the file status at its end.
struct RunResult {
  std::map<std::uint32_t, int> whole;
  std::uint32_t status = 0;
};

RunResult ReadAll(MPersistentCompositeOnDisk& store) {
  RunResult run;
  std::unique_ptr<GIterator> iterator(store.CreateIterator());
  for (int i = 0; i < 4 * kRecords && iterator != nullptr && iterator->Advance() != 0; ++i) {
    const GCountedPtr object = iterator->CurrentRef();
    const auto* leaf = dynamic_cast<const FwTestLeaf*>(object.Get());
    if (leaf != nullptr && leaf->Value() >= 1 && leaf->Value() <= kRecords + 1 &&
        object->GetKey() == static_cast<std::uint32_t>(leaf->Value())) {
      run.whole[object->GetKey()] = leaf->Value();
    }
  }
  return run;
}

// Opens, reads every record, searches, adds one record and closes.
RunResult FirstRun(const std::string& name) {
  MPersistentCompositeOnDisk store(Wide(name), 0, 0);
  RunResult run = ReadAll(store);
  (void)store.GetRefByKey(kRecords / 2);
  (void)store.GetRefByKey(1000);
  store.AddRef(PinnedLeaf(kRecords + 1));
  run.status = store.GetFileStatus();
  store.Close();
  // Closing writes the index back: its failure is the run's too.
  if (store.GetFileStatus() != 0) {
    run.status = store.GetFileStatus();
  }
  return run;
}

RunResult NextRun(const std::string& name) {
  MPersistentCompositeOnDisk store(Wide(name), 0, 0);
  RunResult run = ReadAll(store);
  run.status = store.GetFileStatus();
  return run;
}

// Empty when the damage (the bytes of fill written at offset) is handled soundly; else what went
// wrong.
std::string TryDamageAt(Kind kind,
                        const std::string& name,
                        std::size_t offset,
                        const Bytes& fill = Bytes(std::begin(kDamage), std::end(kDamage))) {
  Bytes image = SoundFile(kind);
  for (std::size_t i = 0; i < fill.size() && offset + i < image.size(); ++i) {
    image[offset + i] = fill[i];
  }
  WriteFile(name, image);
  const RunResult first = FirstRun(name);
  if (first.status != 0) {
    return {};
  }
  const RunResult next = NextRun(name);
  std::string fault;
  if (next.status != 0) {
    fault += " next run status " + std::to_string(next.status);
  }
  int lost = 0;
  for (const auto& [key, value] : first.whole) {
    const auto found = next.whole.find(key);
    lost += found == next.whole.end() || found->second != value ? 1 : 0;
  }
  if (lost != 0) {
    fault += " " + std::to_string(lost) + " of " + std::to_string(first.whole.size()) +
             " records read whole by the first run lost";
  }
  return fault.empty() ? fault : "damage at " + std::to_string(offset) + ":" + fault;
}

TEST(RecordFileDamageTest, SoundFilesReadBackWhole) {
  for (const Kind kind : {Kind::kPlain, Kind::kWithHoles}) {
    TempDir folder;
    const std::string name = folder.File("store.rec");
    WriteFile(name, SoundFile(kind));
    const RunResult first = FirstRun(name);
    EXPECT_EQ(first.status, 0u);
    EXPECT_EQ(first.whole.size(), static_cast<std::size_t>(kRecords));
    const RunResult next = NextRun(name);
    EXPECT_EQ(next.status, 0u);
    EXPECT_EQ(next.whole.size(), static_cast<std::size_t>(kRecords + 1));
  }
}

class RecordFileDamageShard : public ::testing::TestWithParam<std::tuple<Kind, int>> {};

TEST_P(RecordFileDamageShard, EachDamageIsReportedOrLosesNoRecord) {
  const auto [kind, shard] = GetParam();
  TempDir folder;
  const std::string name = folder.File("store.rec");
  const std::size_t size = SoundFile(kind).size();
  int faults = 0;
  for (std::size_t offset = static_cast<std::size_t>(shard); offset < size; offset += kShards) {
    const std::string fault = TryDamageAt(kind, name, offset);
    if (!fault.empty()) {
      ADD_FAILURE() << fault;
      if (++faults >= 20) {
        FAIL() << "stopped after " << faults << " faults";
      }
    }
  }
}

// Six bytes overwritten over the child slots of a full leaf of the tree (which a leaf does not
// read: its first child of -1 marks it), with several fills. The open reads every record with
// status 0; the record added (under a fresh serial number, as 41's is taken) splits the leaf it
// falls in, and the split must not hand the damaged slots on as the children of the new leaf.
TEST(RecordFileDamageTest, DamagedChildSlotsOfAFullLeafAreReportedOrLoseNoRecord) {
  const Bytes& sound = SoundFile(Kind::kFullLeaves);
  vel::test::SpaceLayout layout;
  ASSERT_TRUE(vel::test::CheckFileSpace(sound, &layout));
  vel::test::TreeContents contents;
  ASSERT_TRUE(
      vel::test::CheckDiskBTree(sound, layout, layout.start, false, kRecords + 1, &contents));
  const Bytes fills[] = {
      Bytes(6, 0x00),
      Bytes(6, 0x7F),
      Bytes(6, 0x41),
      {0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F},
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06},
  };
  TempDir folder;
  const std::string name = folder.File("store.rec");
  int full = 0;
  for (const auto& [node, keys] : contents.nodes) {
    if (keys != 20) {
      continue;
    }
    ++full;
    // From the second byte of child 10 to the third of child 11 (the first child of the right
    // half when the leaf splits), and over the last child slots.
    for (const std::int32_t at : {node + 4 + 4 * 10 + 1, node + 4 + 4 * 19 + 1}) {
      for (const Bytes& fill : fills) {
        SCOPED_TRACE(::testing::PrintToString(fill));
        EXPECT_EQ(TryDamageAt(Kind::kFullLeaves, name, static_cast<std::size_t>(at), fill), "");
      }
    }
  }
  EXPECT_EQ(full, 2);
}

// A free extent grown over the records behind it (the low byte of its size overwritten, which
// leaves the free list in order) is found when the store opens, before a run stores anything in
// the space of those records.
TEST(RecordFileDamageTest, FreeExtentOverLiveRecordsIsReported) {
  const Bytes& sound = SoundFile(Kind::kWithHoles);
  vel::test::SpaceLayout layout;
  ASSERT_TRUE(vel::test::CheckFileSpace(sound, &layout));
  ASSERT_FALSE(layout.free.empty());
  const auto [first_free, first_size] = *layout.free.begin();
  ASSERT_EQ(first_size, 32u);
  ASSERT_TRUE(layout.used.count(first_free + 32));
  Bytes image = sound;
  // The first extent's size: 32 becomes 0x80, over three records behind it.
  image[12 + 132] = 0x80;
  TempDir folder;
  const std::string name = folder.File("store.rec");
  WriteFile(name, image);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    MPersistentCompositeOnDisk store(Wide(name), 0, 0);
    const RunResult read = ReadAll(store);
    const std::uint32_t status = store.GetFileStatus();
    if (status != 0) {
      EXPECT_EQ(read.whole.size(), 0u);
      return;
    }
    EXPECT_EQ(read.whole.size(), static_cast<std::size_t>(kRecords + run));
    store.AddRef(PinnedLeaf(kRecords + 1 + run));
    EXPECT_EQ(store.GetFileStatus(), 0u);
  }
  ADD_FAILURE() << "three runs over the damaged free list reported nothing";
}

// Seeds of the record store's fuzz target: the three files of 40 records, and each with the damage
// written over a key of a tree leaf, a block's size word, the index and the child slots of a leaf.
// Run with VEL_WRITE_RECORD_STORE_SEEDS=<folder> to write them.
TEST(RecordFileDamageTest, WritesFuzzSeedsWhenAsked) {
  const char* folder = std::getenv("VEL_WRITE_RECORD_STORE_SEEDS");
  if (folder == nullptr) {
    GTEST_SKIP() << "VEL_WRITE_RECORD_STORE_SEEDS is not set";
  }
  for (const Kind kind : {Kind::kPlain, Kind::kWithHoles, Kind::kFullLeaves}) {
    const std::string name = kind == Kind::kPlain       ? "records40"
                             : kind == Kind::kWithHoles ? "records40_holes"
                                                        : "records40_full_leaves";
    const Bytes& sound = SoundFile(kind);
    vel::test::SpaceLayout layout;
    ASSERT_TRUE(vel::test::CheckFileSpace(sound, &layout));
    vel::test::TreeContents contents;
    ASSERT_TRUE(vel::test::CheckDiskBTree(sound, layout, layout.start, false, -1, &contents));
    std::int32_t index = -1;
    for (const auto& [key, offset] : contents.pairs) {
      index = key == "IndexOfRecords" ? offset : index;
    }
    ASSERT_GE(index, 0);
    const std::int32_t last_node = contents.nodes.rbegin()->first;
    std::int32_t first_leaf = -1;
    for (const auto& node : contents.nodes) {
      if (first_leaf < 0 &&
          WordAt(sound, static_cast<std::size_t>(node.first) + 4) == 0xFFFFFFFFu) {
        first_leaf = node.first;
      }
    }
    ASSERT_GE(first_leaf, 0);
    const struct {
      const char* suffix;
      std::int64_t at;
    } damages[] = {
        {"", -1},
        // The first byte of the last leaf's 15th key: its keys no longer ascend.
        {"_leaf_key", last_node + 8 + 16 * 10 + 16 * 14 - 3},
        // The low byte of the size word of the block before the index (a leaf's, 32 bytes).
        {"_size_word", index - 4 - 32 - 3},
        // The serial number of the index's first record.
        {"_index", index + 40},
        // Over the 11th and 12th child slots of the first leaf (which a leaf does not read).
        {"_leaf_children", first_leaf + 4 + 4 * 10 + 1},
    };
    for (const auto& damage : damages) {
      Bytes image = sound;
      for (std::int64_t i = 0; damage.at >= 0 && i < 4; ++i) {
        image[static_cast<std::size_t>(damage.at + i)] = kDamage[i];
      }
      WriteFile((std::filesystem::path(folder) / (name + damage.suffix)).string(), image);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets,
                         RecordFileDamageShard,
                         ::testing::Combine(::testing::Values(Kind::kPlain, Kind::kWithHoles),
                                            ::testing::Range(0, kShards)));

}  // namespace
