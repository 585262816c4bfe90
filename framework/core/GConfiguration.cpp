// GConfiguration: a composite that refuses an object equal to one it holds.
#include "framework/core/GConfiguration.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"

VEL_DEFINE_CLASS(GConfiguration, MPersistentComposite)

std::uint32_t GConfiguration::StoredByteCount() const {
  // Adds one class version word to the composite's count.
  return MPersistentComposite::StoredByteCount() + vel::kClassVersionSize;
}

void GConfiguration::SaveContents(RWVirtualOutStream& stream) const {
  MPersistentComposite::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GConfiguration::SaveContents(RWBinaryFile& file) const {
  MPersistentComposite::SaveContents(file);
  vel::WriteClassVersion(file);
}

void GConfiguration::RestoreContents(RWVirtualInStream& stream) {
  MPersistentComposite::RestoreContents(stream);
  // The version is read only when the composite part succeeded; its answer is not checked here.
  if (vel::CarrierGood(stream)) {
    (void)vel::ReadClassVersion(stream);
  }
}

void GConfiguration::RestoreContents(RWBinaryFile& file) {
  MPersistentComposite::RestoreContents(file);
  if (vel::CarrierGood(file)) {
    (void)vel::ReadClassVersion(file);
  }
}

void GConfiguration::Add(GBaseObject* object) {
  // A null object, or one already held as a child, is ignored without being destroyed.
  if (object == nullptr || Children().IndexOf(object) != GCountedPtrArray::kNotFound) {
    return;
  }
  // A nested GConfiguration skips the equality check; any other object is refused when its own
  // IsSameKey matches any child, and DestroyRefused deletes it only if no counted pointer holds
  // it.
  if (object->IsA() != vel::classid::kGConfiguration) {
    for (std::uint32_t i = 0; i < Count(); ++i) {
      const GBaseObject* child = ChildAt(i);
      if (child != nullptr && object->IsSameKey(child)) {
        vel::DestroyRefused(object, false);
        return;
      }
    }
  }
  MPersistentComposite::Add(object);
}
