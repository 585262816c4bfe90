// What a print front end reads from a printer's PPD: the default choice of each option, each
// choice's text (the printer's own name of it), the papers' sizes, the constraints and the
// driver's own keywords.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::vocabulary {

struct Ppd {
  std::map<std::string, std::string> defaults;  // option keyword -> default choice
  std::map<std::string, std::map<std::string, std::string>> choices;  // option -> choice -> text
  std::map<std::string, std::pair<double, double>> paper_sizes;  // PageSize choice -> width, height
  std::string model;  // *velModel: the driver data ("@pclxl", "@postscript" or a file)
  bool colour_device = false;  // *ColorDevice: True, a printer that prints colour
  std::map<std::string, std::string> option_texts;  // option keyword -> its text (*OpenUI)
  // The constraints (*UIConstraints, *cupsUIConstraints): each a set of option choices that
  // cannot all hold at once; an empty choice is any choice but None, Off and False.
  std::vector<std::vector<std::pair<std::string, std::string>>> constraints;
};

// Reads PPD text; lines that do not read are skipped.
[[nodiscard]] Ppd ParsePpd(std::string_view text);

// The PPD's choice of `option` that is `value` by its keyword or its text, ignoring case: its
// text, with its keyword in *keyword; null for none.
[[nodiscard]] const std::string* FindChoice(const Ppd& ppd, const std::string& option,
                                            std::string_view value, std::string* keyword);

}  // namespace vel::vocabulary
