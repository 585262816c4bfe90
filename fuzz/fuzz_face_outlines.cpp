// Fuzz target: how many of a TrueType face's glyphs have their outline in it. Any bytes give an
// answer within the face's glyphs, reading nothing outside the face.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tools/velpdf/FaceOutlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::uint32_t> cut_at =
      vel::pdfin::OutlinesCutAt(std::vector<std::uint8_t>(data, data + size));
  if (cut_at && *cut_at > 65535) std::abort();  // a face has at most 65,535 glyphs
  return 0;
}
