// An arbitrary font file through the engine's font objects: the metrics, a string and the glyph
// bits of the first glyphs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/engine/EngineFonts.h"
#include "platform/engine/EngineObjects.h"

using namespace vel::platform::engine;

// The file path is computed once per process and includes the process id, so each input overwrites
// the same file and parallel runs never share one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_engine_font_" + std::to_string(getpid()) + ".ttf"))
          .string();
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  FontSpec spec;
  spec.path = path;
  spec.em_pixels = 24;
  // Size picks the variation: size 6 gives 6 % 4 * 90 = 180 for the escapement, and bit 2 of 6 is
  // set, so the face is also bold.
  spec.escapement = size % 4 * 90;
  spec.bold = (size & 4) != 0;
  FONTOBJ* font = CreateFontObject(spec);
  if (font == nullptr) {
    return 0;
  }
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  volatile std::uint16_t sink = ifi->usWinWeight;
  (void)sink;
  for (HGLYPH glyph = 0; glyph < 8; ++glyph) {
    PVOID bits = nullptr;
    // Glyph handles 0 to 7 are asked for their bits one at a time.
    FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &bits);
  }
  detail::EndFontCall(font);
  auto string = detail::MakeString(font, TextSpec{u"Ag \u00e9", {}, POINTL{0, 0}, 0, 0},
                                   POINTL{0, 0});
  // The string is released first, while the font object it was made from still exists.
  string.reset();
  DeleteFontObject(font);
  return 0;
}
