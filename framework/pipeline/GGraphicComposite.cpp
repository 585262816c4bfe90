// GGraphicComposite.
#include "framework/pipeline/GGraphicComposite.h"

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

VEL_DEFINE_CLASS(GGraphicComposite, GGraphic)

bool GGraphicComposite::IsSameKey(const GBaseObject* other) const {
  // Identity answers at once. Otherwise the class must match, the command parts must compare
  // equal, and then the two child lists are compared.
  if (other == this) {
    return true;
  }
  // The cast is tested for null as well as relying on SameClass, because children_ is read through
  // it below.
  const auto* composite = dynamic_cast<const GGraphicComposite*>(other);
  return SameClass(other) && composite != nullptr && GCommand::IsSameKey(other) &&
         children_.IsSameKey(&composite->children_);
}

std::uint16_t GGraphicComposite::Accept(GTypedHandlers& /*handlers*/) {
  return 0;
}

void GGraphicComposite::MakeUnique() {
  // Children that are not commands are skipped. Each command child is made unique in list order.
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    if (auto* child = dynamic_cast<GCommand*>(children_.ChildAt(i))) {
      child->MakeUnique();
    }
  }
}

void GGraphicComposite::Add(GBaseObject* object) {
  vel::AddChildOfKind(children_, object, vel::classid::kGGraphic, vel::ChildPlace::kAppend);
}

void GGraphicComposite::AddGraphic(GGraphic* graphic) {
  children_.Add(graphic);
}

VEL_DEFINE_CHILD_LIST_EDITS(GGraphicComposite, children_)

void GGraphicComposite::Clear() {
  children_.Clear();
}

VEL_DEFINE_CHILD_QUERIES(GGraphicComposite, children_)

std::uint32_t GGraphicComposite::StoredByteCount() const {
  // The scope keeps this size pass in step with the save below: the graphic part, the version
  // word, then the list's whole object record.
  const vel::StoredSizeScope scope(this);
  return GGraphic::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(&children_);
}

template <typename Carrier>
void GGraphicComposite::Save(Carrier& carrier) const {
  // This order must match Restore: graphic part, version word, then the list record.
  const vel::SaveScope scope(this);
  GGraphic::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  children_.SaveObject(carrier);
}

void GGraphicComposite::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GGraphicComposite::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GGraphicComposite::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GGraphic::RestoreContents(carrier);
  // A failed base restore, or a version word that does not read, stops before the children are
  // read, so children_ keeps what it held.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Only graphics are children.
  vel::RestoreEmbeddedChildren(carrier, children_, vel::classid::kGGraphic);
}

void GGraphicComposite::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GGraphicComposite::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GGraphicComposite::ForgetRestoredMembers() {
  // The children are let go before the base part, the reverse of the order in which Restore reads
  // them.
  children_.Clear();
  GGraphic::ForgetRestoredMembers();
}
