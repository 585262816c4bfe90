// GRasterPaint and its shared GRasterPaintImp.
#include "framework/pipeline/GRasterPaint.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

void LetGo(GRasterPaintImp* implementation) {
  // ReleaseUse answers the uses left; the last holder deletes the implementation, and null is
  // ignored.
  if (implementation != nullptr && implementation->ReleaseUse() < 1) {
    delete implementation;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GRasterPaintImp

GRasterPaintImp::GRasterPaintImp(const GRasterPaintImp& other)
    : GBaseObject(other), bitmap_(other.bitmap_), value_(other.value_) {}

GRasterPaintImp& GRasterPaintImp::operator=(const GRasterPaintImp& other) {
  if (this != &other) {
    GBaseObject::operator=(other);
    bitmap_ = other.bitmap_;
    value_ = other.value_;
  }
  return *this;
}

VEL_DEFINE_CLASS(GRasterPaintImp, GBaseObject)

bool GRasterPaintImp::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* implementation = dynamic_cast<const GRasterPaintImp*>(other);
  // Equal when of the same class with the same value_ and bitmaps that match by their own
  // IsSameKey.
  return implementation != nullptr && other->IsA() == IsA() &&
         implementation->value_ == value_ && bitmap_.IsSameKey(&implementation->bitmap_);
}

std::uint32_t GRasterPaintImp::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // sizeof(value_) stands for the field WriteField writes after the bitmap in Save.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(&bitmap_) +
         sizeof(value_);
}

template <typename Carrier>
void GRasterPaintImp::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  bitmap_.SaveObject(carrier);
  vel::WriteField(carrier, value_);
}

void GRasterPaintImp::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GRasterPaintImp::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GRasterPaintImp::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The record must fill the bitmap member itself: a reference or the nil object is damaged data.
  const RWCollectable* restored = carrier >> static_cast<RWCollectable&>(bitmap_);
  // value_ is committed only after the bitmap and the value are both read; bitmap_ already holds
  // what the carrier filled in, even when the value read then fails.
  std::uint16_t value = 0;
  if (restored != &bitmap_ || !vel::CarrierGood(carrier) || !vel::ReadField(carrier, value)) {
    vel::FailCarrier(carrier);
    return;
  }
  value_ = value;
}

void GRasterPaintImp::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GRasterPaintImp::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// ---------------------------------------------------------------------------------------------
// GRasterPaint

GRasterPaint::GRasterPaint(GBitmap bitmap, std::uint32_t key) : GPaint(key) {
  // Share counts this paint's use of the new implementation; if the nothrow allocation fails it
  // gets null, and the paint then has none: GetValue answers 0 and SetValue does nothing.
  Share(new (std::nothrow) GRasterPaintImp(bitmap));
}

GRasterPaint::GRasterPaint(const GRasterPaint& other) : GPaint(other) {
  // The copy shares the implementation rather than copying it, so SetValue through either paint
  // changes the value both report.
  Share(other.implementation_);
}

GRasterPaint& GRasterPaint::operator=(const GRasterPaint& other) {
  // Self-assignment reaches Share with the pointer already held, which returns at once, so no use
  // is released.
  GPaint::operator=(other);
  Share(other.implementation_);
  return *this;
}

GRasterPaint::~GRasterPaint() {
  LetGo(implementation_);
}

void GRasterPaint::Share(GRasterPaintImp* implementation) {
  // The new implementation gains a use before the old one loses its, and LetGo may delete the old
  // one once implementation_ no longer points to it.
  if (implementation == implementation_) {
    return;
  }
  if (implementation != nullptr) {
    implementation->AddUse();
  }
  GRasterPaintImp* old = implementation_;
  implementation_ = implementation;
  LetGo(old);
}

VEL_DEFINE_CLASS(GRasterPaint, GPaint)

bool GRasterPaint::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* paint = dynamic_cast<const GRasterPaint*>(other);
  if (paint == nullptr || other->IsA() != IsA()) {
    return false;
  }
  // Two paints without an implementation are equal; one with and one without are not.
  if (implementation_ == nullptr || paint->implementation_ == nullptr) {
    return implementation_ == paint->implementation_;
  }
  return implementation_->IsSameKey(paint->implementation_);
}

std::uint16_t GRasterPaint::AcceptAsPenPaint(GLanguagePeripheral& peripheral) {
  return peripheral.HandleRasterPenPaint(*this);
}

std::uint16_t GRasterPaint::AcceptAsBrushPaint(GLanguagePeripheral& peripheral) {
  return peripheral.HandleRasterBrushPaint(*this);
}

std::uint16_t GRasterPaint::GetValue() const {
  return implementation_ == nullptr ? 0 : implementation_->GetValue();
}

void GRasterPaint::SetValue(std::uint16_t value) {
  if (implementation_ != nullptr) {
    implementation_->SetValue(value);
  }
}

GBitmap* GRasterPaint::GetBitmap() {
  // A paint without an implementation gets a fresh one on first request; the answer is null only
  // if that allocation fails.
  if (implementation_ == nullptr) {
    Share(new (std::nothrow) GRasterPaintImp);
  }
  return implementation_ == nullptr ? nullptr : &implementation_->GetBitmap();
}

std::uint32_t GRasterPaint::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // Counts the implementation as the pointer Save writes, so its size follows RWTotalStoredSize
  // for that pointer.
  return GPaint::StoredByteCount() + vel::kClassVersionSize +
         RWTotalStoredSize(implementation_);
}

template <typename Carrier>
void GRasterPaint::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GPaint::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The implementation goes out as a collectable pointer, the form Restore reads back through
  // RWRestoredMember.
  carrier << static_cast<const RWCollectable*>(implementation_);
}

void GRasterPaint::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GRasterPaint::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GRasterPaint::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GPaint::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The implementation is kept by its count, which the restore's bookkeeping never frees: a paint
  // the failed restore made lets go of it in its destructor. A reference shares an implementation
  // only when an earlier paint of this restore holds it; one that another holder received new
  // belongs to that holder.
  RWRestoredMember member(carrier, nullptr);
  RWCollectable* object = member.Object();
  auto* implementation = dynamic_cast<GRasterPaintImp*>(object);
  // Refused: a bad carrier, an object that is not a GRasterPaintImp, a member for which
  // NamesOpenRecord answers true, or an earlier-restored implementation left with no uses.
  const bool refused =
      !vel::CarrierGood(carrier) || (object != nullptr && implementation == nullptr) ||
      member.NamesOpenRecord() ||
      (implementation != nullptr && !member.IsNew() && implementation->Uses() < 1);
  if (refused) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return;
  }
  // Keep is told kOwns for a newly made implementation and kHolds for an earlier one; Share then
  // adds this paint's use. A null object is accepted and drops any implementation this paint had.
  member.Keep(member.IsNew() ? RWHold::kOwns : RWHold::kHolds);
  Share(implementation);
}

void GRasterPaint::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GRasterPaint::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
