// Names as the printer's PJL takes them (a job's name, its user's): printable ASCII between
// double quotes. A job title or a user's name comes from the print system in UTF-8; its Latin letters keep their base letters (German
// umlauts and ß as ae, oe, ue, ss), so that "Rechnung für Müller" is "Rechnung fuer Mueller"
// on every printer's panel whatever its symbol set.
#pragma once

#include <string>
#include <string_view>

namespace vel::vocabulary {

// The title in printable ASCII without double quotes, at most `limit` characters: Latin letters
// (U+00C0 to U+017F) transliterated, typographic quotes, dashes, the ellipsis, the no-break space
// and the euro sign as their ASCII forms, control characters left out, and any other character
// (other scripts, bytes that are no UTF-8) a question mark.
std::string PjlJobName(std::string_view title, std::size_t limit = 80);

}  // namespace vel::vocabulary
