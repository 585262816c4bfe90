// GSparseBitSet: blocks in order, membership, removal and the ascending walk.
#include "framework/output/fonts/GSparseBitSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Collects the walk's numbers in the order visited. The callback's n + 1 and the walk's answer are
// not used here.
std::vector<std::uint32_t> Numbers(const GSparseBitSet& set) {
  std::vector<std::uint32_t> numbers;
  (void)set.ForEach(
      [](std::uint32_t n, void* context) -> std::uint32_t {
        static_cast<std::vector<std::uint32_t>*>(context)->push_back(n);
        return n + 1;
      },
      &numbers);
  return numbers;
}

TEST(GSparseBitSetTest, BlocksAreKeptInOrderOfBase) {
  GSparseBitSet set;
  // Numbers added out of order still come back ascending, and 5, 130 and 300 need a block each.
  ASSERT_TRUE(set.Add(5));
  ASSERT_TRUE(set.Add(300));
  ASSERT_TRUE(set.Add(130));
  EXPECT_EQ(set.BlockCount(), 3u);
  EXPECT_EQ(Numbers(set), (std::vector<std::uint32_t>{5, 130, 300}));
  // The walk answers the last callback's result.
  EXPECT_EQ(set.ForEach([](std::uint32_t n, void*) -> std::uint32_t { return n * 2; }, nullptr),
            600u);
}

TEST(GSparseBitSetTest, NeighboursAcrossABlockEdgeNeedTwoBlocks) {
  GSparseBitSet set;
  // 127 and 128 lie on either side of a block edge, so two blocks are needed.
  ASSERT_TRUE(set.Add(127));
  ASSERT_TRUE(set.Add(128));
  EXPECT_EQ(set.BlockCount(), 2u);
  EXPECT_TRUE(set.Contains(127));
  EXPECT_TRUE(set.Contains(128));
  EXPECT_FALSE(set.Contains(255));
  EXPECT_FALSE(set.Contains(0));
  // The largest 32-bit number fits, and a nearby number never added stays absent.
  ASSERT_TRUE(set.Add(0xFFFFFFFF));
  EXPECT_TRUE(set.Contains(0xFFFFFFFF));
  EXPECT_FALSE(set.Contains(0xFFFFFF80));
}

TEST(GSparseBitSetTest, RemovingKeepsTheBlock) {
  GSparseBitSet set;
  // Removing from an empty set creates nothing.
  set.Remove(5);
  EXPECT_TRUE(set.IsEmpty());
  ASSERT_TRUE(set.Add(5));
  // Removing clears the bit but keeps its block. The set then counts one block and the walk sees
  // no numbers, until RemoveAll empties it.
  set.Remove(5);
  EXPECT_FALSE(set.Contains(5));
  EXPECT_EQ(set.BlockCount(), 1u);
  EXPECT_TRUE(Numbers(set).empty());
  set.RemoveAll();
  EXPECT_TRUE(set.IsEmpty());
}

TEST(GSparseBitSetTest, AnEmptySetCallsNothingAndAnswersZero) {
  GSparseBitSet set;
  int calls = 0;
  // With no blocks the callback never runs, and the walk answers 0 rather than any callback
  // result.
  EXPECT_EQ(set.ForEach(
                [](std::uint32_t, void* context) -> std::uint32_t {
                  ++*static_cast<int*>(context);
                  return 7;
                },
                &calls),
            0u);
  EXPECT_EQ(calls, 0);
}

TEST(GSparseBitSetTest, AgreesWithAStandardSetOverScatteredNumbers) {
  GSparseBitSet set;
  std::set<std::uint32_t> reference;
  // A fixed-seed linear congruential sequence gives the same numbers on every run.
  std::uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which is defined.
    x = x * 1103515245U + 12345U;
    // The numbers lie in 0x10000..0x10000 + 69999, spread over many blocks, and repeats are
    // likely. Add must answer true for a repeat too.
    const std::uint32_t n = 0x10000 + (x >> 8) % 70000;
    ASSERT_TRUE(set.Add(n));
    reference.insert(n);
    // Every seventh number is removed right after adding, from both sets alike.
    if (i % 7 == 0) {
      set.Remove(n);
      reference.erase(n);
    }
  }
  EXPECT_EQ(Numbers(set), std::vector<std::uint32_t>(reference.begin(), reference.end()));
  // Membership is checked at every 13th number across the whole span, including numbers never
  // added.
  for (std::uint32_t n = 0x10000; n < 0x10000 + 70000; n += 13) {
    EXPECT_EQ(set.Contains(n), reference.count(n) != 0) << n;
  }
}

}  // namespace
