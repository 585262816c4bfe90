// The device font lists of one printer.
#include "framework/output/GDeviceFontListComposite.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/output/GDeviceFontList.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

// Keeps a printer's device font lists in one persistent composite, each found by its key. The copy
// constructor and assignment put the same list objects into the new composite, while DeepCopy
// gives it copies of them. Insert, Merge and AddAll add lists, and Find and Remove scan them in
// order and take the first key that matches. Save writes the root part, a class version and then
// the composite as one object record. Restore reads them back in the same order and fails the
// carrier if any child read is not a device font list.
GDeviceFontListComposite::GDeviceFontListComposite(std::uint32_t key) : GBaseObject(key) {}

GDeviceFontListComposite::GDeviceFontListComposite(const GDeviceFontListComposite& other)
    : GBaseObject(other), lists_(other.lists_) {}

GDeviceFontListComposite& GDeviceFontListComposite::operator=(
    const GDeviceFontListComposite& other) {
  // Without this guard, clearing lists_ would also empty the source before its lists were copied.
  if (this != &other) {
    GBaseObject::operator=(other);
    lists_.Clear();
    for (std::uint32_t i = 0; i < other.lists_.Count(); ++i) {
      lists_.Add(other.lists_.ChildAt(i));
    }
  }
  return *this;
}

VEL_DEFINE_CLASS(GDeviceFontListComposite, GBaseObject)

GBaseObject* GDeviceFontListComposite::DeepCopy() const {
  auto* copy = new (std::nothrow) GDeviceFontListComposite(*this);
  if (copy == nullptr) {
    return nullptr;
  }
  // The copy constructor gave the copy the same lists as this one, so they are dropped here and
  // replaced by deep copies.
  copy->lists_.Clear();
  for (std::uint32_t i = 0; i < lists_.Count(); ++i) {
    const GBaseObject* list = lists_.ChildAt(i);
    GBaseObject* list_copy = list != nullptr ? list->DeepCopy() : nullptr;
    // A null child or a failed copy deletes the partial copy, so a caller gets either every list
    // copied or null.
    if (list_copy == nullptr) {
      delete copy;
      return nullptr;
    }
    copy->lists_.Add(list_copy);
  }
  return copy;
}

bool GDeviceFontListComposite::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The IsA test runs before the cast, so the cast only happens when other is a
  // GDeviceFontListComposite.
  return other != nullptr && other->IsA() == IsA() && GBaseObject::IsSameKey(other) &&
         lists_.IsSameKey(&static_cast<const GDeviceFontListComposite*>(other)->lists_);
}

GIterator* GDeviceFontListComposite::CreateIterator() const {
  return lists_.CreateIterator();
}

void GDeviceFontListComposite::Insert(GDeviceFontList* list) {
  lists_.Add(list);
}

GDeviceFontList* GDeviceFontListComposite::Remove(std::uint32_t key) {
  for (std::uint32_t i = 0; i < lists_.Count(); ++i) {
    GBaseObject* child = lists_.ChildAt(i);
    // Insert does not check keys, so with duplicates only the first list with that key is taken
    // out.
    if (child != nullptr && child->GetKey() == key) {
      return static_cast<GDeviceFontList*>(lists_.RemoveObject(child));
    }
  }
  return nullptr;
}

GDeviceFontList* GDeviceFontListComposite::Find(std::uint32_t key) const {
  for (std::uint32_t i = 0; i < lists_.Count(); ++i) {
    GBaseObject* child = lists_.ChildAt(i);
    if (child != nullptr && child->GetKey() == key) {
      return static_cast<GDeviceFontList*>(child);
    }
  }
  return nullptr;
}

void GDeviceFontListComposite::Clear() {
  lists_.Clear();
}

void GDeviceFontListComposite::Merge(const GDeviceFontListComposite& other) {
  for (std::uint32_t i = 0; i < other.lists_.Count(); ++i) {
    GBaseObject* list = other.lists_.ChildAt(i);
    // Find also sees lists added earlier in this loop: if other holds keys 4, 4, 7 and this holds
    // none, only the first 4 and the 7 are added.
    if (list != nullptr && Find(list->GetKey()) == nullptr) {
      lists_.Add(list);
    }
  }
}

void GDeviceFontListComposite::AddAll(const MPersistentComposite& collection) {
  for (std::uint32_t i = 0; i < collection.Count(); ++i) {
    GBaseObject* child = collection.ChildAt(i);
    // Children of any other class are skipped without error.
    if (child != nullptr && child->IsKindOf(vel::classid::kGDeviceFontList)) {
      lists_.Add(child);
    }
  }
}

std::uint32_t GDeviceFontListComposite::StoredByteCount() const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  // The three terms match Save's three writes in order: the root part, the version word and the
  // composite's record.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(&lists_);
}

template <typename Carrier>
void GDeviceFontListComposite::Save(Carrier& carrier) const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The cast makes the composite go out as an object record, which Restore reads back.
  carrier << static_cast<const RWCollectable*>(&lists_);
}

void GDeviceFontListComposite::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GDeviceFontListComposite::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GDeviceFontListComposite::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  // A bad carrier or an unreadable version returns before lists_ is changed.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  lists_.Clear();
  RWCollectable* read = carrier >> static_cast<RWCollectable&>(lists_);
  if (!vel::CarrierGood(carrier)) {
    return;
  }
  // A record that resolves to some other object instead of lists_ counts as a failed restore.
  if (read != &lists_) {
    vel::FailCarrier(carrier);
    return;
  }
  // Only device font lists belong here.
  for (std::uint32_t i = 0; i < lists_.Count(); ++i) {
    GBaseObject* child = lists_.ChildAt(i);
    if (child == nullptr || !child->IsKindOf(vel::classid::kGDeviceFontList)) {
      // One wrong child empties the whole composite, so no partly checked set of lists is left.
      lists_.Clear();
      vel::FailCarrier(carrier);
      return;
    }
  }
}

void GDeviceFontListComposite::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GDeviceFontListComposite::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GDeviceFontListComposite::ForgetRestoredMembers() {
  lists_.ForgetRestoredMembers();
  GBaseObject::ForgetRestoredMembers();
}
