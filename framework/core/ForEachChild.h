// Visiting the children of a framework object through its iterator.
#pragma once

#include <memory>

#include "framework/core/GBaseObject.h"
#include "framework/core/GIterator.h"

namespace vel {

// Calls `visit` with each child of `composite` (through its iterator) until it answers false.
template <typename Visit>
void ForEachChild(const GBaseObject* composite, const Visit& visit) {
  if (composite == nullptr) {
    return;
  }
  const std::unique_ptr<GIterator> it(composite->CreateIterator());
  if (!it) {
    return;
  }
  while (it->Advance() != 0) {
    if (GBaseObject* child = it->Current(); child != nullptr && !visit(child)) {
      return;
    }
  }
}

}  // namespace vel
