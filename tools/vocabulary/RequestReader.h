// The one reader of a job's options: option words, from whichever front end, into the typed
// print request (PrintRequest), by the rows of RequestOptions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PrintRequest.h"

namespace vel::vocabulary {

struct Ppd;

// The front end whose words are read, and so how the reader takes what it does not know.
enum class Door {
  // velpdf's command line: an unknown option is refused.
  kCommandLine,
  // The print system's filter: an option that is not the driver's is the print system's and is
  // passed over (named in `ignored`); a bare "noNAME" is NAME=false.
  kPrintSystem,
};

struct RequestReading {
  std::optional<PrintRequest> request;  // none: refused, `problem` says why in one line
  std::string problem;
  std::vector<std::string> warnings;  // what prints otherwise than asked, and why
  std::vector<std::string> ignored;   // the names passed over (kPrintSystem), each once
};

// Reads `words` in their order over `start` (what the front end's own arguments say: the
// installed accessories, the job's name and user). Of two words for one option the later holds,
// except that a PPD keyword holds over the print system's standard name of the same option. A
// bare name is name=true. With `ppd` (the print system's door): the PPD's defaults hold for
// options no word names, its choices (by keyword, text or standard name) name the paper
// sources, types, bins, watermarks and papers, its installable options (by their defaults or
// the words) add to the accessories, and its constraints hold: a choice that needs an accessory
// the printer lacks is refused, saying which and how to install it, except two-sided printing,
// which prints one-sided with a warning, as the print system's own queues do.
[[nodiscard]] RequestReading ReadRequest(const std::vector<OptionWord>& words, Door door,
                                         const Ppd* ppd = nullptr, PrintRequest start = {});

}  // namespace vel::vocabulary
