// The resource table that velrc writes for the test page plug-in of the velsheet tests.
#pragma once

#include <cstddef>

#include "platform/win32/ModuleDescriptor.h"

namespace vel::sheetpages {

extern const vel::platform::ResourceEntry kResources[];
extern const std::size_t kResourcesCount;

}  // namespace vel::sheetpages
