// The on-disk B-tree: the new tree's image, splits, rotations and merges, keys, reopening, the
// older style, corrupt files, and a randomized run against std::map with an integrity check
// after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rw/RWDiskBTree.h"
#include "rw/RWDiskBlockCache.h"
#include "rw/RWFileSpaceManager.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/RwDiskFileCheck.h"
#include "tests/support/RwRecordingErrorHook.h"
#include "tests/support/TempDir.h"

namespace {

using vel::test::Bytes;
using vel::test::BytesEqual;
using vel::test::CheckDiskBTree;
using vel::test::CheckFileSpace;
using vel::test::FileImage;
using vel::test::HexBytes;
using vel::test::RecordingErrorHook;
using vel::test::SpaceLayout;
using vel::test::TempDir;
using vel::test::TreeContents;

// Record-store keys: a serial number in lower-case hexadecimal.
std::string Serial(unsigned number) {
  // Sixteen bytes hold every hex digit of a 32-bit unsigned plus the NUL: Serial(29) gives "1d"
  // and Serial(1059) gives "423".
  char text[16];
  std::snprintf(text, sizeof text, "%x", number);
  return text;
}

Bytes Image(RWFileSpaceManager& manager) {
  // The flush comes first so writes still buffered by the manager reach the file before FileImage
  // reads it back; a failed flush fails the test but the image is still returned.
  EXPECT_TRUE(manager.Flush());
  return FileImage(manager.GetName());
}

std::uint32_t WordAt(const Bytes& bytes, std::size_t at) {
  // Little-endian: bytes 1C 01 00 00 give 0x11C, that is 284. Only the top byte is widened before
  // its shift, so a byte of 0x80 or more cannot land in the sign bit of int.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Lowest byte first, the inverse of WordAt: 284 becomes 1C 01 00 00. The caller keeps at + 3
  // inside bytes.
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void WriteImage(const std::string& name, const Bytes& bytes) {
  // "wb" truncates, so the file afterwards holds exactly these bytes. A failing ASSERT returns
  // from this helper only, and the calling test goes on.
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// The whole file sound, the tree holding `expected` pairs (-1: the header's count), and no
// block used by anything but the tree.
::testing::AssertionResult Sound(RWFileSpaceManager& manager,
                                 std::int64_t expected = -1,
                                 TreeContents* contents = nullptr,
                                 vel::test::KeyCompare compare = nullptr) {
  const Bytes image = Image(manager);
  SpaceLayout layout;
  // The space is checked first because the layout it fills is what the tree check walks, so a
  // damaged space is reported without looking at the tree.
  if (auto result = CheckFileSpace(image, &layout); !result) {
    return result;
  }
  // GetStart is the offset of the tree that opens the file, 284 for a new one.
  return CheckDiskBTree(image, layout, manager.GetStart(), true, expected, contents, compare);
}

// Pairs of a tree by ApplyToKeyAndValue.
std::vector<std::pair<std::string, std::int32_t>> Pairs(RWDiskBTree& tree) {
  std::vector<std::pair<std::string, std::int32_t>> pairs;
  // The vector travels through the untyped data pointer and is cast back in the callback, so pairs
  // come out in the order the tree walks them.
  tree.ApplyToKeyAndValue(
      [](const char* key, std::int32_t value, void* data) {
        static_cast<std::vector<std::pair<std::string, std::int32_t>>*>(data)->emplace_back(key,
                                                                                            value);
      },
      &pairs);
  return pairs;
}

TEST(RWDiskBTreeTest, NewRecordStoreTreeSitsAtTheFileStart) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  // Key length 16, text keys, no header offset (-1), the newer style, order 10 and minimum fill
  // 10, as the header image below records.
  RWDiskBTree tree(&manager, 10, false, 16, false, -1, false, 10, 10);
  ASSERT_TRUE(tree.IsUsable());
  Bytes expected = HexBytes(R"(
      1C 01 00 00   # start offset 284: the tree header
      44 01 00 00   # end of space 324
      0C 01 00 00   # record size 268
      35 12 00 00   # anchor record, magic 0x1235
  )");
  // The anchor record runs from 12 for 268 bytes (magic 4, zeros 256, free-extent word 4,
  // next-record word 4), so the free-extent word sits at 272, the next-record word at 276, the
  // size word at 280 and the 40-byte header at 284, ending at 280 + 44 = 324.
  expected.insert(expected.end(), 256, 0);
  const Bytes tail = HexBytes(R"(
      00 00 00 00   # no free extents
      0C 00 00 00   # next record: the anchor
      2C 00 00 00   # size word: a block of 44 bytes
      FF FF FF FF   # tree header: root none
      FF FF FF FF   # reserved
      00 02 00 00   # version 512
      00 00 00 00   # entries 0
      10 00 00 00   # key length 16
      0A 00 00 00   # order 10
      0A 00 00 00   # minimum fill 10
      FF FF FF FF   # reserved
      00 00 00 00   # reserved
      00 00 00 00   # flags: text keys
  )");
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_TRUE(BytesEqual(expected, Image(manager)));
  EXPECT_EQ(tree.HeaderOffset(), 284);
  EXPECT_EQ(tree.Entries(), 0u);
  // An empty tree has no root node, so its height is 0.
  EXPECT_EQ(tree.Height(), 0u);
  EXPECT_TRUE(Sound(manager));
}

TEST(RWDiskBTreeTest, TwentyFirstKeySplitsTheRootLeaf) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager);
  TreeContents contents;
  ASSERT_TRUE(tree.InsertKeyAndValue("k00", 0));
  // The first key creates a root leaf, giving height 1.
  EXPECT_EQ(tree.Height(), 1u);
  ASSERT_TRUE(Sound(manager, 1, &contents));
  // The header's first word, the root, holds the offset of that leaf, the only node the check
  // found.
  EXPECT_EQ(WordAt(Image(manager), 284), static_cast<std::uint32_t>(contents.nodes.begin()->first));
  for (int i = 1; i < 20; ++i) {
    // to_string(100 + i).substr(1) pads to two digits so text order matches number order: i = 7
    // gives "107", then "07", then "k07".
    ASSERT_TRUE(tree.InsertKeyAndValue(("k" + std::to_string(100 + i).substr(1)).c_str(), i));
  }
  ASSERT_TRUE(Sound(manager, 20, &contents));
  // At order 10 a node holds up to 20 keys, so 20 inserts still fit in the root leaf.
  EXPECT_EQ(contents.nodes.size(), 1u);
  EXPECT_EQ(contents.nodes.begin()->second, 20u);

  // The 21st key overflows it: the leaf splits into two of 10 and the middle key moves up into a
  // new root of one key, hence the counts 1, 10 and 10.
  ASSERT_TRUE(tree.InsertKeyAndValue("k20", 20));
  EXPECT_EQ(tree.Height(), 2u);
  EXPECT_EQ(tree.Entries(), 21u);
  ASSERT_TRUE(Sound(manager, 21, &contents));
  std::vector<std::uint32_t> counts;
  for (const auto& node : contents.nodes) {
    counts.push_back(node.second);
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 10, 10}));
  EXPECT_EQ(contents.height, 2u);
  // The left leaf keeps the 10 smallest keys, so the 11th in sorted order, k10, is the one in the
  // root.
  EXPECT_EQ(contents.pairs[10].first, "k10");
}

TEST(RWDiskBTreeTest, PresentAndAbsentKeysAreReported) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager);
  ASSERT_TRUE(tree.InsertKeyAndValue("1f3", 500));
  // A duplicate is refused and the stored value 500 stays.
  EXPECT_FALSE(tree.InsertKeyAndValue("1f3", 600));
  EXPECT_EQ(tree.Entries(), 1u);

  std::string key = "unchanged";
  std::int32_t value = 0;
  // A miss sets the value to -1 but leaves the key output untouched, as the check of key below
  // confirms.
  EXPECT_FALSE(tree.FindKeyAndValue("1f4", &key, &value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(tree.RemoveKeyAndValue("1f4", &key, &value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(tree.ReplaceValue("1f4", 7, &value));
  EXPECT_EQ(value, -1);
  EXPECT_EQ(key, "unchanged");

  // The old value, 500, comes back through the last argument.
  EXPECT_TRUE(tree.ReplaceValue("1f3", 501, &value));
  EXPECT_EQ(value, 500);
  EXPECT_TRUE(tree.FindKeyAndValue("1f3", &key, &value));
  EXPECT_EQ(key, "1f3");
  EXPECT_EQ(value, 501);
  EXPECT_TRUE(Sound(manager, 1));
}

TEST(RWDiskBTreeTest, UnderflowBorrowsFromARicherSiblingElseMerges) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager);
  for (int i = 0; i < 22; ++i) {
    ASSERT_TRUE(tree.InsertKeyAndValue(("a" + std::to_string(100 + i).substr(1)).c_str(), i));
  }
  // Leaves of 10 (a00..a09) and 11 (a11..a21) under the root a10.
  TreeContents contents;
  ASSERT_TRUE(Sound(manager, 22, &contents));
  ASSERT_EQ(contents.nodes.size(), 3u);

  // The left leaf drops to 9 and borrows through the root: a10 comes down, a11 goes up.
  std::string key;
  std::int32_t value = 0;
  // The left leaf falls to 9, below the fill of 10, while its sibling has 11, so a rotation
  // through the root is chosen over a merge.
  ASSERT_TRUE(tree.RemoveKeyAndValue("a00", &key, &value));
  EXPECT_EQ(key, "a00");
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(Sound(manager, 21, &contents));
  ASSERT_EQ(contents.nodes.size(), 3u);
  std::vector<std::uint32_t> counts;
  for (const auto& node : contents.nodes) {
    counts.push_back(node.second);
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 10, 10}));

  // Again: the sibling has only 10, so the leaves merge, the root empties and goes; the freed
  // blocks are back in the free space (Sound checks that nothing leaked).
  ASSERT_TRUE(tree.RemoveKeyAndValue("a01", &key, &value));
  // After the rotation the leaves held 10 and 10; removing a01 leaves 9, and 9 + the separator +
  // 10 = 20 keys fit in one leaf, so the merge leaves a single leaf.
  EXPECT_EQ(tree.Height(), 1u);
  ASSERT_TRUE(Sound(manager, 20, &contents));
  ASSERT_EQ(contents.nodes.size(), 1u);
  EXPECT_EQ(contents.nodes.begin()->second, 20u);
  EXPECT_EQ(contents.pairs.front().first, "a02");

  // Removing from an internal node swaps with the successor first.
  for (int i = 22; i < 40; ++i) {
    // Eighteen more keys take the single leaf past 20, so it splits again.
    ASSERT_TRUE(tree.InsertKeyAndValue(("a" + std::to_string(100 + i).substr(1)).c_str(), i));
  }
  ASSERT_EQ(tree.Height(), 2u);
  ASSERT_TRUE(Sound(manager, 38, &contents));
  // The root's offset is the first word of the header at 284.
  const std::int32_t root = static_cast<std::int32_t>(WordAt(Image(manager), 284));
  const Bytes image = Image(manager);
  // At order 10 a node's first key sits 168 bytes past its start; these keys are three characters
  // long, so three bytes give the root's first separator, a key held only in an internal node.
  const std::string separator(reinterpret_cast<const char*>(image.data() + root + 168), 3);
  ASSERT_TRUE(tree.RemoveKeyAndValue(separator.c_str(), &key, &value));
  EXPECT_EQ(key, separator);
  // The separator's place was taken by its successor and it is found nowhere in the tree.
  EXPECT_FALSE(tree.FindKeyAndValue(separator.c_str(), nullptr, nullptr));
  EXPECT_TRUE(Sound(manager, 37));
}

TEST(RWDiskBTreeTest, RemovingTheLastKeyFreesTheRoot) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager);
  ASSERT_TRUE(tree.InsertKeyAndValue("1", 1));
  // The root leaf made for the first key lies past 324, where the empty file ends.
  EXPECT_GT(manager.EndOfSpace(), 324);
  ASSERT_TRUE(tree.RemoveKeyAndValue("1", nullptr, nullptr));
  EXPECT_EQ(tree.Height(), 0u);
  EXPECT_EQ(WordAt(Image(manager), 284), 0xFFFFFFFFu);
  // Freeing the only node returns its space, so the end goes back to 324 and the root word to
  // FFFFFFFF.
  EXPECT_EQ(manager.EndOfSpace(), 324);
  EXPECT_TRUE(Sound(manager, 0));
}

TEST(RWDiskBTreeTest, HeaderWrittenForANewOrEmptiedRootStoresTheCountOfThatChange) {
  TempDir dir;
  const std::string name = dir.File("records.bin");
  RWFileSpaceManager manager(name.c_str());
  RWDiskBTree tree(&manager);
  // What a reader of the file finds in the header at 284 while the tree is open.
  const auto stored_entries = [&] { return WordAt(Image(manager), 284 + 12); };
  const auto key = [](int i) { return "a" + std::to_string(100 + i).substr(1); };

  ASSERT_TRUE(tree.InsertKeyAndValue(key(0).c_str(), 0));  // the first root
  // Creating the first root writes the header, with the count 1.
  EXPECT_EQ(stored_entries(), 1u);
  for (int i = 1; i < 21; ++i) {
    ASSERT_TRUE(tree.InsertKeyAndValue(key(i).c_str(), i));
  }
  EXPECT_EQ(tree.Height(), 2u);  // the 21st key split the root leaf
  // The split made a new root, so the header was written again, with 21.
  EXPECT_EQ(stored_entries(), 21u);
  {
    // A second manager opened "rb" sees the file as it stands while the writer stays open.
    RWFileSpaceManager other(name.c_str(), "rb");
    RWDiskBTree reader(&other);
    EXPECT_EQ(reader.Entries(), 21u);
  }

  // Leaves of 10 and 10: the left one drops to 9, the leaves merge and the root goes.
  ASSERT_TRUE(tree.RemoveKeyAndValue(key(0).c_str(), nullptr, nullptr));
  EXPECT_EQ(tree.Height(), 1u);
  // The merge removed the root, which rewrote the header with 20.
  EXPECT_EQ(stored_entries(), 20u);
  for (int i = 1; i < 21; ++i) {
    ASSERT_TRUE(tree.RemoveKeyAndValue(key(i).c_str(), nullptr, nullptr));
  }
  EXPECT_EQ(tree.Height(), 0u);
  // Removing the last key frees the root leaf and stores 0.
  EXPECT_EQ(stored_entries(), 0u);
  EXPECT_TRUE(Sound(manager));
}

TEST(RWDiskBTreeTest, TextKeysStopAtTheirNulAndAtTheKeyLength) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("text.bin").c_str());
  // Key length 4, text keys, order 2, minimum fill 2.
  RWDiskBTree tree(&manager, 10, false, 4, false, -1, false, 2, 2);
  const char first[] = {'a', 'b', '\0', 'x'};
  const char second[] = {'a', 'b', '\0', 'y'};
  ASSERT_TRUE(tree.InsertKeyAndValue(first, 1));
  // Text keys end at their first NUL, so the bytes after it are ignored and the two keys are
  // equal.
  EXPECT_FALSE(tree.InsertKeyAndValue(second, 2));   // equal up to the NUL
  // Only the first 4 bytes, the key length, are kept.
  ASSERT_TRUE(tree.InsertKeyAndValue("abcdef", 3));  // kept as "abcd"
  std::string key;
  std::int32_t value = 0;
  // The lookup also reads just 4 bytes, so the trailing XY does not matter.
  EXPECT_TRUE(tree.FindKeyAndValue("abcdXY", &key, &value));
  EXPECT_EQ(key, "abcd");
  EXPECT_EQ(value, 3);
  // second finds the pair stored under first, shown as "ab" with value 1.
  EXPECT_TRUE(tree.FindKeyAndValue(second, &key, &value));
  EXPECT_EQ(key, "ab");
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Pairs(tree),
            (std::vector<std::pair<std::string, std::int32_t>>{{"ab", 1}, {"abcd", 3}}));
  EXPECT_TRUE(Sound(manager, 2));
}

// Text keys of every length, bytes above 0x7F and shared prefixes among them, in a key length
// that is a multiple of eight and in one that is not: the tree orders them as unsigned bytes up
// to their NUL or the key length, finds each and refuses each again.
TEST(RWDiskBTreeTest, TextKeysOrderAsUnsignedBytes) {
  for (const std::uint32_t key_length : {16u, 11u}) {
    SCOPED_TRACE(key_length);
    TempDir dir;
    RWFileSpaceManager manager(dir.File("bytes.bin").c_str());
    RWDiskBTree tree(&manager, 10, false, key_length, false, -1, false, 2, 2);
    // The alphabet has no NUL, so each key's c_str ends at its own end and only the key length
    // cuts it.
    const char alphabet[] = {'\x01', 'a', '\x7f', '\x80', '\xff'};
    std::mt19937 random(99);
    // The map orders by unsigned bytes, a shorter prefix first, the order the tree's walk must
    // give.
    std::map<std::string, std::int32_t, bool (*)(const std::string&, const std::string&)> oracle(
        [](const std::string& a, const std::string& b) {
          return std::lexicographical_compare(
              a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
              });
        });
    for (std::int32_t i = 0; i < 400; ++i) {
      // Lengths run from 1 to key_length + 2, so some keys exceed the key length and are cut.
      std::string key(1 + random() % (key_length + 2), '\0');
      for (char& c : key) {
        c = alphabet[random() % sizeof alphabet];
      }
      // The map stores the cut key, so two keys equal in their first key_length bytes count as one
      // and the second insert must be refused.
      const bool fresh = oracle.emplace(key.substr(0, key_length), i).second;
      ASSERT_EQ(tree.InsertKeyAndValue(key.c_str(), i), fresh) << i;
    }
    const auto pairs = Pairs(tree);
    ASSERT_EQ(pairs.size(), oracle.size());
    auto expected = oracle.begin();
    for (const auto& [key, value] : pairs) {
      EXPECT_EQ(key, expected->first);
      EXPECT_EQ(value, expected->second);
      std::int32_t found = -1;
      // Each key handed out by the walk must find its own value again.
      EXPECT_TRUE(tree.FindKeyAndValue(key.c_str(), nullptr, &found));
      EXPECT_EQ(found, expected->second);
      ++expected;
    }
    EXPECT_TRUE(Sound(manager, static_cast<std::int64_t>(oracle.size())));
  }
}

TEST(RWDiskBTreeTest, RawKeysCompareEveryByte) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("raw.bin").c_str());
  // Key length 4 with raw keys, order 2, minimum fill 2.
  RWDiskBTree tree(&manager, 10, false, 4, true, -1, false, 2, 2);
  const char first[] = {'a', 'b', '\0', 'x'};
  const char second[] = {'a', 'b', '\0', 'y'};
  // Both are accepted, unlike the text case, because they differ in the byte after the NUL.
  ASSERT_TRUE(tree.InsertKeyAndValue(second, 2));
  ASSERT_TRUE(tree.InsertKeyAndValue(first, 1));
  std::string key;
  std::int32_t value = 0;
  EXPECT_TRUE(tree.FindKeyAndValue(first, &key, &value));
  // The key comes back whole, NUL included, so the expected string is built from all four bytes.
  EXPECT_EQ(key, std::string(first, 4));
  EXPECT_EQ(value, 1);
  TreeContents contents;
  ASSERT_TRUE(Sound(manager, 2, &contents));
  // 'x' is below 'y', so first leads the tree though it went in second.
  EXPECT_EQ(contents.pairs.front().first, std::string(first, 4));
}

int Descending(const char* first, const char* second, std::size_t length) {
  // Negating strncmp reverses the order: the larger key compares as the smaller.
  return -std::strncmp(first, second, length);
}

TEST(RWDiskBTreeTest, WalksFollowTheComparisonFunction) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager, 10, false, 16, false, -1, false, 2, 2);
  // SetCompareFunction returns the function it replaced; a non-null result means the tree already
  // had one.
  EXPECT_NE(tree.SetCompareFunction(Descending), nullptr);
  std::vector<unsigned> numbers(60);
  for (unsigned i = 0; i < numbers.size(); ++i) {
    numbers[i] = 1000 + i;
  }
  // A fixed seed gives the same shuffled order on every run.
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  for (unsigned number : numbers) {
    // Serial of 1000 to 1059 runs from "3e8" to "423", all three digits long, so string order
    // matches number order.
    ASSERT_TRUE(tree.InsertKeyAndValue(Serial(number).c_str(), static_cast<std::int32_t>(number)));
  }
  const auto pairs = Pairs(tree);
  ASSERT_EQ(pairs.size(), 60u);
  EXPECT_EQ(pairs.front().first, Serial(1059));
  EXPECT_EQ(pairs.back().first, Serial(1000));
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; }));
  // The checker gets the same function so it judges node order the way the tree does.
  EXPECT_TRUE(Sound(manager, 60, nullptr, Descending));
  // At order 2 a node holds at most 4 keys, so two levels hold at most 4 + 5 × 4 = 24 keys, fewer
  // than 60.
  EXPECT_GE(tree.Height(), 3u);
  // Passing null hands back Descending, the function that was in use.
  EXPECT_EQ(tree.SetCompareFunction(nullptr), Descending);
}

TEST(RWDiskBTreeTest, HeaderGeometryWinsOnReopenAndDefaultModeWritesTheCount) {
  TempDir dir;
  const std::string name = dir.File("records.bin");
  {
    RWFileSpaceManager manager(name.c_str());
    // Key length 8, raw keys, order 3, minimum fill 2.
    RWDiskBTree tree(&manager, 4, false, 8, true, -1, false, 3, 2);
    for (unsigned i = 0; i < 50; ++i) {
      // 0x10000000 + i always has eight hex digits, exactly the key length.
      const std::string key = Serial(0x10000000 + i);
      ASSERT_TRUE(tree.InsertKeyAndValue(key.c_str(), static_cast<std::int32_t>(i)));
    }
  }
  {
    // Opened "rb+" (the default for an existing file): the destructor writes the header.
    RWFileSpaceManager manager(name.c_str());
    ASSERT_STREQ(manager.GetMode(), "rb+");
    RWDiskBTree tree(&manager);  // asks for 16, 10, 10 and text keys: the header wins
    EXPECT_EQ(tree.KeyLength(), 8u);
    EXPECT_EQ(tree.Order(), 3u);
    EXPECT_EQ(tree.MinFill(), 2u);
    EXPECT_EQ(tree.Entries(), 50u);
    ASSERT_TRUE(Sound(manager));
    std::int32_t value = 0;
    EXPECT_TRUE(tree.FindKeyAndValue(Serial(0x10000000 + 17).c_str(), nullptr, &value));
    EXPECT_EQ(value, 17);
    // Two removals that leave the root in place: the count on disk waits for the destructor.
    ASSERT_TRUE(tree.RemoveKeyAndValue(Serial(0x10000000 + 17).c_str(), nullptr, nullptr));
    ASSERT_TRUE(tree.RemoveKeyAndValue(Serial(0x10000000 + 18).c_str(), nullptr, nullptr));
    // Here the 48 is checked against the pairs found, not the stale header count.
    EXPECT_TRUE(Sound(manager, 48));
  }
  {
    RWFileSpaceManager manager(name.c_str());
    EXPECT_TRUE(Sound(manager));  // the header's count equals the pairs found: 48
    RWDiskBTree tree(&manager);
    EXPECT_EQ(tree.Entries(), 48u);
  }
  // Read-only: usable for finding, and nothing is written on close.
  const Bytes before = FileImage(name);
  // The hook records every error report made while it exists.
  RecordingErrorHook hook;
  {
    RWFileSpaceManager manager(name.c_str(), "rb");
    RWDiskBTree tree(&manager);
    EXPECT_TRUE(tree.FindKeyAndValue(Serial(0x10000000 + 19).c_str(), nullptr, nullptr));
    EXPECT_EQ(tree.Entries(), 48u);
  }
  EXPECT_EQ(hook.Count(), 0u);
  EXPECT_TRUE(BytesEqual(before, FileImage(name)));
}

TEST(RWDiskBTreeTest, CreateMakesAnotherTreeFoundAgainByItsHeaderOffset) {
  TempDir dir;
  const std::string name = dir.File("two-trees.bin");
  std::int32_t second_header = -1;
  {
    RWFileSpaceManager manager(name.c_str());
    RWDiskBTree first(&manager);
    // true creates a second tree in the same file, with order 2 and minimum fill 2.
    RWDiskBTree second(&manager, 10, true, 16, false, -1, false, 2, 2);
    second_header = second.HeaderOffset();
    EXPECT_NE(second_header, first.HeaderOffset());
    for (unsigned i = 0; i < 40; ++i) {
      ASSERT_TRUE(first.InsertKeyAndValue(Serial(i).c_str(), 1));
      ASSERT_TRUE(second.InsertKeyAndValue(Serial(i + 1000).c_str(), 2));
    }
  }
  RWFileSpaceManager manager(name.c_str());
  const Bytes image = Image(manager);
  SpaceLayout layout;
  ASSERT_TRUE(CheckFileSpace(image, &layout));
  // The last argument is false here, unlike in Sound, as the file holds two trees.
  ASSERT_TRUE(CheckDiskBTree(image, layout, manager.GetStart(), false));
  ASSERT_TRUE(CheckDiskBTree(image, layout, second_header, false));
  RWDiskBTree first(&manager);
  // This asks for order 10 and fill 10 at the saved offset, but the header found there wins.
  RWDiskBTree second(&manager, 10, true, 16, false, second_header, false, 10, 10);
  EXPECT_EQ(second.Order(), 2u);
  EXPECT_EQ(first.Entries(), 40u);
  EXPECT_EQ(second.Entries(), 40u);
  std::int32_t value = 0;
  EXPECT_TRUE(second.FindKeyAndValue(Serial(1005).c_str(), nullptr, &value));
  EXPECT_EQ(value, 2);
  // Serial(5), "5", went only into the first tree.
  EXPECT_FALSE(second.FindKeyAndValue(Serial(5).c_str(), nullptr, nullptr));
}

TEST(RWDiskBTreeTest, OlderStyleTreeKeepsOnlyItsRootWordAndCountsItsEntries) {
  TempDir dir;
  const std::string name = dir.File("old.bin");
  {
    RWFileSpaceManager manager(name.c_str());
    // Older style, order 3, minimum fill 2.
    RWDiskBTree tree(&manager, 10, false, 16, false, -1, true, 3, 2);
    EXPECT_TRUE(tree.IsOldStyle());
    EXPECT_EQ(manager.GetStart(), 284);
    // The size word at 280 is 8: 4 for itself and 4 for the root word, where the newer header
    // takes a 44-byte block.
    EXPECT_EQ(WordAt(Image(manager), 280), 8u);  // a 4-byte block for the root word
    for (unsigned i = 0; i < 30; ++i) {
      // Keys "0" to "1d".
      ASSERT_TRUE(tree.InsertKeyAndValue(Serial(i).c_str(), static_cast<std::int32_t>(i)));
    }
    EXPECT_EQ(tree.Entries(), 30u);
  }
  for (const bool old_style : {true, false}) {
    SCOPED_TRACE(old_style);
    // Without a version word at the start the tree is taken for one of the older style.
    RWFileSpaceManager manager(name.c_str());
    RWDiskBTree tree(&manager, 10, false, 16, false, -1, old_style, 3, 2);
    EXPECT_TRUE(tree.IsOldStyle());
    EXPECT_EQ(tree.Entries(), 30u);
    EXPECT_GE(tree.Height(), 2u);
    const auto pairs = Pairs(tree);
    ASSERT_EQ(pairs.size(), 30u);
    // Text order puts "0" first and "f" last, after "1d" and every other key starting with "1".
    EXPECT_EQ(pairs.front().first, "0");
    EXPECT_EQ(pairs.back().first, "f");
    // "1d" is 29; removing it and inserting it again leaves the count at 30.
    ASSERT_TRUE(tree.RemoveKeyAndValue("1d", nullptr, nullptr));
    ASSERT_TRUE(tree.InsertKeyAndValue("1d", 29));
    EXPECT_EQ(tree.Entries(), 30u);
  }
}

TEST(RWDiskBTreeTest, ClearFreesEveryNode) {
  TempDir dir;
  RWFileSpaceManager manager(dir.File("records.bin").c_str());
  RWDiskBTree tree(&manager, 10, false, 16, false, -1, false, 2, 2);
  for (unsigned i = 0; i < 200; ++i) {
    ASSERT_TRUE(tree.InsertKeyAndValue(Serial(i).c_str(), static_cast<std::int32_t>(i)));
  }
  // Order 2 with 200 keys gives a tree of several levels, every node of which Clear must free.
  tree.Clear();
  EXPECT_EQ(tree.Entries(), 0u);
  EXPECT_EQ(tree.Height(), 0u);
  TreeContents contents;
  // A count of 0 with no block outside the free space shows no node was left behind.
  ASSERT_TRUE(Sound(manager, 0, &contents));
  EXPECT_EQ(contents.header_entries, 0u);
  // The cleared tree takes new keys again.
  EXPECT_TRUE(tree.InsertKeyAndValue("again", 1));
  EXPECT_TRUE(Sound(manager, 1));
}

TEST(RWDiskBlockCacheTest, EleventhBlockReplacesTheOneLeastRecentlyTouched) {
  TempDir dir;
  const std::string name = dir.File("blocks.bin");
  RWBinaryFile file(name.c_str());
  auto fill = [&](int block, unsigned char byte) {
    const std::vector<unsigned char> bytes(8, byte);
    ASSERT_TRUE(file.SeekTo(1000 + 8 * block));
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  };
  // Eleven 8-byte blocks at 1000, 1008, ..., 1080, each filled with its own number.
  for (int block = 0; block < 11; ++block) {
    fill(block, static_cast<unsigned char>(block));
  }
  // Blocks of 8 bytes, at most 10 held.
  RWDiskBlockCache cache(&file, 8, 10);
  unsigned char buffer[8];
  for (int block = 0; block < 10; ++block) {
    ASSERT_TRUE(cache.Read(1000 + 8 * block, buffer));
    EXPECT_EQ(buffer[0], block);
  }
  ASSERT_TRUE(cache.Read(1000, buffer));  // block 0 touched again: block 1 is now the oldest
  for (int block = 0; block < 11; ++block) {
    // Cached blocks keep their old bytes; only a block read from the file afterwards shows 0xEE.
    fill(block, 0xEE);  // behind the cache's back
  }
  // Block 10 misses, fills the eleventh place and pushes out block 1, the least recent since block
  // 0 was read again.
  ASSERT_TRUE(cache.Read(1000 + 80, buffer));  // the 11th block
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(cache.BlocksInUse(), 10u);
  ASSERT_TRUE(cache.Read(1000, buffer));
  EXPECT_EQ(buffer[0], 0);  // still cached
  ASSERT_TRUE(cache.Read(1000 + 16, buffer));
  EXPECT_EQ(buffer[0], 2);  // still cached
  ASSERT_TRUE(cache.Read(1000 + 8, buffer));
  EXPECT_EQ(buffer[0], 0xEE);  // block 1 was replaced and is read again

  // Writes go to the file at once.
  const unsigned char written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Offset 1024 is block 3.
  ASSERT_TRUE(cache.Write(1000 + 24, written));
  ASSERT_TRUE(file.Flush());
  const Bytes image = FileImage(name);
  EXPECT_TRUE(std::equal(written, written + 8, image.begin() + 1024));
  // Reading beyond the file fails and leaves nothing behind to be found.
  EXPECT_FALSE(cache.Read(1 << 20, buffer));
  EXPECT_FALSE(cache.Read(1 << 20, buffer));
}

// A leaf reads only its first child slot; the others may hold anything in a file. Filled here with
// the offset of a node, they must not become children when the leaf splits (the right half's
// first child) or when it lends its first key to its left sibling (its second child slot moves
// to the first).
TEST(RWDiskBTreeTest, ChildSlotsOfALeafAfterItsFirstAreNeverTakenAsChildren) {
  struct Case {
    const char* what;
    // Order 10: a leaf holds up to 20 keys, so 20 fill the root leaf and 22 give leaves of 10 and
    // 11.
    unsigned keys;  // stored in a sound tree of order 10
    unsigned key;   // then inserted (above the last) or, when present, removed
  };
  const Case cases[] = {
      {"the full root leaf splits", 20, 20},
      {"the first leaf, under its fill, borrows from the second", 22, 3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TempDir dir;
    const std::string name = dir.File("records.bin");
    {
      RWFileSpaceManager manager(name.c_str());
      RWDiskBTree tree(&manager);
      for (unsigned i = 0; i < test.keys; ++i) {
        ASSERT_TRUE(
            tree.InsertKeyAndValue(Serial(0x100 + i).c_str(), static_cast<std::int32_t>(i)));
      }
    }
    Bytes image = FileImage(name);
    SpaceLayout layout;
    ASSERT_TRUE(CheckFileSpace(image, &layout));
    TreeContents contents;
    ASSERT_TRUE(CheckDiskBTree(image, layout, layout.start, true, test.keys, &contents));
    // The offset of a real node, written into leaf slots to look like a child.
    const std::int32_t some_node = contents.nodes.begin()->first;
    for (const auto& [node, count] : contents.nodes) {
      // A first child slot of FFFFFFFF marks a leaf; its slots 1 to 20 then get the node offset.
      if (WordAt(image, static_cast<std::size_t>(node) + 4) == 0xFFFFFFFFu) {
        for (std::size_t i = 1; i <= 20; ++i) {
          PutWord(image, static_cast<std::size_t>(node) + 4 + 4 * i,
                  static_cast<std::uint32_t>(some_node));
        }
      }
    }
    WriteImage(name, image);
    RWFileSpaceManager manager(name.c_str());
    {
      RWDiskBTree tree(&manager);
      // The walk still finds every key, so it ignores those slots.
      ASSERT_EQ(Pairs(tree).size(), test.keys);
      const std::string key = Serial(0x100 + test.key);
      if (test.key < test.keys) {
        ASSERT_TRUE(tree.RemoveKeyAndValue(key.c_str(), nullptr, nullptr));
      } else {
        ASSERT_TRUE(tree.InsertKeyAndValue(key.c_str(), static_cast<std::int32_t>(test.key)));
      }
    }
    // A removal leaves one key fewer, an insert one more.
    const unsigned expected = test.key < test.keys ? test.keys - 1 : test.keys + 1;
    EXPECT_TRUE(Sound(manager, expected));
  }
}

TEST(RWDiskBTreeTest, CorruptTreesStopWithAReadError) {
  TempDir dir;
  const std::string sound_name = dir.File("sound.bin");
  {
    RWFileSpaceManager manager(sound_name.c_str());
    RWDiskBTree tree(&manager, 10, false, 16, false, -1, false, 2, 2);
    for (unsigned i = 0; i < 30; ++i) {
      ASSERT_TRUE(tree.InsertKeyAndValue(Serial(i).c_str(), static_cast<std::int32_t>(i)));
    }
  }
  const Bytes sound = FileImage(sound_name);
  const std::size_t header = 284;
  // The root is the first word of the header.
  const std::size_t root = WordAt(sound, header);
  // Order 2: children at 4, keys at 40, 16 bytes each.
  std::size_t first_leaf = root;
  std::size_t last_leaf = root;
  int height = 1;
  // The leftmost and rightmost paths go down until the first child slot reads FFFFFFFF, a leaf; a
  // node with count n has its last child in slot n, at 4 + 4n.
  while (WordAt(sound, first_leaf + 4) != 0xFFFFFFFFu) {
    first_leaf = WordAt(sound, first_leaf + 4);
    last_leaf = WordAt(sound, last_leaf + 4 + 4 * WordAt(sound, last_leaf));
    ++height;
  }
  // At order 2 two levels hold at most 24 keys, so 30 keys need a third.
  ASSERT_GE(height, 3);

  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    // Damage that a search need not meet, but a walk of every pair does.
    bool walk = false;
  };
  // Header words at 16, 20 and 24 hold key length, order and minimum fill, as in the new tree's
  // image.
  const Case cases[] = {
      {"key length 0", header + 16, 0},
      {"key length 65536", header + 16, 65536},
      {"order 0", header + 20, 0},
      {"node beyond 1 MiB", header + 20, 0x1000000},
      {"minimum fill 0", header + 24, 0},
      {"minimum fill above the order", header + 24, 3},
      {"root inside the space header", header, 100},
      {"root beyond the end", header, 0x7FFFFFF0},
      {"root holds 5 keys of at most 4", root, 5},
      {"root holds 0xFFFFFFFF keys", root, 0xFFFFFFFF},
      {"child beyond the end", root + 8, 0x10000000},
      {"child is the node itself", root + 4, static_cast<std::uint32_t>(root)},
      {"last child is the node itself", root + 4 + 4 * WordAt(sound, root),
       static_cast<std::uint32_t>(root)},
      {"a leaf's first key above its second", last_leaf + 40, 0x7F, true},
      {"a leaf below the minimum fill", first_leaf, 1, true},
      {"a leaf one level up", root + 4, static_cast<std::uint32_t>(first_leaf), true},
      {"two children of one node", root + 8, WordAt(sound, root + 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy of the sound image with one word changed.
    Bytes corrupt = sound;
    PutWord(corrupt, c.at, c.value);
    const std::string name = dir.File("corrupt.bin");
    WriteImage(name, corrupt);
    RecordingErrorHook hook;
    {
      RWFileSpaceManager manager(name.c_str());
      RWDiskBTree tree(&manager);
      // The first operations reach the damage (the first and the last child of the root, or
      // every node); every later one is refused.
      if (c.walk) {
        ASSERT_TRUE(tree.IsUsable());
        (void)Pairs(tree);
      } else {
        (void)tree.FindKeyAndValue("z", nullptr, nullptr);
        (void)tree.FindKeyAndValue("0", nullptr, nullptr);
      }
      EXPECT_FALSE(tree.IsUsable());
      EXPECT_FALSE(tree.FindKeyAndValue("1d", nullptr, nullptr));
      EXPECT_FALSE(tree.InsertKeyAndValue("100", 1));
      EXPECT_FALSE(tree.RemoveKeyAndValue("1d", nullptr, nullptr));
      EXPECT_FALSE(tree.ReplaceValue("1d", 2, nullptr));
      EXPECT_TRUE(Pairs(tree).empty());
      EXPECT_EQ(tree.Height(), 0u);
      // Clear is refused on an unusable tree like the calls above, as the unchanged file below
      // confirms.
      tree.Clear();
    }
    ASSERT_GE(hook.Count(), 1u);
    // The first report is a read error.
    EXPECT_EQ(hook.Tags()[0], "[READERR]");
    // Neither the refused calls nor the closing wrote anything to the file.
    EXPECT_TRUE(BytesEqual(corrupt, FileImage(name)));
  }

  // A tree over a manager that has no free list does nothing and says nothing more.
  Bytes no_list = sound;
  // Offset 8 is the word that holds the anchor record's size, 268 in the new tree's image.
  PutWord(no_list, 8, 100);
  WriteImage(dir.File("no-list.bin"), no_list);
  RecordingErrorHook hook;
  RWFileSpaceManager manager(dir.File("no-list.bin").c_str());
  RWDiskBTree tree(&manager);
  EXPECT_FALSE(tree.IsUsable());
  EXPECT_FALSE(tree.FindKeyAndValue("0", nullptr, nullptr));
  // A single report, about the free list: the tree adds none of its own.
  EXPECT_EQ(hook.Tags(), std::vector<std::string>{"[FLIST]"});
}

// Inserts, removes, finds and replaces in random order against std::map, closing and reopening
// now and then; after every step the file is checked whole and the tree equals the map.
struct RandomCase {
  const char* name;
  std::uint32_t key_length;
  std::uint32_t order;
  std::uint32_t min_fill;
  bool raw;
  // Key numbers are drawn from 0 to key_range - 1.
  unsigned key_range;
};

void PrintTo(const RandomCase& param, std::ostream* out) {
  *out << param.name;
}

class RWDiskBTreeRandomTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RWDiskBTreeRandomTest, StaysEqualToAMapThroughReopens) {
  const RandomCase& param = GetParam();
  TempDir dir;
  const std::string name = dir.File("random.bin");
  std::mt19937 random(1234);
  // Raw byte i is (number >> 8 × (i mod 4)) × (i + 1), cut to 8 bits: for 0x201 and key length 4
  // this gives 01 04 00 00, NULs kept.
  auto make_key = [&](unsigned number) {
    if (param.raw) {
      std::string key(param.key_length, '\0');
      for (std::uint32_t i = 0; i < param.key_length; ++i) {
        key[i] = static_cast<char>((number >> (8 * (i % 4))) * (i + 1));
      }
      return key;
    }
    // The product wraps in 32 bits; number 1 gives 2654435761 mod 1500 = 1261, that is "4ed".
    return Serial(number * 2654435761u % param.key_range);
  };

  auto manager = std::make_unique<RWFileSpaceManager>(name.c_str());
  auto tree = std::make_unique<RWDiskBTree>(manager.get(), 10, false, param.key_length, param.raw,
                                            -1, false, param.order, param.min_fill);
  std::map<std::string, std::int32_t> oracle;
  for (int step = 0; step < 1200; ++step) {
    const std::string key = make_key(random() % param.key_range);
    const std::int32_t value = static_cast<std::int32_t>(random());
    // Insert at 45 percent, remove at 30, find at 15, replace at 10.
    const unsigned action = random() % 100;
    std::string found;
    std::int32_t got = 0;
    if (action < 45) {
      const bool fresh = oracle.emplace(key, value).second;
      ASSERT_EQ(tree->InsertKeyAndValue(key.c_str(), value), fresh) << "step " << step;
    } else if (action < 75) {
      auto it = oracle.find(key);
      ASSERT_EQ(tree->RemoveKeyAndValue(key.c_str(), &found, &got), it != oracle.end())
          << "step " << step;
      if (it != oracle.end()) {
        ASSERT_EQ(found, key);
        ASSERT_EQ(got, it->second);
        oracle.erase(it);
      }
    } else if (action < 90) {
      auto it = oracle.find(key);
      ASSERT_EQ(tree->FindKeyAndValue(key.c_str(), &found, &got), it != oracle.end())
          << "step " << step;
      // A miss must set the value to -1.
      ASSERT_EQ(got, it != oracle.end() ? it->second : -1);
    } else {
      auto it = oracle.find(key);
      ASSERT_EQ(tree->ReplaceValue(key.c_str(), value, &got), it != oracle.end())
          << "step " << step;
      if (it != oracle.end()) {
        ASSERT_EQ(got, it->second);
        it->second = value;
      }
    }
    ASSERT_EQ(tree->Entries(), oracle.size());

    // Steps 149, 299 and so on up to 1199.
    if (step % 150 == 149) {
      // The tree goes before its manager, since its destructor writes the header through that
      // manager.
      tree.reset();
      manager.reset();
      // Closed: the header's own count must match.
      manager = std::make_unique<RWFileSpaceManager>(name.c_str());
      ASSERT_TRUE(Sound(*manager)) << "step " << step;
      // The header's geometry wins over the defaults asked for, so the order is the parameter's.
      tree = std::make_unique<RWDiskBTree>(manager.get());
      ASSERT_EQ(tree->Order(), param.order);
    }
    TreeContents contents;
    // std::string compares chars as unsigned bytes, the same order the tree keeps for raw keys.
    ASSERT_TRUE(Sound(*manager, static_cast<std::int64_t>(oracle.size()), &contents))
        << "step " << step;
    // The four-iterator std::equal also fails when the lengths differ.
    ASSERT_TRUE(std::equal(
        contents.pairs.begin(), contents.pairs.end(), oracle.begin(), oracle.end(),
        [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
        << "step " << step;
  }
  EXPECT_EQ(Pairs(*tree).size(), oracle.size());
  EXPECT_GE(tree->Height(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Geometries,
                         RWDiskBTreeRandomTest,
                         ::testing::Values(RandomCase{"RecordStore", 16, 10, 10, false, 1500},
                                           RandomCase{"SmallestOrder", 4, 1, 1, true, 400},
                                           RandomCase{"OddKeyLength", 7, 3, 2, true, 600}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) {
                           // Test names are taken from each case's name.
                           return info.param.name;
                         });

}  // namespace
