// Fuzz target: the print-system filter's readers of foreign text. The input is a job's option
// string and a PPD, split at the first NUL; both are read, mapped onto velpdf's arguments and the
// sides of a job counted. Every argument made is a NAME=VALUE, an option or the accessory list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/velfilter/FilterJob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view options = input.substr(0, split);
  const std::string_view ppd_text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  using namespace vel::velfilter;
  const auto parsed = ParseOptions(options);
  const Ppd ppd = ParsePpd(ppd_text);
  const Translation job = Translate(parsed, ppd, 1 + static_cast<int>(size % 5));
  if (!job.error.empty() && !job.args.empty()) std::abort();
  for (const std::string& arg : job.args) {
    if (arg.empty()) std::abort();
  }
  const int pages = static_cast<int>(size % 1000);
  const int up = 1 + static_cast<int>(size % 16);
  const int sides = SidesPerCopy(pages, up, size % 3 == 0);
  if (sides < 0 || sides > 2 * pages + 2) std::abort();
  for (int done = 0; done <= pages; done += 1 + pages / 8) {
    if (SidesDone(done, pages, up, size % 3 == 0) > sides) std::abort();
  }
  return 0;
}
