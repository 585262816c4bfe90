// GFontUsageRegistry.
#include "winnt/GFontUsageRegistry.h"

#include <atomic>
#include <mutex>
#include <new>

#include "framework/core/DriverError.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GSemaphore.h"

namespace {

// The unit name passed with the line number to the lock reports.
constexpr const char* kUnit = ".\\winnt\\ntfntmtr";

// Read without the mutex by Existing and by the fast path of Instance; the mutex serialises making
// and destroying the registry.
std::atomic<GFontUsageRegistry*> g_instance{nullptr};
std::mutex g_instance_mutex;

}  // namespace

// One per owner under a key; flags[state] is 1 when marked and 0 when not.
struct GFontUsageRegistry::Record {
  GFontUsageOwner* owner;
  std::uint8_t flags[kStates];
  Record* next;
};

// One per font key, chained at the head of its bucket.
struct GFontUsageRegistry::Entry {
  std::uintptr_t key;
  Record* records;
  Entry* next;
};

// Takes the registry's lock for a scope, so every return path releases it.
class GFontUsageRegistry::Hold {
 public:
  explicit Hold(GFontUsageRegistry& registry) : lock_(registry.lock_) {
    vel::AcquireOrReport(lock_, kUnit, __LINE__);
  }
  ~Hold() { vel::ReleaseOrReport(lock_, kUnit, __LINE__); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  GSemaphore* lock_;
};

namespace {

template <typename Record>
void FreeRecords(Record* record) {
  while (record != nullptr) {
    Record* next = record->next;
    delete record;
    record = next;
  }
}

}  // namespace

GFontUsageRegistry::GFontUsageRegistry() {
  if (GOSServices* services = GetOSServices()) {
    lock_ = services->CreateSemaphore();
  }
}

// Frees every key and record without telling any owner.
GFontUsageRegistry::~GFontUsageRegistry() {
  for (Entry*& bucket : buckets_) {
    while (bucket != nullptr) {
      Entry* entry = bucket;
      bucket = entry->next;
      FreeRecords(entry->records);
      delete entry;
    }
  }
  delete lock_;
}

GFontUsageRegistry* GFontUsageRegistry::Instance() {
  if (GFontUsageRegistry* registry = g_instance.load(std::memory_order_acquire)) {
    return registry;
  }
  std::lock_guard<std::mutex> hold(g_instance_mutex);
  // Loaded again under the mutex so two first callers make only one registry; a failed allocation
  // stores null, and a later call tries again.
  GFontUsageRegistry* registry = g_instance.load(std::memory_order_acquire);
  if (registry == nullptr) {
    registry = new (std::nothrow) GFontUsageRegistry;
    g_instance.store(registry, std::memory_order_release);
  }
  return registry;
}

GFontUsageRegistry* GFontUsageRegistry::Existing() {
  return g_instance.load(std::memory_order_acquire);
}

void GFontUsageRegistry::DestroyInstance() {
  std::lock_guard<std::mutex> hold(g_instance_mutex);
  // The pointer is cleared in the same step that takes it, so a later Instance makes a new
  // registry.
  delete g_instance.exchange(nullptr);
}

// The caller holds the lock. For key 0x1040, shifting right by 3 gives 0x208 (520), and 520 % 64 =
// 8, so bucket 8 is scanned.
GFontUsageRegistry::Entry* GFontUsageRegistry::FindLocked(std::uintptr_t key) const {
  for (Entry* entry = buckets_[Bucket(key)]; entry != nullptr; entry = entry->next) {
    if (entry->key == key) {
      return entry;
    }
  }
  return nullptr;
}

int GFontUsageRegistry::Release(std::uintptr_t font_key) {
  Hold hold(*this);
  // The entry is unlinked first and each flag is cleared before its FontGone call; flags 2 and 5
  // give FontGone(key, 2) and then FontGone(key, 5).
  for (Entry** link = &buckets_[Bucket(font_key)]; *link != nullptr; link = &(*link)->next) {
    if ((*link)->key != font_key) {
      continue;
    }
    Entry* entry = *link;
    *link = entry->next;
    --count_;
    for (Record* record = entry->records; record != nullptr; record = record->next) {
      for (std::uint32_t state = 0; state < kStates; ++state) {
        if (record->flags[state] == 1) {
          record->flags[state] = 0;
          record->owner->FontGone(font_key, state);
        }
      }
    }
    FreeRecords(entry->records);
    delete entry;
    return 1;
  }
  return 0;
}

void GFontUsageRegistry::Mark(std::uintptr_t font_key, std::uint32_t state,
                              GFontUsageOwner* owner) {
  // Checked before the lock is taken; a null owner never gets a record, so Collect with a null
  // second owner never matches one.
  if (state >= kStates || owner == nullptr) {
    return;
  }
  Hold hold(*this);
  Entry* entry = FindLocked(font_key);
  if (entry == nullptr) {
    entry = new (std::nothrow) Entry{font_key, nullptr, buckets_[Bucket(font_key)]};
    // When memory is short nothing is marked, so IsMarked answers 0 for the pair.
    if (entry == nullptr) {
      return;
    }
    buckets_[Bucket(font_key)] = entry;
    ++count_;
  }
  Record* record = entry->records;
  while (record != nullptr && record->owner != owner) {
    record = record->next;
  }
  if (record == nullptr) {
    record = new (std::nothrow) Record{owner, {}, entry->records};
    if (record == nullptr) {
      return;
    }
    entry->records = record;
  }
  record->flags[state] = 1;
}

int GFontUsageRegistry::Unmark(std::uintptr_t font_key, std::uint32_t state,
                               GFontUsageOwner* owner) {
  Hold hold(*this);
  Entry* entry = FindLocked(font_key);
  for (Record* record = entry != nullptr ? entry->records : nullptr; record != nullptr;
       record = record->next) {
    if (record->owner == owner) {
      // An out-of-range state clears nothing but still answers 1 when the owner's record exists.
      if (state < kStates) {
        record->flags[state] = 0;
      }
      return 1;
    }
  }
  return 0;
}

int GFontUsageRegistry::IsMarked(std::uintptr_t font_key, std::uint32_t state,
                                 GFontUsageOwner* owner) {
  if (state >= kStates) {
    return 0;
  }
  Hold hold(*this);
  Entry* entry = FindLocked(font_key);
  for (Record* record = entry != nullptr ? entry->records : nullptr; record != nullptr;
       record = record->next) {
    if (record->owner == owner) {
      return record->flags[state] == 1 ? 1 : 0;
    }
  }
  return 0;
}

void GFontUsageRegistry::Forget(GFontUsageOwner* owner) {
  Hold hold(*this);
  for (Entry*& bucket : buckets_) {
    // Walking through a pointer to the previous next field lets the loop unlink a node without
    // keeping the previous one.
    for (Entry** link = &bucket; *link != nullptr;) {
      Entry* entry = *link;
      for (Record** record = &entry->records; *record != nullptr;) {
        if ((*record)->owner == owner) {
          Record* gone = *record;
          *record = gone->next;
          delete gone;
        } else {
          record = &(*record)->next;
        }
      }
      // A key whose last record went is removed and is no longer counted.
      if (entry->records == nullptr) {
        *link = entry->next;
        delete entry;
        --count_;
      } else {
        link = &entry->next;
      }
    }
  }
}

std::vector<std::pair<std::uintptr_t, std::uint32_t>> GFontUsageRegistry::Collect(
    GFontUsageOwner* first, GFontUsageOwner* second) {
  std::vector<std::pair<std::uintptr_t, std::uint32_t>> pairs;
  Hold hold(*this);
  for (Entry* bucket : buckets_) {
    for (Entry* entry = bucket; entry != nullptr; entry = entry->next) {
      const Record* mine = nullptr;
      bool theirs = false;
      for (const Record* record = entry->records; record != nullptr; record = record->next) {
        // Mark keeps one record per owner under a key, so mine is that record. A key where first
        // has flags 0 and 3 and second has no record gives (key, 0) and (key, 3); if second has a
        // record, it gives nothing.
        mine = record->owner == first ? record : mine;
        theirs = theirs || record->owner == second;
      }
      if (mine == nullptr || theirs) {
        continue;
      }
      for (std::uint32_t state = 0; state < kStates; ++state) {
        if (mine->flags[state] == 1) {
          pairs.emplace_back(entry->key, state);
        }
      }
    }
  }
  return pairs;
}

// The number of keys, not of records.
std::uint32_t GFontUsageRegistry::Count() {
  Hold hold(*this);
  return count_;
}
