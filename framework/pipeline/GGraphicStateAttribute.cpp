// GGraphicStateAttribute.
#include "framework/pipeline/GGraphicStateAttribute.h"

#include <typeinfo>

#include "framework/core/CachedCast.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"

VEL_DEFINE_ABSTRACT_CLASS(GGraphicStateAttribute, GAttribute)

bool GGraphicStateAttribute::SameClass(const GBaseObject* other) const {
  // Null never counts as the same class.
  if (other == nullptr) {
    return false;
  }
  // An object of this very type is of this class (and a state attribute) without a look-up.
  if (&typeid(*other) == &typeid(*this)) {
    return true;
  }
  // Otherwise the class ids must match and the object must also be a GGraphicStateAttribute. An
  // object outside this family that reports the same id answers false.
  return other->IsA() == IsA() && vel::CachedCast<const GGraphicStateAttribute>(other) != nullptr;
}

std::uint32_t GGraphicStateAttribute::StoredByteCount() const {
  // The GAttribute part plus this class's version word, which the SaveContents overloads write
  // through SaveVersionAfter.
  return GAttribute::StoredByteCount() + vel::kClassVersionSize;
}

void GGraphicStateAttribute::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GAttribute>(*this, stream);
}

void GGraphicStateAttribute::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GAttribute>(*this, file);
}

void GGraphicStateAttribute::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GAttribute>(*this, stream);
}

void GGraphicStateAttribute::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GAttribute>(*this, file);
}
