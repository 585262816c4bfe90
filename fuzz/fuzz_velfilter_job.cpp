// Fuzz target: the print-system filter's readers of foreign text. The input is a job's option
// string and a PPD, split at the first NUL; both are read into the job's print request. A request
// that reads holds what the reader promises.
// The PPD part, split at its NULs, is also the filter's command line (its arguments read by
// position), and the whole input a document's first bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velfilter/FilterJob.h"
#include "tools/vocabulary/Accessories.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view options = input.substr(0, split);
  const std::string_view ppd_text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  using namespace vel::velfilter;
  const Ppd ppd = ParsePpd(ppd_text);
  Arguments arguments;
  arguments.options = std::string(options);
  arguments.user = "user";
  arguments.title = std::string(ppd_text.substr(0, 100));
  arguments.copies = 1 + static_cast<int>(size % 5);
  const vel::vocabulary::RequestReading job = ReadFilterRequest(arguments, ppd);
  if (job.request.has_value() == !job.problem.empty()) std::abort();
  if (job.request) {
    const vel::vocabulary::PrintRequest& request = *job.request;
    if (request.copies != arguments.copies || request.number_up < 1 || request.number_up > 16 ||
        request.scaling < 25 || request.scaling > 400 || request.retention_pin.size() > 4) {
      std::abort();
    }
    std::string problem;
    if (!vel::vocabulary::InstalledAccessories(request.installed, &problem)) std::abort();
  }
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= ppd_text.size() && words.size() < 8;) {
    std::size_t end = ppd_text.find('\0', at);
    if (end == std::string_view::npos) end = ppd_text.size();
    words.emplace_back(ppd_text.substr(at, end - at));
    at = end + 1;
  }
  std::string error;
  if (auto arguments = ReadArguments(words, &error)) {
    if (arguments->copies < 1 || arguments->copies > 9999) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  (void)KindOf(input);
  return 0;
}
