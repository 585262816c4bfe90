// GUIExtensionManager: loading the page plug-in modules of a sheet and collecting their pages.
#include "winnt40/GUIExtensionManager.h"

#include <new>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "platform/win32/user/prsht.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GUIData.h"

namespace {

// Attribute 63 of the printer configuration. The settings being edited are never asked: they are
// restored from an application's DEVMODE, so a module list in them would let any application
// name a library for the driver to load.
const GBaseObject* FindModuleList(const GUIData& data) {
  return data.configuration != nullptr ? data.configuration->FindByKey(vel::key::kPageModules)
                                       : nullptr;
}

// A module name in code page 1252 as a wide string.
std::u16string WideName(const RWCString& name) {
  std::u16string wide;
  wide.reserve(name.Length());
  for (std::size_t i = 0; i < name.Length(); ++i) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(name.Data()[i])));
  }
  return wide;
}

// Back to what the host made: the size word and a fresh per-page record, the rest zero.
void ResetEntry(PROPSHEETPAGEW& page, GUIData* data) {
  auto* record = reinterpret_cast<GPageRecord*>(page.lParam);
  page = PROPSHEETPAGEW{};
  page.dwSize = sizeof(PROPSHEETPAGEW);
  if (record != nullptr) {
    *record = GPageRecord{};
    record->data = data;
    page.lParam = reinterpret_cast<LPARAM>(record);
  }
}

}  // namespace

GUIExtensionManager::~GUIExtensionManager() {
  UnloadModules();
}

void GUIExtensionManager::UnloadModules() {
  modules_.clear();
  owners_.clear();
}

std::int32_t GUIExtensionManager::LoadModules(GUIData* data) {
  UnloadModules();
  const GBaseObject* list = data != nullptr ? FindModuleList(*data) : nullptr;
  vel::ForEachChild(list, [&](GBaseObject* child) {
    const auto* name = dynamic_cast<const GStringAttribute*>(child);
    if (name == nullptr) {
      return true;
    }
    auto module = std::unique_ptr<GUIExtensionModule>(new (std::nothrow) GUIExtensionModule);
    if (module != nullptr && module->Load(WideName(name->GetValue())) != 0) {
      modules_.push_back(std::move(module));
    }
    return true;
  });
  return static_cast<std::int32_t>(modules_.size());
}

std::int32_t GUIExtensionManager::CollectPages(GUIData* data) {
  if (data == nullptr) {
    return 0;
  }
  if (modules_.empty() && LoadModules(data) == 0) {
    return 0;
  }
  // Counting pass, with the array still null.
  data->pages = nullptr;
  data->page_count = 0;
  std::vector<WORD> counts;
  WORD sum = 0;
  for (const auto& module : modules_) {
    const WORD count = module->GetPageCount(data, 0);
    counts.push_back(count);
    sum = static_cast<WORD>(sum + count);
  }
  if (sum == 0) {
    return 0;
  }
  auto* pages = new (std::nothrow) PROPSHEETPAGEW[sum]();
  if (pages == nullptr) {
    return 0;
  }
  for (WORD i = 0; i < sum; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    auto* record = new (std::nothrow) GPageRecord;
    if (record == nullptr) {
      for (WORD j = 0; j < i; ++j) {
        delete reinterpret_cast<GPageRecord*>(pages[j].lParam);
      }
      delete[] pages;
      return 0;
    }
    record->data = data;
    pages[i].lParam = reinterpret_cast<LPARAM>(record);
  }
  data->pages = pages;
  data->page_count = sum;
  owners_.assign(sum, nullptr);

  // Filling pass: each module from where the previous one stopped.
  WORD running = 0;
  std::vector<bool> released(modules_.size(), false);
  for (std::size_t m = 0; m < modules_.size(); ++m) {
    GUIExtensionModule& module = *modules_[m];
    const WORD filled = module.GetPageCount(data, running);
    if (filled == 0) {
      continue;
    }
    if (filled > counts[m] || running + filled > sum) {
      // More than it counted: the module and its pages go before the sheet sees them.
      (void)module.ReleasePages(data);
      for (WORD i = running; i < sum && i < running + filled; ++i) {
        ResetEntry(pages[i], data);
      }
      released[m] = true;
      continue;
    }
    for (WORD i = running; i < running + filled; ++i) {
      owners_[i] = &module;
    }
    running = static_cast<WORD>(running + filled);
  }
  for (std::size_t m = modules_.size(); m-- > 0;) {
    if (released[m]) {
      modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(m));
    }
  }
  return running;
}

void GUIExtensionManager::ReleasePages(GUIData* data) {
  if (data == nullptr) {
    return;
  }
  for (const auto& module : modules_) {
    (void)module->ReleasePages(data);
  }
  if (data->pages != nullptr) {
    for (std::uint32_t i = 0; i < data->page_count; ++i) {
      delete reinterpret_cast<GPageRecord*>(data->pages[i].lParam);
    }
    delete[] data->pages;
  }
  data->pages = nullptr;
  data->page_count = 0;
  UnloadModules();
}

const GUIExtensionModule* GUIExtensionManager::Owner(std::size_t page) const {
  return page < owners_.size() ? owners_[page] : nullptr;
}
