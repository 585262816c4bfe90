// GRectangleGraphic.
#include "framework/pipeline/GRectangleGraphic.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

VEL_DEFINE_CLASS(GRectangleGraphic, GShapeGraphic)

std::uint16_t GRectangleGraphic::Accept(GTypedHandlers& handlers) {
  return handlers.HandleRectangleGraphic(*this);
}

// The stored form is the shape's stored form followed by one class version, so the count adds only
// kClassVersionSize; each save and restore below must keep to exactly that layout.
std::uint32_t GRectangleGraphic::StoredByteCount() const {
  return GShapeGraphic::StoredByteCount() + vel::kClassVersionSize;
}

// The stream and file saves both go through SaveVersionAfter with the shape as base; a change to
// one must be matched in the other, in StoredByteCount and in both restores.
void GRectangleGraphic::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GShapeGraphic>(*this, stream);
}

void GRectangleGraphic::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GShapeGraphic>(*this, file);
}

void GRectangleGraphic::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GShapeGraphic>(*this, stream);
}

void GRectangleGraphic::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GShapeGraphic>(*this, file);
}
