// Reading the variable parts of an IFIMETRICS block.
#include "winnt/IfiMetricsReader.h"

#include <cstring>

namespace vel {

std::u16string IfiName(const IFIMETRICS* ifi, PTRDIFF offset, bool skip_at) {
  std::u16string name;
  // Example: cjThis 100 with offset 0, a negative offset or offset 100 gives an empty name before
  // any byte is read.
  if (ifi == nullptr || offset <= 0 || static_cast<std::uint64_t>(offset) >= ifi->cjThis) {
    return name;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ifi);
  // The loop ends at a zero unit or when fewer than two bytes remain: with cjThis 100 and offset
  // 96, only the units at 96 and 98 can be read.
  for (std::uint64_t at = static_cast<std::uint64_t>(offset); at + 2 <= ifi->cjThis; at += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, bytes + at, sizeof unit);  // host order, as the engine wrote it
    if (unit == 0) {
      break;
    }
    name.push_back(unit);
  }
  if (skip_at && !name.empty() && name.front() == u'@') {
    name.erase(0, 1);
  }
  return name;
}


std::uint32_t CharSetIndex(const IFIMETRICS* ifi, std::uint32_t char_set) {
  // A value above 0xFF can never equal a list byte, so it answers 16 at once.
  if (ifi == nullptr || char_set > 0xFF || ifi->dpCharSets <= 0) {
    return kNoCharSetIndex;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ifi);
  for (std::uint64_t i = 0; i < 16; ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(ifi->dpCharSets) + i;
    // A list cut short by cjThis answers 16 for every set past the block's end.
    if (at >= ifi->cjThis) {
      break;
    }
    if (bytes[at] == char_set) {
      return static_cast<std::uint32_t>(i);
    }
  }
  return kNoCharSetIndex;
}

}  // namespace vel
