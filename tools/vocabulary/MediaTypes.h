// The driver's fixed media types, as the Paper tab shows them and print systems name them.
#pragma once

#include <string_view>
#include <vector>

namespace vel::vocabulary {

struct MediaTypeName {
  std::string_view keyword;  // the PPD's MediaType keyword
  std::string_view text;     // the Paper tab's text of the type (its display string)
};

// The fixed types in the Paper tab's order, "Auto Select" (no type asked for) first. A printer
// may report types of its own besides, which the tab lists after these.
[[nodiscard]] const std::vector<MediaTypeName>& MediaTypes();

}  // namespace vel::vocabulary
