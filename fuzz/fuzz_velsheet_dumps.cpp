// Fuzz target: the sheet host's dumps. The first byte chooses the reader: even, the rest is a
// DEVMODE record file; odd, the rest is a printer's values, each a name length byte N, N bytes of
// name (ASCII), a type byte, a length byte L and L bytes (cut at the end of the input); names
// ending in ":digit" make the chunks of named parts. Every input gives text, never a crash, a read
// past the input or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FrameworkClasses.h"
#include "tools/velsheet/Dumps.h"

namespace {

// No error hook: as in velsheet, the readers' own soft-error scopes must keep bad bytes from
// ending the process.
struct Setup {
  Setup() { GRegisterFrameworkClasses(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Setup setup;
  if (size == 0) {
    return 0;
  }
  const vel::velsheet::DumpOptions options{(data[0] & 2) != 0};
  if ((data[0] & 1) == 0) {
    // An exact-size copy, so that a read past the record is a read past the allocation.
    const std::vector<std::uint8_t> record(data + 1, data + size);
    (void)vel::velsheet::DevModeText(record.data(), record.size(), options);
    return 0;
  }
  std::vector<vel::platform::spooler::PrinterDataValue> values;
  std::size_t at = 1;
  while (at < size) {
    vel::platform::spooler::PrinterDataValue value;
    const std::size_t name_length = data[at++];
    for (std::size_t i = 0; i < name_length && at < size; ++i) {
      value.name += static_cast<char16_t>(data[at++]);
    }
    value.type = at < size ? data[at++] : 0;
    const std::size_t length = at < size ? data[at++] : 0;
    for (std::size_t i = 0; i < length && at < size; ++i) {
      value.bytes.push_back(data[at++]);
    }
    values.push_back(std::move(value));
  }
  (void)vel::velsheet::PrinterDataText(values, options);
  return 0;
}
