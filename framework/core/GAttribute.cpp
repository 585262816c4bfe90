// GAttribute: the enabled flag, its stored form and the base merge.
#include "framework/core/GAttribute.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"

// The root part plus 8: the class version word and the enabled flag, four bytes each, which is
// what SaveContents writes after the root part.
std::uint32_t GAttribute::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + 8;
}

template <typename Carrier>
void GAttribute::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // The enabled flag is read only when the root part left the carrier good and the version word
  // was accepted, so a failed read keeps the flag it had.
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)vel::ReadField(carrier, enabled_);
  }
}

void GAttribute::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GAttribute::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GAttribute::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  vel::WriteField(stream, enabled_);
}

void GAttribute::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  vel::WriteField(file, enabled_);
}

VEL_DEFINE_ABSTRACT_CLASS(GAttribute, GBaseObject)

std::int32_t GAttribute::UpdateFrom(GAttribute* other) {
  if (other == nullptr || !IsDifferentKey(other)) {
    return 0;
  }
  // Only the root part (key and serial number) is assigned here; the flag follows separately, and
  // its value becomes the answer, so a merge from a still pending attribute answers 1.
  GBaseObject::operator=(*other);
  enabled_ = other->enabled_;
  return enabled_;
}
