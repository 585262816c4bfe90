// Fuzz target: the option words, accessory list and page ranges a print system hands to the
// print front ends. Every input reads (a flaw is named); what reads without a flaw reads back the
// same from its quoted form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PageRanges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vel::vocabulary::OptionWords read = vel::vocabulary::ReadOptionWords(text);
  if (read.problem.empty()) {
    std::string again;
    for (const vel::vocabulary::OptionWord& word : read.words) {
      again += " " + word.name + (word.bare ? "" : "=" + vel::vocabulary::QuoteOption(word.value));
    }
    const vel::vocabulary::OptionWords reread = vel::vocabulary::ReadOptionWords(again);
    if (!reread.problem.empty() || reread.words != read.words)
      std::abort();
  }
  std::string problem;
  if (!vel::vocabulary::InstalledAccessories(text, &problem) && problem.empty())
    std::abort();
  (void)vel::vocabulary::ListInstalls(text, "tray4");
  (void)vel::vocabulary::PageRanges(text, 1000);
  return 0;
}
