// The singly linked collection of collectable pointers and its iterator.
#include "rw/RWSlistCollectables.h"

#include <new>

#include "rw/CollectionEquality.h"

namespace {

// The list nodes hold untyped pointers. This turns one back into the collectable that the typed
// methods below put there, so each predicate can call collectable members on it.
const RWCollectable* AsCollectable(const void* member) {
  return static_cast<const RWCollectable*>(member);
}

// member.IsEqual(item); a null member matches only a null item.
int MemberEquals(const void* member, const void* item) {
  if (member == nullptr) {
    return item == nullptr ? 1 : 0;
  }
  // A non-null member decides equality through its own IsEqual, so the member's class sets the
  // rule. A null item is passed on to that call as it is.
  return AsCollectable(member)->IsEqual(AsCollectable(item)) ? 1 : 0;
}

// Bundles the caller's typed test with the caller's own client data, so both travel through the
// single client-data pointer that the untyped list hands to its predicate.
struct CallerTest {
  RWTestCollectable test;
  const void* client_data;
};

// Has the untyped predicate signature. It unpacks the CallerTest and forwards the member, now
// typed, with the caller's original client data.
int RunCallerTest(const void* member, const void* client_data) {
  const auto* caller = static_cast<const CallerTest*>(client_data);
  return caller->test(AsCollectable(member), caller->client_data);
}

// Carries the typed apply function and its client data through the untyped list's single
// client-data pointer.
struct Walk {
  RWApplyCollectable function;
  void* client_data;
};

void VisitMember(void* member, void* client_data) {
  const auto* walk = static_cast<Walk*>(client_data);
  walk->function(static_cast<RWCollectable*>(member), walk->client_data);
}

// Carries the slot function and its client data for ApplyReference, in the same way Walk does for
// Apply.
struct SlotWalk {
  RWSlistCollectables::ApplySlot function;
  void* client_data;
};

// The function works on a typed copy of the node's slot, and that copy is written back afterwards,
// so whatever the function leaves in it becomes the list's stored pointer.
void VisitSlot(void*& slot, void* client_data) {
  const auto* walk = static_cast<SlotWalk*>(client_data);
  RWCollectable* member = static_cast<RWCollectable*>(slot);
  walk->function(member, walk->client_data);
  // Without this write-back, a change made through the typed copy would never reach the node.
  slot = member;
}

}  // namespace

// The result of CopyFrom is dropped here. Clone is the path that turns a false CopyFrom into a
// null result.
RWSlistCollectables::RWSlistCollectables(const RWSlistCollectables& other) : RWSequenceable(other) {
  static_cast<void>(list_.CopyFrom(other.list_));
}

// Copies the member list through CopyFrom and ignores its result, as the copy constructor does.
RWSlistCollectables& RWSlistCollectables::operator=(const RWSlistCollectables& other) {
  static_cast<void>(list_.CopyFrom(other.list_));
  return *this;
}

// Uses nothrow allocation, so running out of memory gives null instead of an exception. The new
// list is empty.
RWCollectable* RWSlistCollectables::CreateInstance() const {
  return new (std::nothrow) RWSlistCollectables;
}

// Allocates an empty list and fills it from this one. If either the allocation or CopyFrom fails,
// the caller gets null and no partly filled copy is returned.
RWCollectable* RWSlistCollectables::Clone() const {
  auto* copy = new (std::nothrow) RWSlistCollectables;
  if (copy != nullptr && !copy->list_.CopyFrom(list_)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

RWClassID RWSlistCollectables::IsA() const {
  return kRWSlistCollectablesClassId;
}

RWCollectable* RWSlistCollectables::Create() {
  return new (std::nothrow) RWSlistCollectables;
}

// The lambda walks both lists in step and compares members pair by pair with MemberEquals, so
// order matters: [a, b] against [b, a] fails at the first pair.
bool RWSlistCollectables::IsEqual(const RWCollectable* other) const {
  const auto members_equal = [this](const RWSlistCollectables& list) {
    RWPointerSlistIterator mine(list_);
    RWPointerSlistIterator theirs(list.list_);
    // The count comes from this list's Entries(); the other list is read through its own iterator
    // for the same number of steps.
    for (std::uint32_t i = 0; i < Entries(); ++i) {
      if (MemberEquals(mine.Advance(), theirs.Advance()) == 0) {
        return false;
      }
    }
    return true;
  };
  return vel::GuardedCollectionEqual(*this, other, kRWSlistCollectablesClassId, members_equal);
}

// Each member's own Hash feeds the combined value, and a null member contributes 0 instead of
// being dereferenced.
std::uint32_t RWSlistCollectables::Hash() const {
  return HashWithMembers(
      [](const RWCollectable* member) { return member != nullptr ? member->Hash() : 0u; },
      MemberOrder::kAsApplied, Members::kNotCollections);
}

// The Walk lives on this stack frame only for the duration of the list's Apply, which calls
// VisitMember once for each member in list order.
void RWSlistCollectables::Apply(RWApplyCollectable function, void* client_data) const {
  Walk walk{function, client_data};
  list_.Apply(VisitMember, &walk);
}

// Matches by IsEqual and returns the stored member, which may be a different object from item.
RWCollectable* RWSlistCollectables::Find(const RWCollectable* item) const {
  return static_cast<RWCollectable*>(list_.Find(MemberEquals, item));
}

// Insert on this sequence always means Append. The result is item on success and null when the
// list cannot add the node.
RWCollectable* RWSlistCollectables::Insert(RWCollectable* item) {
  return Append(item);
}

std::uint32_t RWSlistCollectables::OccurrencesOf(const RWCollectable* item) const {
  return list_.OccurrencesOf(MemberEquals, item);
}

// Removes the first member equal to item and returns that stored pointer, or whatever the list
// returns when nothing matches.
RWCollectable* RWSlistCollectables::Remove(const RWCollectable* item) {
  return static_cast<RWCollectable*>(list_.Remove(MemberEquals, item));
}

RWCollectable* RWSlistCollectables::Append(RWCollectable* item) {
  return list_.Append(item) ? item : nullptr;
}

RWCollectable* RWSlistCollectables::At(std::size_t index) const {
  return static_cast<RWCollectable*>(list_.At(index));
}

// Writing through the returned reference replaces the pointer stored in the node. The const
// overload returns a copy instead.
RWCollectable*& RWSlistCollectables::At(std::size_t index) {
  // The nodes store untyped pointers that hold RWCollectable addresses.
  return reinterpret_cast<RWCollectable*&>(list_.SlotAt(index));
}

RWCollectable* RWSlistCollectables::First() const {
  return static_cast<RWCollectable*>(list_.First());
}

std::size_t RWSlistCollectables::Index(const RWCollectable* item) const {
  return list_.Index(MemberEquals, item);
}

RWCollectable* RWSlistCollectables::InsertAt(std::size_t index, RWCollectable* item) {
  return list_.InsertAt(index, item) ? item : nullptr;
}

RWCollectable* RWSlistCollectables::Last() const {
  return static_cast<RWCollectable*>(list_.Last());
}

RWCollectable* RWSlistCollectables::Prepend(RWCollectable* item) {
  return list_.Prepend(item) ? item : nullptr;
}

RWCollectable* RWSlistCollectables::InsertAfter(std::size_t index, RWCollectable* item) {
  return list_.InsertAfter(index, item) ? item : nullptr;
}

// The Reference forms compare addresses only. Two distinct but equal collectables do not match
// here, while they do match in Find, OccurrencesOf and Remove.
bool RWSlistCollectables::ContainsReference(const RWCollectable* item) const {
  return list_.ContainsReference(item);
}

std::uint32_t RWSlistCollectables::OccurrencesOfReference(const RWCollectable* item) const {
  return list_.OccurrencesOfReference(item);
}

RWCollectable* RWSlistCollectables::RemoveReference(const RWCollectable* item) {
  return static_cast<RWCollectable*>(list_.RemoveReference(item));
}

// The test-based forms visit the same members, but ask the caller's test instead of IsEqual.
RWCollectable* RWSlistCollectables::Find(RWTestCollectable test, const void* client_data) const {
  const CallerTest caller{test, client_data};
  return static_cast<RWCollectable*>(list_.Find(RunCallerTest, &caller));
}

std::uint32_t RWSlistCollectables::OccurrencesOf(RWTestCollectable test,
                                                 const void* client_data) const {
  const CallerTest caller{test, client_data};
  return list_.OccurrencesOf(RunCallerTest, &caller);
}

std::size_t RWSlistCollectables::Index(RWTestCollectable test, const void* client_data) const {
  const CallerTest caller{test, client_data};
  return list_.Index(RunCallerTest, &caller);
}

RWCollectable* RWSlistCollectables::Remove(RWTestCollectable test, const void* client_data) {
  const CallerTest caller{test, client_data};
  return static_cast<RWCollectable*>(list_.Remove(RunCallerTest, &caller));
}

void RWSlistCollectables::ApplyReference(ApplySlot function, void* client_data) {
  SlotWalk walk{function, client_data};
  list_.ApplyToSlots(VisitSlot, &walk);
}

RWCollectable* RWSlistCollectablesIterator::FindNext(const RWCollectable* item) {
  return static_cast<RWCollectable*>(cursor_.FindNext(MemberEquals, item));
}

RWCollectable* RWSlistCollectablesIterator::Key() const {
  return static_cast<RWCollectable*>(cursor_.Key());
}

// Next is Advance by one step.
RWCollectable* RWSlistCollectablesIterator::Next() {
  return static_cast<RWCollectable*>(cursor_.Advance(1));
}

RWCollectable* RWSlistCollectablesIterator::Advance(std::size_t n) {
  return static_cast<RWCollectable*>(cursor_.Advance(n));
}

RWCollectable* RWSlistCollectablesIterator::FindNext(RWTestCollectable test,
                                                     const void* client_data) {
  const CallerTest caller{test, client_data};
  return static_cast<RWCollectable*>(cursor_.FindNext(RunCallerTest, &caller));
}

RWCollectable* RWSlistCollectablesIterator::FindNextReference(const RWCollectable* item) {
  return static_cast<RWCollectable*>(cursor_.FindNextReference(item));
}

// Returns item when the cursor accepted it, and null otherwise.
RWCollectable* RWSlistCollectablesIterator::InsertAfterPoint(RWCollectable* item) {
  return cursor_.InsertAfterPoint(item) ? item : nullptr;
}

RWCollectable* RWSlistCollectablesIterator::RemoveCurrent() {
  return static_cast<RWCollectable*>(cursor_.RemoveCurrent());
}

RWCollectable* RWSlistCollectablesIterator::RemoveNext(RWTestCollectable test,
                                                       const void* client_data) {
  const CallerTest caller{test, client_data};
  return static_cast<RWCollectable*>(cursor_.RemoveNext(RunCallerTest, &caller));
}

RWCollectable* RWSlistCollectablesIterator::RemoveNextReference(const RWCollectable* item) {
  return static_cast<RWCollectable*>(cursor_.RemoveNextReference(item));
}
