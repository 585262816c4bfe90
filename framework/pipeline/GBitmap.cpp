// GBitmap: sharing the implementation, forwarding to it, and the stored form.
#include "framework/pipeline/GBitmap.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/rwstore.h"

namespace {

// Drops one use of `implementation` and deletes it once the count ReleaseUse returns falls below
// 1; a null pointer is ignored, so empty handles can call it freely.
void LetGo(GBitmapImp* implementation) {
  if (implementation != nullptr && implementation->ReleaseUse() < 1) {
    delete implementation;
  }
}

}  // namespace

GBitmap::GBitmap(std::int32_t owns_data, std::uint8_t* data, std::uint32_t data_size,
                 std::uint8_t alignment, GPoint top_left, GPoint bottom_right,
                 std::uint8_t bits_per_pixel, std::uint8_t planes, std::int32_t compressed,
                 GPaletteTable* palette, std::int32_t bottom_up, std::int32_t has_masks,
                 std::uint32_t red_mask, std::uint32_t green_mask, std::uint32_t blue_mask,
                 std::uint16_t segment_step, std::uint16_t rows_per_segment,
                 std::uint32_t segment_info) {
  // With nothrow new a failed allocation gives null, and Share(nullptr) on a handle that starts
  // empty returns at once, leaving IsNull true rather than throwing.
  Share(new (std::nothrow) GBitmapImp(owns_data, data, data_size, alignment, top_left,
                                      bottom_right, bits_per_pixel, planes, compressed, palette,
                                      bottom_up, has_masks, red_mask, green_mask, blue_mask,
                                      segment_step, rows_per_segment, segment_info));
}

// The handle takes one use of its own through Share; the caller's pointer is not counted, so it
// must not delete what it passed.
GBitmap::GBitmap(GBitmapImp* implementation) {
  Share(implementation);
}

// implementation_ starts null from its member initializer, so Share here only adds a use and has
// nothing to let go.
GBitmap::GBitmap(const GBitmap& other) : GBaseObject(other) {
  Share(other.implementation_);
}

GBitmap& GBitmap::operator=(const GBitmap& other) {
  // Skipping self-assignment also skips the base-class assignment; Share would return early anyway
  // on the same pointer.
  if (this == &other) {
    return *this;
  }
  GBaseObject::operator=(other);
  Share(other.implementation_);
  return *this;
}

GBitmap::~GBitmap() {
  LetGo(implementation_);
}

// An implementation already held returns early, so the count is left unchanged. Otherwise the new
// one gains its use before the old one can be deleted.
void GBitmap::Share(GBitmapImp* implementation) {
  if (implementation == implementation_) {
    return;
  }
  if (implementation != nullptr) {
    implementation->AddUse();
  }
  LetGo(implementation_);
  implementation_ = implementation;
}

void GBitmap::MakeUnique() {
  if (implementation_ == nullptr) {
    return;
  }
  // A shared implementation is cloned and the clone is taken in its place; the other handles keep
  // the original. If the clone fails or is not a GBitmapImp, this handle stays shared.
  if (implementation_->Uses() > 1) {
    auto* own = dynamic_cast<GBitmapImp*>(implementation_->Clone());
    if (own == nullptr) {
      return;
    }
    Share(own);
    return;
  }
  // Sole user: the implementation is made to own its pixels in place, with no copy of the object.
  implementation_->MakeOwnCopy();
}

VEL_DEFINE_CLASS(GBitmap, GBaseObject)

std::uint32_t GBitmap::StoredByteCount() const {
  // The root part, the class version word and the implementation reference, in the order Save
  // writes them.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize +
         RWTotalStoredSize(implementation_);
}

bool GBitmap::IsSameKey(const GBaseObject* other) const {
  // Checking IsA first is what makes the static_cast below valid. Two empty handles compare equal
  // through the pointer test that follows.
  if (other == nullptr || other->IsA() != IsA()) {
    return false;
  }
  const GBitmapImp* theirs = static_cast<const GBitmap*>(other)->implementation_;
  if (implementation_ == theirs) {
    return true;
  }
  if (implementation_ == nullptr || theirs == nullptr) {
    return false;
  }
  return implementation_->IsSameKey(theirs);
}

template <typename Carrier>
void GBitmap::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // A bad carrier or a version word that does not read stops here, before the held implementation
  // is touched.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The old implementation is let go before the reference is read, so any failure below leaves an
  // empty handle.
  Share(nullptr);
  // The implementation is kept by its use count, which the restore's bookkeeping never frees: a
  // failed handle lets go of it in its own destructor. A reference shares one that an earlier
  // handle of this restore holds; one that another holder received new (a collection, which
  // frees it itself) is refused, or both would free it.
  RWRestoredMember member(carrier, nullptr);
  if (!vel::CarrierGood(carrier)) {
    return;
  }
  RWCollectable* object = member.Object();
  auto* implementation = dynamic_cast<GBitmapImp*>(object);
  // Refused: an object that is not a GBitmapImp, a reference to a record still being restored, or
  // a reference to an implementation with no uses, which another holder received new and would
  // free itself.
  if ((object != nullptr && implementation == nullptr) || member.NamesOpenRecord() ||
      (implementation != nullptr && !member.IsNew() && implementation->Uses() < 1)) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return;
  }
  // The first appearance of the implementation is owned through its use count, and later
  // references in the same restore only hold it; Share then adds this handle's use.
  member.Keep(member.IsNew() ? RWHold::kOwns : RWHold::kHolds);
  Share(implementation);
}

void GBitmap::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmap::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

template <typename Carrier>
void GBitmap::Save(Carrier& carrier) const {
  // Written in the order Restore reads: root part, version word, then the implementation as a
  // collectable reference, which may be the nil object.
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  carrier << static_cast<const RWCollectable*>(implementation_);
}

void GBitmap::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GBitmap::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// ---------------------------------------------------------------------------------------------
// Forwarding

void GBitmap::GetBounds(GRect& bounds) const {
  // Reset first, so an empty handle reports an empty rectangle rather than leaving the caller's
  // value in place.
  bounds = GRect{};
  if (implementation_ != nullptr) {
    implementation_->GetBounds(bounds);
  }
}

std::uint8_t GBitmap::GetBitsPerPixel() const {
  return implementation_ == nullptr ? 0 : implementation_->GetBitsPerPixel();
}

std::uint32_t GBitmap::GetRowByteCount(std::int32_t left, std::int32_t right) const {
  return implementation_ == nullptr ? 0 : implementation_->GetRowByteCount(left, right);
}

std::uint32_t GBitmap::GetRow(std::uint8_t* buffer, std::int32_t left, std::int32_t right,
                              std::int32_t row, std::int32_t grey) const {
  return implementation_ == nullptr ? 0
                                    : implementation_->GetRow(buffer, left, right, row, grey);
}

std::uint32_t GBitmap::GetWorkingSize() {
  return implementation_ == nullptr ? 0 : implementation_->GetWorkingSize();
}

bool GBitmap::HasDoubleWorkingSize() const {
  return implementation_ != nullptr && implementation_->HasDoubleWorkingSize();
}

bool GBitmap::IsSegmented() const {
  return implementation_ != nullptr && implementation_->IsSegmented();
}

const std::uint8_t* GBitmap::GetData() const {
  return implementation_ == nullptr ? nullptr : implementation_->GetData();
}

std::uint32_t GBitmap::GetDataSize() const {
  return implementation_ == nullptr ? 0 : implementation_->GetDataSize();
}

std::uint8_t GBitmap::GetAlignment() const {
  return implementation_ == nullptr ? 0 : implementation_->GetAlignment();
}

std::uint8_t GBitmap::GetFormatByte() const {
  return implementation_ == nullptr ? 0 : implementation_->GetFormatByte();
}

std::int32_t GBitmap::GetBottomUp() const {
  return implementation_ == nullptr ? 0 : implementation_->GetBottomUp();
}

std::int32_t GBitmap::GetHasMasks() const {
  return implementation_ == nullptr ? 0 : implementation_->GetHasMasks();
}

std::uint16_t GBitmap::GetRowsPerSegment() const {
  return implementation_ == nullptr ? 0 : implementation_->GetRowsPerSegment();
}

std::uint32_t GBitmap::GetSegmentInfo() const {
  return implementation_ == nullptr ? 0 : implementation_->GetSegmentInfo();
}

std::uint16_t GBitmap::GetSegmentStep() const {
  return implementation_ == nullptr ? 0 : implementation_->GetSegmentStep();
}

const GPaletteTable* GBitmap::GetPalette() const {
  return implementation_ == nullptr ? nullptr : implementation_->GetPalette();
}

std::uint32_t GBitmap::GetRedMask() const {
  return implementation_ == nullptr ? 0 : implementation_->GetRedMask();
}

std::uint32_t GBitmap::GetGreenMask() const {
  return implementation_ == nullptr ? 0 : implementation_->GetGreenMask();
}

std::uint32_t GBitmap::GetBlueMask() const {
  return implementation_ == nullptr ? 0 : implementation_->GetBlueMask();
}
