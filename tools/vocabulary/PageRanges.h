// Page ranges as print systems write them: "1-3,7,9-".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vel::vocabulary {

// The pages of `text` within a document of `pages` pages, counted from 0, sorted, each once;
// nullopt when the text does not read. A range is N, N-M, -M (from the first page) or N- (to the
// last); numbers run from 1 to the largest int, so the print system's open range "2-2147483647"
// reads, and pages past the document's end are no pages. A comma at the end closes the list, as
// the print system's own filters take it; an empty range elsewhere (",1", "1,,2") does not read.
[[nodiscard]] std::optional<std::vector<int>> PageRanges(std::string_view text, int pages);

}  // namespace vel::vocabulary
