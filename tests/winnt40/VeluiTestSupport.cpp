// The virtual velui and the module folder of the velui tests.
#include "VelTargetPaths.h"
#include "tests/winnt40/VeluiTestSupport.h"

#include "platform/win32/loader.h"
#include "winnt40/VeluiResourceTable.h"

namespace vel::test {

namespace {

// Appends one resource to the module for each entry of velui's resource table, keeping table
// order; resources already in the module stay.
void AddResources(vel::platform::VirtualModule& velui) {
  for (std::size_t i = 0; i < vel::velui::kResourcesCount; ++i) {
    const vel::platform::ResourceEntry& entry = vel::velui::kResources[i];
    vel::platform::VirtualModule::Resource resource;
    resource.type = entry.type;
    resource.name = entry.name;
    resource.language = entry.language;
    // Copies size bytes from the table entry into the resource.
    resource.bytes.assign(entry.data, entry.data + entry.size);
    velui.resources.push_back(resource);
  }
}

}  // namespace

void RegisterVeluiModules() {
  vel::platform::SetModuleFolder(VELRES_DIR, kDriverFolder);
  vel::platform::VirtualModule velui;
  velui.path = kVeluiPath;
  AddResources(velui);
  vel::platform::RegisterVirtualModule(velui);
}

void RegisterVeluiExports(vel::platform::VirtualModule module) {
  module.path = kVeluiPath;
  // Clears the caller's resources first, so the module ends up with velui's table alone rather
  // than that table added to whatever it already held.
  module.resources.clear();
  AddResources(module);
  vel::platform::RegisterVirtualModule(module);
}

}  // namespace vel::test
