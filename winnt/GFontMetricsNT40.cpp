// GFontMetricsNT40.
#include "winnt/GFontMetricsNT40.h"

#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"

RWClassID GFontMetricsNT40::ClassId() {
  return vel::classid::kGFontMetricsNT40;
}

RWCollectable* GFontMetricsNT40::Create() {
  return new (std::nothrow) GFontMetricsNT40;
}

RWCollectable* GFontMetricsNT40::CreateInstance() const {
  return Create();
}

RWCollectable* GFontMetricsNT40::Clone() const {
  return new (std::nothrow) GFontMetricsNT40(*this);
}

RWClassID GFontMetricsNT40::IsA() const {
  return ClassId();
}

std::uint32_t GFontMetricsNT40::StoredByteCount() const {
  return GFontMetrics::StoredByteCount() + vel::kClassVersionSize;
}

bool GFontMetricsNT40::IsKindOf(RWClassID id) const {
  return id == ClassId() || GFontMetrics::IsKindOf(id);
}

template <typename Carrier>
void GFontMetricsNT40::Restore(Carrier& carrier) {
  GFontMetrics::RestoreContents(carrier);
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
  GFontMetrics::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GFontMetricsNT40::SaveContents(RWBinaryFile& file) const {
  GFontMetrics::SaveContents(file);
  vel::WriteClassVersion(file);
}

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
