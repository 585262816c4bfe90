// GColorPaint.
#include "framework/pipeline/GColorPaint.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GColor.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

// This gives a deep copy of a color, and a null color stays null.
GColor* CopyOf(const GColor* color) {
  return color != nullptr ? static_cast<GColor*>(color->Clone()) : nullptr;
}

}  // namespace

// The paint takes ownership of `color` and releases it in its destructor or when the color is
// replaced.
GColorPaint::GColorPaint(GColor* color, std::uint32_t key) : GPaint(key), color_(color) {}

// A copy clones the color, so the two paints never release the same object.
GColorPaint::GColorPaint(const GColorPaint& other) : GPaint(other), color_(CopyOf(other.color_)) {}

GColorPaint& GColorPaint::operator=(const GColorPaint& other) {
  if (this != &other) {
    GPaint::operator=(other);
    // The clone is made before SetColor releases the old color, and the paint then owns the clone.
    SetColor(CopyOf(other.color_));
  }
  return *this;
}

GColorPaint::~GColorPaint() {
  // The destructor releases the color through the same vel::DestroyRefused path that SetColor uses
  // for a replaced color.
  vel::DestroyRefused(color_, false);
}

VEL_DEFINE_CLASS(GColorPaint, GPaint)

bool GColorPaint::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* paint = dynamic_cast<const GColorPaint*>(other);
  // The classes must be identical by IsA, not merely related.
  if (paint == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  if (color_ == nullptr || paint->color_ == nullptr) {
    return true;
  }
  // When both paints have colors, the colors are compared by their own key rules.
  return color_->IsSameKey(paint->color_);
}

// The same paint is dispatched to a different peripheral handler depending on whether it is used
// as a pen or as a brush.
std::uint16_t GColorPaint::AcceptAsPenPaint(GLanguagePeripheral& peripheral) {
  return peripheral.HandleColorPenPaint(*this);
}

std::uint16_t GColorPaint::AcceptAsBrushPaint(GLanguagePeripheral& peripheral) {
  return peripheral.HandleColorBrushPaint(*this);
}

void GColorPaint::SetColor(GColor* color) {
  // Setting the current color again does nothing, which avoids releasing the very object being
  // kept.
  if (color == color_) {
    return;
  }
  vel::DestroyRefused(color_, false);
  color_ = color;
}

std::uint32_t GColorPaint::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  return GPaint::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(color_);
}

template <typename Carrier>
void GColorPaint::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GPaint::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The color is written as a collectable pointer, which may be null, and Restore reads it back
  // through RWRestoredMember.
  carrier << static_cast<const RWCollectable*>(color_);
}

void GColorPaint::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GColorPaint::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GColorPaint::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  // The marker is cleared first, so ForgetRestoredMembers only ever deletes a color from a restore
  // that got through.
  restored_ = nullptr;
  GPaint::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  RWRestoredMember member(carrier, this);
  RWCollectable* read = member.Object();
  auto* color = dynamic_cast<GColor*>(read);
  // A non-null record must be new and must be a GColor. Otherwise the member is refused, the
  // carrier is failed and the old color stays.
  if (!vel::CarrierGood(carrier) || (read != nullptr && (!member.IsNew() || color == nullptr))) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return;
  }
  // A null record is valid and leaves the paint with no color once SetColor runs.
  member.Keep(color != nullptr ? RWHold::kOwns : RWHold::kRefuses);
  SetColor(color);
  // This records that the current color came from the restore, for ForgetRestoredMembers.
  restored_ = color;
}

void GColorPaint::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GColorPaint::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GColorPaint::ForgetRestoredMembers() {
  // The color is deleted only if it is still the one restored. A color set after the restore is
  // kept.
  if (restored_ != nullptr && restored_ == color_) {
    delete color_;
    color_ = nullptr;
  }
  restored_ = nullptr;
}
