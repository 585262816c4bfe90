// MPersistentComposite: children held by counted references, searched depth first, saved in order.
#include "framework/core/MPersistentComposite.h"

#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/ChildRecords.h"
#include "framework/core/ChildSearch.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GIndexedIterator.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

// A binary file reads a 32-bit word directly. A virtual stream reads an unsigned long, which is
// truncated to 32 bits, and the stream's Good state reports success.
template <typename Carrier>
bool ReadCount(Carrier& carrier, std::uint32_t& count) {
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    return carrier.Read(count);
  } else {
    unsigned long value = 0;
    carrier.Get(value);
    count = static_cast<std::uint32_t>(value);
    return carrier.Good() != 0;
  }
}

void WriteCount(RWVirtualOutStream& stream, std::uint32_t count) {
  stream.Put(static_cast<unsigned long>(count));
}

// The result of the write is dropped; an error shows only through the file's own state.
void WriteCount(RWBinaryFile& file, std::uint32_t count) {
  (void)file.Write(static_cast<unsigned int>(count));
}

}  // namespace

MPersistentComposite::MPersistentComposite() = default;

MPersistentComposite::MPersistentComposite(std::uint32_t key) : GBaseObject(key) {}

// The children are shared, not copied: both composites hold counted references to the same
// objects.
MPersistentComposite::MPersistentComposite(const MPersistentComposite& other)
    : GBaseObject(other), children_(other.children_) {}

MPersistentComposite& MPersistentComposite::operator=(const MPersistentComposite& other) {
  // Assignment is skipped whenever the keys are not different, so an equal-keyed source changes
  // nothing.
  if (this == &other || !IsDifferentKey(&other)) {
    return *this;
  }
  GBaseObject::operator=(other);
  children_ = other.children_;
  return *this;
}

VEL_DEFINE_CLASS(MPersistentComposite, GBaseObject)

std::uint32_t MPersistentComposite::StoredByteCount() const {
  // One size pass for all children, as their save shares one table.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  // The 8 bytes are the class version word and the child count, 4 bytes each.
  std::uint32_t size = GBaseObject::StoredByteCount() + 8;
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    size += RWTotalStoredSize(children_.TargetAt(i));
  }
  return size;
}

template <typename Carrier>
void MPersistentComposite::Save(Carrier& carrier) const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The count comes first, so Restore knows how many object records follow.
  WriteCount(carrier, children_.Count());
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    carrier << static_cast<const RWCollectable*>(children_.TargetAt(i));
  }
}

void MPersistentComposite::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void MPersistentComposite::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void MPersistentComposite::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The composite is cleared before the count is read, so a bad count leaves it empty.
  Clear();
  std::uint32_t count = 0;
  if (!ReadCount(carrier, count)) {
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    // No holder is named: the child is kept by its reference word, which the restore's
    // bookkeeping never frees (see the top of the header).
    RWRestoredMember member(carrier, nullptr);
    RWCollectable* object = member.Object();
    // A child is accepted only if the carrier is still good, the child is null or a framework
    // object, and the record is not one still being read.
    const bool accepted = vel::CarrierGood(carrier) &&
                          (object == nullptr || GBaseObject::IsFrameworkObject(object)) &&
                          !member.NamesOpenRecord();
    if (!accepted) {
      member.Keep(RWHold::kRefuses);
      vel::FailCarrier(carrier);
      Clear();
      return;
    }
    // A new object is owned through the restore. A reference to one read earlier is only held,
    // since its first record already owns it.
    member.Keep(member.IsNew() ? RWHold::kOwns : RWHold::kHolds);
    if (object == nullptr) {
      continue;  // a composite holds no empty entries
    }
    // Restores grow the array by doubling, so a long list costs linear time.
    // The array's storage is made at its first insertion, so that one may fail as well as a growth
    // (a child refused so goes with `held`).
    GCountedPtr held(static_cast<GBaseObject*>(object));
    // Growth goes from any capacity under 32 to 64, then doubles, for example 64 to 128 to 256. A
    // failed Resize or Insert fails the carrier and empties the composite.
    if ((children_.Count() == children_.Capacity() &&
         !children_.Resize(children_.Capacity() < 32 ? 64 : 2 * children_.Capacity())) ||
        !children_.Insert(std::move(held))) {
      vel::FailCarrier(carrier);
      Clear();
      return;
    }
  }
  // A walk count of 0 from RestoredWalkSteps fails the whole restore, and the children read so far
  // are dropped.
  restored_walk_steps_ = vel::RestoredWalkSteps(children_);
  if (restored_walk_steps_ == 0) {
    vel::FailCarrier(carrier);
    Clear();
  }
}

void MPersistentComposite::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void MPersistentComposite::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

bool MPersistentComposite::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* composite = dynamic_cast<const MPersistentComposite*>(other);
  // dynamic_cast rejects a non-composite. Class, key and child count must all agree before the
  // children are compared in order.
  if (composite == nullptr || composite->IsA() != IsA() || *composite->Key() != *Key() ||
      composite->Count() != Count()) {
    return false;
  }
  for (std::uint32_t i = 0; i < Count(); ++i) {
    const GBaseObject* mine = children_.TargetAt(i);
    const GBaseObject* theirs = composite->children_.TargetAt(i);
    // A null child here fails the match. Their child is passed to IsDifferentKey as it is, even
    // when null.
    if (mine == nullptr || mine->IsDifferentKey(theirs)) {
      return false;
    }
  }
  return true;
}

bool MPersistentComposite::Append(GBaseObject* object) {
  // Append is false for null and when the array cannot take the reference.
  return object != nullptr && children_.InsertObject(object);
}

GBaseObject* MPersistentComposite::DeepCopyChildren() const {
  // CreateInstance gives the copy a new serial number. Anything that is not a composite is freed
  // and null is returned.
  RWCollectable* made = CreateInstance();
  auto* copy = dynamic_cast<MPersistentComposite*>(made);
  if (copy == nullptr) {
    delete made;
    return nullptr;
  }
  copy->SetKey(GetKey());
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    const GBaseObject* child = children_.TargetAt(i);
    if (child == nullptr) {
      continue;
    }
    GBaseObject* child_copy = child->DeepCopy();
    // On any child failure, both that child's copy and the partial composite are freed, so nothing
    // half-built escapes.
    if (child_copy == nullptr || !copy->Append(child_copy)) {
      delete child_copy;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

// An object refused for want of memory goes, unless another holder (the list itself among them)
// keeps it. Nothing may touch the object after a refusal.
void MPersistentComposite::Add(GBaseObject* object) {
  if (object != nullptr && !Append(object)) {
    vel::DestroyRefused(object, false);
  }
}

void MPersistentComposite::Prepend(GBaseObject* object) {
  // Prepend ignores InsertAt's result, so a refused object is neither reported nor destroyed here.
  if (object != nullptr) {
    (void)children_.InsertAt(0, GCountedPtr(object));
  }
}

VEL_DEFINE_CHILD_EDITS(MPersistentComposite, children_)

void MPersistentComposite::Clear() {
  // When the capacity is already 64 it is passed back unchanged; otherwise 64 is requested.
  children_.Empty(children_.Capacity() == kClearedCapacity ? children_.Capacity()
                                                           : kClearedCapacity);
}

void MPersistentComposite::ForgetRestoredMembers() {
  Clear();
}

GBaseObject* MPersistentComposite::FindByKey(std::uint32_t key) const {
  // Of the two lambdas, one tests a child itself and the other asks that child to search below
  // itself.
  return vel::FindFirstChild(
      children_, [key](const GBaseObject* child) { return child->GetKey() == key; },
      [key](const GBaseObject* child) { return child->FindByKey(key); });
}

GBaseObject* MPersistentComposite::FindByClassId(RWClassID id) const {
  return vel::FindFirstChild(
      children_, [id](const GBaseObject* child) { return child->IsA() == id; },
      [id](const GBaseObject* child) { return child->FindByClassId(id); });
}

GBaseObject* MPersistentComposite::FindEqual(const GBaseObject* object) const {
  return vel::FindFirstChild(
      children_, [object](const GBaseObject* child) { return child->IsSameKey(object); },
      [object](const GBaseObject* child) { return child->FindEqual(object); });
}

GBaseObject* MPersistentComposite::FindKindOf(RWClassID id) const {
  return vel::FindFirstChild(
      children_, [id](const GBaseObject* child) { return child->IsKindOf(id); },
      [id](const GBaseObject* child) { return child->FindKindOf(id); });
}

VEL_DEFINE_CHILD_COLLECTS(MPersistentComposite, children_)

GIterator* MPersistentComposite::CreateIterator() const {
  // Returns null when the iterator cannot be allocated.
  return new (std::nothrow) GIndexedIterator(children_);
}

void MPersistentComposite::ForEach(ChildFunction function, void* user) {
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    (void)function(const_cast<GCountedPtr*>(&children_.At(i)), user);
  }
}

GBaseObject* MPersistentComposite::FindFirst(ChildFunction function, void* user) {
  for (std::uint32_t i = 0; i < children_.Count(); ++i) {
    auto* child = const_cast<GCountedPtr*>(&children_.At(i));
    // Any non-zero answer stops the walk and returns the child's target.
    if (function(child, user) != 0) {
      return child->Get();
    }
  }
  return nullptr;
}
