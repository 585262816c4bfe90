// What a request for colour becomes on a printer that prints none.
#pragma once

#include <optional>
#include <string>

#include "tools/vocabulary/PrintRequest.h"

namespace vel::vocabulary {

// Colour asked of a printer that prints none (desktop programs ask it of every printer) prints
// grey, as the print system's own queues print it, and is said so: the request is made
// monochrome and the warning, naming the option as the user wrote it, returned. Nothing when the
// request stands (no colour asked, or a printer that prints colour). Every front end applies it,
// whichever way it learns what the printer is (the PPD, the model's driver data).
[[nodiscard]] std::optional<std::string> GreyOnGreyPrinter(PrintRequest* request,
                                                           bool prints_colour);

}  // namespace vel::vocabulary
