// The resource table that velrc writes for velui (its version block), in the form of the loader's
// module descriptor.
#pragma once

#include <cstddef>

#include "platform/win32/ModuleDescriptor.h"

namespace vel::velui {

extern const vel::platform::ResourceEntry kResources[];
extern const std::size_t kResourcesCount;

}  // namespace vel::velui
