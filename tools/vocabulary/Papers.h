// The papers of the printer models by the names print systems give them: each with the driver's
// own name of its form, its DEVMODE paper number and its size, so that velpdf, the print-system
// filter and the PPD writer name every paper alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::vocabulary {

struct PaperName {
  std::string_view keyword;      // the print systems' name (a PPD's PageSize keyword)
  std::string_view driver_name;  // the driver's name of its form (the Paper tab's entry)
  int devmode_id = 0;            // its DEVMODE paper number; 0: chosen by size only
  double width = 0;              // in points, portrait
  double height = 0;
  // A paper a page of another size may be put on (not an envelope, card or rare size).
  bool everyday = false;
};

// Every paper, the everyday ones first and smallest first within a family, Letter first.
[[nodiscard]] const std::vector<PaperName>& Papers();

// A paper by its print systems' name ignoring case, or by another name print systems give the
// same paper (Ledger and 11x17 are Tabloid, Folio is FanFoldGermanLegal, ...); null for neither.
[[nodiscard]] const PaperName* PaperByKeyword(std::string_view name);

// A paper by the driver's name of its form (exactly, as the model's data writes it); null for
// none.
[[nodiscard]] const PaperName* PaperByDriverName(std::string_view name);

}  // namespace vel::vocabulary
