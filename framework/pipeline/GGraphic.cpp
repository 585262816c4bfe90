// GGraphic.
#include "framework/pipeline/GGraphic.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

// Files the bundle through this class's own SetGraphicBundle. A null bundle leaves the command
// with none, and an object that is not a GGraphicBundle is refused and destroyed. A bundle is
// rekeyed to kGraphicsGroup.
GGraphic::GGraphic(GGraphicBundle* bundle, std::uint32_t key) : GCommand(key) {
  GGraphic::SetGraphicBundle(bundle);
}

VEL_DEFINE_ABSTRACT_CLASS(GGraphic, GCommand)

void GGraphic::SetGraphicBundle(GBaseObject* bundle) {
  // Null clears the bundle. The bundle already held is passed on without being rekeyed, so a key a
  // command gave it stays.
  if (bundle == nullptr || bundle == GetGraphicBundle()) {
    GCommand::SetGraphicBundle(bundle);
    return;
  }
  // Anything that is not a bundle is destroyed rather than filed, and this code leaves the current
  // bundle untouched.
  if (!bundle->IsKindOf(vel::classid::kGGraphicBundle)) {
    vel::DestroyRefused(bundle, false);
    return;
  }
  bundle->SetKey(vel::key::kGraphicsGroup);
  GCommand::SetGraphicBundle(bundle);
}

void GGraphic::AssignGraphicBundle(const GCountedPtr& bundle) {
  // Unlike SetGraphicBundle, a counted reference to a non-bundle is ignored rather than destroyed,
  // and an accepted bundle is not rekeyed.
  if (bundle.Get() == nullptr || bundle->IsKindOf(vel::classid::kGGraphicBundle)) {
    GCommand::AssignGraphicBundle(bundle);
  }
}

std::uint32_t GGraphic::StoredByteCount() const {
  // Only the version word is added on top of the command part.
  return GCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GGraphic::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GCommand>(*this, stream);
}

void GGraphic::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GCommand>(*this, file);
}

void GGraphic::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GCommand>(*this, stream);
}

void GGraphic::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GCommand>(*this, file);
}
