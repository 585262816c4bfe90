// MPersistentAssociation.
#include "framework/core/MPersistentAssociation.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/rwstore.h"

namespace vel {

// Null equals only null. When a is a framework object, b must be one too and IsSameKey decides;
// otherwise a's IsEqual decides, so a plain a against a framework b is settled by a's IsEqual.
bool SameStoredObject(const RWCollectable* a, const RWCollectable* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  if (GBaseObject::IsFrameworkObject(a)) {
    return GBaseObject::IsFrameworkObject(b) &&
           static_cast<const GBaseObject*>(a)->IsSameKey(static_cast<const GBaseObject*>(b));
  }
  return a->IsEqual(b);
}

}  // namespace vel

namespace {

// A null source gives null. Otherwise the result is whatever the object's Clone makes, which the
// copy constructor and assignment then own.
RWCollectable* CloneOf(const RWCollectable* object) {
  return object != nullptr ? object->Clone() : nullptr;
}

// A copy of a stored object that shares nothing with it; null for none and when memory is short.
RWCollectable* DeepCopyOf(const RWCollectable* object) {
  if (object == nullptr) {
    return nullptr;
  }
  // DeepCopy gives a framework object a copy that shares no child with the source; a plain object
  // can only be copied by Clone.
  if (GBaseObject::IsFrameworkObject(object)) {
    return static_cast<const GBaseObject*>(object)->DeepCopy();
  }
  return object->Clone();
}

}  // namespace

// Both objects become owned here. The destructor, assignment and ForgetRestoredMembers free them.
MPersistentAssociation::MPersistentAssociation(RWCollectable* key_object,
                                               RWCollectable* value_object,
                                               std::uint32_t key)
    : GBaseObject(key), key_object_(key_object), value_object_(value_object) {}

MPersistentAssociation::MPersistentAssociation(const MPersistentAssociation& other)
    : GBaseObject(other),
      key_object_(CloneOf(other.key_object_)),
      value_object_(CloneOf(other.value_object_)) {}

MPersistentAssociation& MPersistentAssociation::operator=(const MPersistentAssociation& other) {
  // Without this guard the deletes below would free the objects that the clones are then made
  // from.
  if (&other == this) {
    return *this;
  }
  GBaseObject::operator=(other);
  // The old objects go before the new clones are made. If a Clone returns null, that member is
  // simply left null.
  delete key_object_;
  delete value_object_;
  key_object_ = CloneOf(other.key_object_);
  value_object_ = CloneOf(other.value_object_);
  return *this;
}

MPersistentAssociation::~MPersistentAssociation() {
  delete key_object_;
  delete value_object_;
}

VEL_DEFINE_CLASS(MPersistentAssociation, GBaseObject)

GBaseObject* MPersistentAssociation::DeepCopy() const {
  RWCollectable* key_copy = DeepCopyOf(key_object_);
  RWCollectable* value_copy = DeepCopyOf(value_object_);
  // The copy is refused when a present object gave no copy. For example, a key object present
  // whose DeepCopyOf returned null gives true != false, so no association is made and both copies
  // are freed. A null object with a null copy is fine.
  auto* copy = (key_copy == nullptr) != (key_object_ == nullptr) ||
                       (value_copy == nullptr) != (value_object_ == nullptr)
                   ? nullptr
                   : new (std::nothrow) MPersistentAssociation(key_copy, value_copy, *Key());
  if (copy == nullptr) {
    delete key_copy;
    delete value_copy;
    return nullptr;
  }
  // Keeping the serial number makes the copy look like a restore of this association.
  copy->SetSerialNumber(SerialNumber());
  return copy;
}

bool MPersistentAssociation::KeyMatches(const RWCollectable* key_object) const {
  return vel::SameStoredObject(key_object_, key_object);
}

std::uint32_t MPersistentAssociation::StoredByteCount() const {
  // One size table covers both objects, as in the save, so shared records are counted as the save
  // will write them.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  const std::uint32_t root = GBaseObject::StoredByteCount();
  const std::uint32_t key = RWTotalStoredSize(key_object_);
  // A null object still counts, as the nil record that the save writes for it.
  return root + vel::kClassVersionSize + key + RWTotalStoredSize(value_object_);
}

template <typename Carrier>
void MPersistentAssociation::Save(Carrier& carrier) const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // Key first, then value: Restore reads the two records in this order.
  carrier << static_cast<const RWCollectable*>(key_object_);
  carrier << static_cast<const RWCollectable*>(value_object_);
}

void MPersistentAssociation::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void MPersistentAssociation::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
bool MPersistentAssociation::RestoreObject(Carrier& carrier, RWCollectable*& object) {
  // The old object is freed first, so after any failure the member is null rather than left
  // dangling.
  delete object;
  object = nullptr;
  RWRestoredMember member(carrier, this);
  RWCollectable* read = member.Object();
  // A reference to an earlier record would give the object a second owner, so it is refused and
  // the carrier fails.
  if (!vel::CarrierGood(carrier) || (read != nullptr && !member.IsNew())) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return false;
  }
  // A null read is the nil record: nothing is owned and the member stays null.
  member.Keep(read != nullptr ? RWHold::kOwns : RWHold::kRefuses);
  object = read;
  return true;
}

template <typename Carrier>
void MPersistentAssociation::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  // On failure here both members keep their old objects, since RestoreObject has not run yet.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The value is read only after the key was read; if the key fails, the old value object stays.
  if (RestoreObject(carrier, key_object_)) {
    (void)RestoreObject(carrier, value_object_);
  }
}

void MPersistentAssociation::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void MPersistentAssociation::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Nulling both members after the deletes keeps the destructor from freeing them a second time.
void MPersistentAssociation::ForgetRestoredMembers() {
  delete key_object_;
  delete value_object_;
  key_object_ = nullptr;
  value_object_ = nullptr;
}

bool MPersistentAssociation::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The IsA comparison makes the static_cast below valid. The root's IsSameKey compares the root
  // part before the objects are compared.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& association = static_cast<const MPersistentAssociation&>(*other);
  return vel::SameStoredObject(key_object_, association.key_object_) &&
         vel::SameStoredObject(value_object_, association.value_object_);
}
