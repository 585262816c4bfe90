// The descriptor through which the loader of this host finds the entry of velui and its resource
// table (the version block). The table stands in for the platform's resource section.
#include "platform/win32/ModuleDescriptor.h"
#include "winnt40/VeluiResourceTable.h"
#include "winnt40/nt40qddi.h"

VEL_MODULE_EXPORT const vel::platform::ModuleDescriptor* VelModuleDescriptor() {
  static const vel::platform::ModuleDescriptor descriptor{vel::platform::kModuleDescriptorVersion,
                                                          &DllMain, vel::velui::kResources,
                                                          vel::velui::kResourcesCount};
  return &descriptor;
}
