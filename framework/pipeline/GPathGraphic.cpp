// GPathGraphic.
#include "framework/pipeline/GPathGraphic.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GShapeGraphic.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

// Identity answers true at once; otherwise other must be a GPathGraphic of the same class with the
// same closed_, and only then does GGraphicComposite::IsSameKey compare the rest.
VEL_DEFINE_CLASS(GPathGraphic, GGraphicComposite)

bool GPathGraphic::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* path = dynamic_cast<const GPathGraphic*>(other);
  return path != nullptr && SameClass(other) && closed_ == path->closed_ &&
         GGraphicComposite::IsSameKey(other);
}

GIterator* GPathGraphic::CreateIterator() const {
  // Allocated with nothrow new, so the answer is null when allocation fails.
  return new (std::nothrow) GNullIterator;
}

std::uint16_t GPathGraphic::Accept(GTypedHandlers& handlers) {
  return handlers.HandlePathGraphic(*this);
}

GRect GPathGraphic::GetBounds() const {
  GRect bounds;
  // found starts false so the first shape found replaces bounds instead of being united with it;
  // with no shape among the segments, bounds stays as GRect default-constructs it.
  bool found = false;
  UniteBounds(bounds, found);
  return bounds;
}

void GPathGraphic::UniteBounds(GRect& bounds, bool& found) const {
  for (std::uint32_t i = 0; i < Children().Count(); ++i) {
    const GBaseObject* segment = Children().ChildAt(i);
    // A nested path passes the same bounds and found down, so shapes at any depth unite into one
    // rectangle.
    if (const auto* path = dynamic_cast<const GPathGraphic*>(segment)) {
      path->UniteBounds(bounds, found);
      continue;
    }
    const auto* shape = dynamic_cast<const GShapeGraphic*>(segment);
    // Segments that are neither paths nor shapes add nothing to the bounds.
    if (shape == nullptr) {
      continue;
    }
    if (found) {
      vel::Unite(bounds, shape->GetBounds());
    } else {
      bounds = shape->GetBounds();
      found = true;
    }
  }
}

// Kept in step with Save: the composite's bytes, the class version, then 4 for what WriteField
// writes for closed_; changing one needs the other.
std::uint32_t GPathGraphic::StoredByteCount() const {
  return GGraphicComposite::StoredByteCount() + vel::kClassVersionSize + 4;
}

template <typename Carrier>
void GPathGraphic::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GGraphicComposite::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, closed_);
}

void GPathGraphic::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPathGraphic::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GPathGraphic::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GGraphicComposite::RestoreContents(carrier);
  // Fields are read in Save's order. A failed base restore or a missing class version returns with
  // closed_ unchanged, and an unreadable closed_ marks the carrier failed.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  if (!vel::ReadField(carrier, closed_)) {
    vel::FailCarrier(carrier);
  }
}

void GPathGraphic::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPathGraphic::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
