// GClipToPath.
#include "framework/pipeline/GClipToPath.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

// The clip takes ownership of `path`, and its smart pointer deletes the path when it is reset or
// destroyed.
GClipToPath::GClipToPath(GPathGraphic* path,
                         std::int32_t clip_region,
                         std::int32_t fill_rule,
                         std::uint32_t key)
    : GClipAttribute(clip_region, fill_rule, key), path_(path) {}

// A copy gets its own clone of the path rather than sharing it, because each clip deletes the path
// it holds.
GClipToPath::GClipToPath(const GClipToPath& other) : GClipAttribute(other) {
  if (other.path_ != nullptr) {
    // A failed allocation leaves the copy without a path.
    path_.reset(static_cast<GPathGraphic*>(other.path_->Clone()));
  }
}

GClipToPath::~GClipToPath() = default;

VEL_DEFINE_CLASS(GClipToPath, GClipAttribute)

bool GClipToPath::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* clip = dynamic_cast<const GClipToPath*>(other);
  // Both the dynamic cast and SameClass must pass, so a subclass of GClipToPath does not match a
  // plain one.
  if (clip == nullptr || !SameClass(other) || !GClipAttribute::IsSameKey(other)) {
    return false;
  }
  // Two clips without paths match, but a path on only one side does not.
  if (path_ == nullptr || clip->path_ == nullptr) {
    return path_ == nullptr && clip->path_ == nullptr;
  }
  // When both clips have paths, they are compared by the paths' own key rules.
  return path_->IsSameKey(clip->path_.get());
}

std::uint16_t GClipToPath::Accept(GTypedHandlers& handlers) {
  return handlers.HandleClipToPath(*this);
}

bool GClipToPath::GetBounds(GRect& bounds) const {
  // Without a path there is nothing to bound, so the method returns false and leaves `bounds` as
  // it was.
  if (path_ == nullptr) {
    return false;
  }
  bounds = path_->GetBounds();
  return true;
}

std::uint32_t GClipToPath::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  return GClipAttribute::StoredByteCount() + vel::kClassVersionSize +
         RWTotalStoredSize(path_.get());
}

template <typename Carrier>
void GClipToPath::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GClipAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The path is written as a collectable pointer, which may be null. Restore reads it back through
  // RWRestoredMember.
  carrier << static_cast<const RWCollectable*>(path_.get());
}

void GClipToPath::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GClipToPath::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GClipToPath::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  // The flag is cleared first. If the restore fails early, ForgetRestoredMembers then leaves alone
  // a path that did not come from this restore.
  path_restored_ = false;
  GClipAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  RWRestoredMember member(carrier, this);
  RWCollectable* read = member.Object();
  // The clip owns its path: only a record made here, never a reference to one held elsewhere.
  GPathGraphic* path = nullptr;
  // Only framework objects are cast down to GPathGraphic, so any other collectable leaves `path`
  // null and is treated as the wrong type below.
  if (read != nullptr && GBaseObject::IsFrameworkObject(read)) {
    path = dynamic_cast<GPathGraphic*>(static_cast<GBaseObject*>(read));
  }
  // The restore fails if the carrier is bad, if a non-null record is not a path, or if the record
  // is not new, meaning it is a reference to something read earlier. In each case the member is
  // told the clip refuses the object, and the old path stays.
  if (!vel::CarrierGood(carrier) || (read != nullptr && (path == nullptr || !member.IsNew()))) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return;
  }
  // A null record is valid and means the clip has no path. The clip holds only what it actually
  // keeps.
  member.Keep(path != nullptr ? RWHold::kOwns : RWHold::kRefuses);
  // Resetting deletes any earlier path before the restored one is adopted.
  path_.reset(path);
  path_restored_ = path != nullptr;
}

void GClipToPath::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GClipToPath::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GClipToPath::ForgetRestoredMembers() {
  // Only a path that came from the last restore is dropped. A path given to the constructor or
  // copied in survives.
  if (path_restored_) {
    path_.reset();
    path_restored_ = false;
  }
}
