// GClipToPage.
#include "framework/pipeline/GClipToPage.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

VEL_DEFINE_CLASS(GClipToPage, GClipAttribute)

bool GClipToPage::IsSameKey(const GBaseObject* other) const {
  // A page clip adds no data of its own, so the class match and the base fields decide the result.
  return other == this || (SameClass(other) && GClipAttribute::IsSameKey(other));
}

std::uint16_t GClipToPage::Accept(GTypedHandlers& handlers) {
  return handlers.HandleClipToPage(*this);
}

bool GClipToPage::GetBounds(GRect& /*bounds*/) const {
  // A page clip has no rectangle of its own, so it reports no bounds and leaves `bounds`
  // untouched.
  return false;
}

std::uint32_t GClipToPage::StoredByteCount() const {
  // Only a version tag is stored beyond the base clip fields.
  return GClipAttribute::StoredByteCount() + vel::kClassVersionSize;
}

void GClipToPage::SaveContents(RWVirtualOutStream& stream) const {
  GClipAttribute::SaveContents(stream);
  // The tag is written after the base contents. This is the same order that
  // RestoreVersionAfter<GClipAttribute> reads back.
  vel::WriteClassVersion(stream);
}

void GClipToPage::SaveContents(RWBinaryFile& file) const {
  GClipAttribute::SaveContents(file);
  vel::WriteClassVersion(file);
}

void GClipToPage::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GClipAttribute>(*this, stream);
}

void GClipToPage::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GClipAttribute>(*this, file);
}
