// GSpoolerProvider.
#include "winnt/GSpoolerProvider.h"

#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"

RWClassID GSpoolerProvider::ClassId() {
  return vel::classid::kGSpoolerProvider;
}

RWCollectable* GSpoolerProvider::Create() {
  return new (std::nothrow) GSpoolerProvider;
}

RWCollectable* GSpoolerProvider::CreateInstance() const {
  return Create();
}

RWCollectable* GSpoolerProvider::Clone() const {
  return new (std::nothrow) GSpoolerProvider(*this);
}

RWClassID GSpoolerProvider::IsA() const {
  return ClassId();
}

std::uint32_t GSpoolerProvider::StoredByteCount() const {
  return GStatusProvider::StoredByteCount() + vel::kClassVersionSize;
}

bool GSpoolerProvider::IsKindOf(RWClassID id) const {
  return id == vel::classid::kGSpoolerProvider || GStatusProvider::IsKindOf(id);
}

template <typename Carrier>
void GSpoolerProvider::Restore(Carrier& carrier) {
  GStatusProvider::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GSpoolerProvider::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GSpoolerProvider::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GSpoolerProvider::SaveContents(RWVirtualOutStream& stream) const {
  GStatusProvider::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GSpoolerProvider::SaveContents(RWBinaryFile& file) const {
  GStatusProvider::SaveContents(file);
  vel::WriteClassVersion(file);
}

GOutputPort* GSpoolerProvider::OpenOutputChannel(GDeviceSession* owner,
                                                 const RWCString& /*registered_name*/,
                                                 std::uint32_t flags,
                                                 const RWWString* argument) {
  GOSServices* services = GetOSServices();
  return services != nullptr ? services->CreateOutputPort(owner, argument, flags) : nullptr;
}

std::uint32_t GSpoolerProvider::GetProviderFlags() const {
  return vel::kSpoolerProviderFlags;
}
