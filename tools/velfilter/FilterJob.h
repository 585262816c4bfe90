// The print system's side of a filter job: its arguments, and its option string over the
// printer's PPD read into the job's print request. No print-system library, so a printer
// application can use the same reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vocabulary/Ppd.h"
#include "tools/vocabulary/RequestReader.h"

namespace vel::velfilter {

// The filter's command line, each argument read by its position only: job-id user title copies
// options [file]. nullopt with a one-line *error when the count of arguments or the copies are
// wrong.
struct Arguments {
  std::string job_id, user, title, options, file;
  bool has_file = false;  // else the document comes on standard input
  int copies = 1;
};
std::optional<Arguments> ReadArguments(const std::vector<std::string>& args, std::string* error);

// What a document is, by its first bytes: PostScript ("%!", after a ^D or a PJL header), PDF
// ("%PDF-" near the start), or neither (left to velpdf to name).
enum class DocumentKind { kPdf, kPostScript, kOther };
DocumentKind KindOf(std::string_view head);

using vocabulary::ParsePpd;
using vocabulary::Ppd;

// The job's print request: its option words (the print system's door of the one reader) over
// the PPD's defaults and installed accessories, with the job's user, its name (the title, as the
// printer shows names) and the copies of the command line, which the print system counts.
[[nodiscard]] vocabulary::RequestReading ReadFilterRequest(const Arguments& arguments,
                                                           const Ppd& ppd);

}  // namespace vel::velfilter
