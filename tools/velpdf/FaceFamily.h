// The family name a TrueType face carries, as the printer's engine reads it: the name record of
// name ID 1 for the Microsoft platform's Unicode encoding (UTF-16, big-endian), empty when the
// face has none. The driver downloads a font once by that name, so two faces of a job that share
// it (subsets of one font, or faces without a name) must be told apart (FaceTable::SharedFace).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel::pdfin {

[[nodiscard]] std::u16string FaceFamily(const std::vector<std::uint8_t>& face);

}  // namespace vel::pdfin
