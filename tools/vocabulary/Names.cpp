// Names compared ignoring case.
#include "tools/vocabulary/Names.h"

#include <algorithm>
#include <cctype>

namespace vel::vocabulary {

// The lengths are compared first, so std::equal never reads past the end of b. Each byte is
// lowered through unsigned char, because tolower on a negative char is undefined.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // Each byte is lowered on its own, so the text keeps its length.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace vel::vocabulary
