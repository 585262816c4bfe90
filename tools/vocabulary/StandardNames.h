// The print system's standard names of a PPD's choices: a queue made from a PPD advertises its
// paper sources and paper types by these names (media-source-supported, media-type-supported),
// and a job may ask for a choice by them.
#pragma once

#include <string>
#include <string_view>

namespace vel::vocabulary {

// The standard name of the choice `keyword` of the PPD's option `option`: the print system's own
// name where it has one (InputSlot MiddleTray is "middle", MediaType Plain is "stationery" and
// Letterhead "stationery-letterhead"), else the keyword made lower case, its words apart by '-'
// ("ManualFeed" is "manual-feed", "Tray2" is "tray-2").
[[nodiscard]] std::string StandardChoiceName(std::string_view option, std::string_view keyword);

}  // namespace vel::vocabulary
