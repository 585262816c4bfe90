// What the PDF reader (MuPDF) says of a page it could not read whole, in the user's words: what
// happened and why ("its forms nest 300 deep, deeper than the reader follows"), never the
// reader's own text ("exception stack overflow!"), which is kept apart for those who look into
// a failure.
#pragma once

#include <string>
#include <string_view>

#include "tools/velpdf/PageNesting.h"

namespace vel::pdfin {

// Whether the reader's message may come of nesting, which MeasureNesting then measures.
bool MayBeNesting(std::string_view reader_message);

// The reader's message in the user's words, given the page's nesting; "" when the message says
// nothing a user can act on (the page is damaged, no more).
std::string InUserWords(std::string_view reader_message, const Nesting& nesting);

}  // namespace vel::pdfin
