// The value equality that the collections share: the class and count checks and the depth guard
// around a comparison of their members.
#pragma once

#include "rw/RWCollectionBase.h"

namespace vel {

// The value equality of a collection `self` with `other` under an RWEqualityDepth guard: false
// unless `other` is of class `id` and holds as many members; then `compare(other as Collection)`
// compares the members, and the guard remembers its answer.
template <typename Collection, typename Compare>
bool GuardedCollectionEqual(const Collection& self,
                            const RWCollectable* other,
                            RWClassID id,
                            const Compare& compare) {
  if (other == nullptr || other->IsA() != id) {
    return false;
  }
  const RWEqualityDepth guard(&self, other);
  if (other == &self || guard.Exceeded()) {
    return other == &self;
  }
  if (bool known = false; guard.Known(&known)) {
    return known;
  }
  const auto* that = dynamic_cast<const Collection*>(other);
  if (that == nullptr || that->Entries() != self.Entries()) {
    return false;
  }
  return guard.Remember(compare(*that));
}

}  // namespace vel
