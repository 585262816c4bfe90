// GSpoolerProvider: the render module's one provider of output channels, registered with the
// provider registry under "Basic Spooler" while the module is enabled. Each channel it opens is a
// spooler port for the asking device session, made by the services' CreateOutputPort.
//
// Capability flags 3, so it answers every output request that asks for no more than bits 1 and 2
// (requests with flags 0 included) and no status request.
//
// Stored form (after the status provider's part):
//   u32  class version word, 1
#pragma once

#include <cstdint>

#include "framework/core/GStatusProvider.h"

namespace vel {
// The name the module registers its provider under.
inline constexpr const char kSpoolerProviderName[] = "Basic Spooler";
inline constexpr std::uint32_t kSpoolerProviderFlags = 3;
}  // namespace vel

class GSpoolerProvider : public GStatusProvider {
 public:
  GSpoolerProvider() = default;
  explicit GSpoolerProvider(std::uint32_t key) : GStatusProvider(key) {}

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  // The status provider's size + 4.
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 953 and the status provider's ids.
  bool IsKindOf(RWClassID id) const override;

  // A new spooler port for `owner` (the services' CreateOutputPort), owned by the caller; null
  // without services or when memory is short.
  GOutputPort* OpenOutputChannel(GDeviceSession* owner,
                                 const RWCString& registered_name,
                                 std::uint32_t flags,
                                 const RWWString* argument) override;
  // 3.
  std::uint32_t GetProviderFlags() const override;

  static RWClassID ClassId();
  static const char* ClassName() { return "GSpoolerProvider"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Restore(Carrier& carrier);
};
