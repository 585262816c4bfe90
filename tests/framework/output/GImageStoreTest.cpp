// The store of images kept in the printer's memory: keys tell images apart by every sample and by
// shape, the total stays within the limit by forgetting the oldest first, and an image larger than
// the whole limit is never kept.
#include "framework/output/GImageStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GImageStoreTest, KeysDifferInEverySampleAndInShape) {
  std::vector<std::uint8_t> samples(1000, 0x55);
  const GImageStore::Key key = GImageStore::KeyOf(samples.data(), samples.size(), {10, 100, 8, 1});
  EXPECT_EQ(key, GImageStore::KeyOf(samples.data(), samples.size(), {10, 100, 8, 1}));
  EXPECT_FALSE(key == GImageStore::KeyOf(samples.data(), samples.size(), {100, 10, 8, 1}));
  EXPECT_FALSE(key == GImageStore::KeyOf(samples.data(), samples.size() - 1, {10, 100, 8, 1}));
  for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{999}}) {
    std::vector<std::uint8_t> changed = samples;
    changed[at] ^= 1;
    EXPECT_FALSE(key == GImageStore::KeyOf(changed.data(), changed.size(), {10, 100, 8, 1})) << at;
  }
  // The same eight-byte words in another order are another image.
  std::vector<std::uint8_t> ordered;
  for (std::uint8_t n = 0; n < 24; ++n) ordered.push_back(n);
  std::vector<std::uint8_t> exchanged(ordered.begin() + 8, ordered.begin() + 16);
  exchanged.insert(exchanged.end(), ordered.begin(), ordered.begin() + 8);
  exchanged.insert(exchanged.end(), ordered.begin() + 16, ordered.end());
  EXPECT_FALSE(GImageStore::KeyOf(ordered.data(), ordered.size(), {}) ==
               GImageStore::KeyOf(exchanged.data(), exchanged.size(), {}));
}

TEST(GImageStoreTest, TheOldestAreForgottenToMakeRoomAndTooLargeIsNeverKept) {
  GImageStore store;
  store.Start(1000);
  std::vector<std::int32_t> forgotten;
  const auto key = [](std::uint8_t n) {
    return GImageStore::KeyOf(&n, 1, {});
  };
  ASSERT_NE(store.Add(key(1), 400, 7, forgotten), nullptr);
  ASSERT_NE(store.Add(key(2), 400, 7, forgotten), nullptr);
  EXPECT_TRUE(forgotten.empty());
  // 1001 bytes never fit; nothing is forgotten for it. CanKeep says so beforehand, and says it
  // of the whole limit, whatever is kept now.
  EXPECT_TRUE(store.CanKeep(1000));
  EXPECT_FALSE(store.CanKeep(1001));
  EXPECT_FALSE(store.CanKeep(std::uint64_t{1} << 32));
  EXPECT_EQ(store.Add(key(3), 1001, 7, forgotten), nullptr);
  EXPECT_TRUE(forgotten.empty());
  EXPECT_EQ(store.Count(), 2u);
  // 300 more: the oldest (number 1) goes.
  const GImageStore::Entry* third = store.Add(key(3), 300, 9, forgotten);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->number, 3);
  EXPECT_EQ(third->tag, 9u);
  EXPECT_EQ(forgotten, std::vector<std::int32_t>{1});
  EXPECT_EQ(store.Find(key(1)), nullptr);
  ASSERT_NE(store.Find(key(2)), nullptr);
  EXPECT_EQ(store.Find(key(2))->number, 2);
  EXPECT_EQ(store.Used(), 700u);
  // A new job starts empty, numbering from 1.
  store.Start(1000);
  EXPECT_EQ(store.Find(key(2)), nullptr);
  EXPECT_EQ(store.Add(key(2), 10, 0, forgotten)->number, 1);
}

}  // namespace
