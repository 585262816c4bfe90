// Device font descriptions, lists and list composites: the value vector, lookups, merging, copies
// and the stored forms of every version.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/MPersistentAssociation.h"
#include "framework/output/GDeviceFontDescription.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/GValueVector.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/RwRecordingErrorHook.h"

namespace {

using vel::test::Bytes;
using vel::test::BytesEqual;
using vel::test::Carrier;
using vel::test::HexBytes;

// Appends the values in the order given, so the vector equality checks below also compare order.
GValueVector Sets(std::initializer_list<std::int32_t> values) {
  GValueVector vector;
  for (std::int32_t value : values) {
    vector.Append(value);
  }
  return vector;
}

// Every field but the name and the location class is fixed. The location class defaults to 2, the
// value that AnUnknownVersionStopsAfterTheVersionWord expects to survive a failed restore.
GDeviceFontDescription Font(const char* name, std::uint32_t location = 2) {
  return GDeviceFontDescription(name, "Second", 16, Sets({15, 17, 4}), 0x1234, 0x56789ABC, 0x20,
                                1, 2, -5, 7, location);
}

// Returns a new list holding one association of a GPersistableULong key to a GPersistableULong
// value; List passes it straight to SetFirstTable or SetSecondTable.
MAssociationList* Table(std::uint32_t key, std::uint32_t value) {
  auto* table = new MAssociationList;
  table->SetAssociation(
      new MPersistentAssociation(new GPersistableULong(key), new GPersistableULong(value), 0));
  return table;
}

// Courier comes before Times, so Times is at index 1. With tables, the first table maps 3 to 30
// and the second maps 0x10000 to 40, the pairs that the lookup tests read back.
GDeviceFontList* List(std::uint32_t key, bool tables) {
  auto* list = new GDeviceFontList(key);
  list->Append(Font("Courier"));
  list->Append(Font("Times"));
  list->SetStamp(0x0102);
  if (tables) {
    list->SetFirstTable(Table(3, 30));
    list->SetSecondTable(Table(0x10000, 40));
  }
  return list;
}

// Each sample pairs a name with a lambda that makes a fresh object on the heap for the persistence
// harness.
FW_PERSIST_SAMPLES(vel::classid::kGDeviceFontDescription,
                   {{"empty description", [] { return new GDeviceFontDescription; }},
                    {"three sets", [] { return new GDeviceFontDescription(Font("Univers")); }}});

FW_PERSIST_SAMPLES(vel::classid::kGDeviceFontList,
                   {{"empty list", [] { return new GDeviceFontList(0x1a4); }},
                    {"two fonts", [] { return List(0x1a5, false); }},
                    {"two fonts and tables", [] { return List(0x1a6, true); }}});

FW_PERSIST_SAMPLES(vel::classid::kGDeviceFontListComposite,
                   {{"empty composite", [] { return new GDeviceFontListComposite; }},
                    {"two lists", [] {
                       auto* composite = new GDeviceFontListComposite;
                       composite->Insert(List(0x1a0, true));
                       composite->Insert(List(0x1a4, false));
                       return composite;
                     }}});

// The 65 appends of i % 3 hold 22 zeros (0, 3, ..., 63), 22 ones and 21 twos, and the 65th append
// grows the capacity from 64 to 128. Remove(0) drops only the first zero, leaving 1, 2, 0, so the
// next zero is at index 2. RemoveAll then removes the other 21, leaving 65 - 22 = 43. Clear brings
// the capacity back to 64.
TEST(GValueVectorTest, SearchesAndEditsByValue) {
  GValueVector vector;
  EXPECT_EQ(vector.Capacity(), 64u);
  for (int i = 0; i < 65; ++i) {
    ASSERT_TRUE(vector.Append(i % 3));
  }
  EXPECT_EQ(vector.Capacity(), 128u);
  EXPECT_EQ(vector.IndexOf(2), 2);
  EXPECT_EQ(vector.IndexOf(9), -1);
  EXPECT_EQ(vector.Occurrences(0), 22u);
  EXPECT_EQ(vector.Remove(0), 1);
  EXPECT_EQ(vector.IndexOf(0), 2);
  EXPECT_EQ(vector.RemoveAll(0), 21u);
  EXPECT_EQ(vector.Remove(0), 0);
  EXPECT_EQ(vector.Count(), 43u);
  vector.Clear();
  EXPECT_EQ(vector.Count(), 0u);
  EXPECT_EQ(vector.Capacity(), 64u);
}

// With two elements, index 3 is past the end for an insert and index 2 is past the end for a
// removal. Each of these reports one error to the hook and leaves the vector as it was. Inserting
// at 2, the end itself, is allowed and appends.
TEST(GValueVectorTest, PositionsOutsideReportTheIndexError) {
  vel::test::RecordingErrorHook hook;
  GValueVector vector = Sets({1, 2});
  EXPECT_FALSE(vector.InsertAt(3, 9));
  vector.RemoveAt(2);
  EXPECT_EQ(hook.Count(), 2u);
  EXPECT_EQ(vector, Sets({1, 2}));
  EXPECT_TRUE(vector.InsertAt(2, 3));
  EXPECT_EQ(vector, Sets({1, 2, 3}));
}

// Counts each call in the int behind argument and returns 1 only for the description named Times.
int NamedTimes(const GDeviceFontDescription& description, void* argument) {
  ++*static_cast<int*>(argument);
  return description.GetName() == "Times" ? 1 : 0;
}

// Times is the second of two descriptions, so the visitor runs twice and FindIf gives 1.
TEST(GDeviceFontListTest, ListsCopyDeeplyAndLookUp) {
  std::unique_ptr<GDeviceFontList> list(List(0x1a4, true));
  EXPECT_EQ(list->LookupFirst(3), 30u);
  EXPECT_EQ(list->LookupFirst(4), 0u);
  EXPECT_EQ(list->LookupSecond(0x10000), 40u);
  int visited = 0;
  EXPECT_EQ(list->FindIf(&NamedTimes, &visited), 1);
  EXPECT_EQ(visited, 2);

  // The copy's first table is a different pointer from the original's. So clearing the original
  // leaves the copy's descriptions and lookups alone, while the original's lookup of 3 falls back
  // to 0.
  GDeviceFontList copy(*list);
  EXPECT_TRUE(copy.IsSameKey(list.get()));
  EXPECT_NE(copy.GetFirstTable(), list->GetFirstTable());
  EXPECT_EQ(copy.GetStamp(), 0x0102u);
  list->Clear();
  EXPECT_EQ(copy.DescriptionCount(), 2u);
  EXPECT_EQ(copy.LookupFirst(3), 30u);
  EXPECT_EQ(list->LookupFirst(3), 0u);

  GDeviceFontDescription out;
  EXPECT_EQ(copy.GetAt(1, out), 1);
  EXPECT_EQ(out.GetName(), RWCString("Times"));
  // Index 2 is past the two descriptions, so GetAt returns 0. The check after it shows that Clear
  // also changed the original's key.
  EXPECT_EQ(copy.GetAt(2, out), 0);
  EXPECT_FALSE(copy.IsSameKey(list.get()));
}

// Merge keeps the list that mine already holds for a key (own, not the other composite's 0x1a4)
// and adds the missing 0x1a6 by pointer. Remove then hands back a copy, so the other composite
// keeps added. Assignment replaces every list: the 0x1a0 inserted before it is gone.
TEST(GDeviceFontListCompositeTest, MergeKeepsTheListsAlreadyPresent) {
  GDeviceFontListComposite mine;
  GDeviceFontList* own = List(0x1a4, false);
  mine.Insert(own);
  GDeviceFontListComposite other;
  other.Insert(List(0x1a4, true));
  GDeviceFontList* added = List(0x1a6, false);
  other.Insert(added);

  mine.Merge(other);
  EXPECT_EQ(mine.Count(), 2u);
  EXPECT_EQ(mine.Find(0x1a4), own);
  EXPECT_EQ(mine.Find(0x1a6), added);  // shared with the other composite
  EXPECT_EQ(mine.Find(0x1a7), nullptr);

  std::unique_ptr<GDeviceFontList> removed(mine.Remove(0x1a6));
  EXPECT_NE(removed.get(), nullptr);  // a copy: the other composite still holds the list
  EXPECT_EQ(other.Find(0x1a6), added);
  EXPECT_EQ(mine.Count(), 1u);

  GDeviceFontListComposite assigned;
  assigned.Insert(List(0x1a0, false));
  assigned = other;
  EXPECT_EQ(assigned.Count(), 2u);
  EXPECT_EQ(assigned.Find(0x1a0), nullptr);
  EXPECT_TRUE(assigned.IsSameKey(&other));
}

// A description stored by version 1: no reserved value or location class.
const Bytes kVersion1Description = HexBytes(
    "01 00 00 00 00 00 00 00 09 00 00 00"  // root part: version 1, key 0, serial 9
    "01 00 00 00"                          // version 1
    "02 00 00 00 41 42"                    // name "AB"
    "00 00 00 00"                          // second name ""
    "10 00 00 00"                          // character set 16
    "03 00 00 00"                          // three sets:
    "0F 00 00 00 11 00 00 00 04 00 00 00"  //   15, 17, 4
    "34 12"                                // first match 0x1234
    "BC 9A 78 56"                          // second match
    "20 00 00 00"                          // style class 0x20
    "01 00 00 00"                          // flag
    "02 00 00 00"                          // technology 2
    "FB FF");                              // record value -5

// The target starts with location class 4. Version 1 stores neither the reserved value nor the
// location class, so after the restore both read 0. The second match comes from the little-endian
// bytes BC 9A 78 56.
TEST(GDeviceFontDescriptionTest, RestoresVersion1WithLocationClass0) {
  GDeviceFontDescription restored = Font("Old", 4);
  ASSERT_FALSE(
      vel::test::RestoreContentsOf(Carrier::kFile, kVersion1Description, restored).failed);
  EXPECT_EQ(restored.GetName(), RWCString("AB"));
  EXPECT_EQ(restored.GetSecondName(), RWCString(""));
  EXPECT_EQ(restored.GetCharSets(), Sets({15, 17, 4}));
  EXPECT_EQ(restored.GetFirstMatch(), 0x1234);
  EXPECT_EQ(restored.GetSecondMatch(), 0x56789ABCu);
  EXPECT_EQ(restored.GetRecordValue(), -5);
  EXPECT_EQ(restored.GetReserved(), 0);
  EXPECT_EQ(restored.GetLocationClass(), 0u);
}

// The 46 fixed bytes are 4 each for the version, the two name lengths, the character set, the set
// count, the second match, the style class, the flag, the technology and the location class, and 2
// each for the first match, the record value and the reserved value. Added to these are the
// 12-byte root part, "Univers" (7), "Second" (6) and the three 4-byte sets.
TEST(GDeviceFontDescriptionTest, StoredSizeCountsEveryField) {
  const GDeviceFontDescription font = Font("Univers");
  const Bytes bytes = vel::test::SaveContentsOf(Carrier::kFile, font);
  EXPECT_EQ(bytes.size(), font.StoredByteCount());
  EXPECT_EQ(font.StoredByteCount(), 12u + 7 + 6 + 3 * 4 + 46);
}

TEST(GDeviceFontDescriptionTest, AnUnknownVersionStopsAfterTheVersionWord) {
  // Byte 12 is the low byte of the version word right after the root part. 0 and 3 are unknown
  // versions, so the restore fails without touching the name or the location class.
  for (std::uint8_t version : {0, 3}) {
    Bytes bytes = kVersion1Description;
    bytes[12] = version;
    GDeviceFontDescription restored = Font("Kept");
    EXPECT_TRUE(vel::test::RestoreContentsOf(Carrier::kFile, bytes, restored).failed);
    EXPECT_EQ(restored.GetName(), RWCString("Kept"));
    EXPECT_EQ(restored.GetLocationClass(), 2u);
  }
}

// A list stored by version 2: a stamp and no tables.
const Bytes kVersion2List = HexBytes(
    "01 00 00 00 A4 01 00 00 05 00 00 00"  // root part: version 1, key 0x1a4, serial 5
    "02 00 00 00"                          // version 2
    "01 00 00 00"                          // one description:
    "01 00 00 00 00 00 00 00 06 00 00 00"  //   root part
    "02 00 00 00"                          //   version 2
    "01 00 00 00 58"                       //   name "X"
    "00 00 00 00"                          //   second name ""
    "04 00 00 00"                          //   character set 4
    "01 00 00 00 04 00 00 00"              //   one set: 4
    "01 00"                                //   first match
    "02 00 00 00"                          //   second match
    "10 00 00 00"                          //   style class 0x10
    "00 00 00 00"                          //   flag
    "01 00 00 00"                          //   technology 1
    "03 00"                                //   record value
    "00 00"                                //   reserved
    "03 00 00 00"                          //   location class 3
    "78 56 34 12");                        // stamp

// The target starts with both tables, and restoring a version 2 list, which has none, leaves both
// null.
TEST(GDeviceFontListTest, RestoresVersion2WithoutTables) {
  std::unique_ptr<GDeviceFontList> restored(List(0, true));
  ASSERT_FALSE(vel::test::RestoreContentsOf(Carrier::kFile, kVersion2List, *restored).failed);
  EXPECT_EQ(restored->GetKey(), 0x1a4u);
  EXPECT_EQ(restored->GetStamp(), 0x12345678u);
  EXPECT_EQ(restored->GetFirstTable(), nullptr);
  EXPECT_EQ(restored->GetSecondTable(), nullptr);
  ASSERT_EQ(restored->DescriptionCount(), 1u);
  EXPECT_EQ(restored->DescriptionAt(0)->GetName(), RWCString("X"));
  EXPECT_EQ(restored->DescriptionAt(0)->GetLocationClass(), 3u);
}

// Bytes 16 to 19 are the description count, now 0x7FFFFFFF. The data runs out long before that
// many descriptions, so the restore fails, and the target keeps its own two.
TEST(GDeviceFontListTest, AHugeCountEndsAtTheEndOfTheData) {
  Bytes bytes = kVersion2List;
  bytes[16] = 0xFF;
  bytes[17] = 0xFF;
  bytes[18] = 0xFF;
  bytes[19] = 0x7F;
  std::unique_ptr<GDeviceFontList> restored(List(0x1a4, false));
  EXPECT_TRUE(vel::test::RestoreContentsOf(Carrier::kFile, bytes, *restored).failed);
  EXPECT_EQ(restored->DescriptionCount(), 2u);  // kept as it was
}

TEST(GDeviceFontListTest, StoredFormIsTheSameInBothFlavours) {
  // Saving the list read from the fixture as version 3 adds the two nil table records.
  GDeviceFontList list;
  ASSERT_FALSE(vel::test::RestoreContentsOf(Carrier::kFile, kVersion2List, list).failed);
  // Byte 12 is the list's version word, so the expected form is the fixture saved as version 3. An
  // empty list's first 24 bytes are the root part (12), the version, the zero count and the stamp
  // (4 each); only the nil records after them are appended.
  Bytes expected = kVersion2List;
  expected[12] = 3;
  const Bytes nil = vel::test::SaveContentsOf(Carrier::kFile, GDeviceFontList(0x1a4));
  // An empty list's contents: root part, version, count 0, stamp, then the two nil records.
  expected.insert(expected.end(), nil.begin() + 24, nil.end());
  EXPECT_TRUE(BytesEqual(expected, vel::test::SaveContentsOf(Carrier::kFile, list)));
  EXPECT_EQ(list.StoredByteCount(), expected.size());
}

}  // namespace
