// GPageCommand, GPageStart and GPageEnd.
#include "framework/pipeline/GPageCommand.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

// ---- GPageCommand

GPageCommand::GPageCommand(GState* bundle, std::uint32_t key)
    : GCommand(vel::LevelBundle(bundle, vel::key::kPageGroup), key) {}

// Registered as abstract under GCommand: GPageCommand has no Create or Clone of its own, so only
// GPageStart and GPageEnd are ever built from a stored record.
VEL_DEFINE_ABSTRACT_CLASS(GPageCommand, GCommand)

bool GPageCommand::IsSameKey(const GBaseObject* other) const {
  // The same object is equal at once. Otherwise the class must match before the command test
  // compares the rest, so a page start and a page end with equal command parts differ.
  return other == this || (SameClass(other) && GCommand::IsSameKey(other));
}

void GPageCommand::SetGraphicBundle(GBaseObject* bundle) {
  // Goes through the shared level-bundle helper with the page group key, the same key the
  // constructor gives a new bundle, so a replaced bundle keeps the page-level key.
  vel::SetLevelBundle(*this, bundle, vel::key::kPageGroup);
}

std::uint32_t GPageCommand::StoredByteCount() const {
  // Must stay in step with SaveContents, which writes exactly one version word after the command
  // part.
  return GCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GPageCommand::SaveContents(RWVirtualOutStream& stream) const {
  // The command part first, then this class's version word; RestoreContents reads them in that
  // order, so the two change together.
  vel::SaveVersionAfter<GCommand>(*this, stream);
}

void GPageCommand::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GCommand>(*this, file);
}

void GPageCommand::RestoreContents(RWVirtualInStream& stream) {
  // Mirrors the save order: the command part, then the version word.
  vel::RestoreVersionAfter<GCommand>(*this, stream);
}

void GPageCommand::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GCommand>(*this, file);
}

// ---- GPageStart

VEL_DEFINE_CLASS(GPageStart, GPageCommand)

std::uint16_t GPageStart::Accept(GTypedHandlers& handlers) {
  // Dispatches by type: the handler set runs its page-start handling, and its result is returned
  // unchanged.
  return handlers.HandlePageStart(*this);
}

std::uint32_t GPageStart::StoredByteCount() const {
  // Each level adds its own word, so a page start stores the command part plus two version words,
  // 8 bytes in all.
  return GPageCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GPageStart::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GPageCommand>(*this, stream);
}

void GPageStart::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GPageCommand>(*this, file);
}

void GPageStart::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GPageCommand>(*this, stream);
}

void GPageStart::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GPageCommand>(*this, file);
}

// ---- GPageEnd

VEL_DEFINE_CLASS(GPageEnd, GPageCommand)

std::uint16_t GPageEnd::Accept(GTypedHandlers& handlers) {
  // Dispatches to the handler set's page-end handling and returns its result unchanged.
  return handlers.HandlePageEnd(*this);
}

std::uint32_t GPageEnd::StoredByteCount() const {
  // As for the page start: the command part plus 8.
  return GPageCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GPageEnd::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GPageCommand>(*this, stream);
}

void GPageEnd::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GPageCommand>(*this, file);
}

void GPageEnd::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GPageCommand>(*this, stream);
}

void GPageEnd::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GPageCommand>(*this, file);
}
