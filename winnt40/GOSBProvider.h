// GOSBProvider: the store provider of the printer maker's status agent, registered by the UI
// module as "ORBAG 1.0". The agent is a separate program reached through a window of class
// "orbag" that takes the registered message "ORBAG_CLIENT_REQUEST", and through printer-data
// values that the store writes as requests and the agent overwrites with its answers. The store
// (GOSBStatusChannel) fills the printer configuration's installed options from those answers.
//
// Stored form (after the status provider's part):
//   u32  class version word, 1
//   the contents of two attribute composites (agent database objects, GPMLDescriptor)
// A restore forgets the agent's window and message id, which are looked up again on first need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStatusProvider.h"
#include "platform/PlatformTypes.h"

struct RWClassRegistration;

class GOSBProvider : public GStatusProvider {
 public:
  GOSBProvider() = default;
  GOSBProvider(const GOSBProvider& other);
  GOSBProvider& operator=(const GOSBProvider&) = delete;
  ~GOSBProvider() override = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  bool IsKindOf(RWClassID id) const override;
  // This object, or a provider whose two composites are IsSameKey.
  bool IsSameKey(const GBaseObject* other) const override;

  // A GOSBStatusChannel for the session's printer, or null when the agent cannot be reached.
  GStatusChannel* OpenStatusChannel(GDeviceSession* owner, const RWCString& registered_name,
                                    std::uint32_t flags, const RWWString* argument) override;
  // The status-store capability (vel::kProviderStatus).
  std::uint32_t GetProviderFlags() const override;
  // 1 only for exactly the status-store capability, and only when the agent can be reached.
  std::int32_t Supports(std::uint32_t flags) const override;

  // Looks up the agent's window and the message id when not known yet: true when both are known.
  bool FindAgent() const;
  // Sends the message with (3, `request`): true when the agent answered 0.
  bool SendRequest(LPARAM request) const;

  HWND AgentWindow() const { return window_; }
  UINT MessageId() const { return message_; }
  GAttributeComposite& FirstObjects() { return first_; }
  GAttributeComposite& SecondObjects() { return second_; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GOSBProvider"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Save(Carrier& carrier) const;
  template <typename Carrier>
  void Restore(Carrier& carrier);

  mutable HWND window_ = nullptr;
  mutable UINT message_ = 0;
  GAttributeComposite first_;
  GAttributeComposite second_;
};

namespace vel::velui {

// The UI module's own persistent classes, for the class factory.
const RWClassRegistration* VeluiClasses(std::size_t* count);
void RegisterVeluiClasses();
void UnregisterVeluiClasses();

}  // namespace vel::velui
