// GStatusProvider.
#include "framework/core/GStatusProvider.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"

VEL_DEFINE_ABSTRACT_CLASS(GStatusProvider, GBaseObject)

std::uint32_t GStatusProvider::StoredByteCount() const {
  // Only the class version word is added to the base's size; no fields of the provider's own are
  // stored.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void GStatusProvider::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // The version word is read only after a good base restore, and its result is dropped, so a
  // refused word does not stop the restore here.
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GStatusProvider::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GStatusProvider::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GStatusProvider::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GStatusProvider::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
}

// The base opens no channel: it answers null whatever the arguments, as OpenOutputChannel does.
GStatusChannel* GStatusProvider::OpenStatusChannel(GDeviceSession* /*owner*/,
                                                   const RWCString& /*registered_name*/,
                                                   std::uint32_t /*flags*/,
                                                   const RWWString* /*argument*/) {
  return nullptr;
}

GOutputPort* GStatusProvider::OpenOutputChannel(GDeviceSession* /*owner*/,
                                                const RWCString& /*registered_name*/,
                                                std::uint32_t /*flags*/,
                                                const RWWString* /*argument*/) {
  return nullptr;
}

std::int32_t GStatusProvider::Supports(std::uint32_t flags) const {
  // 1 only when every requested bit is among the provider's flags: with flags 0x5, provider flags
  // 0x7 give 1 and 0x4 give 0; flags 0 always give 1.
  return (GetProviderFlags() & flags) == flags ? 1 : 0;
}
