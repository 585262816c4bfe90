// GUIExtensionManager: the page plug-in host of one sheet. It loads every module that attribute 63
// of the printer configuration names (never one named in the settings being edited, which an
// application supplies through its DEVMODE), asks each how many pages it adds, allocates one
// array of PROPSHEETPAGEW for all of them, each with a per-page record (GPageRecord) as lParam,
// and lets each module fill its own stretch.
//
// A module may fill only what it counted: one whose answer passes its own count or the array is
// released at once (UI_DESTROY) and its entries are cleared again. The GUIData's page count keeps
// the counted sum; CollectPages answers how many entries were filled (from index 0 on).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "winnt40/GUIExtensionModule.h"

struct GUIData;

class GUIExtensionManager {
 public:
  GUIExtensionManager() = default;
  GUIExtensionManager(const GUIExtensionManager&) = delete;
  GUIExtensionManager& operator=(const GUIExtensionManager&) = delete;
  // Unloads the modules still loaded (the pages must have been released).
  ~GUIExtensionManager();

  // Unloads what is loaded, then loads the modules of attribute 63: the number loaded.
  std::int32_t LoadModules(GUIData* data);
  // Loads the modules when none is, counts, allocates and fills: the number of pages filled.
  std::int32_t CollectPages(GUIData* data);
  // UI_DESTROY for every module, frees the per-page records and the array (page count 0, array
  // null) and unloads the modules.
  void ReleasePages(GUIData* data);
  void UnloadModules();

  std::size_t ModuleCount() const { return modules_.size(); }
  const GUIExtensionModule& Module(std::size_t index) const { return *modules_[index]; }
  // The module that filled an entry of the array (null for an empty entry).
  const GUIExtensionModule* Owner(std::size_t page) const;

 private:
  std::vector<std::unique_ptr<GUIExtensionModule>> modules_;
  std::vector<const GUIExtensionModule*> owners_;
};
