// GColor.
#include "framework/pipeline/GColor.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"

VEL_DEFINE_ABSTRACT_CLASS(GColor, GBaseObject)

std::uint32_t GColor::StoredByteCount() const {
  // The abstract color adds nothing but a version tag to the base object's stored size.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize;
}

void GColor::RestoreContents(RWVirtualInStream& stream) {
  // This restore pairs with SaveContents below: base contents first, then the version tag.
  vel::RestoreVersionAfter<GBaseObject>(*this, stream);
}

void GColor::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GBaseObject>(*this, file);
}

void GColor::SaveContents(RWVirtualOutStream& stream) const {
  // The save order must match RestoreContents above, with the base contents first and then the
  // version tag.
  vel::SaveVersionAfter<GBaseObject>(*this, stream);
}

void GColor::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GBaseObject>(*this, file);
}
