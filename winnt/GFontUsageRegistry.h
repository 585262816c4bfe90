// GFontUsageRegistry: the process-wide record of which owners hold something for which engine font,
// in which state, so that DrvDestroyFont can tell every owner (also owners whose devices draw on
// other threads) that the font is gone.
//
// Keys are font keys (the FONTOBJ's address, pointer-sized), kept in 64 buckets by the key shifted
// right by 3 and folded to 32 bits. Per key, a list of owner records: the owner and 20 state flags.
//
// Locking: every operation runs under the registry's lock (made through the services). Release
// calls the owners' FontGone under that lock; an owner may take its own locks there, but none may
// call the registry back. A lock that cannot be taken is reported as (2, 301), a release that fails
// as (2, 302), unit ".\winnt\ntfntmtr"; the operation goes on.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class GSemaphore;

// An owner of per-font objects: told when a font it holds something for goes away.
class GFontUsageOwner {
 public:
  // Drops what the owner holds for (font key, state). Must not call the registry.
  virtual void FontGone(std::uintptr_t font_key, std::uint32_t state) = 0;

 protected:
  ~GFontUsageOwner() = default;
};

class GFontUsageRegistry {
 public:
  static constexpr std::uint32_t kBuckets = 64;
  static constexpr std::uint32_t kStates = 20;

  GFontUsageRegistry();
  GFontUsageRegistry(const GFontUsageRegistry&) = delete;
  GFontUsageRegistry& operator=(const GFontUsageRegistry&) = delete;
  ~GFontUsageRegistry();

  // The process's registry, made on first use (safe under concurrent first use); null only when
  // memory is short. It lives until DestroyInstance (the module's exit list).
  static GFontUsageRegistry* Instance();
  // The registry when it exists; never makes one.
  static GFontUsageRegistry* Existing();
  static void DestroyInstance();

  // Removes the key and its list; tells each owner FontGone(key, state) for every marked state in
  // ascending order. 1 when the key was present, 0 otherwise.
  int Release(std::uintptr_t font_key);
  // Sets the state's flag for the owner (making the key's list and the record when missing).
  // States at or above kStates are ignored.
  void Mark(std::uintptr_t font_key, std::uint32_t state, GFontUsageOwner* owner);
  // Clears the flag: 1 when the owner's record exists (it stays), else 0.
  int Unmark(std::uintptr_t font_key, std::uint32_t state, GFontUsageOwner* owner);
  int IsMarked(std::uintptr_t font_key, std::uint32_t state, GFontUsageOwner* owner);
  // Removes the owner's record under every key (a key left without records goes too).
  void Forget(GFontUsageOwner* owner);
  // The (font key, state) pairs marked for `first` under keys where `second` has no record, in
  // bucket order.
  std::vector<std::pair<std::uintptr_t, std::uint32_t>> Collect(GFontUsageOwner* first,
                                                                GFontUsageOwner* second);
  // Keys held (for tests and the leak check).
  std::uint32_t Count();

 private:
  class Hold;
  struct Record;
  struct Entry;

  static std::uint32_t Bucket(std::uintptr_t key) {
    return static_cast<std::uint32_t>(key >> 3) % kBuckets;
  }
  Entry* FindLocked(std::uintptr_t key) const;

  Entry* buckets_[kBuckets] = {};
  std::uint32_t count_ = 0;
  GSemaphore* lock_ = nullptr;
};
