// The persistence harness of the framework.
#include "tests/support/FwPersistHarness.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "framework/core/ClassVersion.h"

namespace vel::test {

namespace {

// Owned frees through plain delete, so every object a check makes is released on each return path,
// including the early return of a failed ASSERT.
struct Deleter {
  void operator()(GBaseObject* object) const { delete object; }
};
using Owned = std::unique_ptr<GBaseObject, Deleter>;

// Uses the sample's own predicate when it has one; otherwise it compares the original to the
// restored object with IsSameKey.
bool Equal(const FwSample& sample, const GBaseObject& original, const GBaseObject& restored) {
  return sample.equal ? sample.equal(original, restored) : original.IsSameKey(&restored);
}

}  // namespace

// The function-local static is built on first call, so registrars running during the static
// initialization of other test files always find the map constructed.
std::map<RWClassID, std::vector<FwSample>>& FrameworkSamples() {
  static std::map<RWClassID, std::vector<FwSample>> samples;
  return samples;
}

FwSampleRegistrar::FwSampleRegistrar(RWClassID id, std::vector<FwSample> samples) {
  // operator[] makes an empty list for a new id. A second registration for the same id appends to
  // the first instead of replacing it.
  auto& all = FrameworkSamples()[id];
  for (FwSample& sample : samples) {
    all.push_back(std::move(sample));
  }
}

void DeleteRestored(RWCollectable* object) {
  delete object;
}

std::uint32_t CountVersionWords(const GBaseObject& object) {
  // Saving once under this counting patch tallies the checked version words written, nested
  // objects included. The saved bytes themselves are dropped.
  ScopedClassVersionPatch count(0xFFFFFFFFu, 1);
  (void)SaveGraph(Carrier::kFile, &object);
  return count.Written();
}

void CheckStoredSizes(const FwSample& sample) {
  SCOPED_TRACE(sample.name);
  Owned object(sample.make());
  ASSERT_NE(object, nullptr);
  // The contents alone must match StoredByteCount, and the whole object record must match
  // TotalStoredSize. Both are measured on the file carrier only, so CheckEveryCarrier runs this
  // check once rather than per carrier.
  EXPECT_EQ(SaveContentsOf(Carrier::kFile, *object).size(), object->StoredByteCount());
  EXPECT_EQ(SaveGraph(Carrier::kFile, object.get()).size(), object->TotalStoredSize());
}

void CheckRoundTrip(const FwSample& sample, Carrier carrier) {
  SCOPED_TRACE(sample.name);
  Owned object(sample.make());
  ASSERT_NE(object, nullptr);
  const Bytes bytes = SaveGraph(carrier, object.get());
  const Restored restored = RestoreGraph(carrier, bytes);
  ASSERT_FALSE(restored.failed);
  // The restored object must be a GBaseObject. Once cast, Owned frees it whatever the later
  // expectations find.
  auto* copy = dynamic_cast<GBaseObject*>(restored.object);
  ASSERT_NE(copy, nullptr);
  Owned owned(copy);
  EXPECT_EQ(copy->IsA(), object->IsA());
  EXPECT_EQ(copy->References(), -1);
  EXPECT_TRUE(Equal(sample, *object, *copy));
  // Saving the copy again must give the exact same bytes, so no field may drift or be dropped
  // across a save and restore.
  EXPECT_TRUE(BytesEqual(bytes, SaveGraph(carrier, copy)));
}

void CheckContentsRoundTrip(const FwSample& sample, Carrier carrier) {
  SCOPED_TRACE(sample.name);
  Owned object(sample.make());
  ASSERT_NE(object, nullptr);
  const Bytes bytes = SaveContentsOf(carrier, *object);
  // A fresh object of the sample's class receives the contents, since a contents restore builds no
  // object of its own.
  Owned given(dynamic_cast<GBaseObject*>(object->CreateInstance()));
  ASSERT_NE(given, nullptr);
  ASSERT_FALSE(RestoreContentsOf(carrier, bytes, *given).failed);
  EXPECT_TRUE(Equal(sample, *object, *given));
  EXPECT_TRUE(BytesEqual(bytes, SaveContentsOf(carrier, *given)));
}

void CheckTruncations(const FwSample& sample, Carrier carrier) {
  SCOPED_TRACE(sample.name);
  Owned object(sample.make());
  ASSERT_NE(object, nullptr);
  const Bytes bytes = SaveGraph(carrier, object.get());
  // The file carrier cuts one file shorter in place, so the cuts go from the longest down.
  std::optional<FileCuts> file;
  if (carrier == Carrier::kFile) {
    file.emplace(bytes);
  }
  // Lengths run from one short of full down to zero: for 4 bytes the cuts are 3, 2, 1 and 0. The
  // full length is never tried here because CheckRoundTrip covers it.
  for (std::size_t length = bytes.size(); length-- > 0;) {
    const std::span<const std::uint8_t> cut(bytes.data(), length);
    if (file) {
      file->CutTo(length);
    }
    const Restored restored = file ? file->RestoreGraph() : RestoreGraph(carrier, cut);
    EXPECT_TRUE(restored.failed) << "cut at " << length;
    EXPECT_EQ(restored.object, nullptr) << "cut at " << length;
    // Frees any object that a failed expectation let through. With a null pointer the delete does
    // nothing.
    DeleteRestored(restored.object);

    // Restored into an object the caller gives, the failure leaves it safe to use and to delete.
    Owned given(dynamic_cast<GBaseObject*>(object->CreateInstance()));
    ASSERT_NE(given, nullptr);
    const Restored into = file ? file->RestoreInto(*given) : RestoreInto(carrier, cut, *given);
    EXPECT_TRUE(into.failed) << "cut at " << length;
    // Saving the given object and counting it after the failed restore shows it is still usable.
    // Owned then deletes it at the end of the iteration, which checks that it is safe to delete.
    if (file) {
      file->SaveGraph(given.get());
    } else {
      (void)SaveGraph(carrier, given.get());
    }
    (void)given->TotalCount();
  }
}

void CheckEveryCarrier(const FwSample& sample) {
  CheckStoredSizes(sample);
  // Stored sizes run once. Each later check runs on every carrier under a trace naming it, so a
  // failure shows both the sample and the carrier.
  for (const Carrier carrier : kAllCarriers) {
    SCOPED_TRACE(CarrierName(carrier));
    CheckRoundTrip(sample, carrier);
    CheckContentsRoundTrip(sample, carrier);
    CheckTruncations(sample, carrier);
    CheckVersionWords(sample, carrier);
  }
}

void CheckVersionWords(const FwSample& sample, Carrier carrier) {
  SCOPED_TRACE(sample.name);
  Owned object(sample.make());
  ASSERT_NE(object, nullptr);
  const std::uint32_t words = CountVersionWords(*object);
  EXPECT_GT(words, 0u);
  // Each checked word is patched in turn to 0 and then to 2, one value on each side of the
  // accepted 1. With 3 words that makes 6 saves and restores, and each must fail.
  for (std::uint32_t patched = 0; patched < words; ++patched) {
    for (const std::uint32_t word : {0u, 2u}) {
      Bytes bytes;
      {
        ScopedClassVersionPatch patch(patched, word);
        bytes = SaveGraph(carrier, object.get());
      }
      const Restored restored = RestoreGraph(carrier, bytes);
      EXPECT_TRUE(restored.failed) << "word " << patched << " = " << word;
      EXPECT_EQ(restored.object, nullptr) << "word " << patched << " = " << word;
      DeleteRestored(restored.object);
    }
  }
}

}  // namespace vel::test
