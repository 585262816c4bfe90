// The persistable integers: stored form, ordering and equality.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GPersistableLong.h"
#include "rw/RWSet.h"
#include "tests/support/FwPersistHarness.h"

namespace {

using vel::test::Bytes;
using vel::test::BytesEqual;
using vel::test::Carrier;
using vel::test::HexBytes;

FW_PERSIST_SAMPLES(vel::classid::kGPersistableLong,
                   {{"long default", [] { return new GPersistableLong; }},
                    {"long -1", [] { return new GPersistableLong(-1); }},
                    {"long min", [] {
                       return new GPersistableLong(std::numeric_limits<std::int32_t>::min());
                     }}});

// The unsigned samples include all 32 bits set, which is the same bit pattern as the signed -1, so
// both classes are exercised with identical value bytes.
FW_PERSIST_SAMPLES(vel::classid::kGPersistableULong,
                   {{"ulong default", [] { return new GPersistableULong; }},
                    {"ulong all bits", [] { return new GPersistableULong(0xFFFFFFFFu); }}});

// Registers sample objects with the shared persistence harness under the signed class id. Each
// lambda builds a fresh object: the default, -1 and the 32-bit minimum, the values whose sign
// handling a round trip would expose.
TEST(GPersistableLongTest, MinusOneEndsInFourFFBytesInABinaryFile) {
  GPersistableLong value(-1);
  // The serial 0x01020304 is stored as 04 03 02 01, which makes the little-endian byte order of
  // the header visible in the expected bytes.
  value.SetSerialNumber(0x01020304);
  // Root part: version 1, key 0, serial; then the class version 1 and the value.
  EXPECT_TRUE(
      BytesEqual(HexBytes("01 00 00 00  00 00 00 00  04 03 02 01  01 00 00 00  FF FF FF FF"),
                 vel::test::SaveContentsOf(Carrier::kFile, value)));
  // The 20 bytes are five 4-byte fields: root version, key, serial, class version and value.
  EXPECT_EQ(value.StoredByteCount(), 20u);
}

TEST(GPersistableLongTest, CompareOrdersByValueWithinAClassAndByIdentityAcross) {
  GPersistableLong minus_one(-1);
  GPersistableLong one(1);
  GPersistableULong all_bits(0xFFFFFFFFu);
  GPersistableULong unsigned_one(1);
  // Within one class, Compare returns -1, 0 or 1 by value, signed for the long class and unsigned
  // for the other, so 0xFFFFFFFF ranks above 1.
  EXPECT_EQ(minus_one.Compare(&one), -1);
  EXPECT_EQ(one.Compare(&minus_one), 1);
  EXPECT_EQ(one.Compare(&one), 0);
  EXPECT_EQ(all_bits.Compare(&unsigned_one), 1);
  EXPECT_EQ(unsigned_one.Compare(&all_bits), -1);

  // Mixed classes order by address, whatever the values.
  const int by_address = std::less<const void*>()(&minus_one, &unsigned_one) ? -1 : 1;
  EXPECT_EQ(minus_one.Compare(&unsigned_one), by_address);
  EXPECT_EQ(unsigned_one.Compare(&minus_one), -by_address);
  GPersistableLong long_one(1);
  // Two objects that both hold 1 still order by address across classes, so equal values do not
  // make them compare as 0.
  const int long_to_ulong = std::less<const void*>()(&long_one, &unsigned_one) ? -1 : 1;
  EXPECT_EQ(long_one.Compare(&unsigned_one), long_to_ulong);
}

TEST(GPersistableLongTest, EqualValuesWithDifferentKeysAreEqualButNotTheSameKey) {
  GPersistableLong a(7);
  GPersistableLong b(7);
  b.SetKey(3);
  // IsEqual looks at the value only, and IsSameKey at the key. Setting b back to 0 makes the keys
  // match, so the test relies on a's default key being 0.
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsSameKey(&b));
  b.SetKey(0);
  EXPECT_TRUE(a.IsSameKey(&b));
  GPersistableULong c(7);
  // The same value 7 in the other class is neither equal nor same-key, so the class counts in both
  // checks.
  EXPECT_FALSE(a.IsEqual(&c));
  EXPECT_FALSE(a.IsSameKey(&c));
  // IsKindOf follows the class chain upward: the unsigned class reaches GBaseObject but is not
  // derived from the signed class.
  EXPECT_TRUE(c.IsKindOf(vel::classid::kGBaseObject));
  EXPECT_FALSE(c.IsKindOf(vel::classid::kGPersistableLong));
}

// Equal objects hash alike, so a hashed collection finds an equal one and holds it once.
TEST(GPersistableLongTest, EqualValuesHashAlike) {
  GPersistableLong a(7);
  GPersistableLong b(7);
  b.SetKey(3);
  GPersistableULong c(9);
  GPersistableULong d(9);
  RWSet set;
  // Insert returns the object the set now holds for that value. Inserting b returns a, so b is not
  // added.
  EXPECT_EQ(set.Insert(&a), &a);
  EXPECT_EQ(set.Insert(&b), &a);
  EXPECT_EQ(set.Insert(&c), &c);
  // Contains finds d by its value, although d itself was never inserted. Entries therefore counts
  // only a and c.
  EXPECT_TRUE(set.Contains(&d));
  EXPECT_EQ(set.Entries(), 2u);
  // Clear drops the set's pointers to these stack objects before they go out of scope.
  set.Clear();
}

}  // namespace
