// GPersistableLong and GPersistableULong.
#include "framework/core/GPersistableLong.h"

#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// A three-way comparison: -1, 0 or 1. For example, (3, 7) gives -1.
template <typename T>
int CompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

template <typename Carrier, typename T>
bool ReadValue(Carrier& carrier, T& value) {
  // A binary file reads the value at T's own width. A virtual stream reads a long or unsigned
  // long, chosen by T's signedness, and converts it to T.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    return carrier.Read(value);
  } else {
    using Stored = std::conditional_t<std::is_signed_v<T>, long, unsigned long>;
    Stored stored = 0;
    carrier.Get(stored);
    // On a failed read the value is left untouched and false is returned.
    if (carrier.Good() == 0) {
      return false;
    }
    value = static_cast<T>(stored);
    return true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GPersistableLong

VEL_DEFINE_CLASS(GPersistableLong, GBaseObject)

std::uint32_t GPersistableLong::StoredByteCount() const {
  // Adds a fixed 8 bytes to the base part, whatever the carrier.
  return GBaseObject::StoredByteCount() + 8;
}

int GPersistableLong::Compare(const RWCollectable* other) const {
  // A null or different-class object is ordered by the base comparison, not by value.
  if (other == nullptr || other->IsA() != IsA()) {
    return GBaseObject::Compare(other);
  }
  return CompareValues(value_, static_cast<const GPersistableLong*>(other)->value_);
}

std::uint32_t GPersistableLong::Hash() const {
  // The value is truncated to 32 bits. A negative value wraps, e.g. -1 hashes to 4294967295.
  return static_cast<std::uint32_t>(value_);
}

// Equality needs only the same class and value; IsSameKey below also requires the base parts to
// match.
bool GPersistableLong::IsEqual(const RWCollectable* other) const {
  return other != nullptr && other->IsA() == IsA() &&
         static_cast<const GPersistableLong*>(other)->value_ == value_;
}

bool GPersistableLong::IsSameKey(const GBaseObject* other) const {
  return other != nullptr && other->IsA() == IsA() && GBaseObject::IsSameKey(other) &&
         static_cast<const GPersistableLong*>(other)->value_ == value_;
}

template <typename Carrier>
void GPersistableLong::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // The ReadValue result is discarded, so a failed value read leaves value_ as it was.
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)ReadValue(carrier, value_);
  }
}

void GPersistableLong::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPersistableLong::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GPersistableLong::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  // The stream form stores the value as a long.
  stream.Put(static_cast<long>(value_));
}

void GPersistableLong::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  (void)file.Write(static_cast<int>(value_));
}

// ---------------------------------------------------------------------------------------------
// GPersistableULong

VEL_DEFINE_CLASS(GPersistableULong, GBaseObject)

std::uint32_t GPersistableULong::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + 8;
}

int GPersistableULong::Compare(const RWCollectable* other) const {
  if (other == nullptr || other->IsA() != IsA()) {
    return GBaseObject::Compare(other);
  }
  return CompareValues(value_, static_cast<const GPersistableULong*>(other)->value_);
}

std::uint32_t GPersistableULong::Hash() const {
  // The value itself is the hash.
  return value_;
}

bool GPersistableULong::IsEqual(const RWCollectable* other) const {
  return other != nullptr && other->IsA() == IsA() &&
         static_cast<const GPersistableULong*>(other)->value_ == value_;
}

bool GPersistableULong::IsSameKey(const GBaseObject* other) const {
  return other != nullptr && other->IsA() == IsA() && GBaseObject::IsSameKey(other) &&
         static_cast<const GPersistableULong*>(other)->value_ == value_;
}

template <typename Carrier>
void GPersistableULong::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // As in GPersistableLong, a failed value read leaves value_ unchanged.
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)ReadValue(carrier, value_);
  }
}

void GPersistableULong::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPersistableULong::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GPersistableULong::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  stream.Put(static_cast<unsigned long>(value_));
}

void GPersistableULong::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  (void)file.Write(static_cast<unsigned int>(value_));
}
