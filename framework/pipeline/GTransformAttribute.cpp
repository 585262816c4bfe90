// GTransformAttribute: fields, stored form, arithmetic and concatenation.
#include "framework/pipeline/GTransformAttribute.h"

#include <cmath>
#include <numbers>

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/PageFilterParts.h"

namespace {

// Picks the arithmetic step that Apply performs. Combine can pass one Op for rotation and
// translation and a different one for the scales.
enum class Op { kAdd, kSubtract, kMultiply, kDivide };

// 16-bit integer arithmetic, wrapping around; a zero divisor leaves the dividend.
std::int16_t Apply(Op op, std::int16_t a, std::int16_t b) {
  // Both operands are widened to int, so the arithmetic itself cannot overflow, and the cast back
  // keeps only the low 16 bits: 30000 + 10000 gives 40000, which comes back as -25536. Division
  // truncates toward zero, so -7 / 2 gives -3.
  const int x = a;
  const int y = b;
  switch (op) {
    case Op::kAdd:
      return static_cast<std::int16_t>(x + y);
    case Op::kSubtract:
      return static_cast<std::int16_t>(x - y);
    case Op::kMultiply:
      return static_cast<std::int16_t>(x * y);
    case Op::kDivide:
      return y == 0 ? a : static_cast<std::int16_t>(x / y);
  }
  // Reached only for a value outside the four enumerators, and then the left operand is returned
  // unchanged.
  return a;
}

// This is the float counterpart, used for the scales. A divisor equal to 0.0f leaves the dividend
// as it is, the same as the integer version does. Since -0.0f compares equal to 0.0f, it does the
// same.
float Apply(Op op, float a, float b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSubtract:
      return a - b;
    case Op::kMultiply:
      return a * b;
    case Op::kDivide:
      return b == 0.0f ? a : a / b;
  }
  return a;
}

// The two-transform operators: `scale_op` for the scales, `op` for the rest.
GTransformAttribute Combine(Op op,
                            Op scale_op,
                            const GTransformAttribute& a,
                            const GTransformAttribute& b) {
  // Rotation and both translation components go through op with 16-bit wrapping, while the scale
  // components go through scale_op in float. For example, with operator+, rotations 30 and 60 give
  // 90, but scales 2 and 1.5 give 3.
  const GPoint ta = a.GetTranslation();
  const GPoint tb = b.GetTranslation();
  const GScale sa = a.GetScale();
  const GScale sb = b.GetScale();
  return GTransformAttribute(Apply(op, a.GetRotation(), b.GetRotation()),
                             GPoint{Apply(op, ta.x, tb.x), Apply(op, ta.y, tb.y)},
                             GScale{Apply(scale_op, sa.x, sb.x), Apply(scale_op, sa.y, sb.y)});
}

// With a scalar, every field gets the same op: k is used as it is for rotation and translation and
// as a float for the scales. So dividing by 0 returns the transform unchanged, and multiplying by
// 2 doubles rotation, offsets and scales alike.
GTransformAttribute Combine(Op op, const GTransformAttribute& a, std::int16_t k) {
  const GPoint t = a.GetTranslation();
  const GScale s = a.GetScale();
  const auto real_k = static_cast<float>(k);
  return GTransformAttribute(Apply(op, a.GetRotation(), k),
                             GPoint{Apply(op, t.x, k), Apply(op, t.y, k)},
                             GScale{Apply(op, s.x, real_k), Apply(op, s.y, real_k)});
}

// Cosine and sine of a turn in degrees, exact for multiples of 90.
void CosSin(std::int16_t degrees, float& c, float& s) {
  // Brings any int16 angle into 0 to 359 before the switch. -90 % 360 is -90, plus 360 gives 270,
  // so -90 lands on the exact 270 case. The outer % 360 returns a positive input such as 90 to 90
  // instead of 450.
  const int turn = ((degrees % 360) + 360) % 360;
  switch (turn) {
    case 0:
      c = 1.0f, s = 0.0f;
      return;
    case 90:
      c = 0.0f, s = 1.0f;
      return;
    case 180:
      c = -1.0f, s = 0.0f;
      return;
    case 270:
      c = 0.0f, s = -1.0f;
      return;
    default: {
      // Angles that are not a quarter turn go through float radians, so results such as the cosine
      // of 60 degrees are approximate.
      const float radians = static_cast<float>(turn) * std::numbers::pi_v<float> / 180.0f;
      c = std::cos(radians);
      s = std::sin(radians);
    }
  }
}

}  // namespace

GTransformAttribute::GTransformAttribute(std::int16_t rotation, GPoint translation, GScale scale)
    : rotation_(rotation), translation_(translation), scale_(scale) {}

VEL_DEFINE_CLASS(GTransformAttribute, GAttribute)

bool GTransformAttribute::IsSameKey(const GBaseObject* other) const {
  // The identity check comes before the cast and the field comparisons.
  if (other == this) {
    return true;
  }
  // A match needs the same class id from IsA, so a subclass instance does not match. It also needs
  // the base key to match and rotation, scale and translation all to be equal.
  const auto* transform = dynamic_cast<const GTransformAttribute*>(other);
  return transform != nullptr && other->IsA() == IsA() && GBaseObject::IsSameKey(other) &&
         transform->rotation_ == rotation_ && transform->scale_ == scale_ &&
         transform->translation_ == translation_;
}

// Hands this object to the handler's transform entry and returns whatever that entry returns.
std::uint16_t GTransformAttribute::Accept(GTypedHandlers& handlers) {
  return handlers.HandleTransformAttribute(*this);
}

std::uint32_t GTransformAttribute::StoredByteCount() const {
  // The base attribute's size, plus a class version, plus five fields: three 2-byte values
  // (rotation and the two translation components) and two 4-byte scale components, 14 bytes in
  // all.
  return GAttribute::StoredByteCount() + vel::kClassVersionSize + 3 * 2 + 2 * 4;
}

void GTransformAttribute::RestoreContents(RWVirtualInStream& stream) {
  // Fields are read in the order SaveContents writes them: rotation, translation x and y, scale x
  // and y. Both orders, and StoredByteCount, must change together.
  vel::RestoreFieldsAfter<GAttribute>(*this, stream, rotation_, translation_.x, translation_.y,
                                      scale_.x, scale_.y);
}

void GTransformAttribute::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GAttribute>(*this, file, rotation_, translation_.x, translation_.y,
                                      scale_.x, scale_.y);
}

void GTransformAttribute::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GAttribute>(*this, stream, rotation_, translation_.x, translation_.y,
                                   scale_.x, scale_.y);
}

void GTransformAttribute::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GAttribute>(*this, file, rotation_, translation_.x, translation_.y, scale_.x,
                                   scale_.y);
}

// Offsets and rotations add, but scales multiply, so "adding" a transform composes its scale
// instead of summing it.
GTransformAttribute operator+(const GTransformAttribute& a, const GTransformAttribute& b) {
  return Combine(Op::kAdd, Op::kMultiply, a, b);
}

// Undoes operator+: rotations and offsets are subtracted, scales are divided, and a zero scale in
// b leaves a's scale.
GTransformAttribute operator-(const GTransformAttribute& a, const GTransformAttribute& b) {
  return Combine(Op::kSubtract, Op::kDivide, a, b);
}

// Every field is multiplied, the scales included.
GTransformAttribute operator*(const GTransformAttribute& a, const GTransformAttribute& b) {
  return Combine(Op::kMultiply, Op::kMultiply, a, b);
}

GTransformAttribute operator/(const GTransformAttribute& a, const GTransformAttribute& b) {
  return Combine(Op::kDivide, Op::kDivide, a, b);
}

// The scalar forms apply one operation to every field, scales included, unlike the two-transform
// operator+ and operator-.
GTransformAttribute operator+(const GTransformAttribute& a, std::int16_t k) {
  return Combine(Op::kAdd, a, k);
}

GTransformAttribute operator-(const GTransformAttribute& a, std::int16_t k) {
  return Combine(Op::kSubtract, a, k);
}

GTransformAttribute operator*(const GTransformAttribute& a, std::int16_t k) {
  return Combine(Op::kMultiply, a, k);
}

GTransformAttribute operator/(const GTransformAttribute& a, std::int16_t k) {
  return Combine(Op::kDivide, a, k);
}

GTransformAttribute Concatenate(const GTransformAttribute& earlier,
                                const GTransformAttribute& later) {
  // The rotations add with 16-bit wrapping, not reduced to 0 to 359, and the scales multiply per
  // axis. The new origin is the later origin plus the earlier origin, first scaled by the later
  // scale and then turned by the later rotation.
  const GScale earlier_scale = earlier.GetScale();
  const GScale later_scale = later.GetScale();
  const GPoint earlier_origin = earlier.GetTranslation();
  const GPoint later_origin = later.GetTranslation();
  // The earlier origin as the later stage scales it, then turned by the later rotation.
  const float x = later_scale.x * static_cast<float>(earlier_origin.x);
  const float y = later_scale.y * static_cast<float>(earlier_origin.y);
  float c = 1.0f;
  float s = 0.0f;
  CosSin(later.GetRotation(), c, s);
  // With a later rotation of 90 (c = 0, s = 1) and scale 1, an earlier origin of (10, 0) turns to
  // (0, -10).
  const float turned_x = x * c + y * s;
  const float turned_y = -x * s + y * c;
  // The new translation is truncated toward zero and clamped to 16 bits by TruncateToShort, so
  // 12.9 becomes 12 and 40000.0 becomes 32767.
  return GTransformAttribute(
      Apply(Op::kAdd, earlier.GetRotation(), later.GetRotation()),
      GPoint{vel::TruncateToShort(static_cast<float>(later_origin.x) + turned_x),
             vel::TruncateToShort(static_cast<float>(later_origin.y) + turned_y)},
      GScale{earlier_scale.x * later_scale.x, earlier_scale.y * later_scale.y});
}
