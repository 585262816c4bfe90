// GTTFontKey.
#include "winnt/GTTFontKey.h"

#include <cstring>
#include <tuple>

namespace vel {

std::u16string IfiName(const IFIMETRICS* ifi, PTRDIFF offset, bool skip_at) {
  std::u16string name;
  if (ifi == nullptr || offset <= 0 || static_cast<std::uint64_t>(offset) >= ifi->cjThis) {
    return name;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ifi);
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

}  // namespace vel

GTTFontKey GTTFontKey::Of(FONTOBJ* font, std::uint32_t value) {
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  if (ifi == nullptr) {
    return GTTFontKey(value, u"", 0, 0);
  }
  return GTTFontKey(value, vel::IfiName(ifi, ifi->dpwszFamilyName, false),
                    ifi->fsSelection & 1u, ifi->usWinWeight);
}

bool GTTFontKey::operator<(const GTTFontKey& other) const {
  return std::tie(value_, family_, italic_, weight_) <
         std::tie(other.value_, other.family_, other.italic_, other.weight_);
}
