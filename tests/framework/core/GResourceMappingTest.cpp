// Associations and resource mappings: one association per key object, unique item and string ids,
// lookups and removals, and restores of bad data.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ClassVersion.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GSelectionString.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/MPersistentAssociation.h"
#include "rw/rwstore.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/FwPersistHarness.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::Bytes;
using vel::test::Carrier;
using vel::test::kAllCarriers;

MPersistentAssociation* Pair(std::uint32_t key_key, const char* value) {
  return new MPersistentAssociation(new GValueAttribute(1, key_key), new GStringAttribute(value, 0),
                                    0);
}

FW_PERSIST_SAMPLES(vel::classid::kMPersistentAssociation,
                   {{"association empty", [] { return new MPersistentAssociation; }},
                    {"association pair", [] { return Pair(12, "twelve"); }}});

FW_PERSIST_SAMPLES(vel::classid::kMAssociationList,
                   {{"association list empty", [] { return new MAssociationList(0); }},
                    {"association list two", [] {
                       auto* list = new MAssociationList(3);
                       list->SetAssociation(Pair(1, "one"));
                       list->SetAssociation(Pair(2, "two"));
                       return list;
                     }}});

FW_PERSIST_SAMPLES(vel::classid::kGResourceMapping,
                   {{"mapping default", [] { return new GResourceMapping; }},
                    {"mapping full", [] { return new GResourceMapping(0x12345, 9, -3, 4); }}});

FW_PERSIST_SAMPLES(vel::classid::kGResourceMappingList,
                   {{"mapping list empty", [] { return new GResourceMappingList(0); }},
                    {"mapping list two", [] {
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
  ASSERT_EQ(list.Count(), 2u);
  const GValueAttribute key(1, 1);
  auto* value = static_cast<GStringAttribute*>(list.FindValue(&key));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetValue(), RWCString("second"));
  EXPECT_EQ(list.ChildAt(1), list.FindAssociation(&key));

  const GValueAttribute unknown(1, 3);
  EXPECT_EQ(list.FindValue(&unknown), nullptr);
  EXPECT_EQ(list.RemoveByKeyObject(&unknown), nullptr);
  std::unique_ptr<MPersistentAssociation> probe(Pair(3, "probe"));
  EXPECT_EQ(list.RemoveAssociation(probe.get()), nullptr);

  std::unique_ptr<MPersistentAssociation> removed(list.RemoveByKeyObject(&key));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->References(), -1);
  EXPECT_EQ(list.Count(), 1u);

  // Plain Add refuses.
  auto* stray = Pair(4, "stray");
  GCountedPtr watch(stray);
  list.Add(stray);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(stray->References(), 0);
}

TEST(MPersistentAssociationTest, CopiesOwnTheirObjects) {
  std::unique_ptr<MPersistentAssociation> a(Pair(5, "five"));
  MPersistentAssociation copy(*a);
  EXPECT_NE(copy.GetKey(), a->GetKey());
  EXPECT_TRUE(copy.IsEqual(a.get()));
  MPersistentAssociation other;
  other = copy;
  EXPECT_TRUE(other.IsEqual(a.get()));
  const MPersistentAssociation& self = other;
  other = self;
  EXPECT_TRUE(other.IsEqual(a.get()));
  EXPECT_FALSE(MPersistentAssociation().IsEqual(a.get()));
}

// A deep copy owns copies of its objects that share nothing, children of a composite value
// included; the key and serial number are the source's.
TEST(MPersistentAssociationTest, DeepCopySharesNothing) {
  auto* value = new MPersistentComposite(7);
  value->Add(new GValueAttribute(3, 1));
  const MPersistentAssociation source(new GValueAttribute(1, 2), value, 9);
  std::unique_ptr<GBaseObject> made(source.DeepCopy());
  auto* copy = dynamic_cast<MPersistentAssociation*>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(*copy->Key(), 9u);
  EXPECT_EQ(copy->SerialNumber(), source.SerialNumber());
  EXPECT_TRUE(copy->IsSameKey(&source));
  auto* copied_value = dynamic_cast<MPersistentComposite*>(copy->GetValue());
  ASSERT_NE(copied_value, nullptr);
  ASSERT_EQ(copied_value->Count(), 1u);
  EXPECT_NE(copied_value->ChildAt(0), value->ChildAt(0));
  EXPECT_TRUE(copied_value->ChildAt(0)->IsSameKey(value->ChildAt(0)));
}

// An association whose record names one object as both key and value: one owner too many.
class SharedKeyAndValue : public MPersistentAssociation {
 public:
  void SaveContents(RWVirtualOutStream& stream) const override { Forge(stream); }
  void SaveContents(RWBinaryFile& file) const override { Forge(file); }

 private:
  template <typename Carrier>
  void Forge(Carrier& carrier) const {
    RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
    GBaseObject::SaveContents(carrier);
    vel::WriteClassVersion(carrier);
    carrier << static_cast<const RWCollectable*>(&shared_);
    carrier << static_cast<const RWCollectable*>(&shared_);
  }

  GValueAttribute shared_{1, 2};
};

TEST(MPersistentAssociationTest, RecordNamingOneObjectTwiceFailsSoft) {
  for (Carrier carrier : kAllCarriers) {
    const SharedKeyAndValue forged;
    const Bytes bytes = vel::test::SaveGraph(carrier, &forged);
    const vel::test::Restored restored = vel::test::RestoreGraph(carrier, bytes);
    EXPECT_TRUE(restored.failed) << vel::test::CarrierName(carrier);
    EXPECT_EQ(restored.object, nullptr);
  }
}

TEST(MPersistentAssociationTest, RestoreOfAnotherVersionKeepsTheObjects) {
  for (Carrier carrier : kAllCarriers) {
    std::unique_ptr<MPersistentAssociation> saved(Pair(8, "new"));
    Bytes bytes;
    {
      vel::ScopedClassVersionPatch patch(1, 2);  // the association's own word
      bytes = vel::test::SaveContentsOf(carrier, *saved);
    }
    std::unique_ptr<MPersistentAssociation> target(Pair(9, "old"));
    const RWCollectable* old_key = target->GetKey();
    EXPECT_TRUE(vel::test::RestoreContentsOf(carrier, bytes, *target).failed);
    EXPECT_EQ(target->GetKey(), old_key);
  }
}

TEST(GResourceMappingListTest, AddMappingKeepsItemAndStringIdsUnique) {
  GResourceMappingList list(0);
  EXPECT_EQ(list.AddMapping(new GResourceMapping(100, 1, 1, 0)), 1);
  EXPECT_EQ(list.AddMapping(new GResourceMapping(200, 2, 2, 0)), 1);
  GResourceMapping same_item(300, 3, 1, 0);
  GResourceMapping same_string(200, 4, 4, 0);
  EXPECT_EQ(list.AddMapping(&same_item), 0);
  EXPECT_EQ(list.AddMapping(&same_string), 0);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(same_item.References(), -1);  // still the caller's

  EXPECT_EQ(list.FindByDevModeId(2)->GetStringId(), 200u);
  EXPECT_EQ(list.FindByItemId(1)->GetStringId(), 100u);
  EXPECT_EQ(list.FindByStringId(100)->GetItemId(), 1);
  EXPECT_EQ(list.FindByStringId(300), nullptr);

  std::unique_ptr<GResourceMapping> removed(list.RemoveByDevModeId(1));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->GetStringId(), 100u);
  EXPECT_EQ(list.RemoveByItemId(1), nullptr);
  std::unique_ptr<GResourceMapping> by_string(list.RemoveByStringId(200));
  EXPECT_NE(by_string, nullptr);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(GResourceMappingListTest, ItemIdsFrom0x8000AreNeverFound) {
  GResourceMappingList list(0);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(1, 1, static_cast<std::int16_t>(0x8000), 0)), 1);
  ASSERT_EQ(list.AddMapping(new GResourceMapping(2, 2, -1, 0)), 1);
  EXPECT_EQ(list.FindByItemId(0x8000), nullptr);
  EXPECT_EQ(list.FindByItemId(0xFFFF), nullptr);
  EXPECT_EQ(list.RemoveByItemId(0x8000), nullptr);
  EXPECT_EQ(list.Count(), 2u);
}

// The lists of the output languages' lookups (tray -> media source, paper id -> paper name) and of
// the device session's mappings, as the driver data file gives them: keys out of order, so that the
// order a copy keeps is seen.
struct ListCase {
  const char* name;
  MPersistentComposite* (*make)();
};

const ListCase kListCases[] = {
    {"association list",
     []() -> MPersistentComposite* {
       auto* list = new MAssociationList(192);
       list->SetAssociation(new MPersistentAssociation(new GValueAttribute(2, 0),
                                                       new GSelectionString("A4", 9, 0), 0));
       list->SetAssociation(new MPersistentAssociation(new GValueAttribute(0, 0),
                                                       new GSelectionString("LETTER", 1, 0), 5));
       list->SetAssociation(new MPersistentAssociation(new GValueAttribute(1, 0),
                                                       new GValueAttribute(4, 0), 0));
       return list;
     }},
    {"mapping list",
     []() -> MPersistentComposite* {
       auto* list = new GResourceMappingList(191);
       list->AddMapping(new GResourceMapping(200, 7, 1, 0));
       list->AddMapping(new GResourceMapping(100, 1, 2, 0));
       list->AddMapping(new GResourceMapping(300, 3, 0, 6));
       return list;
     }},
};

// The child at `index` and its copy are equal and not one object; so are an association's key
// objects and value objects.
void ExpectCopiedChild(const MPersistentComposite& source, const MPersistentComposite& copy,
                       std::uint32_t index) {
  const GBaseObject* original = source.ChildAt(index);
  const GBaseObject* copied = copy.ChildAt(index);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  EXPECT_TRUE(copied->IsSameKey(original));
  EXPECT_EQ(copied->GetKey(), original->GetKey());
  EXPECT_EQ(copied->References(), 0);  // held by the copy alone
  if (const auto* association = dynamic_cast<const MPersistentAssociation*>(original)) {
    const auto* copied_association = static_cast<const MPersistentAssociation*>(copied);
    EXPECT_NE(copied_association->GetKey(), association->GetKey());
    EXPECT_NE(copied_association->GetValue(), association->GetValue());
  }
}

// The driver server and every job copy the configuration with DeepCopy, which copies a composite's
// children through its Add; both lists refuse plain Add, so a copy made that way came out empty
// (every tray printed as media source 0, and no paper had a name).
TEST(AssociationListsTest, DeepCopyEqualsTheSourceInOrderAndSharesNothing) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MPersistentComposite> source(c.make());
    std::unique_ptr<GBaseObject> made(source->DeepCopy());
    auto* copy = dynamic_cast<MPersistentComposite*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IsA(), source->IsA());
    EXPECT_EQ(copy->GetKey(), source->GetKey());
    EXPECT_NE(copy->SerialNumber(), source->SerialNumber());
    EXPECT_TRUE(copy->IsSameKey(source.get()));
    ASSERT_EQ(copy->Count(), source->Count());
    for (std::uint32_t i = 0; i < source->Count(); ++i) {
      ExpectCopiedChild(*source, *copy, i);
    }
    // The copy outlives its source and stays whole.
    std::unique_ptr<GBaseObject> kept(source->ChildAt(1)->DeepCopy());
    delete source->RemoveObject(source->ChildAt(0));
    source.reset();
    ASSERT_EQ(copy->Count(), 3u);
    EXPECT_TRUE(copy->ChildAt(1)->IsSameKey(kept.get()));
  }
}

TEST(AssociationListsTest, CopiedListsAnswerTheirLookups) {
  std::unique_ptr<MPersistentComposite> names(kListCases[0].make());
  std::unique_ptr<GBaseObject> copy(names->DeepCopy());
  auto* list = dynamic_cast<MAssociationList*>(copy.get());
  ASSERT_NE(list, nullptr);
  const GValueAttribute a4(2, 0);
  const auto* name = dynamic_cast<const GSelectionString*>(list->FindValue(&a4));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetString(), RWCString("A4"));
  const GValueAttribute missing(3, 0);
  EXPECT_EQ(list->FindValue(&missing), nullptr);

  std::unique_ptr<MPersistentComposite> mappings(kListCases[1].make());
  std::unique_ptr<GBaseObject> mapping_copy(mappings->DeepCopy());
  auto* mapping_list = dynamic_cast<GResourceMappingList*>(mapping_copy.get());
  ASSERT_NE(mapping_list, nullptr);
  ASSERT_NE(mapping_list->FindByDevModeId(1), nullptr);
  EXPECT_EQ(mapping_list->FindByDevModeId(1)->GetItemId(), 2);
  EXPECT_EQ(mapping_list->FindByDevModeId(7)->GetStringId(), 200u);
}

// The way a job gets them: inside a configuration that is deep-copied whole.
TEST(AssociationListsTest, ConfigurationCopyKeepsItsLists) {
  GConfiguration configuration(198);
  configuration.Add(kListCases[0].make());
  configuration.Add(kListCases[1].make());
  std::unique_ptr<GBaseObject> copy(configuration.DeepCopy());
  ASSERT_NE(copy, nullptr);
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MPersistentComposite> expected(c.make());
    const GBaseObject* found = nullptr;
    for (std::uint32_t i = 0; i < copy->Count(); ++i) {
      const GBaseObject* child = static_cast<const GConfiguration*>(copy.get())->ChildAt(i);
      if (child != nullptr && child->IsA() == expected->IsA()) {
        found = child;
      }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Count(), 3u);
    EXPECT_TRUE(found->IsSameKey(expected.get()));
  }
}

// Walks `source` and `copy` side by side (children, and each peripheral's configuration and
// states) and reports the first place where the copy lost or changed something.
std::string FirstDifference(const GBaseObject* source, const GBaseObject* copy,
                            const std::string& path) {
  if (copy == nullptr) {
    return source == nullptr ? std::string() : path + ": missing";
  }
  if (source == nullptr) {
    return path + ": extra";
  }
  const std::string here = path + "/" + std::to_string(source->IsA()) + ":" +
                           std::to_string(*source->Key());
  if (copy->IsA() != source->IsA() || *copy->Key() != *source->Key()) {
    return here + ": another object";
  }
  if (copy->Count() != source->Count() || copy->TotalCount() != source->TotalCount()) {
    return here + ": " + std::to_string(copy->TotalCount()) + " of " +
           std::to_string(source->TotalCount()) + " objects";
  }
  // A peripheral's own equality asks for the same states; its copy has copies of them, which
  // the walk compares below.
  if (source->AsComposite() == nullptr && dynamic_cast<const GPeripheral*>(source) == nullptr &&
      !copy->IsSameKey(source)) {
    return here + ": not equal";
  }
  std::vector<const GBaseObject*> children;
  vel::ForEachChild(source, [&](GBaseObject* child) {
    children.push_back(child);
    return true;
  });
  std::string found;
  std::size_t index = 0;
  vel::ForEachChild(copy, [&](GBaseObject* child) {
    found = FirstDifference(children[index++], child, here);
    return found.empty();
  });
  if (!found.empty()) {
    return found;
  }
  const auto* peripheral = dynamic_cast<const GPeripheral*>(source);
  const auto* copied = dynamic_cast<const GPeripheral*>(copy);
  if (peripheral != nullptr && copied != nullptr) {
    found = FirstDifference(peripheral->Configuration(), copied->Configuration(), here + "/conf");
    if (found.empty()) {
      found = FirstDifference(peripheral->JobState(), copied->JobState(), here + "/job");
    }
  }
  return found;
}

// Every composite of a driver data file survives a deep copy whole: no class refuses, in its
// Add, a child that it holds.
TEST(AssociationListsTest, DeepCopyOfEachDefaultModelLosesNothing) {
  for (const vel::data::Language language :
       {vel::data::Language::kPclXl, vel::data::Language::kPostScript}) {
    std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel, language));
    ASSERT_NE(model, nullptr);
    std::unique_ptr<GBaseObject> copy(model->DeepCopy());
    EXPECT_EQ(FirstDifference(model.get(), copy.get(), ""), "");
  }
}

// Out of memory at any step of a deep copy: no copy, nothing leaked, the source untouched.
TEST(AssociationListsTest, DeepCopyOutOfMemoryAnswersNull) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MPersistentComposite> source(c.make());
    for (int skip = 0;; ++skip) {
      std::unique_ptr<GBaseObject> copy;
      int refused = 0;
      {
        vel::test::FailingAllocation refuse(skip, 1);
        copy.reset(source->DeepCopy());
        refused = refuse.Refused();
      }
      if (refused == 0) {
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsSameKey(source.get()));
        break;
      }
      EXPECT_EQ(copy, nullptr) << "allocation " << skip;
      ASSERT_LT(skip, 100);
    }
    EXPECT_EQ(source->Count(), 3u);
  }
}

// A list that cannot grow leaves a refused mapping with the caller, as AddMapping promises, and
// destroys a refused association, which SetAssociation took over (the refusal used to free the
// object on the way, and the caller's or the list's delete then freed it again).
TEST(AssociationListsTest, RefusedForWantOfMemory) {
  GResourceMappingList mappings(0);
  GResourceMapping mapping(100, 1, 1, 0);
  {
    vel::test::FailingAllocation refuse(0, 1);
    EXPECT_EQ(mappings.AddMapping(&mapping), 0);
  }
  EXPECT_EQ(mappings.Count(), 0u);
  EXPECT_EQ(mapping.References(), -1);
  EXPECT_EQ(mapping.GetStringId(), 100u);

  MAssociationList associations(0);
  auto* association = Pair(1, "one");
  {
    vel::test::FailingAllocation refuse(0, 1);
    associations.SetAssociation(association);
  }
  EXPECT_EQ(associations.Count(), 0u);

  // A plain composite's Add destroys what it cannot hold, and leaves alone what another holds.
  MPersistentComposite composite;
  auto* held = new GValueAttribute(1, 2);
  GCountedPtr watch(held);
  {
    vel::test::FailingAllocation refuse(0, -1);
    composite.Add(held);
    composite.Add(new GValueAttribute(3, 4));
  }
  EXPECT_EQ(composite.Count(), 0u);
  EXPECT_EQ(held->References(), 0);
}

TEST(GResourceMappingTest, DefaultsAndEquality) {
  const GResourceMapping mapping;
  EXPECT_EQ(mapping.GetStringId(), 0x0FFFFFFFu);
  EXPECT_EQ(mapping.GetDevModeId(), 0);
  EXPECT_EQ(mapping.GetItemId(), 0);
  const GResourceMapping a(1, 2, 3, 4);
  const GResourceMapping same(1, 2, 3, 4);
  const GResourceMapping other_item(1, 2, 4, 4);
  const GResourceMapping other_key(1, 2, 3, 5);
  EXPECT_TRUE(a.IsEqual(&same));
  EXPECT_FALSE(a.IsEqual(&other_item));
  EXPECT_FALSE(a.IsEqual(&other_key));
}

}  // namespace
