// GBrush and GNoBrush.
#include "framework/pipeline/GBrush.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GPaint.h"

GBrush::GBrush(GPaint* paint, std::uint32_t key) : GGraphicStateAttribute(key), paint_(paint) {}

// Self-assignment is skipped. The base part is copied first, then paint_ is set to the paint
// object the other brush holds.
GBrush& GBrush::operator=(const GBrush& other) {
  if (this != &other) {
    GGraphicStateAttribute::operator=(other);
    paint_.Set(other.paint_.Get());
  }
  return *this;
}

VEL_DEFINE_CLASS(GBrush, GGraphicStateAttribute)

RWClassID GBrush::CategoryId() const {
  return vel::classid::kGBrush;
}

// The same object always matches. Otherwise two brushes share a key only when they are of the same
// class, their base keys match and paint_.Matches accepts the other brush's paint, so brushes that
// differ only in paint are kept apart.
bool GBrush::IsSameKey(const GBaseObject* other) const {
  return other == this || (SameClass(other) && GBaseObject::IsSameKey(other) &&
                           paint_.Matches(static_cast<const GBrush&>(*other).paint_));
}

std::uint16_t GBrush::Accept(GTypedHandlers& handlers) {
  return handlers.HandleBrush(*this);
}

void GBrush::SetPaint(GPaint* paint) {
  paint_.Set(paint);
}

// This must follow the Save order below: the base part, the class version word, then the paint's
// own stored size.
std::uint32_t GBrush::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + paint_.StoredSize();
}

// Writes the base part, the version word and then the paint. Restore reads them back in the same
// order.
template <typename Carrier>
void GBrush::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GGraphicStateAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  paint_.Save(carrier);
}

void GBrush::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GBrush::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GBrush::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  // BeginRestore comes before anything is read. The paint is read only when the base part read
  // without error and the class version was accepted; otherwise paint_ stays as BeginRestore left
  // it.
  paint_.BeginRestore();
  GGraphicStateAttribute::RestoreContents(carrier);
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)paint_.Restore(carrier);
  }
}

void GBrush::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBrush::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBrush::ForgetRestoredMembers() {
  paint_.Forget();
}

VEL_DEFINE_CLASS(GNoBrush, GBrush)

bool GNoBrush::IsSameKey(const GBaseObject* other) const {
  return other == this || (SameClass(other) && GBaseObject::IsSameKey(other));
}

std::uint16_t GNoBrush::Accept(GTypedHandlers& handlers) {
  return handlers.HandleNoBrush(*this);
}

// The full GBrush form plus a second version word of GNoBrush's own, which the save and restore
// helpers below must write and read after it.
std::uint32_t GNoBrush::StoredByteCount() const {
  return GBrush::StoredByteCount() + vel::kClassVersionSize;
}

void GNoBrush::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GBrush>(*this, stream);
}

void GNoBrush::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GBrush>(*this, file);
}

void GNoBrush::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GBrush>(*this, stream);
}

void GNoBrush::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GBrush>(*this, file);
}
