// GJoint and GMiterJoint.
#include "framework/pipeline/GJoint.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"

// A joint of 0 is stored as 3, and other values are kept as given; for example, 2 stays 2.
GJoint::GJoint(std::int32_t joint, std::uint32_t key)
    : GGraphicStateAttribute(key), joint_(joint == 0 ? 3 : joint) {}

VEL_DEFINE_CLASS(GJoint, GGraphicStateAttribute)

RWClassID GJoint::CategoryId() const {
  return vel::classid::kGJoint;
}

bool GJoint::SameJoint(const GBaseObject* other) const {
  // The static_cast relies on SameClass having matched the class first. The key test is
  // GBaseObject's own, not an override from the classes in between.
  return SameClass(other) && GBaseObject::IsSameKey(other) &&
         static_cast<const GJoint&>(*other).joint_ == joint_;
}

bool GJoint::IsSameKey(const GBaseObject* other) const {
  return other == this || SameJoint(other);
}

std::uint16_t GJoint::Accept(GTypedHandlers& handlers) {
  return handlers.HandleJoint(*this);
}

std::uint32_t GJoint::StoredByteCount() const {
  // The attribute part, this class's version word, and four bytes for joint_, matching what
  // SaveFieldsAfter writes.
  return GGraphicStateAttribute::StoredByteCount() + vel::kClassVersionSize + 4;
}

void GJoint::RestoreContents(RWVirtualInStream& stream) {
  // Fields are read in the order SaveContents writes them: the base part, the version word, then
  // joint_.
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, stream, joint_);
}

void GJoint::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GGraphicStateAttribute>(*this, file, joint_);
}

void GJoint::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, stream, joint_);
}

void GJoint::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GGraphicStateAttribute>(*this, file, joint_);
}

GMiterJoint::GMiterJoint() {
  GJoint::SetJoint(0);
}

GMiterJoint::GMiterJoint(float miter_limit, std::uint32_t key)
    : GJoint(1, key), miter_limit_(miter_limit) {
  GJoint::SetJoint(0);
}

VEL_DEFINE_CLASS(GMiterJoint, GJoint)

bool GMiterJoint::IsSameKey(const GBaseObject* other) const {
  // Miter joints match only when SameJoint holds and the two limits are exactly equal as floats.
  return other == this ||
         (SameJoint(other) && static_cast<const GMiterJoint&>(*other).miter_limit_ == miter_limit_);
}

std::uint16_t GMiterJoint::Accept(GTypedHandlers& handlers) {
  return handlers.HandleMiterJoint(*this);
}

std::uint32_t GMiterJoint::StoredByteCount() const {
  // The whole GJoint record, a second version word, and four bytes for miter_limit_.
  return GJoint::StoredByteCount() + vel::kClassVersionSize + 4;
}

void GMiterJoint::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreFieldsAfter<GJoint>(*this, stream, miter_limit_);
}

void GMiterJoint::RestoreContents(RWBinaryFile& file) {
  vel::RestoreFieldsAfter<GJoint>(*this, file, miter_limit_);
}

void GMiterJoint::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveFieldsAfter<GJoint>(*this, stream, miter_limit_);
}

void GMiterJoint::SaveContents(RWBinaryFile& file) const {
  vel::SaveFieldsAfter<GJoint>(*this, file, miter_limit_);
}
