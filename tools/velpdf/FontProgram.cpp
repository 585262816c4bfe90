// Whether a TrueType face's program runs (see FontProgram.h).
#include "tools/velpdf/FontProgram.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vel::pdfin {

bool FontProgramFails(const std::vector<std::uint8_t>& face) {
  FT_Library library = nullptr;
  if (face.empty() || FT_Init_FreeType(&library) != 0) return false;
  bool fails = false;
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(library, face.data(), static_cast<FT_Long>(face.size()), 0, &ft) == 0) {
    // The control-value program runs when a size is set, the glyph's own when it loads: a few
    // glyphs that load without hinting show whether hinting fails.
    if (FT_Set_Pixel_Sizes(ft, 0, 100) != 0) {
      fails = true;
    } else {
      const FT_Long last = std::min<FT_Long>(ft->num_glyphs, 16);
      int unhinted = 0;
      int hinted = 0;
      for (FT_Long glyph = 1; glyph < last; ++glyph) {
        if (FT_Load_Glyph(ft, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING) != 0) continue;
        ++unhinted;
        if (FT_Load_Glyph(ft, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT) == 0) ++hinted;
      }
      fails = unhinted > 0 && hinted == 0;
    }
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return fails;
}

}  // namespace vel::pdfin
