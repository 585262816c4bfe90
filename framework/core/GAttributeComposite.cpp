// GAttributeComposite: children held by counted references, searched depth first, replayed and
// saved in order; and its iterator.
#include "framework/core/GAttributeComposite.h"

#include <new>
#include <utility>

#include "framework/core/ChildRecords.h"
#include "framework/core/ChildSearch.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/RWError.h"
#include "rw/rwstore.h"

VEL_DEFINE_CLASS(GAttributeComposite, GAttribute)

std::uint32_t GAttributeComposite::StoredByteCount() const {
  // One size pass for all children, as their save shares one table.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  // The 8 covers the class version word and the child count that Save writes before the child
  // records.
  return GAttribute::StoredByteCount() + 8 + vel::ChildRecordsSize(children_);
}

template <typename Carrier>
void GAttributeComposite::Save(Carrier& carrier) const {
  // The writes go attribute part, version word, then records, the same order in which Restore
  // reads them back.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::SaveChildRecords(carrier, children_);
}

void GAttributeComposite::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GAttributeComposite::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GAttributeComposite::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GAttribute::RestoreContents(carrier);
  // When the attribute part failed or the version word is refused, the existing children are left
  // as they were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Through the virtual, so that a subclass lets go of what points into the children.
  Clear();
  // A failed read of the records empties the group again, so no partly restored child list stays
  // behind.
  if (!vel::RestoreChildRecords(carrier, children_)) {
    Clear();
    return;
  }
  restored_walk_steps_ = vel::RestoredWalkSteps(children_);
  // Zero walk steps counts as a failed restore: the carrier is marked failed so the caller sees
  // the error, and the appended children are dropped.
  if (restored_walk_steps_ == 0) {
    vel::FailCarrier(carrier);
    Clear();
  }
}

void GAttributeComposite::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GAttributeComposite::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GAttributeComposite::ForgetRestoredMembers() {
  Clear();
}

bool GAttributeComposite::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // Class and the attribute's own key comparison come first; the children are compared only when
  // both pass.
  if (other == nullptr || other->IsA() != IsA() || !GAttribute::IsSameKey(other)) {
    return false;
  }
  const auto* group = dynamic_cast<const GAttributeComposite*>(other);
  if (group == nullptr || group->Count() != Count()) {
    return false;
  }
  for (std::uint32_t i = 0; i < Count(); ++i) {
    const GBaseObject* mine = children_.TargetAt(i);
    const GBaseObject* theirs = group->children_.TargetAt(i);
    // Children are compared pairwise by position, so the same children in another order do not
    // match; a null child here fails the comparison.
    if (mine == nullptr || !mine->IsSameKey(theirs)) {
      return false;
    }
  }
  return true;
}

bool GAttributeComposite::Append(GBaseObject* object) {
  return object != nullptr && children_.InsertObject(object);
}

void GAttributeComposite::Add(GBaseObject* object) {
  if (object == nullptr) {
    return;
  }
  // DestroyRefused is told whether this group already lists the object, so a failed append of a
  // child it still holds does not delete that child.
  if (object->AsAttribute() == nullptr || !Append(object)) {
    vel::DestroyRefused(object, children_.IndexOf(object) != GCountedPtrArray::kNotFound);
  }
}

VEL_DEFINE_CHILD_EDITS(GAttributeComposite, children_)

void GAttributeComposite::Clear() {
  children_.Empty(kClearedCapacity);
}

// A leaf attribute's own find answers what the test asked of it already (IsLeafAttribute): the
// searches by key, class and kind descend only into the others.
GBaseObject* GAttributeComposite::FindByKey(std::uint32_t key) const {
  return vel::FindFirstChild(
      children_, [key](const GBaseObject* child) { return child->GetKey() == key; },
      [key](const GBaseObject* child) {
        // The descent lambda runs only after the test missed the child; leaves answer null so they
        // are not tested twice.
        return child->IsLeafAttribute() ? nullptr : child->FindByKey(key);
      });
}

GBaseObject* GAttributeComposite::FindByClassId(RWClassID id) const {
  return vel::FindFirstChild(
      children_, [id](const GBaseObject* child) { return child->IsA() == id; },
      [id](const GBaseObject* child) {
        return child->IsLeafAttribute() ? nullptr : child->FindByClassId(id);
      });
}

GBaseObject* GAttributeComposite::FindEqual(const GBaseObject* object) const {
  // By address first; a leaf child then answers with its own IsSameKey, a nested group by
  // searching its children.
  return vel::FindFirstChild(
      children_, [object](const GBaseObject* child) { return child == object; },
      [object](const GBaseObject* child) { return child->FindEqual(object); });
}

GBaseObject* GAttributeComposite::FindKindOf(RWClassID id) const {
  return vel::FindFirstChild(
      children_, [id](const GBaseObject* child) { return child->IsKindOf(id); },
      [id](const GBaseObject* child) {
        return child->IsLeafAttribute() ? nullptr : child->FindKindOf(id);
      });
}

VEL_DEFINE_CHILD_COLLECTS(GAttributeComposite, children_)

GIterator* GAttributeComposite::CreateIterator() const {
  // Null when memory is short; the iterator works on this group's own children array.
  return new (std::nothrow) GAttributeCompositeIterator(children_);
}

std::int32_t GAttributeComposite::UpdateFrom(GAttribute* other) {
  if (other == nullptr) {
    return 0;
  }
  const GCountedPtrArray* children = ChildrenOf(*other);
  // A scalar attribute, or a group of another category or key, is not merged: a Clone of the whole
  // of `other` becomes one new child.
  if (children == nullptr || other->CategoryId() != CategoryId() || *other->Key() != *Key()) {
    RWCollectable* clone = other->Clone();
    if (auto* copy = dynamic_cast<GBaseObject*>(clone)) {
      Add(copy);
    } else {
      // A clone that is not a framework object cannot go through Add and is deleted here.
      delete clone;
    }
    return 0;
  }
  // The count is taken first: a group updated from itself must not walk what it adds.
  const std::uint32_t count = children->Count();
  for (std::uint32_t i = 0; i < count; ++i) {
    const GBaseObject* child = children->TargetAt(i);
    if (child == nullptr) {
      continue;
    }
    // Each child is cloned before Add, so this group never shares the other group's child objects.
    RWCollectable* clone = child->Clone();
    if (auto* copy = dynamic_cast<GBaseObject*>(clone)) {
      Add(copy);
    } else {
      delete clone;
    }
  }
  return 0;
}

std::uint16_t GAttributeComposite::Accept(GTypedHandlers& handlers) {
  // Zero when no enabled child answers non-zero; e.g. child statuses 0, 5, 0, 7 give 7.
  std::uint16_t status = 0;
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    // Held while it runs, in case a handler changes this group.
    const GCountedPtr child = children_.At(i);
    auto* attribute = dynamic_cast<GAttribute*>(child.Get());
    // Disabled children and children that are not attributes are skipped; a nested group replays
    // only when its own flag is set.
    if (attribute == nullptr || attribute->GetEnabled() == 0) {
      continue;
    }
    if (const std::uint16_t answer = attribute->Accept(handlers); answer != 0) {
      status = answer;
    }
  }
  // The group marks itself applied after the replay whatever status came back.
  SetEnabled(0);
  return status;
}

void GAttributeComposite::EnableAll() {
  // Every page runs this.
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    GBaseObject* child = children_.TargetAt(i);
    // Children that are not attributes keep no flag and are skipped.
    if (GAttribute* attribute = child != nullptr ? child->AsAttribute() : nullptr) {
      attribute->SetEnabled(1);
    }
  }
  SetEnabled(1);
}

void GAttributeComposite::DisableAll() {
  // Every page runs this.
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    GBaseObject* child = children_.TargetAt(i);
    if (GAttribute* attribute = child != nullptr ? child->AsAttribute() : nullptr) {
      attribute->SetEnabled(0);
    }
  }
  SetEnabled(0);
}

// The function's answer is ignored; every child is visited.
void GAttributeComposite::ForEach(ChildFunction function, void* user) {
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    (void)function(const_cast<GCountedPtr*>(&children_.At(i)), user);
  }
}

GBaseObject* GAttributeComposite::FindFirst(ChildFunction function, void* user) {
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    auto* child = const_cast<GCountedPtr*>(&children_.At(i));
    // The walk stops at the first non-zero answer, so later children are never passed to the
    // function.
    if (function(child, user) != 0) {
      return child->Get();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// GAttributeCompositeIterator

GBaseObject* GAttributeCompositeIterator::Current() const {
  if (!HasCurrent()) {
    // The index goes through uint32, so the position -1 is reported as 4294967295.
    RWRaiseIndex(static_cast<std::size_t>(static_cast<std::uint32_t>(Index())), Children().Count());
    return nullptr;
  }
  return GIndexedIterator::Current();
}

void GAttributeCompositeIterator::ReplaceCurrent(GBaseObject* object) {
  if (object == nullptr) {
    return;
  }
  // The object is held before anything is removed, so it stays alive even when it is the current
  // child and RemoveAt drops the list's reference.
  const GCountedPtr held(object);
  GCountedPtrArray& children = Children();
  std::int32_t position = Index();
  if (HasCurrent()) {
    (void)children.RemoveAt(static_cast<std::uint32_t>(position));
  }
  // With 5 children at position 1: removal leaves 4, position 2 is below 4, so it becomes 3 and
  // the object goes in at 3; at position 3 the count drops to 4, position 4 is not below it, so
  // the object is appended and the position becomes -1.
  ++position;
  if (position >= 0 && static_cast<std::uint32_t>(position) < children.Count()) {
    ++position;
    SetIndex(position);
    (void)children.InsertAt(static_cast<std::uint32_t>(position), held);
  } else {
    SetIndex(-1);
    (void)children.Insert(held);
  }
}
