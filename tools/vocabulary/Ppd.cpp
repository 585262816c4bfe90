// The PPD reader.
#include "tools/vocabulary/Ppd.h"

#include <cmath>
#include <cstdio>

#include "tools/vocabulary/Names.h"

namespace vel::vocabulary {
namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks are stripped from both ends, including the '\r' of CRLF lines.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && Space(text.front())) text.remove_prefix(1);
  while (!text.empty() && Space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The option's choices are searched in the map's sorted keyword order. The first choice whose
// keyword or text equals the value, ignoring case, wins, and *keyword is written only on a match.
const std::string* FindChoice(const Ppd& ppd, const std::string& option, std::string_view value,
                              std::string* keyword) {
  auto it = ppd.choices.find(option);
  if (it == ppd.choices.end()) return nullptr;
  for (const auto& [key, text] : it->second) {
    if (SameName(key, value) || SameName(text, value)) {
      *keyword = key;
      return &text;
    }
  }
  return nullptr;
}

Ppd ParsePpd(std::string_view text) {
  Ppd ppd;
  std::size_t at = 0;
  // This flag carries over from line to line, so continuation lines of a quoted value are never
  // read as keywords.
  bool in_string = false;  // inside a quoted value that runs over lines
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    // Lines inside a multi-line quoted value are skipped up to the first one holding a quote. Only
    // the opening line's text, without its quote, is kept as the value.
    if (in_string) {
      if (line.find('"') != std::string_view::npos) in_string = false;
      continue;
    }
    // Lines that do not start with '*', and "*%" comment lines, are skipped.
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view head = Trim(line.substr(1, colon - 1));
    std::string_view value = Trim(line.substr(colon + 1));
    // A quoted value is stripped of its quotes. Without a closing quote on this line, in_string is
    // set and the rest of the value is skipped.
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
    // Example: "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency" gives the pairs
    // (Duplex, DuplexNoTumble) and (MediaType, Transparency). An option name ends at a blank or
    // '*', and a missing choice stays empty.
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
      // A constraint with fewer than two options constrains nothing, so it is dropped.
      if (constraint.size() >= 2) ppd.constraints.push_back(std::move(constraint));
      continue;
    }
    // A keyword with no choice after it: only Default*, velModel and ColorDevice are read from
    // these lines.
    if (space == std::string_view::npos) {
      // "*DefaultPageSize: A4" gives defaults["PageSize"] = "A4". The size check keeps a bare
      // "*Default" from storing an empty option name.
      if (keyword.rfind("Default", 0) == 0 && keyword.size() > 7) {
        ppd.defaults[keyword.substr(7)] = std::string(value);
      } else if (keyword == "velModel") {
        ppd.model = std::string(value);
      } else if (keyword == "ColorDevice") {
        ppd.colour_device = value == "True";
      }
      continue;
    }
    // "*Keyword Choice/Text: value"
    const std::string_view option = Trim(head.substr(space));
    // "A4/A4 210 x 297 mm" gives the choice "A4" and the text after the slash. Without a slash,
    // the text is the choice itself.
    const std::size_t slash = option.find('/');
    const std::string choice(option.substr(0, slash));
    const std::string label(slash == std::string_view::npos ? option : option.substr(slash + 1));
    // "*OpenUI *PageSize/Media Size: PickOne" stores option_texts["PageSize"] = "Media Size". Only
    // a name with a leading '*' and a slash is stored.
    if (keyword == "OpenUI") {
      const std::string_view name = option.substr(0, slash);
      if (!name.empty() && name[0] == '*' && slash != std::string_view::npos) {
        ppd.option_texts[std::string(name.substr(1))] = label;
      }
    } else if (keyword == "PaperDimension") {
      const std::string pair(value);
      double width = 0, height = 0;
      // Both numbers must read and be positive and finite, or the paper gets no size.
      if (std::sscanf(pair.c_str(), "%lf %lf", &width, &height) == 2 && width > 0 && height > 0 &&
          std::isfinite(width) && std::isfinite(height)) {
        ppd.paper_sizes[choice] = {width, height};
      }
    } else if (keyword != "OpenUI" && keyword != "CloseUI" && keyword != "OrderDependency" &&
               keyword != "UIConstraints" && keyword != "OpenGroup" && keyword != "CloseGroup") {
      // Every other keyword with a choice becomes a choice of that option, for example "*PageSize
      // A4/A4: ..." gives choices["PageSize"]["A4"] = "A4". A repeated choice keeps its last text.
      ppd.choices[keyword][choice] = label;
    }
  }
  return ppd;
}

}  // namespace vel::vocabulary
