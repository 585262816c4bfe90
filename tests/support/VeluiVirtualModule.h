// Registers the velui code linked into a test program, fuzz target or benchmark as the virtual
// module of that Windows path: its entry and its exports.
#pragma once

#include <string>

#include "platform/win32/loader.h"
#include "winnt40/nt40qddi.h"

namespace vel::test {

inline vel::platform::VirtualModule VeluiVirtualModule(const std::u16string& path) {
  vel::platform::VirtualModule velui;
  velui.path = path;
  velui.entry = &DllMain;
  for (const auto& [name, function] : vel::velui::ExportTable()) {
    velui.exports[name] = function;
  }
  return velui;
}

}  // namespace vel::test
