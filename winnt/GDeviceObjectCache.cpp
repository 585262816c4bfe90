// GDeviceObjectCache.
#include "winnt/GDeviceObjectCache.h"

#include <new>
#include <utility>

#include "framework/core/DriverError.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GSemaphore.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GPen.h"

namespace {

// Unit name reported, together with the line number, when taking or letting go of the second
// table's lock fails.
constexpr const char* kUnit = ".\\winnt\\devcache";

}  // namespace

GDeviceObjectCache::TableLock::TableLock(GDeviceObjectCache& cache) : lock_(cache.state_lock_) {
  // The lock is held for the guard's lifetime; a failure is reported and the guarded operation
  // still runs.
  vel::AcquireOrReport(lock_, kUnit, __LINE__);
}

GDeviceObjectCache::TableLock::~TableLock() {
  vel::ReleaseOrReport(lock_, kUnit, __LINE__);
}

GDeviceObjectCache::GDeviceObjectCache(GRenderDevice* owner) : owner_(owner) {
  // Without OS services no lock is made and state_lock_ stays null.
  if (GOSServices* services = GetOSServices()) {
    state_lock_ = services->CreateSemaphore();
  }
}

GDeviceObjectCache::~GDeviceObjectCache() {
  // Only the second table is unlinked under its lock, and its entries are freed after the lock is
  // let go, so object destructors don't run under it.
  FreeEntries(Unlink(tables_[0]));
  Entry* states = nullptr;
  {
    TableLock hold(*this);
    states = Unlink(tables_[1]);
  }
  FreeEntries(states);
  FreeEntries(Unlink(tables_[2]));
  owner_ = nullptr;
  // The lock is deleted last, after its final use above.
  delete state_lock_;
}

void GDeviceObjectCache::DeviceCloses() {
  Clear();
}

// --- Tables without locking ----------------------------------------------------------------------

void GDeviceObjectCache::StoreIn(Table& table, std::uintptr_t key, std::uint32_t state,
                                 const GCountedPtr& object) {
  // An existing key-and-state pair has its reference replaced in place, so the count doesn't
  // change.
  if (Entry* entry = FindIn(table, key, state)) {
    entry->object = object;
    return;
  }
  // New entries go at the front of their bucket: key 0x1008 shifts to 0x201 (513), which falls in
  // bucket 1. When allocation fails, nothing is stored and no error is given.
  Entry*& bucket = table.buckets[Bucket(key)];
  auto* entry = new (std::nothrow) Entry{key, state, object, bucket};
  if (entry == nullptr) {
    return;
  }
  bucket = entry;
  ++table.count;
}

GDeviceObjectCache::Entry* GDeviceObjectCache::FindIn(const Table& table, std::uintptr_t key,
                                                      std::uint32_t state) {
  for (Entry* entry = table.buckets[Bucket(key)]; entry != nullptr; entry = entry->next) {
    if (entry->key == key && entry->state == state) {
      return entry;
    }
  }
  return nullptr;
}

GCountedPtr GDeviceObjectCache::TakeFrom(Table& table, std::uintptr_t key, std::uint32_t state,
                                         bool& found) {
  found = false;
  // Walking the links rather than the entries lets a bucket's head and an inner entry be unlinked
  // the same way.
  for (Entry** link = &table.buckets[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
    Entry* entry = *link;
    if (entry->key == key && entry->state == state) {
      *link = entry->next;
      --table.count;
      // The reference is moved out before the entry is deleted, so the object outlives the entry
      // and reaches the caller.
      GCountedPtr object = std::move(entry->object);
      delete entry;
      found = true;
      return object;
    }
  }
  return GCountedPtr();
}

GDeviceObjectCache::Entry* GDeviceObjectCache::Unlink(Table& table) {
  // All buckets are emptied into one chain in reverse order; the count becomes 0 while the
  // references stay alive in the chain.
  Entry* all = nullptr;
  for (Entry*& bucket : table.buckets) {
    while (bucket != nullptr) {
      Entry* entry = bucket;
      bucket = entry->next;
      entry->next = all;
      all = entry;
    }
  }
  table.count = 0;
  return all;
}

void GDeviceObjectCache::FreeEntries(Entry* entries) {
  while (entries != nullptr) {
    Entry* next = entries->next;
    // Deleting each entry drops its reference.
    delete entries;
    entries = next;
  }
}

void GDeviceObjectCache::CopyTable(const Table& from, GDeviceObjectCache& to, int table) {
  for (Entry* bucket : from.buckets) {
    for (Entry* entry = bucket; entry != nullptr; entry = entry->next) {
      // Table number 1 goes to Store1 and any other number to Store3; states are not carried, and
      // each entry adds a reference to the same object.
      if (table == 1) {
        to.Store1(entry->key, entry->object);
      } else {
        to.Store3(entry->key, entry->object);
      }
    }
  }
}

// --- The second table under its lock -------------------------------------------------------------

void GDeviceObjectCache::StoreState(std::uintptr_t key, std::uint32_t state,
                                    const GCountedPtr& object) {
  // replaced lives outside the lock's scope, so the old reference is dropped only at function end,
  // after the lock is let go.
  GCountedPtr replaced;
  {
    TableLock hold(*this);
    if (Entry* entry = FindIn(tables_[1], key, state)) {
      // The old object is let go of outside the lock.
      replaced = std::exchange(entry->object, object);
    } else {
      StoreIn(tables_[1], key, state, object);
    }
  }
}

GCountedPtr GDeviceObjectCache::TakeState(std::uintptr_t key, std::uint32_t state, bool& found) {
  TableLock hold(*this);
  return TakeFrom(tables_[1], key, state, found);
}

void GDeviceObjectCache::ClearStates() {
  // The table is unlinked under the lock and freed outside it.
  Entry* states = nullptr;
  {
    TableLock hold(*this);
    states = Unlink(tables_[1]);
  }
  FreeEntries(states);
}

// --- Operations ----------------------------------------------------------------------------------

void GDeviceObjectCache::Store1(std::uintptr_t key, const GCountedPtr& object) {
  // An empty reference is ignored rather than stored.
  if (object) {
    StoreIn(tables_[0], key, 0, object);
  }
}

void GDeviceObjectCache::StoreWithState(std::uintptr_t key, std::uint32_t state,
                                        const GCountedPtr& object) {
  if (object) {
    StoreState(key, state, object);
  }
}

void GDeviceObjectCache::Store3(std::uintptr_t key, const GCountedPtr& object) {
  if (object) {
    StoreIn(tables_[2], key, 0, object);
  }
}

bool GDeviceObjectCache::Remove1(std::uintptr_t key) {
  bool found = false;
  (void)TakeFrom(tables_[0], key, 0, found);
  return found;
}

void GDeviceObjectCache::RemoveWithState(std::uintptr_t key, std::uint32_t state) {
  bool found = false;
  // The reference is dropped when the result goes, after the lock was let go.
  (void)TakeState(key, state, found);
}

bool GDeviceObjectCache::Remove3(std::uintptr_t key) {
  bool found = false;
  (void)TakeFrom(tables_[2], key, 0, found);
  return found;
}

GCountedPtr GDeviceObjectCache::Take1(std::uintptr_t key) {
  bool found = false;
  // The caller receives the cache's own reference, and the entry is gone.
  return TakeFrom(tables_[0], key, 0, found);
}

GCountedPtr GDeviceObjectCache::TakeWithState(std::uintptr_t key, std::uint32_t state) {
  bool found = false;
  return TakeState(key, state, found);
}

GCountedPtr GDeviceObjectCache::Take3(std::uintptr_t key) {
  bool found = false;
  return TakeFrom(tables_[2], key, 0, found);
}

namespace {

GBaseObject* CopyOf(const GBaseObject* object) {
  // The copy comes from Clone and belongs to the caller.
  return object != nullptr ? static_cast<GBaseObject*>(object->Clone()) : nullptr;
}

}  // namespace

GBaseObject* GDeviceObjectCache::FindCopy1(std::uintptr_t key) {
  const Entry* entry = FindIn(tables_[0], key, 0);
  return entry != nullptr ? CopyOf(entry->object.Get()) : nullptr;
}

GBaseObject* GDeviceObjectCache::FindCopyWithState(std::uintptr_t key, std::uint32_t state) {
  TableLock hold(*this);
  // The clone is made while the lock is held, so a removal under the same lock waits until the
  // copy is done.
  const Entry* entry = FindIn(tables_[1], key, state);
  return entry != nullptr ? CopyOf(entry->object.Get()) : nullptr;
}

GBaseObject* GDeviceObjectCache::FindCopy3(std::uintptr_t key) {
  const Entry* entry = FindIn(tables_[2], key, 0);
  return entry != nullptr ? CopyOf(entry->object.Get()) : nullptr;
}

GBaseObject* GDeviceObjectCache::Find3(std::uintptr_t key) {
  const Entry* entry = FindIn(tables_[2], key, 0);
  // The object stays owned by the cache and is valid only while its entry remains.
  return entry != nullptr ? entry->object.Get() : nullptr;
}

GBaseObject* GDeviceObjectCache::Find1(std::uintptr_t key) {
  const Entry* entry = FindIn(tables_[0], key, 0);
  return entry != nullptr ? entry->object.Get() : nullptr;
}

GBaseObject* GDeviceObjectCache::MakeDefaultBrush() {
  return new (std::nothrow) GNoBrush;
}

GBaseObject* GDeviceObjectCache::MakeDefaultPen() {
  return new (std::nothrow) GNoPen;
}

void GDeviceObjectCache::Clear() {
  // Tables 1 and 3 are emptied without locking; the second goes through ClearStates and its lock.
  FreeEntries(Unlink(tables_[0]));
  ClearStates();
  FreeEntries(Unlink(tables_[2]));
}

bool GDeviceObjectCache::ContainsWithState(std::uintptr_t key, std::uint32_t state) {
  TableLock hold(*this);
  return FindIn(tables_[1], key, state) != nullptr;
}

bool GDeviceObjectCache::Contains1(std::uintptr_t key) {
  return FindIn(tables_[0], key, 0) != nullptr;
}

bool GDeviceObjectCache::Contains3(std::uintptr_t key) {
  return FindIn(tables_[2], key, 0) != nullptr;
}

void GDeviceObjectCache::HandOverAll(GDeviceObjectCache& other) {
  // Handing over to itself does nothing, since Clear would otherwise empty the tables.
  if (&other == this) {
    return;
  }
  // The copies give the other cache its own references before Clear drops this cache's, so shared
  // objects survive the move.
  Copy3To(other);
  Copy1To(other);
  HandOverStates(other);
  Clear();
}

void GDeviceObjectCache::Copy1To(GDeviceObjectCache& other) {
  if (&other != this) {
    CopyTable(tables_[0], other, 1);
  }
}

void GDeviceObjectCache::Copy3To(GDeviceObjectCache& other) {
  if (&other != this) {
    CopyTable(tables_[2], other, 3);
  }
}

void GDeviceObjectCache::HandOverStates(GDeviceObjectCache& other) {
  if (&other == this) {
    return;
  }
  Entry* states = nullptr;
  {
    TableLock hold(*this);
    states = Unlink(tables_[1]);
  }
  // Stored into the other cache one at a time, each under the other's lock only.
  for (Entry* entry = states; entry != nullptr; entry = entry->next) {
    other.StoreWithState(entry->key, entry->state, entry->object);
  }
  // Freeing drops only this cache's references, because the other cache stored its own.
  FreeEntries(states);
}

std::uint32_t GDeviceObjectCache::Count(int table) {
  // Table numbers start at 1: 2 reads tables_[1] under the lock, 1 and 3 are read without it, and
  // any other number gives 0.
  if (table == 2) {
    TableLock hold(*this);
    return tables_[1].count;
  }
  return table == 1 ? tables_[0].count : table == 3 ? tables_[2].count : 0;
}
