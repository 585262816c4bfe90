// GPen and GNoPen.
#include "framework/pipeline/GPen.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GPaint.h"

GPen::GPen() = default;

GPen::GPen(std::uint16_t width, GPaint* paint, std::uint32_t key)
    : GGraphicStateAttribute(key), width_(width), paint_(paint) {}

GPen::GPen(const GPen& other) = default;

// The defaulted copy constructor copies paint_ as a member, while assignment hands it the other
// pen's paint through Set, as SetPaint does; self-assignment is skipped.
GPen& GPen::operator=(const GPen& other) {
  if (this != &other) {
    GGraphicStateAttribute::operator=(other);
    width_ = other.width_;
    paint_.Set(other.paint_.Get());
  }
  return *this;
}

VEL_DEFINE_CLASS(GPen, GGraphicStateAttribute)

RWClassID GPen::CategoryId() const {
  return vel::classid::kGPen;
}

std::uint16_t GPen::Accept(GTypedHandlers& handlers) {
  return handlers.HandlePen(*this);
}

bool GPen::SamePen(const GBaseObject* other) const {
  // The static_cast below relies on SameClass having matched other's class; the base comparison
  // covers the key before width and paint are compared.
  if (!SameClass(other) || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& pen = static_cast<const GPen&>(*other);
  return pen.width_ == width_ && paint_.Matches(pen.paint_);
}

bool GPen::IsSameKey(const GBaseObject* other) const {
  return other == this || SamePen(other);
}

std::uint16_t GPen::SetWidth(std::uint16_t width) {
  width_ = width;
  return width_;
}

void GPen::SetPaint(GPaint* paint) {
  paint_.Set(paint);
}

// The 2 is width_, written by WriteField before paint_ saves itself; paint_.StoredSize() must
// agree with what paint_.Save writes.
std::uint32_t GPen::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 2 +
         paint_.StoredSize();
}

template <typename Carrier>
void GPen::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GGraphicStateAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, width_);
  paint_.Save(carrier);
}

void GPen::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPen::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GPen::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  // BeginRestore runs before anything is read, so it is called even when the base restore or the
  // class version check fails and returns early.
  paint_.BeginRestore();
  GGraphicStateAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The width is read into a local and stored only when paint_.Restore succeeds, so a failed paint
  // restore leaves the old width in place.
  std::uint16_t width = 0;
  if (!vel::ReadField(carrier, width)) {
    vel::FailCarrier(carrier);
    return;
  }
  if (paint_.Restore(carrier)) {
    width_ = width;
  }
}

void GPen::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPen::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GPen::ForgetRestoredMembers() {
  paint_.Forget();
}

// The default GNoPen has width 0 and key 0, while the keyed one has width 1; neither has a paint.
GNoPen::GNoPen() : GPen(0, nullptr, 0) {}

GNoPen::GNoPen(std::uint32_t key) : GPen(1, nullptr, key) {}

VEL_DEFINE_CLASS(GNoPen, GPen)

bool GNoPen::IsSameKey(const GBaseObject* other) const {
  // Beyond SamePen, this pen must itself have no paint, so a GNoPen given a paint through SetPaint
  // matches nothing but itself.
  return other == this || (SamePen(other) && GetPaint() == nullptr);
}

std::uint16_t GNoPen::Accept(GTypedHandlers& handlers) {
  return handlers.HandleNoPen(*this);
}

// One class version more than GPen, matching the extra version that SaveVersionAfter<GPen> and
// RestoreVersionAfter<GPen> handle.
std::uint32_t GNoPen::StoredByteCount() const {
  return GPen::StoredByteCount() + vel::kClassVersionSize;
}

void GNoPen::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GPen>(*this, stream);
}

void GNoPen::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GPen>(*this, file);
}

void GNoPen::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GPen>(*this, stream);
}

void GNoPen::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GPen>(*this, file);
}
