// GCommand: the bundle a command carries, its equality and its stored form.
#include "framework/pipeline/GCommand.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/HeldRecord.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

// The command starts with no bundle.
GCommand::GCommand(std::uint32_t key) : GBaseObject(key) {}

// The bundle is held through a counted pointer from this point on.
GCommand::GCommand(GState* bundle, std::uint32_t key) : GBaseObject(key), bundle_(bundle) {}

// The counted pointer is copied, so both commands refer to the same bundle and no clone is made.
GCommand::GCommand(const GCommand& other) : GBaseObject(other), bundle_(other.bundle_) {}

GCommand& GCommand::operator=(const GCommand& other) {
  if (this != &other) {
    GBaseObject::operator=(other);
    bundle_ = other.bundle_;
  }
  return *this;
}

GCommand::~GCommand() = default;

VEL_DEFINE_ABSTRACT_CLASS(GCommand, GBaseObject)

bool GCommand::SameClass(const GBaseObject* other) const {
  // The two classes must match exactly by IsA, and the other object must also be a command.
  return other != nullptr && other->IsA() == IsA() &&
         dynamic_cast<const GCommand*>(other) != nullptr;
}

bool GCommand::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* command = dynamic_cast<const GCommand*>(other);
  // No class-equality check is made here. Subclasses add SameClass themselves before calling this.
  if (command == nullptr || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const GBaseObject* mine = bundle_.Get();
  const GBaseObject* theirs = command->bundle_.Get();
  // The same bundle object, or no bundle on either side, counts as a match.
  if (mine == theirs) {
    return true;
  }
  // If only one command has a bundle they differ. Otherwise the bundles' own key rules decide.
  return mine != nullptr && theirs != nullptr && mine->IsSameKey(theirs);
}

GState* GCommand::GetGraphicBundle() const {
  // The cast relies on bundle_ only holding GState kinds. The constructor takes a GState*, and the
  // setters below check for kGState.
  return static_cast<GState*>(bundle_.Get());
}

void GCommand::SetGraphicBundle(GBaseObject* bundle) {
  // Passing the bundle already held does nothing, so the same object is never wrapped in a second
  // counted pointer.
  if (bundle == bundle_.Get()) {
    return;
  }
  // A non-GState object is destroyed and the current bundle is kept. In either case the caller
  // gives up the object.
  if (bundle != nullptr && !bundle->IsKindOf(vel::classid::kGState)) {
    vel::DestroyRefused(bundle, false);
    return;
  }
  bundle_ = GCountedPtr(bundle);
}

void GCommand::AssignGraphicBundle(const GCountedPtr& bundle) {
  // A null reference clears the bundle. A reference to a non-GState object is ignored and leaves
  // the bundle unchanged.
  if (bundle.Get() == nullptr || bundle->IsKindOf(vel::classid::kGState)) {
    bundle_ = bundle;
  }
}

GState* GCommand::ReleaseGraphicBundle() {
  return static_cast<GState*>(bundle_.Release());
}

void GCommand::GetGraphicBundleRef(GCountedPtr& bundle) const {
  bundle = bundle_;
}

std::uint32_t GCommand::StoredByteCount() const {
  // One size pass, so that a bundle the command's other records share is counted once.
  const vel::StoredSizeScope scope(this);
  // A null bundle is passed to RWTotalStoredSize as it is, the same way Save writes it.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(bundle_.Get());
}

template <typename Carrier>
void GCommand::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The bundle is written as a collectable pointer, which may be null.
  carrier << static_cast<const RWCollectable*>(bundle_.Get());
}

void GCommand::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GCommand::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GCommand::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  GBaseObject* bundle = nullptr;
  // The bundle is replaced only when a held record of kind kGState was restored and it differs
  // from the current one. This avoids re-wrapping an object already held.
  if (vel::RestoreHeldRecord(carrier, vel::classid::kGState, bundle) && bundle != bundle_.Get()) {
    bundle_ = GCountedPtr(bundle);
  }
}

void GCommand::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GCommand::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GCommand::ForgetRestoredMembers() {
  // After a restore the command drops its reference to the bundle.
  bundle_.Reset();
}
