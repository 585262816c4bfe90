// GRangeAttribute.
#include "framework/core/GRangeAttribute.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"

GRangeAttribute::GRangeAttribute(std::int16_t minimum,
                                 std::int16_t maximum,
                                 std::uint16_t step,
                                 std::int16_t value,
                                 std::uint32_t key)
    : GAttribute(key), minimum_(minimum), maximum_(maximum), step_(step), value_(value) {
  // A reversed range collapses onto the minimum: (10, 5) becomes 10..10, and every value then
  // clamps to 10.
  if (maximum_ < minimum_) {
    maximum_ = minimum_;
  }
  // The value is clamped only after the range is fixed.
  value_ = Clamp(value_);
  // A step of 0 becomes 1, so Increment and Decrement always move the value while there is room.
  if (step_ == 0) {
    step_ = 1;
  }
}

// The argument is 32-bit, so value plus or minus step is computed without wrapping: 32767 + 1
// gives 32768, which clamps to the maximum instead of becoming -32768.
std::int16_t GRangeAttribute::Clamp(std::int32_t value) const {
  if (value < minimum_) {
    return minimum_;
  }
  if (value > maximum_) {
    return maximum_;
  }
  return static_cast<std::int16_t>(value);
}

std::int16_t GRangeAttribute::SetMin(std::int16_t minimum) {
  // This returns the argument as given, not the minimum stored, and the current value is not
  // clamped again.
  minimum_ = minimum > maximum_ ? maximum_ : minimum;
  return minimum;
}

std::int16_t GRangeAttribute::SetMax(std::int16_t maximum) {
  // Like SetMin, this returns the requested maximum and leaves value_ unclamped.
  maximum_ = maximum < minimum_ ? minimum_ : maximum;
  return maximum;
}

void GRangeAttribute::SetValue(std::int16_t value) {
  value_ = Clamp(value);
}

void GRangeAttribute::Increment() {
  value_ = Clamp(std::int32_t{value_} + step_);
}

void GRangeAttribute::Decrement() {
  value_ = Clamp(std::int32_t{value_} - step_);
}

VEL_DEFINE_CLASS(GRangeAttribute, GAttribute)

RWClassID GRangeAttribute::CategoryId() const {
  return ClassId();
}

std::uint32_t GRangeAttribute::StoredByteCount() const {
  // The version word plus the four 16-bit fields; this must match SaveContents.
  return GAttribute::StoredByteCount() + 12;
}

template <typename Carrier>
void GRangeAttribute::Restore(Carrier& carrier) {
  GAttribute::RestoreContents(carrier);
  // A bad carrier or a foreign version leaves all four fields as they were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Each field is taken as it arrives; a cut record leaves the rest as they were.
  (void)(vel::ReadField(carrier, minimum_) && vel::ReadField(carrier, maximum_) &&
         vel::ReadField(carrier, step_) && vel::ReadField(carrier, value_));
}

void GRangeAttribute::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GRangeAttribute::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GRangeAttribute::SaveContents(RWVirtualOutStream& stream) const {
  GAttribute::SaveContents(stream);
  vel::WriteClassVersion(stream);
  // The fields go in the order Restore reads them: minimum, maximum, step, value.
  vel::WriteField(stream, minimum_);
  vel::WriteField(stream, maximum_);
  vel::WriteField(stream, step_);
  vel::WriteField(stream, value_);
}

void GRangeAttribute::SaveContents(RWBinaryFile& file) const {
  GAttribute::SaveContents(file);
  vel::WriteClassVersion(file);
  vel::WriteField(file, minimum_);
  vel::WriteField(file, maximum_);
  vel::WriteField(file, step_);
  vel::WriteField(file, value_);
}

bool GRangeAttribute::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The class test precedes the static_cast below, so the cast only ever sees a GRangeAttribute.
  if (other == nullptr || other->IsA() != IsA() || !GAttribute::IsSameKey(other)) {
    return false;
  }
  const auto& range = static_cast<const GRangeAttribute&>(*other);
  return range.minimum_ == minimum_ && range.maximum_ == maximum_ && range.step_ == step_ &&
         range.value_ == value_;
}

std::uint16_t GRangeAttribute::Accept(GTypedHandlers& handlers) {
  return handlers.HandleRangeAttribute(*this);
}
