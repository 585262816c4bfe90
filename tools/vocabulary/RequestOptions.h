// The options of a print request, one row each: the names the option goes by (velpdf's, the
// print system's standard name, the PPD's keyword), the values it takes, what it sets in the
// request, the accessory it needs and its words to the user. The one reader (RequestReader)
// reads every front end's option words by these rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/vocabulary/PrintRequest.h"

namespace vel::vocabulary {

struct Ppd;

// The kind of a name an option goes by. When two names of one option come in one job, the PPD's
// keyword is the printer's own choice (the print system adds it from the standard name, or the
// user chose it in the printer's dialog) and wins over the standard name.
enum class NameKind { kStandard, kPpd };

struct OptionName {
  std::string_view name;
  NameKind kind = NameKind::kStandard;
};

// What a row's setter reads a value with besides the value itself.
struct OptionContext {
  const Ppd* ppd = nullptr;  // the printer's PPD (the print system's door); null: none
  std::string_view name;     // the name the value came under
};

struct RequestOption {
  std::string_view key;            // the option in the request, by velpdf's name
  std::vector<OptionName> names;   // every name it goes by, velpdf's first
  std::string_view values;         // what it takes, for a refusal: "sides takes " + values
  // Sets the option in the request from `value`. False when the value does not read: with
  // *problem set, that is the refusal; else the refusal is "<name> takes <values>".
  bool (*set)(std::string_view value, const OptionContext& context, PrintRequest& request,
              std::string* problem) = nullptr;
  std::string_view accessory;  // the accessory (its --installed name) it needs when set; "": none
  std::string_view words;      // what it asks for, in a sentence ("two-sided printing")
  // The PPD's default of the option's PPD keyword holds when a job names the option not at all
  // (the choices of the printer's dialog); a paper is left to the pages.
  bool ppd_default = false;
};

// Every option of a print request.
[[nodiscard]] const std::vector<RequestOption>& RequestOptions();

// The option a name is one of (exactly as written); null for none. *kind is the name's kind.
[[nodiscard]] const RequestOption* RequestOptionByName(std::string_view name,
                                                       NameKind* kind = nullptr);

// The option whose key is `key`; null for none.
[[nodiscard]] const RequestOption* RequestOptionByKey(std::string_view key);

// A paper source as the sheets name it, from print systems' names of it (Tray2, tray-2, Auto,
// ManualFeed, manual-feed, ...); other names as they are.
[[nodiscard]] std::string SheetSource(std::string_view value);

// An output bin as the sheets name it, from print systems' names (Top, face-down, Left,
// face-up, Stapler, Mailbox3); other names as they are.
[[nodiscard]] std::string SheetBin(std::string_view value);

}  // namespace vel::vocabulary
