// GDeviceObjectCache: a render device's cache of the objects it made for engine objects, in three
// keyed tables. The second table holds per-font objects (the device's framework fonts) under a
// font key and a state (the text encoding selection); the device decides what the first and third
// tables hold.
//
// Each table has 64 buckets of entries, chosen by the key shifted right by 3 and folded to 32 bits.
// Keys are engine object addresses, pointer-sized. An entry holds a counted reference to a shared
// framework object; storing under a key that is present replaces the reference (the old object is
// deleted when that was its last reference).
//
// Locking: the second table has a lock of its own (made through the services), because the font
// bridge drops entries of one device's cache from another device's thread when a font goes away.
// The first and third tables are used only by the device's own calls. Failures of the lock are
// reported as (2, 301) and (2, 302) with unit ".\winnt\devcache"; the operation goes on.
#pragma once

#include <cstdint>

#include "framework/core/GCountedPtr.h"
#include "framework/core/GDeviceExtension.h"

class GBaseObject;
class GRenderDevice;
class GSemaphore;

class GDeviceObjectCache : public GDeviceExtension {
 public:
  static constexpr std::uint32_t kBuckets = 64;

  // Empty tables, owned by `owner`; makes the second table's lock.
  explicit GDeviceObjectCache(GRenderDevice* owner);
  // Empties the three tables and clears the owner.
  ~GDeviceObjectCache() override;

  // The device closes: the cache lets go of everything (Clear).
  void DeviceCloses() override;

  // --- Table 1, table 2 (with a state), table 3 --------------------------------------------
  // Stores the reference under the key (replacing what was there). An empty reference is ignored.
  virtual void Store1(std::uintptr_t key, const GCountedPtr& object);
  virtual void StoreWithState(std::uintptr_t key, std::uint32_t state, const GCountedPtr& object);
  virtual void Store3(std::uintptr_t key, const GCountedPtr& object);
  // Drops the entry: true when there was one.
  virtual bool Remove1(std::uintptr_t key);
  virtual void RemoveWithState(std::uintptr_t key, std::uint32_t state);
  virtual bool Remove3(std::uintptr_t key);
  // Takes the entry out: its reference (empty when there was none).
  virtual GCountedPtr Take1(std::uintptr_t key);
  virtual GCountedPtr TakeWithState(std::uintptr_t key, std::uint32_t state);
  virtual GCountedPtr Take3(std::uintptr_t key);
  // A new copy of the held object (its Clone), owned by the caller; null when there is none.
  virtual GBaseObject* FindCopy1(std::uintptr_t key);
  virtual GBaseObject* FindCopyWithState(std::uintptr_t key, std::uint32_t state);
  virtual GBaseObject* FindCopy3(std::uintptr_t key);
  // The held object itself (still the cache's), or null.
  virtual GBaseObject* Find3(std::uintptr_t key);
  virtual GBaseObject* Find1(std::uintptr_t key);
  // New default graphic-state objects, owned by the caller: a GNoBrush and a GNoPen.
  virtual GBaseObject* MakeDefaultBrush();
  virtual GBaseObject* MakeDefaultPen();
  // Empties the three tables.
  virtual void Clear();
  virtual bool ContainsWithState(std::uintptr_t key, std::uint32_t state);
  virtual bool Contains1(std::uintptr_t key);
  virtual bool Contains3(std::uintptr_t key);
  // Copies tables 3 and 1 into `other`, hands table 2 over, then clears this cache.
  virtual void HandOverAll(GDeviceObjectCache& other);
  // Stores every entry of table 1 (or 3) again in the other cache's table (sharing the objects).
  virtual void Copy1To(GDeviceObjectCache& other);
  // Moves every entry of table 2 into the other cache, each under its state.
  virtual void HandOverStates(GDeviceObjectCache& other);
  virtual void Copy3To(GDeviceObjectCache& other);

  GRenderDevice* GetOwner() const { return owner_; }
  // Entries of a table (1, 2 or 3).
  std::uint32_t Count(int table);

 protected:
  struct Entry {
    std::uintptr_t key;
    std::uint32_t state;
    GCountedPtr object;
    Entry* next;
  };
  struct Table {
    Entry* buckets[kBuckets] = {};
    std::uint32_t count = 0;
  };

  // The second table's lock, held for one operation.
  class TableLock {
   public:
    explicit TableLock(GDeviceObjectCache& cache);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

   private:
    GSemaphore* lock_;
  };

  static std::uint32_t Bucket(std::uintptr_t key) {
    return static_cast<std::uint32_t>(key >> 3) % kBuckets;
  }
  // Table operations without locking; `state` is 0 in tables 1 and 3.
  static void StoreIn(Table& table, std::uintptr_t key, std::uint32_t state,
                      const GCountedPtr& object);
  static Entry* FindIn(const Table& table, std::uintptr_t key, std::uint32_t state);
  static GCountedPtr TakeFrom(Table& table, std::uintptr_t key, std::uint32_t state, bool& found);
  // Unlinks every entry; the references are handed to `out` (to be dropped by the caller outside
  // any lock) or dropped here.
  static Entry* Unlink(Table& table);
  static void FreeEntries(Entry* entries);
  static void CopyTable(const Table& from, GDeviceObjectCache& to, int table);

  // Each takes the second table's lock.
  void StoreState(std::uintptr_t key, std::uint32_t state, const GCountedPtr& object);
  GCountedPtr TakeState(std::uintptr_t key, std::uint32_t state, bool& found);
  void ClearStates();

  Table tables_[3];
  GRenderDevice* owner_ = nullptr;
  GSemaphore* state_lock_ = nullptr;
};
