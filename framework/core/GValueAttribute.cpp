// GValueAttribute.
#include "framework/core/GValueAttribute.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"

VEL_DEFINE_CLASS(GValueAttribute, GAttribute)

RWClassID GValueAttribute::CategoryId() const {
  // ClassId is static, so this names GValueAttribute's id whatever the object's own class, unless
  // a subclass overrides CategoryId.
  return ClassId();
}

std::uint32_t GValueAttribute::StoredByteCount() const {
  // 6 bytes: the u32 class version word and the u16 value.
  return GAttribute::StoredByteCount() + 6;
}

template <typename Carrier>
void GValueAttribute::Restore(Carrier& carrier) {
  GAttribute::RestoreContents(carrier);
  // The value is read only after a good base restore and an accepted version word; otherwise it
  // keeps its old value.
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)vel::ReadField(carrier, value_);
  }
}

void GValueAttribute::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GValueAttribute::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GValueAttribute::SaveContents(RWVirtualOutStream& stream) const {
  GAttribute::SaveContents(stream);
  vel::WriteClassVersion(stream);
  vel::WriteField(stream, value_);
}

void GValueAttribute::SaveContents(RWBinaryFile& file) const {
  GAttribute::SaveContents(file);
  vel::WriteClassVersion(file);
  vel::WriteField(file, value_);
}

bool GValueAttribute::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The class check guards the cast; then the key through GAttribute, then the value.
  return other != nullptr && other->IsA() == IsA() && GAttribute::IsSameKey(other) &&
         static_cast<const GValueAttribute*>(other)->value_ == value_;
}

std::uint16_t GValueAttribute::Accept(GTypedHandlers& handlers) {
  return handlers.HandleValueAttribute(*this);
}
