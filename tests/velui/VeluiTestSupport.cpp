// The virtual velui and the module folder of the velui tests.
#include "tests/velui/VeluiTestSupport.h"

#include "platform/win32/loader.h"
#include "winnt40/VeluiResourceTable.h"

namespace vel::test {

// Sets the module folder first, then builds one virtual module at kVeluiPath that holds every
// entry of velui's resource table, in the table's order.
void RegisterVeluiModules() {
  vel::platform::SetModuleFolder(VELRES_DIR, kDriverFolder);
  vel::platform::VirtualModule velui;
  velui.path = kVeluiPath;
  for (std::size_t i = 0; i < vel::velui::kResourcesCount; ++i) {
    const vel::platform::ResourceEntry& entry = vel::velui::kResources[i];
    vel::platform::VirtualModule::Resource resource;
    resource.type = entry.type;
    resource.name = entry.name;
    resource.language = entry.language;
    // The resource gets its own copy of the entry's bytes, size bytes starting at data.
    resource.bytes.assign(entry.data, entry.data + entry.size);
    velui.resources.push_back(resource);
  }
  vel::platform::RegisterVirtualModule(velui);
}

}  // namespace vel::test
