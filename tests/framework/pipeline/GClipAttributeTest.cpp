// The clip attributes: defaults, bounds, equality, copies, the rectangle vector, ownership of the
// path, dispatch and the stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GClipToPath.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GClipToSingleRectangle.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwRecordingHandlers.h"
#include "tests/support/RwRecordingErrorHook.h"

namespace {

using vel::test::Bytes;
using vel::test::Carrier;
namespace classid = vel::classid;

// The two rectangles overlap, and kB rises above the origin (top -5). Their union, {0,-5,20,10},
// therefore differs from each one alone, and the bounds and path tests depend on that.
constexpr GRect kA{0, 0, 10, 10};
constexpr GRect kB{5, -5, 20, 8};

// The constructor takes the rectangles, clip region, fill mode and key, as the copy test shows.
// This clip holds kA then kB in insertion order, with region 0, fill mode 1 and key 0. The caller
// owns the result.
GClipToRectangle* TwoRectangles() {
  GRectOrderedVector rectangles;
  rectangles.insert(kA);
  rectangles.insert(kB);
  return new GClipToRectangle(rectangles, 0, 1, 0);
}

// A path of a rectangle and a nested path of another.
GPathGraphic* NestedPath() {
  // The returned path is not owned by anything yet. A GClipToPath built from it takes it over, and
  // its bounds cover both rectangles, including the one in the inner path.
  auto* path = new GPathGraphic(2);
  path->Add(new GRectangleGraphic(kA, nullptr, 0));
  auto* inner = new GPathGraphic(3);
  inner->Add(new GRectangleGraphic(kB, nullptr, 0));
  path->Add(inner);
  return path;
}

// Each list pairs a sample name with a factory that makes a new object for the persistence harness
// under that class id. Most lists give both a default-constructed and a filled instance.
FW_PERSIST_SAMPLES(classid::kGClipToPage, {{"clip to page", [] { return new GClipToPage(4); }}});
FW_PERSIST_SAMPLES(classid::kGClipToSingleRectangle,
                   {{"clip to single rectangle default", [] { return new GClipToSingleRectangle; }},
                    {"clip to single rectangle", [] {
                       return new GClipToSingleRectangle(kB, 1, 0, 177);
                     }}});
FW_PERSIST_SAMPLES(classid::kGClipToRectangle,
                   {{"clip to rectangles default", [] { return new GClipToRectangle; }},
                    {"clip to rectangles two", [] { return TwoRectangles(); }}});
FW_PERSIST_SAMPLES(classid::kGClipToPath,
                   {{"clip to path none", [] { return new GClipToPath; }},
                    {"clip to path nested", [] {
                       return new GClipToPath(NestedPath(), 0, 1, 177);
                     }}});

TEST(GClipAttributeTest, DefaultsAndCategory) {
  // Create() returns a base pointer, hence the cast. Only the page clip defaults to region 0 and
  // fill mode 1; the other three default to 2 and 2.
  std::unique_ptr<GClipToPage> page(static_cast<GClipToPage*>(GClipToPage::Create()));
  EXPECT_EQ(page->GetClipRegion(), 0);
  EXPECT_EQ(page->GetFillMode(), 1);
  EXPECT_EQ(page->GetKey(), 0u);
  const GClipToSingleRectangle single;
  const GClipToRectangle rectangles;
  const GClipToPath path;
  for (const GClipAttribute* clip : std::vector<const GClipAttribute*>{&single, &rectangles, &path}) {
    EXPECT_EQ(clip->GetClipRegion(), 2);
    EXPECT_EQ(clip->GetFillMode(), 2);
    EXPECT_EQ(clip->CategoryId(), classid::kGClipAttribute);
    EXPECT_EQ(clip->GetEnabled(), 1);
    // Each of the three clips must report itself a kind of all four listed ids.
    for (const RWClassID id : {756, 754, 753, 751}) {
      EXPECT_TRUE(clip->IsKindOf(id)) << id;
    }
  }
  EXPECT_EQ(rectangles.GetRectangleCount(), 0u);
  // An empty rectangle clip still reserves room for one rectangle.
  EXPECT_EQ(rectangles.Rectangles().Capacity(), 1u);
}

TEST(GClipAttributeTest, Bounds) {
  // The bounds start as {1,1,1,1} so that a false return can be seen to leave them untouched.
  GRect bounds{1, 1, 1, 1};
  EXPECT_FALSE(GClipToPage().GetBounds(bounds));
  EXPECT_FALSE(GClipToRectangle().GetBounds(bounds));
  EXPECT_FALSE(GClipToPath().GetBounds(bounds));
  EXPECT_EQ(bounds, (GRect{1, 1, 1, 1}));  // nothing filled

  std::unique_ptr<GClipToRectangle> two(TwoRectangles());
  ASSERT_TRUE(two->GetBounds(bounds));
  // Union traced: left min(0,5)=0, top min(0,-5)=-5, right max(10,20)=20, bottom max(10,8)=10.
  EXPECT_EQ(bounds, (GRect{0, -5, 20, 10}));
  ASSERT_TRUE(GClipToRectangle(kB, 0, 1, 0).GetBounds(bounds));
  EXPECT_EQ(bounds, kB);
  ASSERT_TRUE(GClipToSingleRectangle(kA, 0, 1, 0).GetBounds(bounds));
  EXPECT_EQ(bounds, kA);
  ASSERT_TRUE(GClipToPath(NestedPath(), 0, 1, 0).GetBounds(bounds));
  EXPECT_EQ(bounds, (GRect{0, -5, 20, 10}));

  EXPECT_EQ(two->GetRectangle(1), kB);
  // Index 2 is past the two stored rectangles, so GetRectangle answers an empty GRect rather than
  // failing.
  EXPECT_EQ(two->GetRectangle(2), GRect{});
}

TEST(GClipAttributeTest, Equality) {
  const GClipToSingleRectangle single(kA, 0, 1, 7);
  GClipToSingleRectangle same(kA, 0, 1, 7);
  EXPECT_TRUE(single.IsSameKey(&same));
  // Each pass raises one coordinate by one through the pointer table, so all four fields are shown
  // to take part in the comparison.
  for (int coordinate = 0; coordinate < 4; ++coordinate) {
    GRect moved = kA;
    std::int16_t* fields[] = {&moved.left, &moved.top, &moved.right, &moved.bottom};
    ++*fields[coordinate];
    GClipToSingleRectangle other(moved, 0, 1, 7);
    EXPECT_FALSE(single.IsSameKey(&other)) << coordinate;
  }
  GClipToSingleRectangle other_key(kA, 0, 1, 8);
  GClipToSingleRectangle other_rule(kA, 0, 0, 7);
  GClipToSingleRectangle other_region(kA, 1, 1, 7);
  // This clip has the same values but another class, so the class is compared as well.
  GClipToRectangle other_class(kA, 0, 1, 7);
  for (const GClipAttribute* other :
       std::vector<const GClipAttribute*>{&other_key, &other_rule, &other_region, &other_class}) {
    EXPECT_FALSE(single.IsSameKey(other));
  }

  std::unique_ptr<GClipToRectangle> two(TwoRectangles());
  std::unique_ptr<GClipToRectangle> again(TwoRectangles());
  EXPECT_TRUE(two->IsSameKey(again.get()));
  // Removing and reinserting kA moves it to the end, giving kB kA. The same set in another order
  // is not equal, so order counts.
  again->Rectangles().remove(kA);
  again->Rectangles().insert(kA);  // the same rectangles in another order
  EXPECT_FALSE(two->IsSameKey(again.get()));
  // The defaults are region 2 and fill mode 2, so only the capacity differs here, and capacity is
  // not compared.
  GClipToRectangle larger_capacity(GRectOrderedVector(9), 2, 2, 0);
  EXPECT_TRUE(GClipToRectangle().IsSameKey(&larger_capacity));  // two empty lists

  GClipToPath with(NestedPath(), 0, 1, 0);
  GClipToPath with_too(NestedPath(), 0, 1, 0);
  // A null path equals only another null path, and the check is made in both directions.
  GClipToPath without(nullptr, 0, 1, 0);
  EXPECT_TRUE(with.IsSameKey(&with_too));
  EXPECT_FALSE(with.IsSameKey(&without));
  EXPECT_FALSE(without.IsSameKey(&with));
  GClipToPath without_too(nullptr, 0, 1, 0);
  EXPECT_TRUE(without.IsSameKey(&without_too));
}

TEST(GClipAttributeTest, CopiesKeepEverything) {
  GRectOrderedVector rectangles;
  // Five rectangles exceed the default capacity of one, so the copy must carry grown storage.
  for (std::int16_t i = 0; i < 5; ++i) {
    rectangles.insert(GRect{i, i, static_cast<std::int16_t>(i + 1), 9});
  }
  GClipToRectangle original(rectangles, 1, 0, 7);
  original.SetSerialNumber(77);
  original.SetEnabled(0);
  // Besides the compared fields, the copy keeps the serial number and the enabled flag.
  GClipToRectangle copy(original);
  EXPECT_EQ(copy.GetKey(), 7u);
  EXPECT_EQ(copy.GetFillMode(), 0);
  EXPECT_EQ(copy.GetClipRegion(), 1);
  EXPECT_EQ(copy.SerialNumber(), 77u);
  EXPECT_EQ(copy.GetEnabled(), 0);
  EXPECT_EQ(copy.Rectangles().Capacity(), original.Rectangles().Capacity());
  ASSERT_EQ(copy.GetRectangleCount(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(copy.GetRectangle(i), original.GetRectangle(i));
  }
  GClipToRectangle assigned;
  assigned = original;
  EXPECT_TRUE(assigned.IsSameKey(&original));
  // std::as_const selects copy assignment; assigning to itself must keep all five rectangles.
  assigned = std::as_const(assigned);  // assignment to itself
  EXPECT_EQ(assigned.GetRectangleCount(), 5u);

  GClipToSingleRectangle single(kB, 1, 0, 3);
  GClipToSingleRectangle single_copy(single);
  EXPECT_TRUE(single_copy.IsSameKey(&single));
}

TEST(GClipAttributeTest, RectangleVector) {
  GRectOrderedVector vector(64);
  // At a starting capacity of 64, the 65th insert doubles the capacity to 128. Each left
  // coordinate equals its index, which shows insertion order is kept.
  for (std::int16_t i = 0; i < 64; ++i) {
    ASSERT_TRUE(vector.insert(GRect{i, 0, 0, 0}));
  }
  EXPECT_EQ(vector.Capacity(), 64u);
  vector.insert(GRect{64, 0, 0, 0});
  EXPECT_EQ(vector.Capacity(), 128u);
  ASSERT_EQ(vector.Count(), 65u);
  for (std::uint32_t i = 0; i < 65; ++i) {
    EXPECT_EQ(vector.At(i)->left, static_cast<std::int16_t>(i));
  }

  GRectOrderedVector list;
  // The list holds kA kB kA kA kB. index answers the first match, and remove drops only the first
  // kA.
  for (const GRect& rect : {kA, kB, kA, kA, kB}) {
    list.insert(rect);
  }
  EXPECT_EQ(list.index(kB), 1u);
  EXPECT_EQ(list.index(GRect{}), GRectOrderedVector::kNotFound);
  EXPECT_EQ(list.occurrencesOf(kA), 3u);
  EXPECT_TRUE(list.remove(kA));  // kB kA kA kB
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(*list.At(0), kB);
  EXPECT_FALSE(list.remove(GRect{}));
  // removeAll answers how many it removed: 2 here, then 0 once none are left.
  EXPECT_EQ(list.removeAll(kA), 2u);  // kB kB
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(*list.At(1), kB);
  EXPECT_EQ(list.removeAll(kA), 0u);

  // An index past the end gives null and reports one error with the tag [INDEXERR], which the hook
  // records.
  vel::test::RecordingErrorHook hook;
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_EQ(hook.Tags(), std::vector<std::string>{"[INDEXERR]"});
}

TEST(GClipAttributeTest, ClipToPathOwnsItsPath) {
  // AddressSanitizer reports a path deleted twice or never.
  GClipToPath original(NestedPath(), 0, 1, 0);
  {
    // The copy gets its own path object, yet its first child is the same object as the original's.
    // The copy and the original both going out of scope must delete each path exactly once.
    GClipToPath copy(original);
    ASSERT_NE(copy.GetPath(), nullptr);
    EXPECT_NE(copy.GetPath(), original.GetPath());
    EXPECT_EQ(copy.GetPath()->Children().ChildAt(0), original.GetPath()->Children().ChildAt(0));
  }
  // A restore over a clip with a path replaces it.
  GClipToPath saved(NestedPath(), 1, 0, 5);
  // A fresh target is used for each carrier, so each restore starts from a clip that already owns
  // a path.
  for (const Carrier carrier : vel::test::kAllCarriers) {
    GClipToPath target(NestedPath(), 0, 1, 0);
    const vel::test::Restored restored =
        vel::test::RestoreInto(carrier, vel::test::SaveGraph(carrier, &saved), target);
    EXPECT_FALSE(restored.failed);
    EXPECT_TRUE(target.IsSameKey(&saved));
  }
}

TEST(GClipAttributeTest, Dispatch) {
  GClipToPage page;
  GClipToPath path;
  GClipToRectangle rectangles;
  GClipToSingleRectangle single;
  vel::test::FwRecordingHandlers handlers;
  // Accept answers whatever its handler returns: 9 for the path clip, 0 for the others. Each clip
  // calls its own handler once.
  handlers.SetStatus("HandleClipToPath", 9);
  EXPECT_EQ(page.Accept(handlers), 0);
  EXPECT_EQ(path.Accept(handlers), 9);
  EXPECT_EQ(rectangles.Accept(handlers), 0);
  EXPECT_EQ(single.Accept(handlers), 0);
  EXPECT_EQ(handlers.Names(),
            (std::vector<std::string>{"HandleClipToPage", "HandleClipToPath",
                                      "HandleClipToRectangle", "HandleClipToSingleRectangle"}));
}

TEST(GClipAttributeTest, StoredSizesAndGolden) {
  EXPECT_EQ(GClipToPage().StoredByteCount(), 40u);
  EXPECT_EQ(GClipToSingleRectangle().StoredByteCount(), 48u);
  // An empty path adds 56 bytes to the stored size (102 against 46).
  EXPECT_EQ(GClipToPath(new GPathGraphic, 0, 1, 0).StoredByteCount(), 102u);
  EXPECT_EQ(GClipToPath().StoredByteCount(), 46u);

  std::unique_ptr<GClipToRectangle> two(TwoRectangles());
  EXPECT_EQ(two->StoredByteCount(), 60u);
  // The file form adds a 6-byte header to the 60 counted bytes.
  const Bytes bytes = vel::test::SaveGraph(Carrier::kFile, two.get());
  // File magic 4, class id 2, the graphic-state attribute part 24.
  ASSERT_EQ(bytes.size(), 6u + 60u);
  // The tail is the clip's own 36 bytes, compared as a whole against the expected bytes.
  const Bytes tail(bytes.begin() + 6 + 24, bytes.end());
  EXPECT_TRUE(vel::test::BytesEqual(vel::test::HexBytes("01 00 00 00  01 00 00 00  00 00 00 00  "
                                                        "01 00 00 00  02 00 00 00  "
                                                        "00 00 00 00 0A 00 0A 00  "
                                                        "05 00 FB FF 14 00 08 00"),
                                    tail));
}

TEST(GClipAttributeTest, DamagedRectangleCountsFailAndLeaveTheClip) {
  std::unique_ptr<GClipToRectangle> two(TwoRectangles());
  const Bytes good = vel::test::SaveGraph(Carrier::kFile, two.get());
  // 6 + 24 + 4 + 8 + 4 = 46 is the offset of the stored rectangle count, which holds 2 for
  // TwoRectangles.
  const std::size_t count_at = 6 + 24 + 4 + 8 + 4;
  ASSERT_EQ(good[count_at], 2);
  // The counts tried are one more than stored, a large count, one past kMaxStoredRectangles, and
  // the largest 32-bit value; every one must fail the restore.
  for (const std::uint32_t count : {3u, 100000u, GClipToRectangle::kMaxStoredRectangles + 1,
                                    0xFFFFFFFFu}) {
    Bytes bad = good;
    for (int i = 0; i < 4; ++i) {
      // The count is written low byte first, byte i being count >> 8i; for example, 3 becomes 03
      // 00 00 00.
      bad[count_at + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    // The target holds kB alone, and a failed restore must leave exactly that.
    GClipToRectangle target(kB, 0, 1, 0);
    const vel::test::Restored restored = vel::test::RestoreInto(Carrier::kFile, bad, target);
    EXPECT_TRUE(restored.failed) << count;
    ASSERT_EQ(target.GetRectangleCount(), 1u);
    EXPECT_EQ(target.GetRectangle(0), kB);
  }
  // Restored over a clip with rectangles, the stored ones replace them.
  GClipToRectangle target(kB, 0, 1, 0);
  // The undamaged bytes replace the lone kB with kA and kB, matching the saved clip.
  EXPECT_FALSE(vel::test::RestoreInto(Carrier::kFile, good, target).failed);
  EXPECT_TRUE(target.IsSameKey(two.get()));
}

TEST(GClipAttributeTest, ClipToPathRefusesWhatIsNotANewPath) {
  // A clip whose record holds a rectangle where the path belongs.
  GClipToPath saved(NestedPath(), 0, 1, 0);
  Bytes bytes = vel::test::SaveGraph(Carrier::kFile, &saved);
  // File magic 4, clip class id 2, clip part 36, version 4: the path's class id 603 (0x025B).
  const std::size_t path_at = 6 + 36 + 4;
  ASSERT_EQ(bytes[path_at], 0x5B);
  ASSERT_EQ(bytes[path_at + 1], 0x02);
  bytes[path_at] = 0x34;  // 0x1234: no class
  bytes[path_at + 1] = 0x12;
  // The target starts with its own path; after the refused restore it still has a path rather than
  // null.
  GClipToPath target(NestedPath(), 0, 1, 0);
  EXPECT_TRUE(vel::test::RestoreInto(Carrier::kFile, bytes, target).failed);
  ASSERT_NE(target.GetPath(), nullptr);  // the old path stays
}

}  // namespace
