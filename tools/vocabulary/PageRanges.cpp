// The one reader of page ranges.
#include "tools/vocabulary/PageRanges.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace vel::vocabulary {
namespace {

// A page number that reads whole, from 1 to the largest int; else nullopt.
std::optional<long> PageNumber(std::string_view text) {
  // strtol needs a terminated string, so the view is copied first.
  const std::string digits(text);
  char* end = nullptr;
  const long n = std::strtol(digits.c_str(), &end, 10);
  // *end != '\0' refuses text after the digits, as in "3a". Numbers below 1 or above INT_MAX do
  // not read either.
  if (digits.empty() || *end != '\0' || n < 1 || n > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<std::vector<int>> PageRanges(std::string_view text, int pages) {
  std::vector<int> chosen;
  std::size_t start = 0;
  // A comma at the very end leaves start at the text's size, so no empty part is read. A leading
  // comma or a doubled one gives an empty part, which PageNumber refuses.
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view part = text.substr(start, comma - start);
    start = comma + 1;
    const std::size_t dash = part.find('-');
    std::optional<long> first, last;
    if (dash == std::string_view::npos) {
      first = last = PageNumber(part);
    } else {
      // An empty side of the dash means the first page ("-3" runs from 1) or INT_MAX ("5-" runs to
      // the end).
      first = dash == 0 ? 1 : PageNumber(part.substr(0, dash));
      last = dash + 1 == part.size() ? std::optional<long>(std::numeric_limits<int>::max())
                                     : PageNumber(part.substr(dash + 1));
    }
    if (!first || !last || *first > *last) {
      return std::nullopt;
    }
    // The range is clamped to the document, so "2-4" with 3 pages gives 1 and 2. With pages 0
    // nothing is chosen, but every part is still checked.
    for (long p = *first; p <= std::min<long>(*last, pages); ++p) {
      chosen.push_back(static_cast<int>(p - 1));
    }
  }
  // Sorting and removing duplicates makes overlapping ranges count each page once: "3,1-3" gives
  // 0, 1, 2.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

}  // namespace vel::vocabulary
