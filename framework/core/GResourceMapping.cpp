// GResourceMapping.
#include "framework/core/GResourceMapping.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"

VEL_DEFINE_CLASS(GResourceMapping, GBaseObject)

std::uint32_t GResourceMapping::StoredByteCount() const {
  // Twelve bytes are added to the base count for what Save writes after the base contents.
  return GBaseObject::StoredByteCount() + 12;
}

template <typename Carrier>
void GResourceMapping::Save(Carrier& carrier) const {
  // Order matters: base contents, then the class version, then string id, devmode id and item id;
  // Restore reads them back in exactly this order, so reordering breaks stored data.
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, string_id_);
  vel::WriteField(carrier, devmode_id_);
  vel::WriteField(carrier, item_id_);
}

void GResourceMapping::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GResourceMapping::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GResourceMapping::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // When the base restore failed or the version is not accepted, the three ids are left as they
  // were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Reads stop at the first failure, which marks the carrier failed; ids read before it keep their
  // new values.
  if (!vel::ReadField(carrier, string_id_) || !vel::ReadField(carrier, devmode_id_) ||
      !vel::ReadField(carrier, item_id_)) {
    vel::FailCarrier(carrier);
  }
}

void GResourceMapping::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GResourceMapping::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

bool GResourceMapping::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // Equal keys need the same class, an equal base key and all three ids equal.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& mapping = static_cast<const GResourceMapping&>(*other);
  return string_id_ == mapping.string_id_ && devmode_id_ == mapping.devmode_id_ &&
         item_id_ == mapping.item_id_;
}
