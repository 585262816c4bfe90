// The filter job's options and PPD, mapped onto velpdf's arguments.
#include "tools/velfilter/FilterJob.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/JobRetention.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/Papers.h"
#include "tools/vocabulary/PpdNumbers.h"

namespace vel::velfilter {
namespace {

using vocabulary::Lower;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && Space(text.front())) text.remove_prefix(1);
  while (!text.empty() && Space(text.back())) text.remove_suffix(1);
  return text;
}

// A number that reads whole, else nullopt.
std::optional<double> Number(std::string_view text) {
  const std::string digits(text);
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The PPD's choice of `option` that is `value` by keyword or by its text, ignoring case.
const std::string* FindChoice(const Ppd& ppd, const std::string& option, const std::string& value,
                              std::string* keyword) {
  auto it = ppd.choices.find(option);
  if (it == ppd.choices.end()) return nullptr;
  const std::string lower = Lower(value);
  for (const auto& [key, text] : it->second) {
    if (Lower(key) == lower || Lower(text) == lower) {
      *keyword = key;
      return &text;
    }
  }
  return nullptr;
}

// A paper of the job as velpdf's media=: a paper of the PPD, a custom size, or a self-describing
// size name ("iso_a4_210x297mm", "na_letter_8.5x11in") matched to the PPD's papers by size.
std::optional<std::string> Media(const Ppd& ppd, std::string value, std::string* error) {
  if (const std::size_t comma = value.find(','); comma != std::string::npos) value.resize(comma);
  value = std::string(Trim(value));
  if (Lower(value).rfind("custom.", 0) == 0) return value;
  auto by_size = [&](double width, double height) -> std::optional<std::string> {
    for (const auto& [name, size] : ppd.paper_sizes) {
      if (std::fabs(size.first - width) < 2 && std::fabs(size.second - height) < 2) return name;
    }
    return std::nullopt;
  };
  std::optional<std::string> paper;
  for (const auto& [name, size] : ppd.paper_sizes) {
    if (Lower(name) == Lower(value)) paper = name;
  }
  if (!paper) {
    // The size part of a self-describing name: WxH followed by "mm" or "in".
    const std::size_t underscore = value.rfind('_');
    const std::string size = underscore == std::string::npos ? "" : value.substr(underscore + 1);
    const std::size_t x = size.find('x');
    if (size.size() > 2 && x != std::string::npos) {
      const std::string unit = size.substr(size.size() - 2);
      const double scale = unit == "mm" ? 72 / 25.4 : unit == "in" ? 72 : 0;
      auto width = Number(size.substr(0, x));
      auto height = Number(size.substr(x + 1, size.size() - x - 3));
      if (scale > 0 && width && height && *width > 0 && *height > 0) {
        paper = by_size(*width * scale, *height * scale);
        if (!paper) {
          return "Custom." + vocabulary::PointsText(*width * scale) + "x" +
                 vocabulary::PointsText(*height * scale);
        }
      }
    }
  }
  if (!paper) {
    *error = "media " + value + " is no paper of this printer";
    return std::nullopt;
  }
  // velpdf's paper of the name when it is the PPD's paper; the PPD's size otherwise.
  const auto& size = ppd.paper_sizes.at(*paper);
  const vocabulary::PaperName* known = vocabulary::PaperByKeyword(*paper);
  if (known != nullptr && known->devmode_id != 0 && std::fabs(known->width - size.first) < 2 &&
      std::fabs(known->height - size.second) < 2) {
    return *paper;
  }
  return "Custom." + vocabulary::PointsText(size.first) + "x" + vocabulary::PointsText(size.second);
}

bool IsTrue(const std::string& value) {
  const std::string lower = Lower(value);
  return lower == "true" || lower == "yes" || lower == "on" || lower == "1";
}

// The accessories a PPD installs, by their installable options. The input tower gives trays up
// to Tray 9 (velpdf's largest input accessory, which stands for the smaller Tray 3 too: the
// printer takes one input accessory).
std::vector<const vocabulary::AccessoryName*> PpdAccessories() {
  std::vector<const vocabulary::AccessoryName*> accessories;
  for (const vocabulary::AccessoryName& accessory : vocabulary::Accessories()) {
    if (!accessory.ppd_keyword.empty()) accessories.push_back(&accessory);
  }
  return accessories;
}

// A paper source named as the print system's IPP names it (media-source: auto, tray-2, manual,
// envelope) as the PPD's keyword; other names as they are.
std::string PpdSource(const std::string& value) {
  const std::string lower = Lower(value);
  if (lower.rfind("tray-", 0) == 0 && lower.size() > 5 &&
      lower.find_first_not_of("0123456789", 5) == std::string::npos) {
    return "Tray" + lower.substr(5);
  }
  if (lower == "auto") return "Auto";
  if (lower == "manual") return "Manual";
  if (lower == "envelope") return "EnvelopeFeeder";
  return value;
}

// A job retention mode of the PPD (or "On", an older PPD's Quick Copy) by the PPD's keyword or
// velpdf's name; null for none.
const vocabulary::RetentionModeName* RetentionMode(const std::string& value) {
  const auto& modes = vocabulary::RetentionModes();
  const std::string lower = Lower(value);
  if (lower == "on" || lower == "true") return &modes.front();
  for (const vocabulary::RetentionModeName& mode : modes) {
    if (lower == Lower(mode.keyword) || lower == mode.name) return &mode;
  }
  return nullptr;
}

// What the user asked for, in words: "two-sided printing", "paper from Tray 3", ...
std::string Asked(const Ppd& ppd, const std::string& option, const std::string& choice) {
  std::string text = choice;
  if (auto it = ppd.choices.find(option); it != ppd.choices.end()) {
    if (auto label = it->second.find(choice); label != it->second.end()) text = label->second;
  }
  if (option == "Duplex") return "two-sided printing";
  if (option == "Booklet") return "booklet printing";
  if (option == "Staple") return "stapling";
  if (option == "InputSlot") return "paper from " + text;
  if (option == "OutputBin") return "the " + text + " bin";
  if (option == "JobRetention") return "job retention as " + text;
  auto named = ppd.option_texts.find(option);
  return (named == ppd.option_texts.end() ? option : named->second) + " " + text;
}

struct Refusal {
  std::string option;  // the option the user chose that cannot be
  std::string message;
};

// The first constraint of the PPD that the job's choices (and the accessories as True or False)
// all meet, as what the user asked, what it needs and how to say the printer has it.
std::optional<Refusal> Conflict(const Ppd& ppd, const std::map<std::string, std::string>& chosen) {
  auto holds = [&](const std::pair<std::string, std::string>& term) {
    auto it = chosen.find(term.first);
    if (it == chosen.end()) return false;
    if (term.second.empty()) {
      const std::string lower = Lower(it->second);
      return lower != "none" && lower != "off" && lower != "false";
    }
    return Lower(it->second) == Lower(term.second);
  };
  for (const auto& constraint : ppd.constraints) {
    if (!std::all_of(constraint.begin(), constraint.end(), holds)) continue;
    std::vector<std::string> missing;
    std::string option, choice;
    for (const auto& term : constraint) {
      const bool accessory = vocabulary::AccessoryByPpdKeyword(term.first) != nullptr;
      if (accessory && Lower(term.second) == "false") {
        missing.push_back(term.first);
      } else if (option.empty()) {
        option = term.first;
        choice = chosen.at(term.first);
      }
    }
    if (missing.empty() || option.empty()) continue;
    std::string needs, settings;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      auto text = ppd.option_texts.find(missing[i]);
      std::string name = text == ppd.option_texts.end() ? missing[i] : text->second;
      // "Duplex Unit" reads "the duplex unit" in a sentence; "Tray 3" stays a name.
      if (name.find_first_of("0123456789") == std::string::npos) name = Lower(name);
      const char* joint = i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ";
      needs += joint + ("the " + name);
      settings += joint + missing[i] + "=True";
    }
    return Refusal{option, Asked(ppd, option, choice) + " needs " + needs + ", which " +
                               (missing.size() == 1 ? "is" : "are") +
                               " not installed on this printer; if " +
                               (missing.size() == 1 ? "it is" : "one is") + " installed, set " +
                               settings + " with lpadmin"};
  }
  return std::nullopt;
}

}  // namespace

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

std::map<std::string, std::string> ParseOptions(std::string_view text) {
  std::map<std::string, std::string> options;
  for (const vocabulary::OptionWord& word : vocabulary::ReadOptionWords(text).words) {
    if (word.name.empty()) continue;
    if (!word.bare) {
      options[word.name] = word.value;
    } else if (word.name.size() > 2 && Lower(word.name.substr(0, 2)) == "no") {
      options[word.name.substr(2)] = "false";
    } else {
      options[word.name] = "true";
    }
  }
  return options;
}

Ppd ParsePpd(std::string_view text) {
  Ppd ppd;
  std::size_t at = 0;
  bool in_string = false;  // inside a quoted value that runs over lines
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (in_string) {
      if (line.find('"') != std::string_view::npos) in_string = false;
      continue;
    }
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view head = Trim(line.substr(1, colon - 1));
    std::string_view value = Trim(line.substr(colon + 1));
    if (!value.empty() && value[0] == '"') {
      const std::size_t close = value.find('"', 1);
      if (close == std::string_view::npos) {
        in_string = true;
        value = value.substr(1);
      } else {
        value = value.substr(1, close - 1);
      }
    }
    const std::size_t space = head.find_first_of(" \t");
    const std::string keyword(head.substr(0, space));
    if (keyword == "UIConstraints" || keyword == "cupsUIConstraints") {
      // "*UIConstraints: *A a *B b"; "*cupsUIConstraints name: "*A a *B b *C c"".
      std::vector<std::pair<std::string, std::string>> constraint;
      std::string_view rest = value;
      while (!rest.empty()) {
        const std::size_t star = rest.find('*');
        if (star == std::string_view::npos) break;
        rest.remove_prefix(star + 1);
        std::size_t end = rest.find_first_of(" \t*");
        const std::string option(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        rest = Trim(rest);
        std::string choice;
        if (!rest.empty() && rest[0] != '*') {
          end = rest.find_first_of(" \t");
          choice = std::string(rest.substr(0, end));
          rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
          rest = Trim(rest);
        }
        constraint.emplace_back(option, choice);
      }
      if (constraint.size() >= 2) ppd.constraints.push_back(std::move(constraint));
      continue;
    }
    if (space == std::string_view::npos) {
      if (keyword.rfind("Default", 0) == 0 && keyword.size() > 7) {
        ppd.defaults[keyword.substr(7)] = std::string(value);
      } else if (keyword == "velModel") {
        ppd.model = std::string(value);
      }
      continue;
    }
    // "*Keyword Choice/Text: value"
    const std::string_view option = Trim(head.substr(space));
    const std::size_t slash = option.find('/');
    const std::string choice(option.substr(0, slash));
    const std::string label(slash == std::string_view::npos ? option : option.substr(slash + 1));
    if (keyword == "OpenUI") {
      const std::string_view name = option.substr(0, slash);
      if (!name.empty() && name[0] == '*' && slash != std::string_view::npos) {
        ppd.option_texts[std::string(name.substr(1))] = label;
      }
    } else if (keyword == "PaperDimension") {
      const std::string pair(value);
      double width = 0, height = 0;
      if (std::sscanf(pair.c_str(), "%lf %lf", &width, &height) == 2 && width > 0 && height > 0 &&
          std::isfinite(width) && std::isfinite(height)) {
        ppd.paper_sizes[choice] = {width, height};
      }
    } else if (keyword != "OpenUI" && keyword != "CloseUI" && keyword != "OrderDependency" &&
               keyword != "UIConstraints" && keyword != "OpenGroup" && keyword != "CloseGroup") {
      ppd.choices[keyword][choice] = label;
    }
  }
  return ppd;
}

Translation Translate(const std::map<std::string, std::string>& options, const Ppd& ppd,
                      int copies) {
  Translation out;
  auto& args = out.args;
  std::map<std::string, bool> used;
  // The job's value of an option (any of its names), else the PPD's default, else "".
  auto value = [&](std::initializer_list<const char*> names, const char* ppd_name,
                   bool* given = nullptr) -> std::string {
    for (const char* name : names) {
      used[name] = true;
      if (auto it = options.find(name); it != options.end()) {
        if (given != nullptr) *given = true;
        return it->second;
      }
    }
    if (ppd_name != nullptr) {
      if (auto it = ppd.defaults.find(ppd_name); it != ppd.defaults.end()) return it->second;
    }
    return "";
  };
  auto fail = [&](std::string message) {
    out.error = std::move(message);
    out.args.clear();
    return out;
  };

  // The accessories installed: the PPD's defaults (set when the printer is added), or the job's.
  // velpdf takes one input accessory, the largest, which gives the smaller one's trays too.
  std::vector<const vocabulary::AccessoryName*> chosen;
  for (const vocabulary::AccessoryName* accessory : PpdAccessories()) {
    const std::string option(accessory->ppd_keyword);
    if (IsTrue(value({option.c_str()}, option.c_str()))) chosen.push_back(accessory);
  }
  std::string installed;
  const vocabulary::AccessoryName* input = nullptr;
  for (const vocabulary::AccessoryName* accessory : chosen) {
    if (accessory->kind == vocabulary::AccessoryKind::kInput) {
      if (input != nullptr) continue;
      for (const vocabulary::AccessoryName* other : chosen) {
        if (other->kind == vocabulary::AccessoryKind::kInput &&
            (input == nullptr || other->last_tray > input->last_tray)) {
          input = other;
        }
      }
      accessory = input;
    }
    installed += (installed.empty() ? "" : ",") + std::string(accessory->name);
  }
  if (!installed.empty()) {
    args.push_back("--installed");
    args.push_back(installed);
  }
  if (copies > 1) args.push_back("copies=" + std::to_string(copies));

  // The paper the job names (the PPD's default paper is left to the pages' own sizes).
  bool given = false;
  const std::string media = value({"media", "PageSize", "PageRegion"}, nullptr, &given);
  if (given) {
    std::string error;
    auto paper = Media(ppd, media, &error);
    if (!paper) return fail(error);
    args.push_back("media=" + *paper);
  }
  // Choices by the printer's own names, each left out at the driver's default.
  struct Named {
    std::initializer_list<const char*> names;
    const char* ppd;
    const char* neutral;
    const char* velpdf;
  };
  std::map<std::string, std::string> chosen_choices;  // PPD option -> the job's choice keyword
  for (const Named& named : {Named{{"InputSlot", "media-source"}, "InputSlot", "Auto", "InputSlot"},
                             Named{{"MediaType", "media-type"}, "MediaType", "Auto", "MediaType"},
                             Named{{"OutputBin", "output-bin"}, "OutputBin", "Top", "OutputBin"},
                             Named{{"Watermark", "watermark"}, "Watermark", "None", "watermark"}}) {
    std::string chosen = value(named.names, named.ppd);
    if (named.ppd == std::string("OutputBin")) {
      if (chosen == "face-down" || chosen == "top") chosen = "Top";
      if (chosen == "face-up" || chosen == "left") chosen = "Left";
    }
    if (named.ppd == std::string("InputSlot")) chosen = PpdSource(chosen);
    if (chosen.empty() || Lower(chosen) == Lower(named.neutral)) continue;
    std::string keyword;
    const std::string* text = FindChoice(ppd, named.ppd, chosen, &keyword);
    if (text == nullptr) {
      return fail(std::string(named.ppd) + " " + chosen + " is not offered by this printer");
    }
    chosen_choices[named.ppd] = keyword;
    if (Lower(keyword) == Lower(named.neutral)) continue;
    // The printer's own bins go by keyword (Top, Left), the rest by the printer's names.
    const bool own_bin = keyword == "Top" || keyword == "Left" || keyword == "Stapler";
    args.push_back(std::string(named.velpdf) + "=" +
                   (named.ppd == std::string("OutputBin") && own_bin ? keyword : *text));
  }
  // Two-sided printing.
  std::string sides = value({"sides"}, nullptr);
  if (sides.empty()) {
    const std::string duplex = value({"Duplex"}, "Duplex");
    sides = duplex == "DuplexNoTumble"   ? "two-sided-long-edge"
            : duplex == "DuplexTumble" ? "two-sided-short-edge"
                                       : "";
  }
  if (sides == "two-sided-long-edge") chosen_choices["Duplex"] = "DuplexNoTumble";
  if (sides == "two-sided-short-edge") chosen_choices["Duplex"] = "DuplexTumble";
  const std::size_t sides_at = args.size();
  if (!sides.empty() && sides != "one-sided") args.push_back("sides=" + sides);
  // Quality: 3 draft, 4 normal, 5 high.
  std::string quality = Lower(value({"print-quality", "cupsPrintQuality"}, "cupsPrintQuality"));
  quality = quality == "draft" ? "3" : quality == "normal" ? "4" : quality == "high" ? "5" : quality;
  if (!quality.empty() && quality != "4") args.push_back("print-quality=" + quality);
  // The driver's features.
  const std::string booklet = Lower(value({"booklet", "Booklet"}, "Booklet"));
  if (!booklet.empty() && booklet != "none") {
    args.push_back("booklet=" + booklet);
    chosen_choices["Booklet"] = booklet == "right" ? "Right" : "Left";
  }
  if (IsTrue(value({"staple", "Staple"}, "Staple"))) {
    args.push_back("staple=true");
    chosen_choices["Staple"] = "True";
  }
  // Job retention: the PPD's modes, with the job's name and PIN as custom values of their
  // options ("Custom.REPORT"); the print system passes no job-* option to a filter.
  const std::string retention = value({"JobRetention", "job-retention"}, "JobRetention");
  if (!retention.empty() && Lower(retention) != "off" && Lower(retention) != "false") {
    const vocabulary::RetentionModeName* mode = RetentionMode(retention);
    if (mode == nullptr) {
      return fail("JobRetention " + retention +
                  " is not offered by this printer (Off, QuickCopy, ProofAndHold, Stored, "
                  "Private)");
    }
    args.push_back("job-retention=" + std::string(mode->name));
    chosen_choices["JobRetention"] = mode->keyword;
    for (const auto& [option, velpdf] : {std::pair<const char*, const char*>{
                                             "RetainedJobName", "job-retention-name"},
                                         {"RetainedJobPIN", "job-retention-pin"}}) {
      std::string custom = value({option}, option);
      if (Lower(custom).rfind("custom.", 0) == 0) custom.erase(0, 7);
      if (custom.empty() || Lower(custom) == "none") continue;
      args.push_back(std::string(velpdf) + "=" + custom);
    }
  }
  // Collation, as the print system says it.
  std::string collate = value({"collate", "Collate"}, nullptr);
  const std::string handling = value({"multiple-document-handling"}, nullptr);
  if (handling == "separate-documents-collated-copies") collate = "true";
  if (handling == "separate-documents-uncollated-copies") collate = "false";
  if (!collate.empty()) args.push_back(std::string("collate=") + (IsTrue(collate) ? "true" : "false"));
  // Scaling to the paper.
  std::string fit = value({"fit-to-page"}, nullptr);
  const std::string scaling = value({"print-scaling"}, nullptr);
  if (scaling == "fit" || scaling == "fill") fit = "true";
  if (IsTrue(fit)) args.push_back("fit-to-page=true");
  // Options of the print system that velpdf takes as they are.
  for (const char* name : {"number-up", "number-up-layout", "page-border", "page-ranges", "scaling",
                           "orientation-requested", "print-color-mode", "page-set", "outputorder",
                           "mirror", "page-label", "natural-scaling"}) {
    const std::string chosen = value({name}, nullptr);
    if (chosen.empty()) continue;
    if (std::string(name) == "number-up" && chosen == "1") continue;
    if (std::string(name) == "orientation-requested" && chosen == "3") continue;
    if (std::string(name) == "page-border" && chosen == "none") continue;
    // The print system's defaults, which ask for nothing.
    if ((std::string(name) == "page-set" && chosen == "all") ||
        (std::string(name) == "outputorder" && chosen == "normal") ||
        (std::string(name) == "mirror" && !IsTrue(chosen)) ||
        (std::string(name) == "natural-scaling" && chosen == "100")) {
      continue;
    }
    args.push_back(std::string(name) + "=" + chosen);
  }
  // The PPD's constraints on what the job chose, with the accessories installed.
  for (const vocabulary::AccessoryName* accessory : PpdAccessories()) {
    const std::string option(accessory->ppd_keyword);
    chosen_choices[option] = IsTrue(value({option.c_str()}, option.c_str())) ? "True" : "False";
  }
  if (const auto conflict = Conflict(ppd, chosen_choices)) {
    if (conflict->option != "Duplex") return fail(conflict->message);
    out.warnings.push_back(conflict->message + "; printed one-sided");
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(sides_at));
  }
  for (const auto& [name, _] : options) {
    if (!used.count(name)) out.ignored.push_back(name);
  }
  return out;
}

int SidesPerCopy(int pages, int number_up, bool booklet) {
  if (pages <= 0) return 0;
  if (booklet) return 2 * ((pages + 3) / 4);
  const int up = std::max(number_up, 1);
  return pages / up + (pages % up != 0 ? 1 : 0);
}

int SidesDone(int done, int total, int number_up, bool booklet) {
  if (done >= total) return SidesPerCopy(total, number_up, booklet);
  if (booklet || done <= 0) return 0;
  return done / std::max(number_up, 1);
}

}  // namespace vel::velfilter
