// A model's PPD as the printer application advertises it.
#include "tools/printerapp/PrinterOffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/StandardNames.h"

namespace vel::printerapp {
namespace {

// Reads a model's PPD once into a ModelOffer and answers, for one printer's installed accessories,
// which of its choices to advertise. ReadModelOffer takes the papers, defaults, choices and rules
// from vocabulary::ParsePpd, and the nick name, custom size range and margins straight from the
// PPD's text lines. IsInstalled resolves an accessory from the printer's own map, falling back to
// the PPD's default. Offers withholds a choice only when a PPD rule between it and accessories
// fully holds, and OfferFor filters the model's lists through it. InstalledText and ReadInstalled
// carry the accessory map to and from a state file's text.
bool IsTrue(std::string_view value) {
  return vocabulary::SameName(value, "true") || vocabulary::SameName(value, "yes") || value == "1";
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  // A trailing '\r' is taken off too, so a PPD with CRLF line ends matches its keys the same way.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of the first line "*KEY: value" (quotes taken off); "" for none.
std::string LineValue(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    // The line must be longer than "*KEY:", so a key with an empty value is passed over and the
    // search goes on to a later line with the same key; a key holding a space
    // ("ParamCustomPageSize Width") matches as one piece.
    if (line.size() <= key.size() + 2 || line[0] != '*' || line.substr(1, key.size()) != key ||
        line[key.size() + 1] != ':') {
      continue;
    }
    std::string_view value = Trim(line.substr(key.size() + 2));
    // Quotes come off only when both ends carry one; a value that opens a quote and closes it on a
    // later line comes back as its first line, opening quote and all.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return "";
}

// The numbers of a line's value ("1 points 36 1080": 1, 36, 1080; words passed over).
std::vector<double> Numbers(const std::string& value) {
  std::vector<double> numbers;
  const char* at = value.c_str();
  while (*at != '\0') {
    char* end = nullptr;
    const double number = std::strtod(at, &end);
    // A word strtod cannot start is skipped up to the next space; a word with a number in front
    // ("12abc") gives its number, and the rest is then skipped as a word.
    if (end == at) {
      while (*at != '\0' && *at != ' ')
        ++at;
      while (*at == ' ')
        ++at;
      continue;
    }
    numbers.push_back(number);
    at = end;
    while (*at == ' ')
      ++at;
  }
  return numbers;
}

// The choices of a PPD option in the PPD's order of the text (the reader keeps them sorted by
// keyword, which is the order the advertising keeps too: stable and the same on every run).
std::vector<OfferChoice> Choices(const vocabulary::Ppd& ppd,
                                 const std::string& option,
                                 std::vector<std::string_view> left_out = {}) {
  std::vector<OfferChoice> out;
  auto it = ppd.choices.find(option);
  if (it == ppd.choices.end())
    return out;
  for (const auto& [keyword, text] : it->second) {
    // Left-out keywords compare exactly, case included.
    if (std::find(left_out.begin(), left_out.end(), keyword) != left_out.end())
      continue;
    out.push_back({keyword, text, vocabulary::StandardChoiceName(option, keyword)});
  }
  return out;
}

// Whether a term of a rule holds with the accessories and one choice made.
bool Holds(const ModelOffer& model,
           const Installed& installed,
           std::string_view option,
           std::string_view choice,
           const std::pair<std::string, std::string>& term) {
  // An accessory term with no value holds when the accessory is installed; "*OptionTray3 False"
  // holds when it is not, since IsTrue("False") must equal the installed state.
  if (vocabulary::AccessoryByPpdKeyword(term.first) != nullptr) {
    const bool has = IsInstalled(model, installed, term.first);
    if (term.second.empty())
      return has;
    return IsTrue(term.second) == has;
  }
  if (term.first != option)
    return false;
  // A term naming only the option holds for any choice but none, off or false, in any case.
  if (term.second.empty()) {
    const std::string lower = vocabulary::Lower(choice);
    return lower != "none" && lower != "off" && lower != "false";
  }
  return vocabulary::SameName(term.second, choice);
}

}  // namespace

std::optional<ModelOffer> ReadModelOffer(std::string_view ppd_text, std::string* problem) {
  ModelOffer model;
  model.ppd = vocabulary::ParsePpd(ppd_text);
  if (model.ppd.model.empty()) {
    *problem = "the PPD names no driver data (*velModel)";
    return std::nullopt;
  }
  const std::string& data = model.ppd.model;
  // Any driver data name containing "postscript" (lower case) gives postscript; every other name
  // gives pclxl.
  model.language = data.find("postscript") != std::string::npos ? "postscript" : "pclxl";
  model.nick_name = LineValue(ppd_text, "NickName");
  if (model.nick_name.empty())
    model.nick_name = LineValue(ppd_text, "ModelName");
  for (const auto& [keyword, size] : model.ppd.paper_sizes) {
    model.papers.push_back({keyword, size.first, size.second});
  }
  if (model.papers.empty()) {
    *problem = "the PPD names no papers";
    return std::nullopt;
  }
  if (auto it = model.ppd.defaults.find("PageSize"); it != model.ppd.defaults.end()) {
    model.default_paper = it->second;
  }
  const std::vector<double> width = Numbers(LineValue(ppd_text, "ParamCustomPageSize Width"));
  const std::vector<double> height = Numbers(LineValue(ppd_text, "ParamCustomPageSize Height"));
  // "*ParamCustomPageSize Width: 1 points 36 1080" gives 1, 36, 1080: the second and third numbers
  // are the range. Unless both lines give three numbers the range stays zero, and PaperKeyword
  // then offers no custom size.
  if (width.size() >= 3 && height.size() >= 3) {
    model.min_width = width[1];
    model.max_width = width[2];
    model.min_height = height[1];
    model.max_height = height[2];
  }
  // Fewer than four numbers leave the remaining margins at zero.
  const std::vector<double> margins = Numbers(LineValue(ppd_text, "HWMargins"));
  for (std::size_t k = 0; k < 4 && k < margins.size(); ++k)
    model.margins[k] = margins[k];
  // PAPPL offers "auto" itself.
  model.sources = Choices(model.ppd, "InputSlot", {"Auto"});
  model.types = Choices(model.ppd, "MediaType");
  model.bins = Choices(model.ppd, "OutputBin");
  model.qualities = Choices(model.ppd, "cupsPrintQuality");
  // The "none" choices are left out because an empty request already means none.
  model.watermarks = Choices(model.ppd, "Watermark", {"None"});
  model.retention = Choices(model.ppd, "JobRetention", {"None", "Off", "False"});
  // Only accessories the PPD has as an option are kept, each once; the text falls back to the
  // keyword, and the PPD's default decides whether it counts as installed.
  for (const vocabulary::AccessoryName& accessory : vocabulary::Accessories()) {
    const std::string keyword(accessory.ppd_keyword);
    if (keyword.empty() || model.ppd.choices.find(keyword) == model.ppd.choices.end())
      continue;
    if (std::any_of(model.accessories.begin(), model.accessories.end(),
                    [&](const OfferAccessory& known) { return known.keyword == keyword; })) {
      continue;
    }
    auto text = model.ppd.option_texts.find(keyword);
    auto by_default = model.ppd.defaults.find(keyword);
    model.accessories.push_back(
        {keyword, text == model.ppd.option_texts.end() ? keyword : text->second,
         by_default != model.ppd.defaults.end() && IsTrue(by_default->second)});
  }
  return model;
}

bool IsInstalled(const ModelOffer& model, const Installed& installed, std::string_view keyword) {
  // The printer's own setting wins; a keyword the model does not list counts as not installed.
  if (auto it = installed.find(std::string(keyword)); it != installed.end())
    return it->second;
  for (const OfferAccessory& accessory : model.accessories) {
    if (accessory.keyword == keyword)
      return accessory.installed_by_default;
  }
  return false;
}

bool Offers(const ModelOffer& model,
            const Installed& installed,
            std::string_view option,
            std::string_view choice) {
  // Each rule is a list of terms that may not all hold at once. For "*OptionDuplex False *Duplex
  // DuplexNoTumble" with no duplex unit, both terms hold, so DuplexNoTumble is withheld; with the
  // unit installed, the first term fails and it is offered.
  for (const auto& rule : model.ppd.constraints) {
    const bool names_choice = std::any_of(rule.begin(), rule.end(), [&](const auto& term) {
      return term.first == option &&
             (term.second.empty() || vocabulary::SameName(term.second, choice));
    });
    if (!names_choice)
      continue;
    // Only the rules between this choice and accessories: two choices that cannot be made
    // together are each still offered.
    const bool accessories_only = std::all_of(rule.begin(), rule.end(), [&](const auto& term) {
      return term.first == option || vocabulary::AccessoryByPpdKeyword(term.first) != nullptr;
    });
    if (!accessories_only)
      continue;
    if (std::all_of(rule.begin(), rule.end(), [&](const auto& term) {
          return Holds(model, installed, option, choice, term);
        })) {
      return false;
    }
  }
  return true;
}

PrinterOffer OfferFor(const ModelOffer& model, const Installed& installed) {
  PrinterOffer offer;
  auto offered = [&](const std::vector<OfferChoice>& choices, const char* option) {
    std::vector<OfferChoice> out;
    for (const OfferChoice& choice : choices) {
      if (Offers(model, installed, option, choice.keyword))
        out.push_back(choice);
    }
    return out;
  };
  offer.sources = offered(model.sources, "InputSlot");
  offer.types = offered(model.types, "MediaType");
  offer.bins = offered(model.bins, "OutputBin");
  // Watermarks are passed on as the model lists them, with no rule checked.
  offer.watermarks = model.watermarks;
  offer.retention = offered(model.retention, "JobRetention");
  // One choice stands for each feature: DuplexNoTumble for duplex, True for staple, Left for
  // booklet.
  offer.duplex = model.ppd.choices.count("Duplex") != 0 &&
                 Offers(model, installed, "Duplex", "DuplexNoTumble");
  offer.staple =
      model.ppd.choices.count("Staple") != 0 && Offers(model, installed, "Staple", "True");
  offer.booklet =
      model.ppd.choices.count("Booklet") != 0 && Offers(model, installed, "Booklet", "Left");
  offer.colour = model.ppd.colour_device;
  return offer;
}

std::string InstalledText(const Installed& installed) {
  std::string text;
  // The map's keyword order makes the text the same on every save: {OptionDuplex: true,
  // OptionTray3: false} gives "OptionDuplex=1,OptionTray3=0".
  for (const auto& [keyword, has] : installed) {
    text += (text.empty() ? "" : ",") + keyword + (has ? "=1" : "=0");
  }
  return text;
}

Installed ReadInstalled(const ModelOffer& model, std::string_view text) {
  Installed installed;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The last item has no comma after it, so the whole rest is taken off.
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      continue;
    const std::string keyword(item.substr(0, equals));
    const std::string_view value = item.substr(equals + 1);
    const bool known = std::any_of(model.accessories.begin(), model.accessories.end(),
                                   [&](const OfferAccessory& a) { return a.keyword == keyword; });
    // A keyword the model lacks, or a value other than 0 or 1, is passed over; a keyword repeated
    // later overwrites the earlier value.
    if (known && (value == "0" || value == "1"))
      installed[keyword] = value == "1";
  }
  return installed;
}

}  // namespace vel::printerapp
