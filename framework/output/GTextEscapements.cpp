// Character advances of a run of text.
#include "framework/output/GTextEscapements.h"

#include <cmath>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// Negates every element of an owned buffer in place.
void Negate(GCharacterBuffer& buffer) {
  // Reading each element through std::int16_t treats it as a signed advance, so 5 becomes 0xFFFB
  // and 0xFFFB becomes 5; the result is stored back as the same 16-bit pattern.
  for (std::uint32_t i = 0; i < buffer.Count(); ++i) {
    (void)buffer.Set(i, static_cast<std::uint16_t>(-static_cast<std::int16_t>(buffer.At(i))));
  }
}

}  // namespace

// Takes both component arrays as given; either may be empty, which Set treats as all zeros and
// Save and StoredByteCount treat as absent.
GTextEscapements::GTextEscapements(GCharacterBuffer x, GCharacterBuffer y, std::uint16_t count)
    : x_(std::move(x)), y_(std::move(y)), count_(count) {}

// Splits advances measured along a baseline at angle degrees into x and y components, with count_
// taken from advances. Each quarter turn is handled exactly and leaves the unused array empty;
// other angles go through cosine and sine.
GTextEscapements::GTextEscapements(float angle, GCharacterBuffer advances)
    : count_(static_cast<std::uint16_t>(advances.Count())) {
  if (angle == 0.0F) {
    x_ = std::move(advances);
    return;
  }
  if (angle == 270.0F) {
    y_ = std::move(advances);
    return;
  }
  // At 90 degrees the negated advances become y_, and at 180 they become x_. MakeOwned comes
  // before Negate because Negate writes into the buffer.
  if (angle == 90.0F || angle == 180.0F) {
    (void)advances.MakeOwned();
    Negate(advances);
    (angle == 90.0F ? y_ : x_) = std::move(advances);
    return;
  }
  const float radians = angle * 0.017453292F;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  (void)advances.MakeOwned();
  GCharacterBuffer y = GCharacterBuffer::Zeros(2, count_);
  // The running sum is signed: negative advances move the text backwards along its baseline.
  std::int32_t sum = 0;
  // Each element is the step between rounded cumulative positions, so rounding never drifts: at 45
  // degrees, advances 10 and 10 give sums 10 and 20, x positions 7 and 14, y positions -7 and -14,
  // hence x steps 7, 7 and y steps -7, -7.
  std::int64_t previous_x = 0;
  std::int64_t previous_y = 0;
  for (std::uint32_t i = 0; i < count_; ++i) {
    sum += static_cast<std::int16_t>(advances.At(i));
    const float total = static_cast<float>(sum);
    // Steps are kept as the 16-bit patterns of signed values, and the x steps overwrite advances
    // in place, which is why it was made owned.
    const auto x = static_cast<std::int64_t>(std::trunc(c * total + 0.5F));
    const auto y_position = static_cast<std::int64_t>(std::trunc(-(s * total + 0.5F)));
    (void)advances.Set(i, static_cast<std::uint16_t>(x - previous_x));
    (void)y.Set(i, static_cast<std::uint16_t>(y_position - previous_y));
    previous_x = x;
    previous_y = y_position;
  }
  x_ = std::move(advances);
  y_ = std::move(y);
}

GTextEscapements::GTextEscapements(const GTextEscapements& other)
    : GBaseObject(other), x_(GCharacterBuffer::CopyOf(other.x_)),
      y_(GCharacterBuffer::CopyOf(other.y_)), count_(other.count_) {}

GTextEscapements& GTextEscapements::operator=(const GTextEscapements& other) {
  if (this != &other) {
    GBaseObject::operator=(other);
    x_ = GCharacterBuffer::CopyOf(other.x_);
    y_ = GCharacterBuffer::CopyOf(other.y_);
    count_ = other.count_;
  }
  return *this;
}

// An empty array stands for all zeros, so writing zero to it returns without allocating, and any
// other value first fills it with count_ zeros. The write happens only when MakeOwned succeeds and
// index is below count_; other indices are dropped without notice.
void GTextEscapements::Set(GCharacterBuffer& array, std::uint32_t index, std::int16_t value) {
  if (array.IsEmpty()) {
    if (value == 0) {
      return;
    }
    array = GCharacterBuffer::Zeros(2, count_);
  }
  if (array.MakeOwned() && index < count_) {
    (void)array.Set(index, static_cast<std::uint16_t>(value));
  }
}

VEL_DEFINE_CLASS(GTextEscapements, GBaseObject)

bool GTextEscapements::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& escapements = static_cast<const GTextEscapements&>(*other);
  return escapements.count_ == count_ && x_.SameElements(escapements.x_) &&
         y_.SameElements(escapements.y_);
}

// Mirrors Save: 2 bytes of count_, a 4-byte flag per array, and 2 bytes per element of each
// non-empty array, so count_ 5 with only x_ present adds 2+4+4+10.
std::uint32_t GTextEscapements::StoredByteCount() const {
  std::uint32_t size = GBaseObject::StoredByteCount() + vel::kClassVersionSize + 2 + 4 + 4;
  if (!x_.IsEmpty()) {
    size += 2U * count_;
  }
  if (!y_.IsEmpty()) {
    size += 2U * count_;
  }
  return size;
}

template <typename Carrier>
void GTextEscapements::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, count_);
  for (const GCharacterBuffer* array : {&x_, &y_}) {
    const bool present = !array->IsEmpty();
    vel::WriteField(carrier, std::uint32_t{present ? 1U : 0U});
    if (present) {
      vel::WriteElements(carrier, *array, count_, 2);
    }
  }
}

void GTextEscapements::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GTextEscapements::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// Reads into locals and commits only after every field succeeds. A short stream or a flag other
// than 0 or 1 fails the carrier and leaves the object unchanged.
template <typename Carrier>
void GTextEscapements::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint16_t count = 0;
  if (!vel::ReadField(carrier, count)) {
    vel::FailCarrier(carrier);
    return;
  }
  GCharacterBuffer arrays[2];
  for (GCharacterBuffer& array : arrays) {
    std::uint32_t flag = 0;
    if (!vel::ReadField(carrier, flag) || flag > 1 ||
        (flag == 1 && !vel::ReadElements(carrier, array, count, 2))) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  x_ = std::move(arrays[0]);
  y_ = std::move(arrays[1]);
  count_ = count;
}

void GTextEscapements::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTextEscapements::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
