// GFontMetricsNT40.
#include "winnt/GFontMetricsNT40.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"

VEL_DEFINE_CLASS(GFontMetricsNT40, GFontMetrics)

std::uint32_t GFontMetricsNT40::StoredByteCount() const {
  // The metrics' own bytes plus the class version word that SaveContents writes.
  return GFontMetrics::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GFontMetricsNT40::Restore(Carrier& carrier) {
  GFontMetrics::RestoreContents(carrier);
  // The version is read only when the metrics' part left the carrier good, and its value is
  // discarded, so any version is accepted.
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GFontMetricsNT40::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GFontMetricsNT40::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GFontMetricsNT40::SaveContents(RWVirtualOutStream& stream) const {
  // The base part first, then the version word, which is the order Restore reads them in.
  GFontMetrics::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GFontMetricsNT40::SaveContents(RWBinaryFile& file) const {
  GFontMetrics::SaveContents(file);
  vel::WriteClassVersion(file);
}

// Every argument is ignored and no output is written; glyphs and glyph keep whatever the caller
// put there.
std::int32_t GFontMetricsNT40::MapRange(void*, std::uint16_t, std::uint16_t, std::uint16_t*) {
  return 0;
}

std::int32_t GFontMetricsNT40::MapCode(void*, std::uint16_t, std::uint16_t&) {
  return 0;
}

std::int32_t GFontMetricsNT40::CodeMetrics(void*, std::int16_t, std::uint32_t, void*) {
  return 0;
}

std::int32_t GFontMetricsNT40::CodeBitmap(void*, std::int16_t, std::uint32_t, void*) {
  return 0;
}
