// GNoCommand and GNullCommand.
#include "framework/pipeline/GMarkerCommands.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

// ---- GNoCommand

VEL_DEFINE_CLASS(GNoCommand, GCommand)

bool GNoCommand::IsSameKey(const GBaseObject* other) const {
  // Identity matches at once; otherwise the other object must be of exactly this class and must
  // also match on the base command's key.
  return other == this || (SameClass(other) && GCommand::IsSameKey(other));
}

std::uint16_t GNoCommand::Accept(GTypedHandlers& /*handlers*/) {
  // No handler in the set is called, and every visit returns zero.
  return 0;
}

std::uint32_t GNoCommand::StoredByteCount() const {
  // The base command's size plus one class version word. This is exactly what SaveContents writes
  // after the base part, so the two must change together.
  return GCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GNoCommand::SaveContents(RWVirtualOutStream& stream) const {
  // The base command's contents go first and this class's version word after them; RestoreContents
  // reads them back in the same order.
  vel::SaveVersionAfter<GCommand>(*this, stream);
}

void GNoCommand::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GCommand>(*this, file);
}

void GNoCommand::RestoreContents(RWVirtualInStream& stream) {
  // Reads the base part, then this class's version word, mirroring the stream SaveContents writes.
  vel::RestoreVersionAfter<GCommand>(*this, stream);
}

void GNoCommand::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GCommand>(*this, file);
}

// ---- GNullCommand

VEL_DEFINE_CLASS(GNullCommand, GCommand)

bool GNullCommand::IsSameKey(const GBaseObject* other) const {
  // Same key rule as GNoCommand: the same object, or the same exact class with a matching base
  // command key.
  return other == this || (SameClass(other) && GCommand::IsSameKey(other));
}

std::uint16_t GNullCommand::Accept(GTypedHandlers& /*handlers*/) {
  // Nothing is dispatched to the handlers; every visit returns zero.
  return 0;
}

std::uint32_t GNullCommand::StoredByteCount() const {
  // The base size plus one version word, which must stay in step with the two SaveContents
  // overloads below.
  return GCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GNullCommand::SaveContents(RWVirtualOutStream& stream) const {
  // The base contents and then the version word, in the order both RestoreContents overloads
  // expect.
  vel::SaveVersionAfter<GCommand>(*this, stream);
}

void GNullCommand::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GCommand>(*this, file);
}

void GNullCommand::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GCommand>(*this, stream);
}

void GNullCommand::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GCommand>(*this, file);
}
