// Restoring an embedded child list.
#include "framework/core/EmbeddedChildren.h"

#include "framework/core/GBaseObject.h"
#include "framework/core/GCountedPtrArray.h"
#include "framework/core/MPersistentComposite.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace vel {
namespace {

// Restores the next record into `children` itself. If the carrier hands back another object,
// because the record was a reference or another class, or if the carrier went bad, the list is
// cleared and the carrier fails.
template <typename Carrier>
void Restore(Carrier& carrier, MPersistentComposite& children, RWClassID child_kind) {
  RWCollectable* restored = carrier >> static_cast<RWCollectable&>(children);
  if (restored != &children || !CarrierGood(carrier)) {
    children.Clear();
    FailCarrier(carrier);
    return;
  }
  // Even one null or foreign-kind child clears the whole list, so the caller never gets a partly
  // checked list.
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    const GBaseObject* child = children.ChildAt(i);
    if (child == nullptr || !child->IsKindOf(child_kind)) {
      children.Clear();
      FailCarrier(carrier);
      return;
    }
  }
}

}  // namespace

void AddChildOfKind(MPersistentComposite& children,
                    GBaseObject* object,
                    RWClassID child_kind,
                    ChildPlace place) {
  // A null object passes this check and goes on to Prepend or Add. A refused object goes to
  // DestroyRefused together with whether `children` already holds it.
  if (object != nullptr && !object->IsKindOf(child_kind)) {
    DestroyRefused(object, children.Children().IndexOf(object) != GCountedPtrArray::kNotFound);
    return;
  }
  if (place == ChildPlace::kPrepend) {
    children.Prepend(object);
  } else {
    children.Add(object);
  }
}

// Both overloads share Restore, so stream and file restores make the same checks.
void RestoreEmbeddedChildren(RWVirtualInStream& stream,
                             MPersistentComposite& children,
                             RWClassID child_kind) {
  Restore(stream, children, child_kind);
}

void RestoreEmbeddedChildren(RWBinaryFile& file,
                             MPersistentComposite& children,
                             RWClassID child_kind) {
  Restore(file, children, child_kind);
}

}  // namespace vel
