// GTTFontKey.
#include "winnt/GTTFontKey.h"

#include <tuple>


GTTFontKey GTTFontKey::Of(FONTOBJ* font, std::uint32_t value) {
  // Without a font or its metrics the key keeps only `value`, with an empty family and italic and
  // weight of 0.
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  if (ifi == nullptr) {
    return GTTFontKey(value, u"", 0, 0);
  }
  return GTTFontKey(value, vel::IfiName(ifi, ifi->dpwszFamilyName, false),
                    ifi->fsSelection & 1u, ifi->usWinWeight);
}

// Compares value first, then family by UTF-16 units, then italic and weight, so keys differing in
// any field are ordered apart.
bool GTTFontKey::operator<(const GTTFontKey& other) const {
  return std::tie(value_, family_, italic_, weight_) <
         std::tie(other.value_, other.family_, other.italic_, other.weight_);
}
