// GJobAbort.
#include "framework/pipeline/GJobAbort.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

// ---- GJobAbort

VEL_DEFINE_CLASS(GJobAbort, GCommand)

bool GJobAbort::IsSameKey(const GBaseObject* other) const {
  // A job abort matches itself, or an object of the same class whose command part compares equal.
  // The abort has no fields of its own to compare.
  return other == this || (SameClass(other) && GCommand::IsSameKey(other));
}

std::uint16_t GJobAbort::Accept(GTypedHandlers& handlers) {
  // Double dispatch: the handler set receives this object as a GJobAbort, and its answer is
  // returned unchanged.
  return handlers.HandleJobAbort(*this);
}

std::uint32_t GJobAbort::StoredByteCount() const {
  // Only the version word is added, because the abort stores no fields of its own.
  return GCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GJobAbort::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GCommand>(*this, stream);
}

void GJobAbort::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GCommand>(*this, file);
}

void GJobAbort::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GCommand>(*this, stream);
}

void GJobAbort::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GCommand>(*this, file);
}
