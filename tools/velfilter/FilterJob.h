// The print system's side of a filter job: its option string, the printer's PPD, and the
// arguments of velpdf that print the job with the driver's options. Plain text in, plain text
// out: no print-system library, so a printer application can use the same mapping.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// "name=value name2='a b' name3 noname4": names with their values; a bare name is "true", a bare
// "noNAME" is NAME "false". Quotes (single or double) and backslash escapes are taken out. A later
// value of a name replaces an earlier one.
std::map<std::string, std::string> ParseOptions(std::string_view text);

// What the filter reads from a PPD: the default choice of each option, each choice's
// translation text (the printer's own name of it), the papers' sizes in points, and the
// driver's own keywords.
struct Ppd {
  std::map<std::string, std::string> defaults;  // option keyword -> default choice
  std::map<std::string, std::map<std::string, std::string>> choices;  // option -> choice -> text
  std::map<std::string, std::pair<double, double>> paper_sizes;  // PageSize choice -> width, height
  std::string model;  // *velModel: the driver data ("@pclxl", "@postscript" or a file)
  std::map<std::string, std::string> option_texts;  // option keyword -> its text (*OpenUI)
  // The constraints (*UIConstraints, *cupsUIConstraints): each a set of option choices that
  // cannot all hold at once; an empty choice is any choice but None, Off and False.
  std::vector<std::vector<std::pair<std::string, std::string>>> constraints;
};
// Reads PPD text; lines that do not read are skipped.
Ppd ParsePpd(std::string_view text);

// The velpdf arguments of a job: its options ahead of the file, or a one-line error.
struct Translation {
  std::vector<std::string> args;
  std::vector<std::string> ignored;  // option names that are not the driver's (a DEBUG line each)
  std::vector<std::string> warnings;  // what is printed otherwise than asked, and why
  std::string error;
};
// The job's options over the PPD's defaults (and installed accessories) as velpdf's: the paper,
// trays, bins, media types, two-sided printing, quality and the driver's features, and the copies
// of the job's command line. A choice the PPD's constraints take away for an accessory that is
// not installed is refused, naming the accessory and the installable option that gives it;
// two-sided printing without the duplex unit prints one-sided with a warning instead, as the
// print system's own queues do, since desktop programs ask for it of any printer.
Translation Translate(const std::map<std::string, std::string>& options, const Ppd& ppd,
                      int copies);

// The sides (impressions) a job prints for one copy: `pages` pages placed `number_up` to a side,
// or as a booklet (four pages to a sheet, two to a side). The print system counts sides, whether
// one or two are printed on a sheet.
int SidesPerCopy(int pages, int number_up, bool booklet);
// The sides that have left once `done` of the job's `total` pages are printed: a side leaves
// when its last page is printed (the last side at the end; a booklet's, whose sheets need every
// page, at the end).
int SidesDone(int done, int total, int number_up, bool booklet);

}  // namespace vel::velfilter
