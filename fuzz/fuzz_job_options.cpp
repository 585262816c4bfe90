// Fuzz target: the option words and the accessory list a print system hands to velpdf's library.
// Every input reads or gives a reason; what reads must read back the same from its quoted form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/velpdf/JobOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  auto options = vel::pdfin::ParseOptions(text, &problem);
  if (!options) {
    if (problem.empty())
      std::abort();
  } else {
    std::string again;
    for (const auto& [name, value] : *options) {
      again += " " + name + "=" + vel::pdfin::QuoteOption(value);
    }
    auto reread = vel::pdfin::ParseOptions(again, &problem);
    if (!reread || *reread != *options)
      std::abort();
  }
  problem.clear();
  if (!vel::pdfin::InstalledAccessories(text, &problem) && problem.empty())
    std::abort();
  (void)vel::pdfin::PageRanges(std::string(text), 1000);
  return 0;
}
