// The filter job's arguments, and its options and PPD read into the print request.
#include "tools/velfilter/FilterJob.h"

#include "tools/vocabulary/PjlNames.h"

namespace vel::velfilter {

std::optional<Arguments> ReadArguments(const std::vector<std::string>& args, std::string* error) {
  if (args.size() < 5 || args.size() > 6) {
    *error = "usage: velfilter job-id user title copies options [file]";
    return std::nullopt;
  }
  Arguments out;
  out.job_id = args[0];
  out.user = args[1];
  out.title = args[2];
  const std::string& copies = args[3];
  if (copies.empty() || copies.size() > 4 ||
      copies.find_first_not_of("0123456789") != std::string::npos || std::stoi(copies) < 1) {
    *error = "copies " + copies + " is no count of 1 to 9999";
    return std::nullopt;
  }
  out.copies = std::stoi(copies);
  out.options = args[4];
  out.has_file = args.size() == 6;
  if (out.has_file) out.file = args[5];
  return out;
}

DocumentKind KindOf(std::string_view head) {
  std::size_t at = 0;
  // A PJL header ahead of the language (the UEL, then @PJL lines) is passed over.
  if (head.substr(0, 9) == "\x1b%-12345X") {
    at = 9;
    while (head.substr(at, 4) == "@PJL") {
      const std::size_t end = head.find('\n', at);
      if (end == std::string_view::npos) return DocumentKind::kOther;
      at = end + 1;
    }
  }
  if (at < head.size() && head[at] == '\x04') ++at;  // a ^D ahead of PostScript
  if (head.substr(at, 2) == "%!") return DocumentKind::kPostScript;
  if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return DocumentKind::kPdf;
  return DocumentKind::kOther;
}

vocabulary::RequestReading ReadFilterRequest(const Arguments& arguments, const Ppd& ppd) {
  vocabulary::PrintRequest start;
  start.user = arguments.user;
  start.job_name = vocabulary::PjlJobName(arguments.title);
  // The print system passes what reads of a flawed option string, as it takes it itself.
  vocabulary::RequestReading reading =
      vocabulary::ReadRequest(vocabulary::ReadOptionWords(arguments.options).words,
                              vocabulary::Door::kPrintSystem, &ppd, std::move(start));
  // The copies are the command line's: the print system counts them, whatever the options say.
  if (reading.request) reading.request->copies = arguments.copies;
  return reading;
}

}  // namespace vel::velfilter
