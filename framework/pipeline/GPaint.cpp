// GPaint.
#include "framework/pipeline/GPaint.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"

// Registered as abstract under GBaseObject, so only derived paints are created.
VEL_DEFINE_ABSTRACT_CLASS(GPaint, GBaseObject)

std::uint32_t GPaint::StoredByteCount() const {
  // The base object part plus one version word, exactly what the save below writes.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize;
}

void GPaint::RestoreContents(RWVirtualInStream& stream) {
  // Reads in save order: the base part, then the version word.
  vel::RestoreVersionAfter<GBaseObject>(*this, stream);
}

void GPaint::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GBaseObject>(*this, file);
}

void GPaint::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GBaseObject>(*this, stream);
}

void GPaint::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GBaseObject>(*this, file);
}
