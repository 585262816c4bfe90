// Writing 16-bit settings by key in attribute composites, for the document settings
// and the driver object.
#pragma once

#include <cstdint>

#include "framework/core/ForEachChild.h"
#include "framework/core/GBaseObject.h"

class GAttributeComposite;

namespace vel::settings {

// Sets the attribute `key` found depth first in `settings`; a missing one is added at the top as
// a value attribute.
void WriteKey(GAttributeComposite* settings, std::uint32_t key, std::int32_t value);

// Calls `visit` with each child of `composite` until it answers false.
using vel::ForEachChild;

}  // namespace vel::settings
