// Fuzz target: the option words, accessory list and page ranges a print system hands to the
// print front ends, and the print request read from the words through either door. Every input
// reads (a flaw is named); what reads without a flaw reads back the same from its quoted form; a
// request is made or refused with a reason, and one made holds what the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/PageRanges.h"
#include "tools/vocabulary/RequestReader.h"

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
  for (const auto door : {vel::vocabulary::Door::kCommandLine, vel::vocabulary::Door::kPrintSystem}) {
    const vel::vocabulary::RequestReading reading = vel::vocabulary::ReadRequest(read.words, door);
    if (reading.request.has_value() == !reading.problem.empty()) std::abort();
    if (!reading.request) continue;
    const vel::vocabulary::PrintRequest& request = *reading.request;
    if (request.copies < 1 || request.copies > 9999 || request.scaling < 25 ||
        request.scaling > 400 || request.retention_pin.size() > 4 ||
        (request.page_ranges && !vel::vocabulary::PageRanges(*request.page_ranges, 10))) {
      std::abort();
    }
  }
  return 0;
}
