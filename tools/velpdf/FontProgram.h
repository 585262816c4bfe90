// Whether an embedded TrueType face's own program (its font program and control-value program,
// which hint each glyph) runs. A printer's driver draws such a face's glyphs hinted; a program
// that fails (one that jumps back on itself runs until FreeType stops it) leaves every glyph
// without ink there, where MuPDF, which draws glyphs unhinted, draws them all.
#pragma once

#include <cstdint>
#include <vector>

namespace vel::pdfin {

// True when the face's glyphs load unhinted but not hinted; false for a face whose program runs
// (or that FreeType does not read at all: that is judged where the face is used).
[[nodiscard]] bool FontProgramFails(const std::vector<std::uint8_t>& face);

}  // namespace vel::pdfin
