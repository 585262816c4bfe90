// FreeType as the reference for the font code.
#include "tests/support/FreeTypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "tests/support/FileBytes.h"

namespace vel::test {

// FileBytes gives nullopt when the file cannot be opened or a read fails. value_or turns that into
// an empty vector, so an unreadable file and an empty file look the same to callers.
std::vector<std::uint8_t> ReadFontFile(const char* path) {
  return FileBytes(path).value_or(Bytes());
}

// Both handles stay null until the constructor's FreeType calls succeed. The destructor and IsOpen
// rely on null meaning "not created".
struct FreeTypeFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Failures leave the handles null instead of throwing. A failed library init returns before the
// face is tried, so IsOpen is then false. Nulling after a failed call keeps the destructor from
// freeing a handle FreeType did not hand out.
FreeTypeFace::FreeTypeFace(const std::string& path, long face) : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    impl_->library = nullptr;
    return;
  }
  if (FT_New_Face(impl_->library, path.c_str(), face, &impl_->face) != 0) {
    impl_->face = nullptr;
  }
}

// The face is released before the library it was created from. Each release is skipped when its
// handle is null.
FreeTypeFace::~FreeTypeFace() {
  if (impl_->face != nullptr) {
    FT_Done_Face(impl_->face);
  }
  if (impl_->library != nullptr) {
    FT_Done_FreeType(impl_->library);
  }
}

// The first FT_Sfnt_Table_Info call, with a null tag, only reports the number of tables in
// `count`. An index whose query then fails is skipped, so the result can be shorter than that
// count.
std::vector<std::uint32_t> FreeTypeFace::TableTags() const {
  std::vector<std::uint32_t> tags;
  FT_ULong count = 0;
  if (impl_->face == nullptr || FT_Sfnt_Table_Info(impl_->face, 0, nullptr, &count) != 0) {
    return tags;
  }
  for (FT_UInt i = 0; i < count; ++i) {
    FT_ULong tag = 0;
    FT_ULong length = 0;
    if (FT_Sfnt_Table_Info(impl_->face, i, &tag, &length) == 0) {
      tags.push_back(static_cast<std::uint32_t>(tag));
    }
  }
  return tags;
}

// The first FT_Load_Sfnt_Table call, with a null buffer, only reports the table's length; the
// second fills the resized vector. A table of length 0 returns true with `bytes` empty and no
// second call.
bool FreeTypeFace::LoadTable(std::uint32_t tag, std::vector<std::uint8_t>& bytes) const {
  bytes.clear();
  FT_ULong length = 0;
  if (impl_->face == nullptr || FT_Load_Sfnt_Table(impl_->face, tag, 0, nullptr, &length) != 0) {
    return false;
  }
  bytes.resize(length);
  return length == 0 ||
         FT_Load_Sfnt_Table(impl_->face, tag, 0, bytes.data(), &length) == 0;
}

bool FreeTypeFace::IsOpen() const {
  return impl_->face != nullptr;
}

// Requires IsOpen(): the face is dereferenced without a check. The same holds for UnitsPerEm,
// SelectCharMap and the other queries below.
std::uint32_t FreeTypeFace::NumGlyphs() const {
  return static_cast<std::uint32_t>(impl_->face->num_glyphs);
}

std::uint16_t FreeTypeFace::UnitsPerEm() const {
  return impl_->face->units_per_EM;
}

// The first charmap matching both the platform and the encoding is chosen. It stays selected for
// later CharIndex and MappedCodes calls.
bool FreeTypeFace::SelectCharMap(std::uint16_t platform, std::uint16_t encoding) {
  for (int i = 0; i < impl_->face->num_charmaps; ++i) {
    FT_CharMap map = impl_->face->charmaps[i];
    if (map->platform_id == platform && map->encoding_id == encoding) {
      return FT_Set_Charmap(impl_->face, map) == 0;
    }
  }
  return false;
}

std::uint32_t FreeTypeFace::CharIndex(std::uint32_t code) const {
  return FT_Get_Char_Index(impl_->face, code);
}

// FT_Get_First_Char and FT_Get_Next_Char walk the selected charmap in ascending code order. A
// glyph index of 0 ends the walk, so only codes with a glyph are listed.
std::vector<std::uint32_t> FreeTypeFace::MappedCodes() const {
  std::vector<std::uint32_t> codes;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(impl_->face, &glyph); glyph != 0;
       code = FT_Get_Next_Char(impl_->face, code, &glyph)) {
    codes.push_back(static_cast<std::uint32_t>(code));
  }
  return codes;
}

// FT_LOAD_NO_SCALE gives the advance in font design units rather than a scaled 16.16 value.
// `advance` is left untouched when FreeType fails.
bool FreeTypeFace::Advance(std::uint32_t glyph, bool vertical, long& advance) const {
  FT_Fixed value = 0;
  const FT_Int32 flags = FT_LOAD_NO_SCALE | (vertical ? FT_LOAD_VERTICAL_LAYOUT : 0);
  if (FT_Get_Advance(impl_->face, glyph, flags, &value) != 0) {
    return false;
  }
  advance = value;
  return true;
}

// FT_Get_Sfnt_Table returns null when the face has no 'OS/2' table. The outputs are then left
// untouched.
bool FreeTypeFace::Os2(std::int16_t& typo_descender, std::uint16_t& first_char,
                       std::uint16_t& last_char) const {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_OS2));
  if (os2 == nullptr) {
    return false;
  }
  typo_descender = os2->sTypoDescender;
  first_char = os2->usFirstCharIndex;
  last_char = os2->usLastCharIndex;
  return true;
}

bool FreeTypeFace::HMetricsCount(std::uint16_t& count) const {
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_HHEA));
  if (hhea == nullptr) {
    return false;
  }
  count = hhea->number_Of_HMetrics;
  return true;
}

// The glyph is loaded into the face's single glyph slot, replacing what was there. The control box
// spans every outline point, off-curve control points included, in design units.
bool FreeTypeFace::ControlBox(std::uint32_t glyph, long& x_min, long& y_min, long& x_max,
                              long& y_max) const {
  if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
    return false;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&impl_->face->glyph->outline, &box);
  x_min = box.xMin;
  y_min = box.yMin;
  x_max = box.xMax;
  y_max = box.yMax;
  return true;
}

// With FT_LOAD_NO_RECURSE a composite glyph is not expanded, and its slot keeps the composite
// format. A glyph that fails to load reads as not composite.
bool FreeTypeFace::IsComposite(std::uint32_t glyph) const {
  if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) {
    return false;
  }
  return impl_->face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
}

}  // namespace vel::test
