// Fuzz target: a job's title from the print system made the PJL job name. Whatever the bytes, the
// name is printable ASCII without a double quote, within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vocabulary/PjlNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view title(reinterpret_cast<const char*>(data), size);
  const std::size_t limit = size % 90;
  const std::string name = vel::vocabulary::PjlJobName(title, limit);
  if (name.size() > limit) std::abort();
  for (const char c : name) {
    if (c < ' ' || c > '~' || c == '"') std::abort();
  }
  return 0;
}
