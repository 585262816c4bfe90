// The font-usage registry and the device object caches that keep it told: marks, releases that
// tell each owner once per marked state, the pairs a hand-over moves, and the caches' tables.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GPen.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GDeviceObjectCacheNT.h"
#include "winnt/GFontUsageRegistry.h"

namespace {

using Pairs = std::vector<std::pair<std::uintptr_t, std::uint32_t>>;

class RecordingOwner : public GFontUsageOwner {
 public:
  void FontGone(std::uintptr_t font_key, std::uint32_t state) override {
    gone.emplace_back(font_key, state);
  }
  Pairs gone;
};

class GFontUsageRegistryTest : public vel::test::WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    StartModule();
  }
};

TEST_F(GFontUsageRegistryTest, ReleaseTellsEachOwnerOncePerMarkedState) {
  GFontUsageRegistry registry;
  RecordingOwner first;
  RecordingOwner second;
  EXPECT_EQ(registry.Release(0x1000), 0);  // never marked: nothing is called
  registry.Mark(0x1000, 5, &first);
  registry.Mark(0x1000, 2, &first);
  registry.Mark(0x1000, 7, &first);
  EXPECT_EQ(registry.Unmark(0x1000, 7, &first), 1);
  EXPECT_EQ(registry.Unmark(0x1000, 7, &second), 0);
  registry.Mark(0x2000, 16, &second);
  registry.Mark(0x1000, 20, &first);  // no such state
  EXPECT_EQ(registry.IsMarked(0x1000, 2, &first), 1);
  EXPECT_EQ(registry.IsMarked(0x1000, 7, &first), 0);
  EXPECT_EQ(registry.IsMarked(0x1000, 2, &second), 0);
  EXPECT_EQ(registry.Count(), 2u);

  EXPECT_EQ(registry.Release(0x1000), 1);
  EXPECT_EQ(first.gone, (Pairs{{0x1000, 2}, {0x1000, 5}}));
  EXPECT_TRUE(second.gone.empty());
  EXPECT_EQ(registry.Release(0x1000), 0);
  EXPECT_EQ(first.gone.size(), 2u);
  EXPECT_EQ(registry.Count(), 1u);
}

TEST_F(GFontUsageRegistryTest, CollectGivesTheFirstOwnersPairsWhereTheSecondHasNone) {
  GFontUsageRegistry registry;
  RecordingOwner mine;
  RecordingOwner theirs;
  // Keys one bucket apart (shifted right by 3), so the bucket order is the key order.
  registry.Mark(0x08, 16, &mine);
  registry.Mark(0x08, 18, &mine);
  registry.Mark(0x10, 16, &mine);
  registry.Mark(0x10, 3, &theirs);  // the other has a record here: none of it is collected
  registry.Mark(0x18, 0, &theirs);
  registry.Mark(0x20, 17, &mine);
  EXPECT_EQ(registry.Collect(&mine, &theirs), (Pairs{{0x08, 16}, {0x08, 18}, {0x20, 17}}));
  EXPECT_EQ(registry.Collect(&theirs, &mine), (Pairs{{0x18, 0}}));
  registry.Forget(&mine);
  EXPECT_TRUE(registry.Collect(&mine, &theirs).empty());
  EXPECT_EQ(registry.IsMarked(0x10, 3, &theirs), 1);
  EXPECT_EQ(registry.Count(), 2u);  // keys left without records go
}

// --- The device object cache ---------------------------------------------------------------------

int g_brushes = 0;

// A brush that counts the live copies of itself.
class CountedBrush : public GNoBrush {
 public:
  CountedBrush() { ++g_brushes; }
  CountedBrush(const CountedBrush& other) : GNoBrush(other) { ++g_brushes; }
  ~CountedBrush() override { --g_brushes; }
  RWCollectable* Clone() const override { return new CountedBrush(*this); }
};

GCountedPtr Brush() {
  return GCountedPtr(new CountedBrush);
}

TEST_F(GFontUsageRegistryTest, TheCacheMarksWhatItStoresAndFindsOnlyMarkedStates) {
  g_brushes = 0;
  {
    GDeviceObjectCacheNT cache(nullptr);
    GFontUsageRegistry* registry = GFontUsageRegistry::Existing();
    ASSERT_NE(registry, nullptr);
    cache.StoreWithState(0x40, 16, Brush());
    cache.StoreWithState(0x40, 18, Brush());
    EXPECT_EQ(registry->IsMarked(0x40, 16, &cache), 1);
    std::unique_ptr<GBaseObject> copy(cache.FindCopyWithState(0x40, 16));
    EXPECT_NE(dynamic_cast<CountedBrush*>(copy.get()), nullptr);
    EXPECT_EQ(g_brushes, 3);
    // Replacing an entry lets go of the old object.
    cache.StoreWithState(0x40, 16, Brush());
    EXPECT_EQ(g_brushes, 3);
    // Unmarked, the entry is not found although the table still holds it.
    EXPECT_EQ(registry->Unmark(0x40, 16, &cache), 1);
    EXPECT_EQ(cache.FindCopyWithState(0x40, 16), nullptr);
    EXPECT_FALSE(cache.ContainsWithState(0x40, 16));
    EXPECT_EQ(cache.Count(2), 2u);
    // Dropping unmarks.
    cache.RemoveWithState(0x40, 18);
    EXPECT_EQ(registry->IsMarked(0x40, 18, &cache), 0);
    EXPECT_EQ(cache.Count(2), 1u);
    // The other tables hold objects under plain keys.
    cache.Store1(0x80, Brush());
    cache.Store3(0x80, Brush());
    EXPECT_TRUE(cache.Contains1(0x80));
    EXPECT_NE(cache.Find3(0x80), nullptr);
    EXPECT_TRUE(cache.Remove3(0x80));
    EXPECT_FALSE(cache.Remove3(0x80));
    GCountedPtr taken = cache.Take1(0x80);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(cache.Contains1(0x80));
    std::unique_ptr<GBaseObject> pen(cache.MakeDefaultPen());
    EXPECT_NE(dynamic_cast<GNoPen*>(pen.get()), nullptr);
    cache.DeviceCloses();  // clears, and forgets the cache in the registry
    EXPECT_EQ(cache.Count(2), 0u);
    EXPECT_EQ(registry->Count(), 0u);
  }
  EXPECT_EQ(g_brushes, 0);
}

TEST_F(GFontUsageRegistryTest, ReleasingAFontDropsTheEntriesOfEveryCache) {
  g_brushes = 0;
  GDeviceObjectCacheNT first(nullptr);
  GDeviceObjectCacheNT second(nullptr);
  first.StoreWithState(0x40, 16, Brush());
  first.StoreWithState(0x40, 18, Brush());
  second.StoreWithState(0x40, 16, Brush());
  second.StoreWithState(0x48, 16, Brush());
  EXPECT_EQ(GFontUsageRegistry::Existing()->Release(0x40), 1);
  EXPECT_EQ(first.Count(2), 0u);
  EXPECT_EQ(second.Count(2), 1u);
  EXPECT_TRUE(second.ContainsWithState(0x48, 16));
  // The objects go on each owner's own thread, at its next use of the table: releasing one may
  // write to that owner's output.
  EXPECT_EQ(g_brushes, 4);
  EXPECT_EQ(first.FindCopyWithState(0x40, 16), nullptr);
  EXPECT_EQ(g_brushes, 2);
  second.Clear();
  EXPECT_EQ(g_brushes, 0);
}

TEST_F(GFontUsageRegistryTest, AHandOverMovesWhatTheOtherCacheLacks) {
  g_brushes = 0;
  GDeviceObjectCacheNT from(nullptr);
  GDeviceObjectCacheNT to(nullptr);
  from.StoreWithState(0x40, 16, Brush());
  from.StoreWithState(0x40, 18, Brush());
  from.StoreWithState(0x48, 16, Brush());  // the other cache holds this font already
  to.StoreWithState(0x48, 17, Brush());
  from.Store1(0x100, Brush());
  from.Store3(0x108, Brush());
  from.HandOverAll(to);
  GFontUsageRegistry* registry = GFontUsageRegistry::Existing();
  EXPECT_EQ(from.Count(1) + from.Count(2) + from.Count(3), 0u);
  EXPECT_TRUE(to.ContainsWithState(0x40, 16));
  EXPECT_TRUE(to.ContainsWithState(0x40, 18));
  EXPECT_FALSE(to.ContainsWithState(0x48, 16));
  EXPECT_TRUE(to.ContainsWithState(0x48, 17));
  EXPECT_TRUE(to.Contains1(0x100));
  EXPECT_TRUE(to.Contains3(0x108));
  EXPECT_TRUE(registry->Collect(&from, &to).empty());
  EXPECT_EQ(registry->IsMarked(0x40, 18, &to), 1);
  EXPECT_EQ(g_brushes, 5);  // the entry for 0x48 in state 16 was let go of
}

}  // namespace
