// GClipAttribute.
#include "framework/pipeline/GClipAttribute.h"

#include <typeinfo>

#include "framework/core/CachedCast.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

VEL_DEFINE_ABSTRACT_CLASS(GClipAttribute, GGraphicStateAttribute)

RWClassID GClipAttribute::CategoryId() const {
  return ClassId();
}

// Comparing an object with itself matches at once, without any cast.
bool GClipAttribute::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // An object of this very type (the common case: two clips of a kind) needs no look-up.
  const auto* clip = other != nullptr && &typeid(*other) == &typeid(*this)
                         ? static_cast<const GClipAttribute*>(other)
                         : vel::CachedCast<const GClipAttribute>(other);
  // Only the common key, the fill rule and the clip region are compared here. Subclasses compare
  // their own data, and each calls this after its own class check.
  return clip != nullptr && GBaseObject::IsSameKey(other) && fill_rule_ == clip->fill_rule_ &&
         clip_region_ == clip->clip_region_;
}

std::uint32_t GClipAttribute::StoredByteCount() const {
  // The 8 covers the two 32-bit fields, fill_rule_ and clip_region_, that Save writes after the
  // version. This count must change along with Save and Restore.
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 8;
}

template <typename Carrier>
void GClipAttribute::Save(Carrier& carrier) const {
  // The stored order is base contents, class version, fill rule, clip region. Restore reads the
  // fields back in exactly this order.
  GGraphicStateAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, fill_rule_);
  vel::WriteField(carrier, clip_region_);
}

void GClipAttribute::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GClipAttribute::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GClipAttribute::Restore(Carrier& carrier) {
  GGraphicStateAttribute::RestoreContents(carrier);
  // If the base restore or the version read fails, the method returns with the fields unchanged
  // and the carrier's state as the lower layer left it.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The values are read into locals so that a short read cannot leave one field new and the other
  // old.
  std::int32_t fill_rule = 0;
  std::int32_t clip_region = 0;
  if (!vel::ReadField(carrier, fill_rule) || !vel::ReadField(carrier, clip_region)) {
    // A missing field marks the carrier failed, so every caller further up sees the damage.
    vel::FailCarrier(carrier);
    return;
  }
  fill_rule_ = fill_rule;
  clip_region_ = clip_region;
}

void GClipAttribute::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GClipAttribute::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
