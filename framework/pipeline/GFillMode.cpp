// GFillMode.
#include "framework/pipeline/GFillMode.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

VEL_DEFINE_CLASS(GFillMode, GGraphicStateAttribute)

RWClassID GFillMode::CategoryId() const {
  // The category is this class's own id.
  return vel::classid::kGFillMode;
}

bool GFillMode::IsSameKey(const GBaseObject* other) const {
  // Equal when it is the same object, or the same class with the same fill mode.
  return other == this ||
         (SameClass(other) && static_cast<const GFillMode&>(*other).fill_mode_ == fill_mode_);
}

std::uint16_t GFillMode::Accept(GTypedHandlers& handlers) {
  return handlers.HandleFillMode(*this);
}

std::uint32_t GFillMode::StoredByteCount() const {
  // The version word plus 4 bytes for the fill mode.
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 4;
}

void GFillMode::RestoreContents(RWVirtualInStream& stream) {
  // The base part is read first, then the version and the fill mode, mirroring SaveContents.
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, stream, fill_mode_);
}

void GFillMode::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, file, fill_mode_);
}

void GFillMode::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, stream, fill_mode_);
}

void GFillMode::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, file, fill_mode_);
}
