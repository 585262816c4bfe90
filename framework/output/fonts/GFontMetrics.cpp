// GFontMetrics.
#include "framework/output/fonts/GFontMetrics.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWCollectable.h"
#include "rw/RWVirtualStream.h"

VEL_DEFINE_ABSTRACT_CLASS(GFontMetrics, GBaseObject)

std::uint32_t GFontMetrics::StoredByteCount() const {
  // The size counts only the class version beyond the base, which is all that SaveContents adds.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GFontMetrics::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // The version is read only if the base restore left the carrier good; its result is ignored
  // because no fields follow.
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GFontMetrics::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GFontMetrics::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GFontMetrics::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GFontMetrics::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
}

GFontMetrics* ReadFontMetricsFromStream(RWVirtualInStream& stream) {
  GFontMetrics* metrics = nullptr;
  // The pointer starts null, and whatever RestorePointer leaves in it is returned.
  RestorePointer(stream, metrics);
  return metrics;
}

GFontMetrics* ReadFontMetricsFromFile(RWBinaryFile& file) {
  GFontMetrics* metrics = nullptr;
  RestorePointer(file, metrics);
  return metrics;
}
