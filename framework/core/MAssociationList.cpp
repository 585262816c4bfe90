// MAssociationList.
#include "framework/core/MAssociationList.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/MPersistentAssociation.h"

namespace {

// FindFirst callback: `user` carries the key object; only a child whose class is exactly
// MPersistentAssociation is asked whether its key matches, and an empty reference answers 0.
int KeyObjectMatches(GCountedPtr* child, void* user) {
  const GBaseObject* object = child->Get();
  return object != nullptr && object->IsA() == vel::classid::kMPersistentAssociation &&
                 static_cast<const MPersistentAssociation*>(object)->KeyMatches(
                     static_cast<const RWCollectable*>(user))
             ? 1
             : 0;
}

}  // namespace

VEL_DEFINE_CLASS_KINDS(MAssociationList, MPersistentComposite)

RWCollectable* MAssociationList::Create() {
  // A list of key 0, or null when memory is short.
  return new (std::nothrow) MAssociationList(0);
}

RWCollectable* MAssociationList::CreateInstance() const {
  return Create();
}

RWCollectable* MAssociationList::Clone() const {
  return new (std::nothrow) MAssociationList(*this);
}

std::uint32_t MAssociationList::StoredByteCount() const {
  return MPersistentComposite::StoredByteCount() + vel::kClassVersionSize;
}

void MAssociationList::SaveContents(RWVirtualOutStream& stream) const {
  MPersistentComposite::SaveContents(stream);
  // Paired with SkipClassVersion on restore: the word is read back unchecked.
  vel::WriteUncheckedClassVersion(stream);
}

void MAssociationList::SaveContents(RWBinaryFile& file) const {
  MPersistentComposite::SaveContents(file);
  vel::WriteUncheckedClassVersion(file);
}

void MAssociationList::RestoreContents(RWVirtualInStream& stream) {
  MPersistentComposite::RestoreContents(stream);
  // After a good composite restore, a word that cannot be skipped fails the stream.
  if (vel::CarrierGood(stream) && !vel::SkipClassVersion(stream)) {
    vel::FailCarrier(stream);
  }
}

void MAssociationList::RestoreContents(RWBinaryFile& file) {
  MPersistentComposite::RestoreContents(file);
  if (vel::CarrierGood(file) && !vel::SkipClassVersion(file)) {
    vel::FailCarrier(file);
  }
}

bool MAssociationList::IsSameKey(const GBaseObject* other) const {
  return other == this ||
         (other != nullptr && other->IsA() == IsA() && MPersistentComposite::IsSameKey(other));
}

void MAssociationList::Add(GBaseObject* object) {
  // Null is ignored; anything else is refused, and DestroyRefused is told whether this list
  // already holds the object so that a child is not destroyed under the list.
  if (object != nullptr) {
    vel::DestroyRefused(object, Children().IndexOf(object) != GCountedPtrArray::kNotFound);
  }
}

GBaseObject* MAssociationList::DeepCopy() const {
  return DeepCopyChildren();
}

void MAssociationList::SetAssociation(MPersistentAssociation* association) {
  // Null, or an association already a child, changes nothing; otherwise an older association with
  // an equal key object is removed and destroyed before the append, so the new one is not yet in
  // the list to be matched and at most one per key remains.
  if (association == nullptr || Children().IndexOf(association) != GCountedPtrArray::kNotFound) {
    return;
  }
  delete RemoveAssociation(association);
  // The association is destroyed when the append fails, since the list does not hold it.
  if (!Append(association)) {
    vel::DestroyRefused(association, false);
  }
}

MPersistentAssociation* MAssociationList::FindAssociation(const RWCollectable* key_object) {
  // The key object travels through the callback's void pointer, hence the const_cast; the callback
  // reads it back as const.
  return static_cast<MPersistentAssociation*>(
      FindFirst(&KeyObjectMatches, const_cast<RWCollectable*>(key_object)));
}

RWCollectable* MAssociationList::FindValue(const RWCollectable* key_object) {
  const MPersistentAssociation* association = FindAssociation(key_object);
  return association != nullptr ? association->GetValue() : nullptr;
}

MPersistentAssociation* MAssociationList::RemoveAssociation(
    const MPersistentAssociation* association) {
  // Matching goes by the given association's key object, so the association taken out may be a
  // different object with an equal key.
  return association != nullptr ? RemoveByKeyObject(association->GetKey()) : nullptr;
}

MPersistentAssociation* MAssociationList::RemoveByKeyObject(const RWCollectable* key_object) {
  MPersistentAssociation* found = FindAssociation(key_object);
  // RemoveObject takes the child out of the list; the caller owns what it answers.
  return found != nullptr ? static_cast<MPersistentAssociation*>(RemoveObject(found)) : nullptr;
}
