// The B-tree dictionary of collectable keys and values.
#include "rw/RWBTreeDictionary.h"

#include <new>

#include "rw/CollectionEquality.h"
#include "rw/RWCollectableAssociation.h"
#include "rw/RWIdentitySet.h"

namespace {

// Every member of the tree is taken to be an RWCollectableAssociation, because Insert rejects
// anything else and InsertKeyAndValue only stores associations it creates. A null member stays
// null through the cast.
RWCollectableAssociation* AsAssociation(RWCollectable* member) {
  return static_cast<RWCollectableAssociation*>(member);
}

// RWBTree::Apply callback that deletes each member, which here is an association record. It does
// not delete any key or value object itself.
void DestroyAssociation(RWCollectable* member, void*) {
  delete member;
}

// RWBTree::Apply hands its callback one member and one pointer, so this carries the caller's
// key-and-value callback and its data through that single pointer.
struct PairWalk {
  RWApplyKeyAndValue function;
  void* client_data;
};

void ApplyToPair(RWCollectable* member, void* client_data) {
  const auto* walk = static_cast<PairWalk*>(client_data);
  RWCollectableAssociation* association = AsAssociation(member);
  walk->function(association->Key(), association->Value(), walk->client_data);
}

// Collects each non-null key and value once into the identity set, so ClearAndDestroy can delete
// objects that appear in more than one place.
void GatherKeyAndValue(RWCollectable* key, RWCollectable* value, void* client_data) {
  auto* distinct = static_cast<RWIdentitySet*>(client_data);
  if (key != nullptr) {
    distinct->Insert(key);
  }
  if (value != nullptr) {
    distinct->Insert(value);
  }
}

void Destroy(RWCollectable* item, void*) {
  delete item;
}

// A null test selects every pair, which is how the copy constructor and assignment copy the whole
// dictionary.
struct PairSelection {
  RWTestCollectablePair test;
  const void* client_data;
  RWBTreeDictionary* result;
};

// Any nonzero test result selects the pair. The return of InsertKeyAndValue is ignored, so a pair
// the result will not take is skipped silently.
void InsertSelectedPair(RWCollectable* key, RWCollectable* value, void* client_data) {
  const auto* selection = static_cast<PairSelection*>(client_data);
  if (selection->test == nullptr || selection->test(key, value, selection->client_data) != 0) {
    selection->result->InsertKeyAndValue(key, value);
  }
}

struct KeyTest {
  RWTestCollectable test;
  const void* client_data;
};

// Adapts a one-argument key test to the pair-test signature by ignoring the value.
int TestKeyOnly(const RWCollectable* key, const RWCollectable*, const void* client_data) {
  const auto* key_test = static_cast<const KeyTest*>(client_data);
  return key_test->test(key, key_test->client_data);
}

// `equal` starts true, so two empty dictionaries compare equal; GuardedCollectionEqual has already
// checked that the counts match.
struct Equality {
  const RWBTreeDictionary* other;
  bool equal = true;
};

// Once a mismatch is found, the remaining pairs are skipped. Each key of this dictionary must be
// found in `other`. Two null values match, while one null and one non-null do not; otherwise the
// values are compared with IsEqual.
void CheckPair(RWCollectable* key, RWCollectable* value, void* client_data) {
  auto* equality = static_cast<Equality*>(client_data);
  if (!equality->equal) {
    return;
  }
  RWCollectable* theirs = nullptr;
  if (equality->other->FindKeyAndValue(key, theirs) == nullptr) {
    equality->equal = false;
  } else if (value == nullptr || theirs == nullptr) {
    equality->equal = value == nullptr && theirs == nullptr;
  } else {
    equality->equal = value->IsEqual(theirs);
  }
}

}  // namespace

// Creates new association records, but the key and value objects are shared with `other` rather
// than cloned.
RWBTreeDictionary::RWBTreeDictionary(const RWBTreeDictionary& other) : RWBTree() {
  AddPairsOf(other, nullptr, nullptr);
}

// Without the self check, Clear would empty `other` before its pairs could be copied.
RWBTreeDictionary& RWBTreeDictionary::operator=(const RWBTreeDictionary& other) {
  if (&other != this) {
    Clear();
    AddPairsOf(other, nullptr, nullptr);
  }
  return *this;
}

// Only the associations are deleted here; ClearAndDestroy is the member that deletes the keys and
// values.
RWBTreeDictionary::~RWBTreeDictionary() {
  RWBTree::Apply(DestroyAssociation, nullptr);
}

// The allocation is nothrow, so this gives null when memory runs out.
RWCollectable* RWBTreeDictionary::CreateInstance() const {
  return new (std::nothrow) RWBTreeDictionary;
}

RWCollectable* RWBTreeDictionary::Clone() const {
  return new (std::nothrow) RWBTreeDictionary(*this);
}

RWClassID RWBTreeDictionary::IsA() const {
  return kRWBTreeDictionaryClassId;
}

RWCollectable* RWBTreeDictionary::Create() {
  return new (std::nothrow) RWBTreeDictionary;
}

bool RWBTreeDictionary::IsEqual(const RWCollectable* other) const {
  const auto pairs_equal = [this](const RWBTreeDictionary& dictionary) {
    Equality equality{&dictionary};
    ApplyToKeyAndValue(CheckPair, &equality);
    return equality.equal;
  };
  return vel::GuardedCollectionEqual(*this, other, kRWBTreeDictionaryClassId, pairs_equal);
}

// The association records must be deleted before the base Clear empties the tree, or the pointers
// to them would be lost.
void RWBTreeDictionary::Clear() {
  RWBTree::Apply(DestroyAssociation, nullptr);
  RWBTree::Clear();
}

void RWBTreeDictionary::ClearAndDestroy() {
  // A key may also be a value, or be shared by several pairs: each object is deleted once.
  RWIdentitySet distinct(Entries() / 4);
  ApplyToKeyAndValue(GatherKeyAndValue, &distinct);
  distinct.Apply(Destroy, nullptr);
  // Empties the set of the pointers that were just deleted before the associations themselves go.
  distinct.Clear();
  Clear();
}

RWCollectableAssociation* RWBTreeDictionary::FindAssociation(const RWCollectable* key) const {
  return AsAssociation(RWBTree::Find(key));
}

// Gives the stored key, which may be a different object from the `key` used for the search.
RWCollectable* RWBTreeDictionary::Find(const RWCollectable* key) const {
  const RWCollectableAssociation* association = FindAssociation(key);
  return association != nullptr ? association->Key() : nullptr;
}

// Any item that is not an association is refused with null and is not stored.
RWCollectable* RWBTreeDictionary::Insert(RWCollectable* item) {
  if (dynamic_cast<RWCollectableAssociation*>(item) == nullptr) {
    return nullptr;
  }
  return RWBTree::Insert(item);
}

// The value is dropped from the result but not deleted; the caller receives the stored key.
RWCollectable* RWBTreeDictionary::Remove(const RWCollectable* key) {
  RWCollectable* value = nullptr;
  return RemoveKeyAndValue(key, value);
}

bool RWBTreeDictionary::RemoveAndDestroy(const RWCollectable* key) {
  RWCollectable* value = nullptr;
  RWCollectable* stored_key = RemoveKeyAndValue(key, value);
  if (stored_key == nullptr) {
    return false;
  }
  // When a pair's key is also its value, deleting both would free the same object twice.
  if (value != stored_key) {
    delete value;
  }
  delete stored_key;
  return true;
}

// A null key is refused, but a null value is allowed. If the tree does not take the new
// association, it is deleted and null is returned, while the key and value stay with the caller.
RWCollectable* RWBTreeDictionary::InsertKeyAndValue(RWCollectable* key, RWCollectable* value) {
  if (key == nullptr) {
    return nullptr;
  }
  auto* association = new (std::nothrow) RWCollectableAssociation(key, value);
  if (association == nullptr) {
    return nullptr;
  }
  if (RWBTree::Insert(association) != association) {
    delete association;
    return nullptr;
  }
  return key;
}

RWCollectable* RWBTreeDictionary::FindValue(const RWCollectable* key) const {
  const RWCollectableAssociation* association = FindAssociation(key);
  return association != nullptr ? association->Value() : nullptr;
}

RWCollectable* RWBTreeDictionary::FindKeyAndValue(const RWCollectable* key,
                                                  RWCollectable*& value) const {
  const RWCollectableAssociation* association = FindAssociation(key);
  if (association == nullptr) {
    value = nullptr;
    return nullptr;
  }
  value = association->Value();
  return association->Key();
}

// Replaces the value in place and gives SetValue's result; a missing key gives null and changes
// nothing.
RWCollectable* RWBTreeDictionary::FindValue(const RWCollectable* key, RWCollectable* new_value) {
  RWCollectableAssociation* association = FindAssociation(key);
  return association != nullptr ? association->SetValue(new_value) : nullptr;
}

// On a miss, `value` is set to null as well. On a hit, only the association is deleted, and its
// key and value pass to the caller.
RWCollectable* RWBTreeDictionary::RemoveKeyAndValue(const RWCollectable* key,
                                                    RWCollectable*& value) {
  RWCollectableAssociation* association = AsAssociation(RWBTree::Remove(key));
  if (association == nullptr) {
    value = nullptr;
    return nullptr;
  }
  RWCollectable* stored_key = association->Key();
  value = association->Value();
  delete association;
  return stored_key;
}

void RWBTreeDictionary::ApplyToKeyAndValue(RWApplyKeyAndValue function, void* client_data) const {
  PairWalk walk{function, client_data};
  RWBTree::Apply(ApplyToPair, &walk);
}

void RWBTreeDictionary::AddPairsOf(const RWBTreeDictionary& other,
                                   RWTestCollectablePair test,
                                   const void* client_data) {
  PairSelection selection{test, client_data, this};
  other.ApplyToKeyAndValue(InsertSelectedPair, &selection);
}

RWBTreeDictionary* RWBTreeDictionary::SelectByKey(RWTestCollectable test,
                                                  const void* client_data) const {
  const KeyTest key_test{test, client_data};
  return SelectByKeyAndValue(TestKeyOnly, &key_test);
}

// The caller owns the returned dictionary, which shares its key and value objects with this one.
// It is null when allocation fails.
RWBTreeDictionary* RWBTreeDictionary::SelectByKeyAndValue(RWTestCollectablePair test,
                                                          const void* client_data) const {
  auto* result = new (std::nothrow) RWBTreeDictionary;
  if (result != nullptr) {
    result->AddPairsOf(*this, test, client_data);
  }
  return result;
}
