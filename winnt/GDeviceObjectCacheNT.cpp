// GDeviceObjectCacheNT.
#include "winnt/GDeviceObjectCacheNT.h"

#include <new>
#include <utility>

#include "framework/output/fonts/GFont.h"

namespace {

// Instance() creates the registry when none exists; the other paths use Existing() and skip the
// registry when it is absent.
GFontUsageRegistry* Registry() {
  return GFontUsageRegistry::Instance();
}

}  // namespace

GDeviceObjectCacheNT::GDeviceObjectCacheNT(GRenderDevice* owner) : GDeviceObjectCache(owner) {
  (void)Registry();
}

// Release calls FontGone under the registry's lock, which Forget also takes, so once Forget
// returns no thread can reach this cache through the registry.
GDeviceObjectCacheNT::~GDeviceObjectCacheNT() {
  if (GFontUsageRegistry* registry = GFontUsageRegistry::Existing()) {
    registry->Forget(this);
  }
  DropGoneFonts();
}

// The list is swapped out under the table lock that FontGone holds while pushing, so no entry is
// lost or freed twice; the fonts are freed only after the lock is let go.
void GDeviceObjectCacheNT::DropGoneFonts() {
  Entry* gone = nullptr;
  {
    TableLock hold(*this);
    gone = std::exchange(gone_, nullptr);
  }
  FreeEntries(gone);
}

void GDeviceObjectCacheNT::StoreWithState(std::uintptr_t key, std::uint32_t state,
                                          const GCountedPtr& object) {
  if (!object) {
    return;
  }
  // Fonts queued by FontGone since the last use are released here, on the owner's thread.
  DropGoneFonts();
  GDeviceObjectCache::StoreWithState(key, state, object);
  if (GFontUsageRegistry* registry = Registry()) {
    registry->Mark(key, state, this);
  }
}

void GDeviceObjectCacheNT::RemoveWithState(std::uintptr_t key, std::uint32_t state) {
  GDeviceObjectCache::RemoveWithState(key, state);
  if (GFontUsageRegistry* registry = GFontUsageRegistry::Existing()) {
    (void)registry->Unmark(key, state, this);
  }
}

GCountedPtr GDeviceObjectCacheNT::TakeWithState(std::uintptr_t key, std::uint32_t state) {
  GCountedPtr object = GDeviceObjectCache::TakeWithState(key, state);
  if (GFontUsageRegistry* registry = GFontUsageRegistry::Existing()) {
    (void)registry->Unmark(key, state, this);
  }
  return object;
}

GBaseObject* GDeviceObjectCacheNT::FindCopyWithState(std::uintptr_t key, std::uint32_t state) {
  DropGoneFonts();
  GFontUsageRegistry* registry = GFontUsageRegistry::Existing();
  // Without a registry, or once Unmark or Release cleared the flag, nothing is found even if the
  // base table still has the entry.
  if (registry == nullptr || registry->IsMarked(key, state, this) == 0) {
    return nullptr;
  }
  return GDeviceObjectCache::FindCopyWithState(key, state);
}

bool GDeviceObjectCacheNT::ContainsWithState(std::uintptr_t key, std::uint32_t state) {
  GFontUsageRegistry* registry = GFontUsageRegistry::Existing();
  if (registry == nullptr || registry->IsMarked(key, state, this) == 0) {
    return false;
  }
  return GDeviceObjectCache::ContainsWithState(key, state);
}

void GDeviceObjectCacheNT::Clear() {
  DropGoneFonts();
  GDeviceObjectCache::Clear();
  if (GFontUsageRegistry* registry = GFontUsageRegistry::Existing()) {
    registry->Forget(this);
  }
}

void GDeviceObjectCacheNT::HandOverStates(GDeviceObjectCache& other) {
  if (&other == this) {
    return;
  }
  GFontUsageRegistry* registry = GFontUsageRegistry::Existing();
  if (registry != nullptr) {
    // The cast gives null when the other cache is no font-usage owner; Mark never records a null
    // owner, so every key marked here is then collected.
    auto* other_owner = dynamic_cast<GFontUsageOwner*>(&other);
    for (const auto& [key, state] : registry->Collect(this, other_owner)) {
      bool found = false;
      // FontGone may have taken the entry out since Collect ran; found then stays false and the
      // pair is skipped.
      GCountedPtr object = TakeState(key, state, found);
      if (found) {
        other.StoreWithState(key, state, object);
      }
    }
  }
  ClearStates();
  if (registry != nullptr) {
    registry->Forget(this);
  }
}

void GDeviceObjectCacheNT::FontGone(std::uintptr_t font_key, std::uint32_t state) {
  bool found = false;
  GCountedPtr object = TakeState(font_key, state, found);
  if (!object) {
    return;
  }
  // Copies of the font may live on in graphics kept past their call: none of them may reach the
  // engine's font object from now on.
  if (auto* font = dynamic_cast<GFont*>(object.Get())) {
    (void)font->DetachImplementation();
  }
  // The font moves into the entry only after the allocation succeeds, so on failure object still
  // holds it.
  auto* entry = new (std::nothrow) Entry{font_key, state, GCountedPtr(), nullptr};
  if (entry == nullptr) {
    return;  // no room to keep it for the owner: let go of it here
  }
  entry->object = std::move(object);
  TableLock hold(*this);
  entry->next = gone_;
  gone_ = entry;
}
