// GCap.
#include "framework/pipeline/GCap.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

VEL_DEFINE_CLASS(GCap, GGraphicStateAttribute)

RWClassID GCap::CategoryId() const {
  return vel::classid::kGCap;
}

// Two caps share a key only when they are of the same class, have matching base keys and hold
// equal cap_ values.
bool GCap::IsSameKey(const GBaseObject* other) const {
  return other == this || (SameClass(other) && GBaseObject::IsSameKey(other) &&
                           static_cast<const GCap&>(*other).cap_ == cap_);
}

std::uint16_t GCap::Accept(GTypedHandlers& handlers) {
  return handlers.HandleCap(*this);
}

// The 4 bytes are cap_, stored after the base part and the class version word.
std::uint32_t GCap::StoredByteCount() const {
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 4;
}

// cap_ is read after the base part, in the order SaveContents writes it.
void GCap::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, stream, cap_);
}

void GCap::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, file, cap_);
}

void GCap::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, stream, cap_);
}

void GCap::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, file, cap_);
}
