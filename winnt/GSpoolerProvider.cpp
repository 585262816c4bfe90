// GSpoolerProvider.
#include "winnt/GSpoolerProvider.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"

VEL_DEFINE_CLASS(GSpoolerProvider, GStatusProvider)

std::uint32_t GSpoolerProvider::StoredByteCount() const {
  // The stored size is the base's size plus one class version word, which matches what
  // SaveContents writes after the base part.
  return GStatusProvider::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GSpoolerProvider::Restore(Carrier& carrier) {
  GStatusProvider::RestoreContents(carrier);
  // The version word is read only when the base restore left the carrier good. Its value is
  // discarded, so a stored word of any value is accepted.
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
  // The version word follows the base part, so Restore must read the two in this same order.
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
  // The registered name plays no part here. Without OS services no port can be made, so the caller
  // gets null.
  return services != nullptr ? services->CreateOutputPort(owner, argument, flags) : nullptr;
}

std::uint32_t GSpoolerProvider::GetProviderFlags() const {
  return vel::kSpoolerProviderFlags;
}
