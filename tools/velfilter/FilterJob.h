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

// The sheets a job prints for one copy: `pages` pages placed `number_up` to a side, or as a
// booklet (four pages to a sheet), on one or both sides.
int SheetsPerCopy(int pages, int number_up, bool booklet, bool two_sided);

// Pages "1-3,7,9-" of a document of `pages` pages: how many are chosen; nullopt when the text does
// not read.
std::optional<int> CountPages(std::string_view ranges, int pages);

}  // namespace vel::velfilter
