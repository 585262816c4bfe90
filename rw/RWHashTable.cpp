// The hash table of collectable pointers and its iterator.
#include "rw/RWHashTable.h"

#include <new>

#include "rw/CollectionEquality.h"
#include "rw/RWError.h"

namespace {

// State that Apply hands to CompareOccurrences through its client-data pointer: the table being
// walked, the table it is compared with, and a flag that turns false once any member is found to
// occur more often in the first than in the second.
struct Walk {
  const RWHashTable* mine;
  const RWHashTable* theirs;
  bool equal = true;
};

// The test runs one way only: it fails when a member occurs more often in mine than in theirs.
// Once the flag is false, the remaining members are passed over without two more lookups each.
void CompareOccurrences(RWCollectable* item, void* client_data) {
  auto* walk = static_cast<Walk*>(client_data);
  if (walk->equal && walk->mine->OccurrencesOf(item) > walk->theirs->OccurrencesOf(item)) {
    walk->equal = false;
  }
}

}  // namespace

// A request for zero buckets gets 2 instead, so a table built this way always has buckets to hash
// into.
RWHashTable::RWHashTable(std::uint32_t buckets) : buckets_(buckets == 0 ? 2 : buckets) {}

// The bucket vector is sized to match other's first, because CopyBuckets copies nothing when the
// counts differ.
RWHashTable::RWHashTable(const RWHashTable& other)
    : RWCollectionBase(other), buckets_(other.Buckets()) {
  CopyBuckets(other);
}

// The early return on self-assignment matters: Clear would delete the very lists that are to be
// copied. If the bucket vector cannot be resized, the table is left cleared and empty.
RWHashTable& RWHashTable::operator=(const RWHashTable& other) {
  if (&other == this) {
    return *this;
  }
  Clear();
  if (buckets_.Resize(other.Buckets())) {
    CopyBuckets(other);
  }
  return *this;
}

RWHashTable::~RWHashTable() {
  Clear();
}

// count_ grows only by the entries of lists that were actually cloned. Null or empty buckets in
// other stay null here.
void RWHashTable::CopyBuckets(const RWHashTable& other) {
  if (Buckets() != other.Buckets()) {
    return;
  }
  for (std::uint32_t i = 0; i < Buckets(); ++i) {
    const RWSlistCollectables* list = other.Bucket(i);
    if (list == nullptr || list->IsEmpty()) {
      continue;
    }
    // A list that cannot be copied whole is left out, so the count stays true.
    auto* copy = static_cast<RWSlistCollectables*>(list->Clone());
    if (copy != nullptr) {
      buckets_[i] = copy;
      count_ += copy->Entries();
    }
  }
}

// nothrow new: out of memory gives a null result instead of an exception. Create below behaves the
// same way.
RWCollectable* RWHashTable::CreateInstance() const {
  return new (std::nothrow) RWHashTable;
}

RWCollectable* RWHashTable::Clone() const {
  return new (std::nothrow) RWHashTable(*this);
}

RWClassID RWHashTable::IsA() const {
  return kRWHashTableClassId;
}

RWCollectable* RWHashTable::Create() {
  return new (std::nothrow) RWHashTable;
}

bool RWHashTable::IsEqual(const RWCollectable* other) const {
  // Every member is checked, with this class's own OccurrencesOf on both sides. A temporary set
  // of the distinct members would merge members that are equal by value, which is wrong for the
  // identity set, where distinct objects count apart however equal they are.
  return vel::GuardedCollectionEqual(*this, other, IsA(), [this](const RWHashTable& table) {
    Walk walk{this, &table};
    Apply(CompareOccurrences, &walk);
    return walk.equal;
  });
}

std::uint32_t RWHashTable::Hash() const {
  return HashWithMembers([](const RWCollectable* member) { return member->Hash(); },
                         MemberOrder::kAny, Members::kNotCollections);
}

// Buckets are visited in index order, and each list in its own order. Null bucket slots are
// skipped.
void RWHashTable::Apply(RWApplyCollectable function, void* client_data) const {
  for (std::uint32_t i = 0; i < Buckets(); ++i) {
    if (const RWSlistCollectables* list = Bucket(i)) {
      list->Apply(function, client_data);
    }
  }
}

// Each bucket's list object is deleted and its slot nulled. The number of buckets stays the same.
void RWHashTable::Clear() {
  for (std::uint32_t i = 0; i < Buckets(); ++i) {
    delete Bucket(i);
    buckets_[i] = nullptr;
  }
  count_ = 0;
}

RWCollectable* RWHashTable::Find(const RWCollectable* item) const {
  if (item == nullptr) {
    return nullptr;
  }
  // Only the bucket chosen by the item's hash is searched, so a member is found only while its
  // hash matches the one it had when it was inserted.
  const RWSlistCollectables* list = BucketFor(item->Hash());
  return list != nullptr ? list->Find(item) : nullptr;
}

// Insert appends without looking for an equal member, so duplicates are kept, and OccurrencesOf
// counts each of them.
RWCollectable* RWHashTable::Insert(RWCollectable* item) {
  if (item == nullptr || Buckets() == 0) {
    return nullptr;
  }
  return InsertInBucket(BucketIndex(item->Hash()), item);
}

std::uint32_t RWHashTable::OccurrencesOf(const RWCollectable* item) const {
  if (item == nullptr) {
    return 0;
  }
  const RWSlistCollectables* list = BucketFor(item->Hash());
  return list != nullptr ? list->OccurrencesOf(item) : 0;
}

RWCollectable* RWHashTable::Remove(const RWCollectable* item) {
  if (item == nullptr) {
    return nullptr;
  }
  RWSlistCollectables* list = BucketFor(item->Hash());
  RWCollectable* removed = list != nullptr ? list->Remove(item) : nullptr;
  if (removed != nullptr) {
    --count_;
  }
  return removed;
}

// A bucket's list is created on its first insert. count_ rises only after Append succeeds, and
// null is returned on any failure.
RWCollectable* RWHashTable::InsertInBucket(std::uint32_t index, RWCollectable* item) {
  if (index >= Buckets()) {
    RWRaiseIndex(index, Buckets());
    return nullptr;
  }
  if (item == nullptr) {
    return nullptr;
  }
  RWSlistCollectables* list = Bucket(index);
  if (list == nullptr) {
    list = new (std::nothrow) RWSlistCollectables;
    if (list == nullptr) {
      return nullptr;
    }
    buckets_[index] = list;
  }
  if (list->Append(item) == nullptr) {
    return nullptr;
  }
  ++count_;
  return item;
}

// Zero means choose a size: fewer than 12 members gives 16 buckets, otherwise 1.5 times the count;
// for example, 20 members give 30. Comparing Entries() with the size asked for catches a failed
// allocation before anything is moved.
void RWHashTable::Resize(std::uint32_t buckets) {
  if (buckets == 0) {
    buckets = count_ < 12 ? 16 : static_cast<std::uint32_t>(std::uint64_t{count_} * 3 / 2);
  }
  RWPointerVector old(buckets);
  if (old.Entries() != buckets) {
    return;
  }
  // `old` takes the current buckets; the table gets the new empty ones.
  buckets_.Swap(old);
  const std::uint32_t old_count = count_;
  count_ = 0;
  bool moved = true;
  // Insert rehashes each member into the new buckets and rebuilds count_ from zero. The loop stops
  // at the first failed insert.
  for (std::uint32_t i = 0; i < old.Entries() && moved; ++i) {
    auto* list = static_cast<RWSlistCollectables*>(old[i]);
    if (list == nullptr) {
      continue;
    }
    RWSlistCollectablesIterator members(*list);
    // The loop runs for the list's entry count, not until Next returns null.
    for (std::uint32_t n = list->Entries(); n > 0 && moved; --n) {
      moved = Insert(members.Next()) != nullptr;
    }
  }
  if (!moved) {
    // Memory ran short: drop the new buckets and keep the old ones, members and all.
    Clear();
    buckets_.Swap(old);
    count_ = old_count;
    return;
  }
  // The old list objects are deleted only after every member has reached the new buckets.
  for (std::uint32_t i = 0; i < old.Entries(); ++i) {
    delete static_cast<RWSlistCollectables*>(old[i]);
  }
}

// The cursor starts on the first bucket that has a list.
RWHashTableIterator::RWHashTableIterator(RWHashTable& table) : table_(&table) {
  Reset();
}

// Scans upward from index for a non-null list. When none is left, bucket_iterator_ stays empty,
// which ends Next, FindNext and RemoveNext.
void RWHashTableIterator::MoveToBucket(std::uint32_t index) {
  bucket_iterator_.reset();
  for (bucket_ = index; bucket_ < table_->Buckets(); ++bucket_) {
    if (RWSlistCollectables* list = table_->Bucket(bucket_)) {
      bucket_iterator_.emplace(*list);
      return;
    }
  }
}

void RWHashTableIterator::Reset() {
  MoveToBucket(0);
}

RWCollectable* RWHashTableIterator::Next() {
  while (bucket_iterator_) {
    if (RWCollectable* item = bucket_iterator_->Next()) {
      return item;
    }
    MoveToBucket(bucket_ + 1);
  }
  return nullptr;
}

RWCollectable* RWHashTableIterator::FindNext(const RWCollectable* item) {
  while (bucket_iterator_) {
    if (RWCollectable* found = bucket_iterator_->FindNext(item)) {
      return found;
    }
    MoveToBucket(bucket_ + 1);
  }
  return nullptr;
}

RWCollectable* RWHashTableIterator::Key() const {
  return bucket_iterator_ ? bucket_iterator_->Key() : nullptr;
}

// Removing through the bucket iterator bypasses RWHashTable::Remove, so the table's count is
// corrected here with CountRemoval.
RWCollectable* RWHashTableIterator::RemoveCurrent() {
  RWCollectable* removed = bucket_iterator_ ? bucket_iterator_->RemoveCurrent() : nullptr;
  if (removed != nullptr) {
    table_->CountRemoval();
  }
  return removed;
}

RWCollectable* RWHashTableIterator::RemoveNext(RWTestCollectable test, const void* client_data) {
  while (bucket_iterator_) {
    if (RWCollectable* removed = bucket_iterator_->RemoveNext(test, client_data)) {
      table_->CountRemoval();
      return removed;
    }
    MoveToBucket(bucket_ + 1);
  }
  return nullptr;
}
