// GClipToSingleRectangle.
#include "framework/pipeline/GClipToSingleRectangle.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/StoredRect.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

VEL_DEFINE_CLASS(GClipToSingleRectangle, GClipAttribute)

bool GClipToSingleRectangle::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* clip = dynamic_cast<const GClipToSingleRectangle*>(other);
  // Beyond the class check and the base fields, a match needs the single rectangle to be equal.
  return clip != nullptr && SameClass(other) && GClipAttribute::IsSameKey(other) &&
         rectangle_ == clip->rectangle_;
}

std::uint16_t GClipToSingleRectangle::Accept(GTypedHandlers& handlers) {
  return handlers.HandleClipToSingleRectangle(*this);
}

bool GClipToSingleRectangle::GetBounds(GRect& bounds) const {
  // This clip always has bounds, which are exactly its one rectangle.
  bounds = rectangle_;
  return true;
}

std::uint32_t GClipToSingleRectangle::StoredByteCount() const {
  // A single stored rectangle follows the version, and there is no count.
  return GClipAttribute::StoredByteCount() + vel::kClassVersionSize + vel::kStoredRectSize;
}

template <typename Carrier>
void GClipToSingleRectangle::Save(Carrier& carrier) const {
  GClipAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // Only the one rectangle follows the version, with no count before it.
  vel::WriteRect(carrier, rectangle_);
}

void GClipToSingleRectangle::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GClipToSingleRectangle::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GClipToSingleRectangle::Restore(Carrier& carrier) {
  GClipAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The rectangle is read into a local, so a failed read leaves rectangle_ as it was.
  GRect rectangle;
  if (!vel::ReadRect(carrier, rectangle)) {
    vel::FailCarrier(carrier);
    return;
  }
  rectangle_ = rectangle;
}

void GClipToSingleRectangle::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GClipToSingleRectangle::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
