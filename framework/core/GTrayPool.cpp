// GTrayPool.
#include "framework/core/GTrayPool.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTray.h"

VEL_DEFINE_CLASS_KINDS(GTrayPool, GEnumAttribute)

RWCollectable* GTrayPool::Create() {
  // A pool of key 0, or null when memory is short.
  return new (std::nothrow) GTrayPool(0);
}

RWCollectable* GTrayPool::CreateInstance() const {
  return Create();
}

RWCollectable* GTrayPool::Clone() const {
  return new (std::nothrow) GTrayPool(*this);
}

// Only the version word follows the enum attribute's part.
std::uint32_t GTrayPool::StoredByteCount() const {
  return GEnumAttribute::StoredByteCount() + vel::kClassVersionSize;
}

void GTrayPool::SaveContents(RWVirtualOutStream& stream) const {
  GEnumAttribute::SaveContents(stream);
  // Paired with SkipClassVersion in RestoreContents: the word is read back without being checked.
  vel::WriteUncheckedClassVersion(stream);
}

void GTrayPool::SaveContents(RWBinaryFile& file) const {
  GEnumAttribute::SaveContents(file);
  vel::WriteUncheckedClassVersion(file);
}

void GTrayPool::RestoreContents(RWVirtualInStream& stream) {
  GEnumAttribute::RestoreContents(stream);
  // Skipping is tried only after a good base restore, and a word that cannot be skipped fails the
  // stream.
  if (vel::CarrierGood(stream) && !vel::SkipClassVersion(stream)) {
    vel::FailCarrier(stream);
  }
}

void GTrayPool::RestoreContents(RWBinaryFile& file) {
  GEnumAttribute::RestoreContents(file);
  if (vel::CarrierGood(file) && !vel::SkipClassVersion(file)) {
    vel::FailCarrier(file);
  }
}

bool GTrayPool::IsSameKey(const GBaseObject* other) const {
  return other == this ||
         (other != nullptr && other->IsA() == IsA() && GEnumAttribute::IsSameKey(other));
}

// A linear search answering the first child whose class is exactly GTray with that id; other
// children are passed over, and null when none matches.
GTray* GTrayPool::FindTrayById(std::uint16_t id) const {
  for (std::uint32_t i = 0; i < Count(); ++i) {
    GBaseObject* child = ChildAt(i);
    if (child != nullptr && child->IsA() == vel::classid::kGTray &&
        static_cast<std::uint16_t>(static_cast<GTray*>(child)->GetTrayId()) == id) {
      return static_cast<GTray*>(child);
    }
  }
  return nullptr;
}
