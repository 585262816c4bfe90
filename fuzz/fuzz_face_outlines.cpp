// Fuzz target: how many of a TrueType face's glyphs have their outline in it, and its location
// table as FreeType reads it. Any bytes give an answer within the face's glyphs, reading nothing
// outside the face, and the face as read is as long as the face.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tools/velpdf/FaceOutlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> face(data, data + size);
  const std::optional<std::uint32_t> cut_at = vel::pdfin::OutlinesCutAt(face);
  if (cut_at && *cut_at > 65535) std::abort();  // a face has at most 65,535 glyphs
  const std::vector<std::uint8_t> read = vel::pdfin::LocationsAsRead(face);
  if (read.size() != face.size()) std::abort();
  const std::optional<std::uint32_t> read_cut_at = vel::pdfin::OutlinesCutAt(read);
  if (read_cut_at && *read_cut_at > 65535) std::abort();
  return 0;
}
