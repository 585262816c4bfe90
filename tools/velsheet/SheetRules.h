// The PPD's constraints as the driver's own sheets decide them: each set of accessories is
// installed on the Configure tab of a fresh printer, and the document sheet shows which paper
// sources, finishing, bins and job retention modes it then offers. What the PPD withholds is what
// the sheets withhold, by the same rules.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/veldata/PpdWriter.h"

namespace vel::velsheet {

// (option, choice) pairs of the PPD.
using ChoiceSet = std::set<std::pair<std::string, std::string>>;

// The choices of `choices` that the document sheet offers on a new printer `printer` of the
// driver data `data_file` with `installed` installed on its Configure tab. The store and the
// driver folder are set up. False with *message when a sheet does not run.
[[nodiscard]] bool OfferedChoices(const std::string& printer, const std::string& data_file,
                                  const std::vector<data::PpdInstallable>& installed,
                                  const std::vector<data::PpdChoice>& choices, ChoiceSet* offered,
                                  std::string* message);

// What each choice needs: the choices the sheets offer with no accessory need nothing; another
// needs any of the accessories that offer it alone; one that none offers alone needs each
// accessory that every pair offering it holds. False with *message when a sheet does not run.
[[nodiscard]] bool SheetNeeds(const std::string& data_file,
                              const std::vector<data::PpdInstallable>& installables,
                              const std::vector<data::PpdChoice>& choices,
                              std::vector<data::PpdNeed>* needs, std::string* message);

// The paper sources of `choices` (InputSlot) that the Paper tab offers with `installed` and the
// papers of `papers` each does not feed: on a new printer, each paper chosen and then the source,
// the sources the sheets' rule of trays and papers sets back (telling the user why) are refused
// with the paper. False with *message when a sheet does not run.
[[nodiscard]] bool TrayPaperRefusals(const std::string& data_file,
                                     const std::vector<data::PpdInstallable>& installed,
                                     const std::vector<data::PpdChoice>& choices,
                                     const std::vector<data::PpdPaper>& papers,
                                     std::vector<data::PpdTrayPaper>* refused,
                                     std::string* message);

}  // namespace vel::velsheet
