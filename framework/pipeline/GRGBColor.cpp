// GRGBColor: components, stored form and 8-bit arithmetic.
#include "framework/pipeline/GRGBColor.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"

namespace {

enum class Op { kAdd, kSubtract, kMultiply, kDivide };

// One component, wrapping modulo 256; a zero divisor leaves the dividend.
std::uint8_t Apply(Op op, std::uint8_t a, std::uint8_t b) {
  switch (op) {
    case Op::kAdd:
      // Operands promote to int, so 200 + 100 gives 300, cast to 44, and 10 - 20 gives -10, cast
      // to 246.
      return static_cast<std::uint8_t>(a + b);
    case Op::kSubtract:
      return static_cast<std::uint8_t>(a - b);
    case Op::kMultiply:
      // The largest product, 255 * 255 = 65025, fits in int before the cast keeps its low byte; 16
      // * 16 gives 0.
      return static_cast<std::uint8_t>(a * b);
    case Op::kDivide:
      return b == 0 ? a : static_cast<std::uint8_t>(a / b);
  }
  // Reached only for a value outside the four enumerators; like a zero divisor, it leaves the left
  // operand.
  return a;
}

// Keeps the low 8 bits of a component getter's answer.
std::uint8_t Byte(std::uint32_t component) {
  return static_cast<std::uint8_t>(component);
}

// A new colour of the left operand's components with fourth byte 255, combined with the right.
GRGBColor Combine(Op op, const GRGBTriple& left, const GRGBTriple& right) {
  return GRGBColor(Apply(op, left.GetRed(), right.GetRed()),
                   Apply(op, left.GetGreen(), right.GetGreen()),
                   Apply(op, left.GetBlue(), right.GetBlue()), 255);
}

// Drops the fourth byte, so arithmetic never reads it: (10, 20, 30, 7) + (1, 1, 1, 0) gives (11,
// 21, 31, 255).
GRGBTriple Components(const GRGBColor& color) {
  return {Byte(color.GetRed()), Byte(color.GetGreen()), Byte(color.GetBlue())};
}

GRGBTriple Same(std::uint8_t k) {
  return {k, k, k};
}

// Applies `op` to `color` in place, then sets its fourth byte to 255.
GRGBColor& ApplyInPlace(GRGBColor& color, Op op, const GRGBTriple& right) {
  // The right triple is already a copy when this runs, so c += c doubles each component of c
  // (wrapping) before c is overwritten.
  const GRGBColor result = Combine(op, Components(color), right);
  color.SetRGB(Byte(result.GetRed()), Byte(result.GetGreen()), Byte(result.GetBlue()), 255);
  return color;
}

}  // namespace

GRGBColor::GRGBColor(std::uint8_t red,
                     std::uint8_t green,
                     std::uint8_t blue,
                     std::uint8_t fourth_byte)
    : red_(red), green_(green), blue_(blue), fourth_byte_(fourth_byte) {}

GRGBColor::GRGBColor(const GRGBTriple& components, std::uint8_t fourth_byte)
    : GRGBColor(components.GetRed(), components.GetGreen(), components.GetBlue(), fourth_byte) {}

VEL_DEFINE_CLASS(GRGBColor, GColor)

bool GRGBColor::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // A null other or one of a different class is never equal; unlike the arithmetic, equality also
  // compares the fourth byte.
  if (other == nullptr || other->IsA() != IsA()) {
    return false;
  }
  const auto* color = dynamic_cast<const GRGBColor*>(other);
  return color != nullptr && color->red_ == red_ && color->green_ == green_ &&
         color->blue_ == blue_ && color->fourth_byte_ == fourth_byte_;
}

std::uint8_t GRGBColor::SetFourthByte(std::uint8_t value) {
  fourth_byte_ = value;
  return fourth_byte_;
}

// The fourth byte goes through SetFourthByte, the same setter callers use.
void GRGBColor::SetRGB(std::uint8_t red,
                       std::uint8_t green,
                       std::uint8_t blue,
                       std::uint8_t fourth_byte) {
  red_ = red;
  green_ = green;
  blue_ = blue;
  (void)SetFourthByte(fourth_byte);
}

// Each compound operator computes into a new colour and copies it back, so *this ends with fourth
// byte 255 whatever it held.
GRGBColor& GRGBColor::operator+=(const GRGBColor& other) {
  return ApplyInPlace(*this, Op::kAdd, Components(other));
}

GRGBColor& GRGBColor::operator-=(const GRGBColor& other) {
  return ApplyInPlace(*this, Op::kSubtract, Components(other));
}

GRGBColor& GRGBColor::operator*=(const GRGBColor& other) {
  return ApplyInPlace(*this, Op::kMultiply, Components(other));
}

GRGBColor& GRGBColor::operator/=(const GRGBColor& other) {
  return ApplyInPlace(*this, Op::kDivide, Components(other));
}

GRGBColor& GRGBColor::operator+=(std::uint8_t k) {
  return ApplyInPlace(*this, Op::kAdd, Same(k));
}

GRGBColor& GRGBColor::operator-=(std::uint8_t k) {
  return ApplyInPlace(*this, Op::kSubtract, Same(k));
}

GRGBColor& GRGBColor::operator*=(std::uint8_t k) {
  return ApplyInPlace(*this, Op::kMultiply, Same(k));
}

// Dividing by 0 leaves every component as it was, still setting the fourth byte to 255.
GRGBColor& GRGBColor::operator/=(std::uint8_t k) {
  return ApplyInPlace(*this, Op::kDivide, Same(k));
}

// The free operators leave both operands unchanged and answer a new colour with fourth byte 255.
GRGBColor operator+(const GRGBColor& a, const GRGBColor& b) {
  return Combine(Op::kAdd, Components(a), Components(b));
}

GRGBColor operator-(const GRGBColor& a, const GRGBColor& b) {
  return Combine(Op::kSubtract, Components(a), Components(b));
}

GRGBColor operator*(const GRGBColor& a, const GRGBColor& b) {
  return Combine(Op::kMultiply, Components(a), Components(b));
}

GRGBColor operator/(const GRGBColor& a, const GRGBColor& b) {
  return Combine(Op::kDivide, Components(a), Components(b));
}

GRGBColor operator+(const GRGBColor& a, std::uint8_t k) {
  return Combine(Op::kAdd, Components(a), Same(k));
}

GRGBColor operator-(const GRGBColor& a, std::uint8_t k) {
  return Combine(Op::kSubtract, Components(a), Same(k));
}

GRGBColor operator*(const GRGBColor& a, std::uint8_t k) {
  return Combine(Op::kMultiply, Components(a), Same(k));
}

GRGBColor operator/(const GRGBColor& a, std::uint8_t k) {
  return Combine(Op::kDivide, Components(a), Same(k));
}

GRGBColor operator+(std::uint8_t k, const GRGBColor& a) {
  return Combine(Op::kAdd, Same(k), Components(a));
}

// With the scalar on the left, each component is k minus the colour's: 5 - (10, 0, 5) gives (251,
// 5, 0).
GRGBColor operator-(std::uint8_t k, const GRGBColor& a) {
  return Combine(Op::kSubtract, Same(k), Components(a));
}

GRGBColor operator*(std::uint8_t k, const GRGBColor& a) {
  return Combine(Op::kMultiply, Same(k), Components(a));
}

// A zero component of a gives k for that component, since a zero divisor leaves the dividend: 100
// / (0, 3, 50) gives (100, 33, 2).
GRGBColor operator/(std::uint8_t k, const GRGBColor& a) {
  return Combine(Op::kDivide, Same(k), Components(a));
}

// The 4 counts the four byte fields that SaveFieldsAfter writes along with GColor's contents and
// the class version.
std::uint32_t GRGBColor::StoredByteCount() const {
  return GColor::StoredByteCount() + vel::kClassVersionSize + 4;
}

void GRGBColor::SaveContents(RWVirtualOutStream& stream) const {
  // RestoreContents must list the fields in this same order: red, green, blue, fourth byte.
  vel::SaveFieldsAfter<GColor>(*this, stream, red_, green_, blue_, fourth_byte_);
}

void GRGBColor::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GColor>(*this, file, red_, green_, blue_, fourth_byte_);
}

void GRGBColor::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreFieldsAfter<GColor>(*this, stream, red_, green_, blue_, fourth_byte_);
}

void GRGBColor::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GColor>(*this, file, red_, green_, blue_, fourth_byte_);
}
