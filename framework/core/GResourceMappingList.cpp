// GResourceMappingList.
#include "framework/core/GResourceMappingList.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GResourceMapping.h"

namespace {

// A child counts as a mapping only when its class id is exactly kGResourceMapping; empty slots and
// other classes give null, so every predicate below skips them.
const GResourceMapping* AsMapping(const GCountedPtr* child) {
  const GBaseObject* object = child->Get();
  return object != nullptr && object->IsA() == vel::classid::kGResourceMapping
             ? static_cast<const GResourceMapping*>(object)
             : nullptr;
}

// FindFirst predicate: `user` points to a 16-bit unsigned devmode id; nonzero for the first
// mapping whose devmode id equals it.
int DevModeIdMatches(GCountedPtr* child, void* user) {
  const GResourceMapping* mapping = AsMapping(child);
  return mapping != nullptr && mapping->GetDevModeId() == *static_cast<std::uint16_t*>(user);
}

// Example: a held item id of -1 stays -1, while a looked-up 0xFFFF becomes 65535, so they never
// match.
int ItemIdMatches(GCountedPtr* child, void* user) {
  const GResourceMapping* mapping = AsMapping(child);
  // The item id widened with its sign against the unsigned id.
  return mapping != nullptr &&
         std::int32_t{mapping->GetItemId()} == std::int32_t{*static_cast<std::uint16_t*>(user)};
}

// `user` points to a 32-bit string id, compared without widening.
int StringIdMatches(GCountedPtr* child, void* user) {
  const GResourceMapping* mapping = AsMapping(child);
  return mapping != nullptr && mapping->GetStringId() == *static_cast<std::uint32_t*>(user);
}

}  // namespace

VEL_DEFINE_CLASS_KINDS(GResourceMappingList, MPersistentComposite)

RWCollectable* GResourceMappingList::Create() {
  // Answers null when memory is short.
  return new (std::nothrow) GResourceMappingList(0);
}

RWCollectable* GResourceMappingList::CreateInstance() const {
  return Create();
}

RWCollectable* GResourceMappingList::Clone() const {
  return new (std::nothrow) GResourceMappingList(*this);
}

std::uint32_t GResourceMappingList::StoredByteCount() const {
  // The list stores no fields of its own, only a class version after the base contents.
  return MPersistentComposite::StoredByteCount() + vel::kClassVersionSize;
}

void GResourceMappingList::SaveContents(RWVirtualOutStream& stream) const {
  MPersistentComposite::SaveContents(stream);
  // Restore skips this version rather than checking its value.
  vel::WriteUncheckedClassVersion(stream);
}

void GResourceMappingList::SaveContents(RWBinaryFile& file) const {
  MPersistentComposite::SaveContents(file);
  vel::WriteUncheckedClassVersion(file);
}

void GResourceMappingList::RestoreContents(RWVirtualInStream& stream) {
  MPersistentComposite::RestoreContents(stream);
  // The version is skipped only when the base restore left the carrier good; a failed skip marks
  // it failed.
  if (vel::CarrierGood(stream) && !vel::SkipClassVersion(stream)) {
    vel::FailCarrier(stream);
  }
}

void GResourceMappingList::RestoreContents(RWBinaryFile& file) {
  MPersistentComposite::RestoreContents(file);
  if (vel::CarrierGood(file) && !vel::SkipClassVersion(file)) {
    vel::FailCarrier(file);
  }
}

bool GResourceMappingList::IsSameKey(const GBaseObject* other) const {
  // Same class and an equal base key.
  return other == this ||
         (other != nullptr && other->IsA() == IsA() && MPersistentComposite::IsSameKey(other));
}

// Nothing is appended here; a non-null object is handed to vel::DestroyRefused with whether it is
// already among the children.
void GResourceMappingList::Add(GBaseObject* object) {
  if (object != nullptr) {
    vel::DestroyRefused(object, Children().IndexOf(object) != GCountedPtrArray::kNotFound);
  }
}

GBaseObject* GResourceMappingList::DeepCopy() const {
  return DeepCopyChildren();
}

// Answers 1 only when Append succeeds; answers 0 for null, or when a held mapping already has the
// same item id or the same string id. Devmode ids are not checked for duplicates.
int GResourceMappingList::AddMapping(GResourceMapping* mapping) {
  if (mapping == nullptr) {
    return 0;
  }
  std::int16_t item_id = mapping->GetItemId();
  std::uint32_t string_id = mapping->GetStringId();
  // Unlike ItemIdMatches, both sides are signed 16-bit, so a held -1 does block a new -1.
  auto same_item = [](GCountedPtr* child, void* user) -> int {
    const GResourceMapping* held = AsMapping(child);
    return held != nullptr && held->GetItemId() == *static_cast<std::int16_t*>(user);
  };
  if (FindFirst(same_item, &item_id) != nullptr ||
      FindFirst(&StringIdMatches, &string_id) != nullptr) {
    return 0;
  }
  return Append(mapping) ? 1 : 0;
}

// The first match in child order, or null.
GResourceMapping* GResourceMappingList::FindByDevModeId(std::uint16_t id) {
  return static_cast<GResourceMapping*>(FindFirst(&DevModeIdMatches, &id));
}

GResourceMapping* GResourceMappingList::FindByItemId(std::uint16_t id) {
  return static_cast<GResourceMapping*>(FindFirst(&ItemIdMatches, &id));
}

GResourceMapping* GResourceMappingList::FindByStringId(std::uint32_t id) {
  return static_cast<GResourceMapping*>(FindFirst(&StringIdMatches, &id));
}

// A null lookup passes straight through; otherwise the object RemoveObject answers is returned.
GResourceMapping* GResourceMappingList::Remove(GResourceMapping* found) {
  return found != nullptr ? static_cast<GResourceMapping*>(RemoveObject(found)) : nullptr;
}

// Only the first matching mapping is removed; later ones with the same id stay.
GResourceMapping* GResourceMappingList::RemoveByDevModeId(std::uint16_t id) {
  return Remove(FindByDevModeId(id));
}

GResourceMapping* GResourceMappingList::RemoveByItemId(std::uint16_t id) {
  return Remove(FindByItemId(id));
}

GResourceMapping* GResourceMappingList::RemoveByStringId(std::uint32_t id) {
  return Remove(FindByStringId(id));
}
