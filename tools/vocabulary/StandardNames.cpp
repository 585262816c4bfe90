// The standard names of PPD choices.
#include "tools/vocabulary/StandardNames.h"

#include <cctype>

namespace vel::vocabulary {
namespace {

bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool Letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The keyword's words apart by '-', in lower case: a word starts at a capital after a small
// letter or digit, and where letters and digits meet.
std::string Words(std::string_view keyword) {
  std::string name;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const char c = keyword[i];
    if (i > 0) {
      const char before = keyword[i - 1];
      const bool starts = (Upper(c) && !Upper(before) && before != '-' && before != '_') ||
                          (Digit(c) && Letter(before)) || (Letter(c) && Digit(before));
      if (starts && !name.empty() && name.back() != '-') name += '-';
    }
    if (c == '_' || c == ' ') {
      if (!name.empty() && name.back() != '-') name += '-';
      continue;
    }
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

std::string StandardChoiceName(std::string_view option, std::string_view keyword) {
  // The print system's own names where it has one: a middle tray is "middle", and plain and
  // pre-made papers are kinds of stationery.
  struct Known {
    std::string_view option, keyword, name;
  };
  static constexpr Known kKnown[] = {
      {"InputSlot", "MiddleTray", "middle"},
      {"MediaType", "Plain", "stationery"},
      {"MediaType", "Preprinted", "stationery-preprinted"},
      {"MediaType", "Letterhead", "stationery-letterhead"},
      {"MediaType", "Recycled", "stationery-recycled"},
  };
  for (const Known& known : kKnown) {
    if (known.option == option && known.keyword == keyword) return std::string(known.name);
  }
  return Words(keyword);
}

}  // namespace vel::vocabulary
