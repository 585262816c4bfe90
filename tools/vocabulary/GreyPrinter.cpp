// What a request for colour becomes on a printer that prints none.
#include "tools/vocabulary/GreyPrinter.h"

namespace vel::vocabulary {

std::optional<std::string> GreyOnGreyPrinter(PrintRequest* request, bool prints_colour) {
  if (prints_colour || request->color != ColorMode::kColor) return std::nullopt;
  request->color = ColorMode::kMonochrome;
  const auto said = request->said.find("print-color-mode");
  const std::string option = said != request->said.end() ? said->second : "print-color-mode";
  return option + ": this printer prints no colour; printed in grey";
}

}  // namespace vel::vocabulary
