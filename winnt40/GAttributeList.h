// GAttributeList: a list of attribute keys, in the order they were added (the changed keys that a
// notification hands to the rules, the keys changed inside a group).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

using GAttributeList = std::vector<std::uint32_t>;

namespace vel {

inline bool ListHasKey(const GAttributeList& list, std::uint32_t key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace vel
