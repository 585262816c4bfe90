// GDeviceObjectCacheNT: the render module's device object cache, which the services make for each
// render device (GOSServices::CreateDeviceExtension). It keeps the font-usage registry told of
// every (font key, state) entry of its second table, so that DrvDestroyFont on any thread can drop
// them; the cache stands for its device in the registry.
//
// The cache never holds its table lock while it calls the registry: a store stores, lets go of the
// lock, then marks; a drop drops, lets go, then unmarks; a find asks the registry first and then
// finds under the lock. Font-gone (called by the registry under its own lock) takes the table lock
// and drops the entry without telling the registry.
#pragma once

#include "winnt/GDeviceObjectCache.h"
#include "winnt/GFontUsageRegistry.h"

class GDeviceObjectCacheNT : public GDeviceObjectCache, public GFontUsageOwner {
 public:
  // The base cache; makes the registry when there is none yet.
  explicit GDeviceObjectCacheNT(GRenderDevice* owner);
  // Forgets this cache in the registry, then empties the tables.
  ~GDeviceObjectCacheNT() override;

  void StoreWithState(std::uintptr_t key, std::uint32_t state, const GCountedPtr& object) override;
  void RemoveWithState(std::uintptr_t key, std::uint32_t state) override;
  GCountedPtr TakeWithState(std::uintptr_t key, std::uint32_t state) override;
  // Nothing unless the registry has the state marked for this cache.
  GBaseObject* FindCopyWithState(std::uintptr_t key, std::uint32_t state) override;
  bool ContainsWithState(std::uintptr_t key, std::uint32_t state) override;
  // The base's clear, then forgets this cache in the registry.
  void Clear() override;
  // Moves each (key, state) marked for this cache and not for the other into the other (which
  // marks it there), then empties this cache's second table and forgets this cache.
  void HandOverStates(GDeviceObjectCache& other) override;

  // The registry's call, from whichever thread destroys the engine font: takes the entry out,
  // without telling the registry. A font's implementation lets go of the engine font object
  // (copies kept elsewhere then read nothing from it). The font itself is let go of on the
  // owner's own thread, at the owner's next use of the second table (or when the cache goes):
  // releasing a font's last reference may write to the owner's output (its downloaded font is
  // removed from the printer), which only the owner's calls may do.
  void FontGone(std::uintptr_t font_key, std::uint32_t state) override;

 private:
  // Lets go of the fonts that went away since the last time.
  void DropGoneFonts();

  Entry* gone_ = nullptr;  // under the second table's lock
};
