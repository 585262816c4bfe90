// GRasterOperation.
#include "framework/pipeline/GRasterOperation.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

VEL_DEFINE_CLASS(GRasterOperation, GGraphicStateAttribute)

RWClassID GRasterOperation::CategoryId() const {
  return vel::classid::kGRasterOperation;
}

bool GRasterOperation::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The static_cast relies on SameClass; only rop_ and mode_ are compared, with no base key
  // comparison.
  if (!SameClass(other)) {
    return false;
  }
  const auto& operation = static_cast<const GRasterOperation&>(*other);
  return operation.rop_ == rop_ && operation.mode_ == mode_;
}

std::uint16_t GRasterOperation::Accept(GTypedHandlers& handlers) {
  return handlers.HandleRasterOperation(*this);
}

// The 2 and 4 are the stored sizes of rop_ and mode_, in the order SaveFieldsAfter writes them.
std::uint32_t GRasterOperation::StoredByteCount() const {
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 2 + 4;
}

// RestoreFieldsAfter must list rop_ and mode_ in the same order as SaveContents.
void GRasterOperation::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, stream, rop_, mode_);
}

void GRasterOperation::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, file, rop_, mode_);
}

void GRasterOperation::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, stream, rop_, mode_);
}

void GRasterOperation::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, file, rop_, mode_);
}
