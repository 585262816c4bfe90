// Associations and resource mappings: one association per key object, unique item and string ids,
// lookups and removals, and restores of bad data.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/MPersistentAssociation.h"
#include "rw/rwstore.h"
#include "tests/support/FwPersistHarness.h"

namespace {

using vel::test::Bytes;
using vel::test::Carrier;
using vel::test::kAllCarriers;

// Builds an association whose key object is a GValueAttribute with value 1 and key `key_key`, and
// whose value is a GStringAttribute holding `value`. The caller owns the result. The tests find it
// again with a fresh GValueAttribute(1, n) that equals the stored key.
MPersistentAssociation* Pair(std::uint32_t key_key, const char* value) {
  return new MPersistentAssociation(new GValueAttribute(1, key_key), new GStringAttribute(value, 0),
                                    0);
}

// Each sample is a name plus a factory that returns a new object of the class id: here an empty
// association and a filled pair.
FW_PERSIST_SAMPLES(vel::classid::kMPersistentAssociation,
                   {{"association empty", [] { return new MPersistentAssociation; }},
                    {"association pair", [] { return Pair(12, "twelve"); }}});

FW_PERSIST_SAMPLES(vel::classid::kMAssociationList,
                   {{"association list empty", [] { return new MAssociationList(0); }},
                    {"association list two", [] {
                       // The two pairs have different key objects, so both stay. A third
                       // SetAssociation with key 1 or 2 would replace an entry instead of adding
                       // one.
                       auto* list = new MAssociationList(3);
                       list->SetAssociation(Pair(1, "one"));
                       list->SetAssociation(Pair(2, "two"));
                       return list;
                     }}});

// The constructor arguments are string id, dev-mode id, item id and a fourth value, as the lookups
// below show. The full sample includes a negative item id.
FW_PERSIST_SAMPLES(vel::classid::kGResourceMapping,
                   {{"mapping default", [] { return new GResourceMapping; }},
                    {"mapping full", [] { return new GResourceMapping(0x12345, 9, -3, 4); }}});

FW_PERSIST_SAMPLES(vel::classid::kGResourceMappingList,
                   {{"mapping list empty", [] { return new GResourceMappingList(0); }},
                    {"mapping list two", [] {
                       // The two mappings differ in string, dev-mode and item id, so AddMapping
                       // accepts both.
                       auto* list = new GResourceMappingList(vel::key::kMediaMappingList);
                       list->AddMapping(new GResourceMapping(1001, 1, 1, 0));
                       list->AddMapping(new GResourceMapping(1009, 9, 9, 0));
                       return list;
                     }}});

TEST(MAssociationListTest, SetAssociationKeepsOnePerKeyObjectTheLatestAtTheEnd) {
  MAssociationList list(0);
  list.SetAssociation(Pair(1, "first"));
  list.SetAssociation(Pair(2, "other"));
  list.SetAssociation(Pair(1, "second"));
  // Setting key object 1 a second time replaced the first entry rather than adding a third, so the
  // count is 2, not 3.
  ASSERT_EQ(list.Count(), 2u);
  const GValueAttribute key(1, 1);
  // FindValue matches by key equality, not by pointer: `key` is a separate object equal to the
  // stored one.
  auto* value = static_cast<GStringAttribute*>(list.FindValue(&key));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetValue(), RWCString("second"));
  // The replacement sits at index 1, after pair 2, so the most recently set association is last.
  EXPECT_EQ(list.ChildAt(1), list.FindAssociation(&key));

  const GValueAttribute unknown(1, 3);
  EXPECT_EQ(list.FindValue(&unknown), nullptr);
  // Unknown keys change nothing: the lookup and the removal both return null.
  EXPECT_EQ(list.RemoveByKeyObject(&unknown), nullptr);
  std::unique_ptr<MPersistentAssociation> probe(Pair(3, "probe"));
  // An association that is not in the list is not removed and stays owned by `probe`.
  EXPECT_EQ(list.RemoveAssociation(probe.get()), nullptr);

  // A removed association belongs to the caller again. Its count of -1 matches a refused mapping
  // that is still the caller's (see same_item below).
  std::unique_ptr<MPersistentAssociation> removed(list.RemoveByKeyObject(&key));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->References(), -1);
  EXPECT_EQ(list.Count(), 1u);

  // Plain Add refuses.
  auto* stray = Pair(4, "stray");
  // Holding `stray` in `watch` takes its count from -1 to 0. Since the count is still 0 after Add,
  // the list took no reference.
  GCountedPtr watch(stray);
  list.Add(stray);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(stray->References(), 0);
}

TEST(MPersistentAssociationTest, CopiesOwnTheirObjects) {
  std::unique_ptr<MPersistentAssociation> a(Pair(5, "five"));
  MPersistentAssociation copy(*a);
  // The copy holds its own key object, a different pointer from the original's, yet compares
  // equal.
  EXPECT_NE(copy.GetKey(), a->GetKey());
  EXPECT_TRUE(copy.IsEqual(a.get()));
  MPersistentAssociation other;
  other = copy;
  EXPECT_TRUE(other.IsEqual(a.get()));
  const MPersistentAssociation& self = other;
  // Self-assignment through a const reference leaves the contents intact.
  other = self;
  EXPECT_TRUE(other.IsEqual(a.get()));
  EXPECT_FALSE(MPersistentAssociation().IsEqual(a.get()));
}

// An association whose record names one object as both key and value: one owner too many.
class SharedKeyAndValue : public MPersistentAssociation {
 public:
  // Both carriers' saves go through Forge, so each writes the same record.
  void SaveContents(RWVirtualOutStream& stream) const override { Forge(stream); }
  void SaveContents(RWBinaryFile& file) const override { Forge(file); }

 private:
  template <typename Carrier>
  void Forge(Carrier& carrier) const {
    // Both writes of `shared_` fall inside one save table, so the second write names the object
    // already written rather than a second one.
    RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
    // The record follows the layout a restore reads: base contents, the class version word, then
    // key and value.
    GBaseObject::SaveContents(carrier);
    vel::WriteClassVersion(carrier);
    carrier << static_cast<const RWCollectable*>(&shared_);
    carrier << static_cast<const RWCollectable*>(&shared_);
  }

  // One member object is written as both the key and the value.
  GValueAttribute shared_{1, 2};
};

TEST(MPersistentAssociationTest, RecordNamingOneObjectTwiceFailsSoft) {
  for (Carrier carrier : kAllCarriers) {
    const SharedKeyAndValue forged;
    const Bytes bytes = vel::test::SaveGraph(carrier, &forged);
    const vel::test::Restored restored = vel::test::RestoreGraph(carrier, bytes);
    // For every carrier, the restore reports failure and returns no object rather than an
    // association whose key and value are one object.
    EXPECT_TRUE(restored.failed) << vel::test::CarrierName(carrier);
    EXPECT_EQ(restored.object, nullptr);
  }
}

TEST(MPersistentAssociationTest, RestoreOfAnotherVersionKeepsTheObjects) {
  for (Carrier carrier : kAllCarriers) {
    std::unique_ptr<MPersistentAssociation> saved(Pair(8, "new"));
    Bytes bytes;
    {
      // The patch rewrites checked version word 1 to 2. Per the note, that is the association's
      // own word, so the saved record carries a different version.
      vel::ScopedClassVersionPatch patch(1, 2);  // the association's own word
      bytes = vel::test::SaveContentsOf(carrier, *saved);
    }
    std::unique_ptr<MPersistentAssociation> target(Pair(9, "old"));
    const RWCollectable* old_key = target->GetKey();
    // The failed restore leaves the target's existing key object in place, the same pointer as
    // before.
    EXPECT_TRUE(vel::test::RestoreContentsOf(carrier, bytes, *target).failed);
    EXPECT_EQ(target->GetKey(), old_key);
  }
}

TEST(GResourceMappingListTest, AddMappingKeepsItemAndStringIdsUnique) {
  GResourceMappingList list(0);
  // AddMapping returns 1 when it takes the mapping and 0 when it refuses it.
  EXPECT_EQ(list.AddMapping(new GResourceMapping(100, 1, 1, 0)), 1);
  EXPECT_EQ(list.AddMapping(new GResourceMapping(200, 2, 2, 0)), 1);
  // `same_item` repeats item id 1 and `same_string` repeats string id 200. Both live on the stack
  // because refused mappings are not taken.
  GResourceMapping same_item(300, 3, 1, 0);
  GResourceMapping same_string(200, 4, 4, 0);
  EXPECT_EQ(list.AddMapping(&same_item), 0);
  EXPECT_EQ(list.AddMapping(&same_string), 0);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(same_item.References(), -1);  // still the caller's

  EXPECT_EQ(list.FindByDevModeId(2)->GetStringId(), 200u);
  EXPECT_EQ(list.FindByItemId(1)->GetStringId(), 100u);
  EXPECT_EQ(list.FindByStringId(100)->GetItemId(), 1);
  // String id 300 belonged only to the refused `same_item`, so it is not found.
  EXPECT_EQ(list.FindByStringId(300), nullptr);

  // Removing by dev-mode id 1 returns the first mapping, now the caller's. Its item id 1 is then
  // gone as well.
  std::unique_ptr<GResourceMapping> removed(list.RemoveByDevModeId(1));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->GetStringId(), 100u);
  EXPECT_EQ(list.RemoveByItemId(1), nullptr);
  std::unique_ptr<GResourceMapping> by_string(list.RemoveByStringId(200));
  EXPECT_NE(by_string, nullptr);
  EXPECT_EQ(list.Count(), 0u);
}

// The driver server hands every session a DeepCopy of the data file's mapping lists.
TEST(GResourceMappingListTest, DeepCopyKeepsTheMappings) {
  GResourceMappingList list(191);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(100, 1, 1, 0)), 1);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(200, 2, 2, 0)), 1);
  const std::unique_ptr<GBaseObject> copy(list.DeepCopy());
  auto* copied = dynamic_cast<GResourceMappingList*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetKey(), 191u);
  ASSERT_EQ(copied->Count(), 2u);
  EXPECT_EQ(copied->FindByDevModeId(2)->GetStringId(), 200u);
  // The copy holds separate mapping objects with the same contents.
  EXPECT_NE(copied->FindByDevModeId(2), list.FindByDevModeId(2));
  // The copy's key equals the original's, 191.
  EXPECT_TRUE(copied->IsSameKey(&list));
}

TEST(GResourceMappingListTest, ItemIdsFrom0x8000AreNeverFound) {
  GResourceMappingList list(0);
  // Item ids are std::int16_t: 0x8000 becomes -32768, and -1 corresponds to 0xFFFF. The list
  // stores both.
  ASSERT_EQ(list.AddMapping(new GResourceMapping(1, 1, static_cast<std::int16_t>(0x8000), 0)), 1);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(2, 2, -1, 0)), 1);
  // Lookups and removals by 0x8000 and 0xFFFF find neither mapping, and the count stays 2.
  EXPECT_EQ(list.FindByItemId(0x8000), nullptr);
  EXPECT_EQ(list.FindByItemId(0xFFFF), nullptr);
  EXPECT_EQ(list.RemoveByItemId(0x8000), nullptr);
  EXPECT_EQ(list.Count(), 2u);
}

// The driver server hands every device deep copies of the data file's mapping lists; a copy made
// through the composites' Add (which the list refuses) came out empty.
TEST(GResourceMappingListTest, DeepCopyKeepsEveryMapping) {
  GResourceMappingList list(191);
  // Within each mapping the dev-mode and item ids differ (1 and 2, 7 and 1), so the copy's lookups
  // show which id is which.
  ASSERT_EQ(list.AddMapping(new GResourceMapping(100, 1, 2, 0)), 1);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(200, 7, 1, 0)), 1);
  const std::unique_ptr<GBaseObject> copy(list.DeepCopy());
  auto* copied = dynamic_cast<GResourceMappingList*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetKey(), 191u);
  EXPECT_EQ(copied->Count(), 2u);
  ASSERT_NE(copied->FindByDevModeId(1), nullptr);
  EXPECT_EQ(copied->FindByDevModeId(1)->GetItemId(), 2);
  EXPECT_NE(copied->FindByDevModeId(1), list.FindByDevModeId(1));  // a copy, not shared
  EXPECT_EQ(copied->FindByDevModeId(7)->GetStringId(), 200u);
}

TEST(GResourceMappingTest, DefaultsAndEquality) {
  const GResourceMapping mapping;
  // A default mapping has string id 0x0FFFFFFF and zero dev-mode and item ids.
  EXPECT_EQ(mapping.GetStringId(), 0x0FFFFFFFu);
  EXPECT_EQ(mapping.GetDevModeId(), 0);
  EXPECT_EQ(mapping.GetItemId(), 0);
  const GResourceMapping a(1, 2, 3, 4);
  const GResourceMapping same(1, 2, 3, 4);
  const GResourceMapping other_item(1, 2, 4, 4);
  const GResourceMapping other_key(1, 2, 3, 5);
  // Changing either the item id or the fourth value makes IsEqual false.
  EXPECT_TRUE(a.IsEqual(&same));
  EXPECT_FALSE(a.IsEqual(&other_item));
  EXPECT_FALSE(a.IsEqual(&other_key));
}

}  // namespace
