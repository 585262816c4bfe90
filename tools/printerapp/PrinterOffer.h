// What a printer of the printer application advertises: a model's PPD (its papers, trays, types,
// bins, accessories and the rules that tie choices to accessories) read once, and the choices
// that hold for the accessories a printer has installed. No print-system library: the tests take
// it alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vocabulary/Ppd.h"

namespace vel::printerapp {

// A choice of a PPD option: its keyword, its text and its print-system standard name (the IPP
// keyword it is advertised by: media-source "tray-2", output-bin "top").
struct OfferChoice {
  std::string keyword;
  std::string text;
  std::string ipp;
};

// A paper of the model, in points.
struct OfferPaper {
  std::string keyword;
  double width = 0;
  double height = 0;
};

// An accessory the user says the printer has: the PPD's installable option.
struct OfferAccessory {
  std::string keyword;  // OptionDuplex, OptionTray3, ...
  std::string text;     // Duplex Unit, Tray 3, ...
  bool installed_by_default = false;
};

// A model as its PPD gives it.
struct ModelOffer {
  std::string nick_name;  // the make and model as users read it
  std::string language;   // "pclxl" or "postscript", from the driver data's name
  vocabulary::Ppd ppd;
  std::vector<OfferPaper> papers;  // the PPD's order
  std::string default_paper;
  // The custom size range in points (zero when the model takes none).
  double min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  // The hardware margins in points: left, bottom, right, top.
  double margins[4] = {0, 0, 0, 0};
  std::vector<OfferChoice> sources, types, bins, qualities, watermarks, retention;
  std::vector<OfferAccessory> accessories;
};

// Reads a model's PPD; nullopt with *problem when the text is no PPD of a model of the driver
// (no driver data named, no papers).
[[nodiscard]] std::optional<ModelOffer> ReadModelOffer(std::string_view ppd_text,
                                                       std::string* problem);

// The installed accessories of a printer, keyword -> installed. An accessory it does not name
// is as the PPD's default says.
using Installed = std::map<std::string, bool>;

// Whether the accessory `keyword` is installed.
[[nodiscard]] bool IsInstalled(const ModelOffer& model,
                               const Installed& installed,
                               std::string_view keyword);

// Whether the model offers `choice` of `option` with these accessories: no rule of the PPD
// withholds it while an accessory it needs is not installed.
[[nodiscard]] bool Offers(const ModelOffer& model,
                          const Installed& installed,
                          std::string_view option,
                          std::string_view choice);

// What a printer advertises with its accessories.
struct PrinterOffer {
  std::vector<OfferChoice> sources, types, bins, watermarks, retention;
  bool duplex = false;   // two-sided printing
  bool staple = false;   // the stapling finisher
  bool booklet = false;  // booklets (they print two-sided)
  bool colour = false;
};
[[nodiscard]] PrinterOffer OfferFor(const ModelOffer& model, const Installed& installed);

// The installed accessories as the text a state file keeps ("OptionDuplex=1,OptionTray3=0"),
// and read back (names the model does not know, and text that does not read, passed over).
[[nodiscard]] std::string InstalledText(const Installed& installed);
[[nodiscard]] Installed ReadInstalled(const ModelOffer& model, std::string_view text);

}  // namespace vel::printerapp
