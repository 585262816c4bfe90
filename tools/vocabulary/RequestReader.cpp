// The one reader of a job's options.
#include "tools/vocabulary/RequestReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/JobRetention.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/Ppd.h"
#include "tools/vocabulary/RequestOptions.h"

namespace vel::vocabulary {
namespace {

// How strongly a word holds against another for the same option.
enum Rank { kPpdDefault = 0, kStandardName = 1, kPpdKeyword = 2 };

bool IsTrue(std::string_view value) {
  return SameName(value, "true") || SameName(value, "yes") || SameName(value, "on") ||
         value == "1";
}

// A value as the user's, for a message: control characters shown, never written.
std::string Shown(std::string_view raw) {
  std::string value;
  for (const char c : raw) {
    value += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
  }
  return value;
}

// What the user asked for with a PPD choice, in words: "two-sided printing", "paper from Tray 3".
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
  if (option == "PageSize" || option == "PageRegion") return "the paper " + text;
  auto named = ppd.option_texts.find(option);
  return (named == ppd.option_texts.end() ? option : named->second) + " " + text;
}

struct Refusal {
  std::string option;  // the PPD option the user chose that cannot be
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
    return SameName(it->second, term.second);
  };
  for (const auto& constraint : ppd.constraints) {
    if (!std::all_of(constraint.begin(), constraint.end(), holds)) continue;
    std::vector<std::string> missing;
    std::string option, choice;
    for (const auto& term : constraint) {
      const bool accessory = AccessoryByPpdKeyword(term.first) != nullptr;
      if (accessory && SameName(term.second, "false")) {
        missing.push_back(term.first);
      } else if (option.empty()) {
        option = term.first;
        choice = chosen.at(term.first);
      }
    }
    if (option.empty()) continue;
    if (missing.empty()) {
      // Choices that cannot hold together whatever the printer has: the first and another.
      for (const auto& term : constraint) {
        if (term.first == option) continue;
        return Refusal{option, Asked(ppd, option, choice) + " cannot be combined with " +
                                   Asked(ppd, term.first, chosen.at(term.first)) +
                                   " on this printer"};
      }
      continue;
    }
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

// The PPD keyword of the request's choice `text` of `option` ("" for none).
std::string KeywordOf(const Ppd& ppd, const std::string& option, const std::string& text,
                      const char* neutral) {
  if (text.empty()) return neutral;
  std::string keyword;
  if (FindChoice(ppd, option, text, &keyword) != nullptr) return keyword;
  return text;
}

// The PPD's choices the request makes, by the PPD's keywords, for its constraints.
std::map<std::string, std::string> PpdChoices(const Ppd& ppd, const PrintRequest& request) {
  std::map<std::string, std::string> chosen;
  if (request.sides == Sides::kTwoSidedLongEdge) chosen["Duplex"] = "DuplexNoTumble";
  if (request.sides == Sides::kTwoSidedShortEdge) chosen["Duplex"] = "DuplexTumble";
  if (request.booklet != Booklet::kNone) {
    chosen["Booklet"] = request.booklet == Booklet::kRight ? "Right" : "Left";
  }
  if (request.staple) chosen["Staple"] = "True";
  if (request.retention != Retention::kOff) {
    chosen["JobRetention"] =
        RetentionModes()[static_cast<std::size_t>(request.retention) - 1].keyword;
  }
  if (!request.source.empty()) chosen["InputSlot"] = KeywordOf(ppd, "InputSlot", request.source, "");
  if (!request.media_type.empty()) {
    chosen["MediaType"] = KeywordOf(ppd, "MediaType", request.media_type, "");
  }
  if (!request.bin.empty()) chosen["OutputBin"] = KeywordOf(ppd, "OutputBin", request.bin, "");
  // The paper asked for, as the PPD's paper of its name or size (a job that names none prints
  // each page on its own paper, which the sheets judge as it prints).
  if (!request.media.empty()) {
    std::optional<std::pair<double, double>> size;
    if (request.media.size() > 7 && SameName(request.media.substr(0, 7), "custom.")) {
      double width = 0, height = 0;
      if (std::sscanf(request.media.c_str() + 7, "%lfx%lf", &width, &height) == 2) {
        size = std::make_pair(width, height);
      }
    }
    for (const auto& [keyword, paper] : ppd.paper_sizes) {
      if (SameName(keyword, request.media) ||
          (size && std::abs(paper.first - size->first) < 2 &&
           std::abs(paper.second - size->second) < 2)) {
        chosen["PageSize"] = chosen["PageRegion"] = keyword;
        break;
      }
    }
  }
  return chosen;
}

// The accessory list with the PPD's installable options (by the words, else the PPD's
// defaults): the accessories of `start` and those set True, of several input accessories the
// largest (which gives the smaller ones' trays too), in the accessories' order.
std::string Installed(const std::string& start, const std::map<std::string, bool>& options) {
  std::vector<const AccessoryName*> chosen;
  for (const AccessoryName& accessory : Accessories()) {
    auto it = options.find(std::string(accessory.ppd_keyword));
    if (!accessory.ppd_keyword.empty() && it != options.end() && it->second) {
      chosen.push_back(&accessory);
    }
  }
  const AccessoryName* input = nullptr;
  for (const AccessoryName* accessory : chosen) {
    if (accessory->kind == AccessoryKind::kInput &&
        (input == nullptr || accessory->last_tray > input->last_tray)) {
      input = accessory;
    }
  }
  std::string list = start;
  for (const AccessoryName* accessory : chosen) {
    if (accessory->kind == AccessoryKind::kInput && accessory != input) continue;
    if (ListInstalls(start, accessory->name) && accessory->kind != AccessoryKind::kInput) continue;
    list += (list.empty() ? "" : ",") + std::string(accessory->name);
  }
  return list;
}

// The first word of the option `key` that set it, as the user wrote it, else the option's name.
std::string Said(const PrintRequest& request, std::string_view key) {
  auto it = request.said.find(std::string(key));
  return it == request.said.end() ? std::string(key) : it->second;
}

}  // namespace

RequestReading ReadRequest(const std::vector<OptionWord>& words, Door door, const Ppd* ppd,
                           PrintRequest start) {
  RequestReading out;
  PrintRequest request = std::move(start);
  std::map<std::string_view, Rank> ranks;  // by option key: the rank of the word that set it
  std::map<std::string, bool> accessories;  // the PPD's installable options, by keyword
  auto refuse = [&](std::string problem) {
    out.problem = std::move(problem);
    out.request.reset();
    return out;
  };
  // One word: false with *problem when it is refused.
  auto apply = [&](const RequestOption& option, const std::string& name, std::string_view value,
                   Rank rank, std::string* problem) {
    if (auto it = ranks.find(option.key); it != ranks.end() && it->second > rank) return true;
    OptionContext context;
    context.ppd = ppd;
    context.name = name;
    if (!option.set(value, context, request, problem)) {
      if (problem->empty()) *problem = name + " takes " + std::string(option.values);
      return false;
    }
    ranks[option.key] = rank;
    request.said[std::string(option.key)] = name + "=" + Shown(value);
    return true;
  };

  if (ppd != nullptr) {
    for (const AccessoryName& accessory : Accessories()) {
      if (accessory.ppd_keyword.empty()) continue;
      auto it = ppd->defaults.find(std::string(accessory.ppd_keyword));
      if (it != ppd->defaults.end()) accessories[std::string(accessory.ppd_keyword)] = IsTrue(it->second);
    }
    for (const RequestOption& option : RequestOptions()) {
      if (!option.ppd_default) continue;
      for (const OptionName& name : option.names) {
        auto it = ppd->defaults.find(std::string(name.name));
        if (name.kind != NameKind::kPpd || it == ppd->defaults.end()) continue;
        std::string problem;
        if (!apply(option, it->first, it->second, kPpdDefault, &problem)) return refuse(problem);
      }
    }
    // The defaults are the printer's, not the user's words.
    request.said.clear();
  }

  for (const OptionWord& word : words) {
    std::string name = word.name;
    std::string value = word.bare ? "true" : word.value;
    NameKind kind = NameKind::kStandard;
    const RequestOption* option = RequestOptionByName(name, &kind);
    const AccessoryName* accessory = AccessoryByPpdKeyword(name);
    if (option == nullptr && accessory == nullptr && door == Door::kPrintSystem && word.bare &&
        name.size() > 2 && SameName(name.substr(0, 2), "no")) {
      name.erase(0, 2);
      value = "false";
      option = RequestOptionByName(name, &kind);
      accessory = AccessoryByPpdKeyword(name);
    }
    if (accessory != nullptr) {
      accessories[std::string(accessory->ppd_keyword)] = IsTrue(value);
      continue;
    }
    if (option == nullptr) {
      if (door == Door::kCommandLine) return refuse("unknown option " + Shown(word.name));
      if (std::find(out.ignored.begin(), out.ignored.end(), word.name) == out.ignored.end()) {
        out.ignored.push_back(word.name);
      }
      continue;
    }
    std::string problem;
    if (!apply(*option, name, value, kind == NameKind::kPpd ? kPpdKeyword : kStandardName,
               &problem)) {
      return refuse(problem);
    }
  }

  std::string problem;
  if (!InstalledAccessories(request.installed, &problem)) return refuse(problem);
  if (!accessories.empty()) request.installed = Installed(request.installed, accessories);

  // A booklet lays out its pages itself, two to a side: the sheets take it with one page to a
  // sheet only, which the user hears of in the options the user wrote.
  if (request.booklet != Booklet::kNone && request.number_up != 1) {
    return refuse("booklet printing (" + Said(request, "booklet") + ") cannot be combined with " +
                  std::to_string(request.number_up) + " pages to a sheet (" +
                  Said(request, "number-up") +
                  "): a booklet puts its pages two to a side itself; leave out number-up");
  }
  if (request.retention == Retention::kOff &&
      (!request.retention_name.empty() || !request.retention_pin.empty())) {
    return refuse("job-retention-name and job-retention-pin go with job-retention");
  }
  if (request.retention == Retention::kPrivate && request.retention_pin.empty()) {
    const std::string pin_name = ppd != nullptr ? "RetainedJobPIN" : "job-retention-pin";
    return refuse("a private job (" + Said(request, "job-retention") +
                  ") needs a four-digit PIN: add " + pin_name + "=NNNN");
  }

  if (ppd != nullptr) {
    std::map<std::string, std::string> chosen = PpdChoices(*ppd, request);
    for (const AccessoryName& accessory : Accessories()) {
      if (accessory.ppd_keyword.empty()) continue;
      auto it = accessories.find(std::string(accessory.ppd_keyword));
      chosen[std::string(accessory.ppd_keyword)] =
          it != accessories.end() && it->second ? "True" : "False";
    }
    if (const auto conflict = Conflict(*ppd, chosen)) {
      if (conflict->option != "Duplex") return refuse(conflict->message);
      out.warnings.push_back(conflict->message + "; printed one-sided");
      request.sides = Sides::kOneSided;
    }
    // Colour asked of a printer that prints none (desktop programs ask it of every printer):
    // grey, as the print system's own queues print it, and said so.
    if (request.color == ColorMode::kColor && !ppd->colour_device) {
      out.warnings.push_back(Said(request, "print-color-mode") +
                             ": this printer prints no colour; printed in grey");
      request.color = ColorMode::kMonochrome;
    }
  }
  out.request = std::move(request);
  return out;
}

}  // namespace vel::vocabulary
