// Whether an embedded TrueType face's own program (its font program and control-value program,
// which hint each glyph) runs. A printer's driver draws such a face's glyphs hinted; a program
// that fails (one that jumps back on itself runs until FreeType stops it) leaves every glyph
// without ink there, where MuPDF, which draws glyphs unhinted, draws them all.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// True when the face's glyphs load unhinted but not hinted; false for a face whose program runs
// (or that FreeType does not read at all: that is judged where the face is used).
[[nodiscard]] bool FontProgramFails(const std::vector<std::uint8_t>& face);

// Glyph `glyph` of the FreeType face `ft_face` (an FT_Face) as its points lie, without hinting,
// each point (x, y) of its em square of 1 mapped to (a x + c y + e, b x + d y + f) by `m` (a, b,
// c, d, e, f), appended to `out`. MuPDF's outline of a glyph runs the face's program, which
// leaves a face whose program fails without outlines (and MuPDF's large glyphs are outlines).
// False, and nothing appended, when the glyph has no outline.
[[nodiscard]] bool AppendUnhintedOutline(void* ft_face, int glyph, const double (&m)[6], Path* out);

}  // namespace vel::pdfin
