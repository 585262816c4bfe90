// GCommandComposite.
#include "framework/pipeline/GCommandComposite.h"

#include "framework/core/ChildQueries.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/EmbeddedChildren.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

VEL_DEFINE_CLASS(GCommandComposite, GCommand)

bool GCommandComposite::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* composite = dynamic_cast<const GCommandComposite*>(other);
  // Composites match only if their child lists match as well as the command fields.
  return SameClass(other) && composite != nullptr && GCommand::IsSameKey(other) &&
         children_.IsSameKey(&composite->children_);
}

std::uint16_t GCommandComposite::Accept(GTypedHandlers& /*handlers*/) {
  // A composite has no handler of its own, so it returns 0 without calling `handlers`.
  return 0;
}

void GCommandComposite::MakeUnique() {
  // Each command child is made unique in turn, and children that are not commands are skipped.
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    if (auto* child = dynamic_cast<GCommand*>(children_.ChildAt(i))) {
      child->MakeUnique();
    }
  }
}

void GCommandComposite::Add(GBaseObject* object) {
  // Children are limited to the kGCommand kind and added at the end.
  vel::AddChildOfKind(children_, object, vel::classid::kGCommand, vel::ChildPlace::kAppend);
}

void GCommandComposite::Prepend(GBaseObject* object) {
  // This works like Add but puts the child in front.
  vel::AddChildOfKind(children_, object, vel::classid::kGCommand, vel::ChildPlace::kPrepend);
}

VEL_DEFINE_CHILD_LIST_EDITS(GCommandComposite, children_)

VEL_DEFINE_CHILD_QUERIES(GCommandComposite, children_)

std::uint32_t GCommandComposite::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  return GCommand::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(&children_);
}

template <typename Carrier>
void GCommandComposite::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GCommand::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The child list is saved embedded in this record, not as a pointer to a separate one.
  children_.SaveObject(carrier);
}

void GCommandComposite::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GCommandComposite::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GCommandComposite::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GCommand::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Only commands are children.
  vel::RestoreEmbeddedChildren(carrier, children_, vel::classid::kGCommand);
}

void GCommandComposite::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GCommandComposite::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GCommandComposite::ForgetRestoredMembers() {
  // The children are cleared first, and then the base drops the bundle reference.
  children_.Clear();
  GCommand::ForgetRestoredMembers();
}
