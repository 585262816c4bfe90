// GOSBProvider and the UI module's class table.
#include "winnt40/GOSBProvider.h"

#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GDeviceSession.h"
#include "platform/win32/user/winuser.h"
#include "rw/RWFactory.h"
#include "winnt40/GOSBStatusChannel.h"
#include "winnt40/GPMLDescriptor.h"

namespace {

// Implements the status agent's store provider and the UI module's class table. The provider finds
// the agent's window by class and registers the agent's message on first need, and it caches both
// in mutable fields. OpenStatusChannel, Supports and SendRequest each go through FindAgent first.
// Persistence writes the base provider's part, a class version word and the two composites in that
// order, and a restore reads them in the same order.
constexpr char16_t kAgentClass[] = u"orbag";
constexpr char16_t kAgentMessage[] = u"ORBAG_CLIENT_REQUEST";
// Every request is sent with this value as wparam and the request code as lparam.
constexpr WPARAM kClientRequest = 3;

}  // namespace

GOSBProvider::GOSBProvider(const GOSBProvider& other)
    : GStatusProvider(other), first_(other.first_), second_(other.second_) {}

RWClassID GOSBProvider::ClassId() { return vel::classid::kGOSBProvider; }

// The nothrow form answers null instead of throwing when allocation fails.
RWCollectable* GOSBProvider::Create() { return new (std::nothrow) GOSBProvider; }

RWCollectable* GOSBProvider::CreateInstance() const { return Create(); }

RWCollectable* GOSBProvider::Clone() const { return new (std::nothrow) GOSBProvider(*this); }

RWClassID GOSBProvider::IsA() const { return ClassId(); }

bool GOSBProvider::IsKindOf(RWClassID id) const {
  return id == ClassId() || GStatusProvider::IsKindOf(id);
}

bool GOSBProvider::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The classes must match exactly, and the two composites then decide the match.
  if (other == nullptr || other->IsA() != IsA()) {
    return false;
  }
  const auto* provider = static_cast<const GOSBProvider*>(other);
  return first_.IsSameKey(&provider->first_) && second_.IsSameKey(&provider->second_);
}

std::uint32_t GOSBProvider::StoredByteCount() const {
  // The count follows Save's order: base part, version word, then each composite.
  return GStatusProvider::StoredByteCount() + vel::kClassVersionSize + first_.StoredByteCount() +
         second_.StoredByteCount();
}

template <typename Carrier>
void GOSBProvider::Save(Carrier& carrier) const {
  GStatusProvider::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  first_.SaveContents(carrier);
  second_.SaveContents(carrier);
}

void GOSBProvider::SaveContents(RWVirtualOutStream& stream) const { Save(stream); }

void GOSBProvider::SaveContents(RWBinaryFile& file) const { Save(file); }

template <typename Carrier>
void GOSBProvider::Restore(Carrier& carrier) {
  // Clearing the cache makes the restored object search for the agent again instead of keeping a
  // window from before.
  window_ = nullptr;
  message_ = 0;
  GStatusProvider::RestoreContents(carrier);
  // When the base part or the version word fails to read, both composites are left unrestored.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  first_.RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    second_.RestoreContents(carrier);
  }
}

void GOSBProvider::RestoreContents(RWVirtualInStream& stream) { Restore(stream); }

void GOSBProvider::RestoreContents(RWBinaryFile& file) { Restore(file); }

GStatusChannel* GOSBProvider::OpenStatusChannel(GDeviceSession* owner,
                                                const RWCString& /*registered_name*/,
                                                std::uint32_t /*flags*/,
                                                const RWWString* /*argument*/) {
  if (owner == nullptr || !FindAgent()) {
    return nullptr;
  }
  return new (std::nothrow) GOSBStatusChannel(this, owner);
}

std::uint32_t GOSBProvider::GetProviderFlags() const { return vel::kProviderStatus; }

std::int32_t GOSBProvider::Supports(std::uint32_t flags) const {
  // The flags must equal the status capability exactly; for example a value with one more bit set
  // answers 0 even when the agent is found.
  return flags == vel::kProviderStatus && FindAgent() ? 1 : 0;
}

bool GOSBProvider::FindAgent() const {
  // A missing window is searched again on every call, so an agent started later is still found.
  if (window_ == nullptr) {
    window_ = FindWindowW(kAgentClass, nullptr);
  }
  if (message_ == 0) {
    message_ = RegisterWindowMessageW(kAgentMessage);
  }
  return window_ != nullptr && message_ != 0;
}

bool GOSBProvider::SendRequest(LPARAM request) const {
  if (!FindAgent()) {
    return false;
  }
  // SendMessageW answers the agent window procedure's result, and only 0 counts as success.
  return SendMessageW(window_, message_, kClientRequest, request) == 0;
}

namespace vel::velui {
namespace {

template <typename T>
RWCollectable* Make() {
  return T::Create();
}

const RWClassRegistration kClasses[] = {
    {&Make<GPMLDescriptor>, vel::classid::kGPMLDescriptor, GPMLDescriptor::ClassName()},
    {&Make<GOSBProvider>, vel::classid::kGOSBProvider, GOSBProvider::ClassName()},
};

}  // namespace

const RWClassRegistration* VeluiClasses(std::size_t* count) {
  *count = sizeof(kClasses) / sizeof(kClasses[0]);
  return kClasses;
}

void RegisterVeluiClasses() { RWRegisterClasses(kClasses, sizeof(kClasses) / sizeof(kClasses[0])); }

void UnregisterVeluiClasses() {
  RWUnregisterClasses(kClasses, sizeof(kClasses) / sizeof(kClasses[0]));
}

}  // namespace vel::velui
