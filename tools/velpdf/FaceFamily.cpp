// The family name of a TrueType face (see FaceFamily.h).
#include "tools/velpdf/FaceFamily.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace vel::pdfin {

// Reads the name table through a FreeType library made for this call alone; an empty face, or one
// FreeType cannot open, gives an empty name.
std::u16string FaceFamily(const std::vector<std::uint8_t>& face) {
  FT_Library library = nullptr;
  if (face.empty() || FT_Init_FreeType(&library) != 0) return {};
  std::u16string family;
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(library, face.data(), static_cast<FT_Long>(face.size()), 0, &ft) == 0) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(ft);
    for (FT_UInt i = 0; i < count; ++i) {
      FT_SfntName name;
      // Only the family record in the Microsoft platform's Unicode encoding counts; a failed read
      // or any other record is skipped.
      if (FT_Get_Sfnt_Name(ft, i, &name) != 0 || name.platform_id != TT_PLATFORM_MICROSOFT ||
          name.encoding_id != TT_MS_ID_UNICODE_CS || name.name_id != TT_NAME_ID_FONT_FAMILY) {
        continue;
      }
      // The bytes are big-endian UTF-16, so 0x00 0x41 becomes 'A'; an odd last byte is dropped.
      for (FT_UInt at = 0; at + 1 < name.string_len; at += 2) {
        family += static_cast<char16_t>(name.string[at] << 8 | name.string[at + 1]);
      }
      // The first matching record wins.
      break;
    }
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return family;
}

}  // namespace vel::pdfin
