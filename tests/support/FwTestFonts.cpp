// Fonts for the tests of the font classes.
#include "tests/support/FwTestFonts.h"

#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "framework/core/ClassVersion.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// The face is held as an untyped pointer in the class, and this casts it back for FreeType calls.
FT_Face Face(void* face) {
  return static_cast<FT_Face>(face);
}

// The height of the face's character cell in design units: the Windows ascender and descender of
// 'OS/2', or the face's ascender and descender when it has none.
long CellUnits(FT_Face face) {
  // Falls back when the table is absent or both Windows metrics are zero. FreeType's descender is
  // negative, so subtracting it adds: ascender 1900 and descender -500 give a 2400-unit cell.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    return static_cast<long>(os2->usWinAscent) + os2->usWinDescent;
  }
  return static_cast<long>(face->ascender) - face->descender;
}

// Sets the face to the em height in pixels whose character cell is `cell_height` pixels high (the
// framework's code queries give the font's size plus its internal leading). False when the face
// cannot take that size.
bool SetCellHeight(FT_Face face, std::int16_t cell_height) {
  // Scales the cell to the em, rounding to nearest: a 24-pixel cell with 2048 units per em and a
  // 2400-unit cell gives (24*2048 + 1200) / 2400 = 20 pixels.
  const long cell = CellUnits(face);
  // Non-positive heights or cells are rejected before any division.
  if (cell_height <= 0 || cell <= 0) {
    return false;
  }
  const long em = (static_cast<long>(cell_height) * face->units_per_EM + cell / 2) / cell;
  // A zero em from a very small cell is refused. A width of 0 tells FreeType to use the height for
  // both dimensions.
  return em > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FwFreeTypeMetrics

FwFreeTypeMetrics::FwFreeTypeMetrics(const std::string& path) : path_(path) {
  // On any failure the object keeps null handles, and every query then answers 0. The library is
  // stored before the face is tried, so the destructor frees it even when the face fails to open.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return;
  }
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    return;
  }
  // The result is ignored. A face without a Unicode map keeps its default charmap, and lookups go
  // through that.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  face_ = face;
}

// Opens its own library and face from the path, so a copy never shares FreeType handles with its
// source. Only the base state, unmappable and fail_ranges are then copied. Counters, recorded
// queries and unrenderable stay as the path constructor leaves them.
FwFreeTypeMetrics::FwFreeTypeMetrics(const FwFreeTypeMetrics& other)
    : FwFreeTypeMetrics(other.path_) {
  GBaseObject::operator=(other);
  unmappable = other.unmappable;
  fail_ranges = other.fail_ranges;
}

// The face is released before its library, because closing the library also disposes of its faces.
FwFreeTypeMetrics::~FwFreeTypeMetrics() {
  if (face_ != nullptr) {
    FT_Done_Face(Face(face_));
  }
  if (library_ != nullptr) {
    FT_Done_FreeType(static_cast<FT_Library>(library_));
  }
}

// Returns null when allocation fails, because of nothrow.
RWCollectable* FwFreeTypeMetrics::Create() {
  return new (std::nothrow) FwFreeTypeMetrics;
}

RWCollectable* FwFreeTypeMetrics::Clone() const {
  return new (std::nothrow) FwFreeTypeMetrics(*this);
}

// Matches its own id and otherwise defers to the base chain.
bool FwFreeTypeMetrics::IsKindOf(RWClassID id) const {
  return id == kClassId || GFontMetrics::IsKindOf(id);
}

// Adds one class version word to the base count, matching SaveContents, which writes the base
// contents and then the version.
std::uint32_t FwFreeTypeMetrics::StoredByteCount() const {
  return GFontMetrics::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void FwFreeTypeMetrics::Restore(Carrier& carrier) {
  GFontMetrics::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void FwFreeTypeMetrics::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void FwFreeTypeMetrics::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// The base is written first and the version last, the same order Restore reads them back.
void FwFreeTypeMetrics::SaveContents(RWVirtualOutStream& stream) const {
  GFontMetrics::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void FwFreeTypeMetrics::SaveContents(RWBinaryFile& file) const {
  GFontMetrics::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::uint16_t FwFreeTypeMetrics::GlyphOf(std::uint32_t code) const {
  // The code is narrowed to 16 bits for the unmappable lookup, so an entry 0x0041 also hides
  // 0x10041. FreeType answers 0 for a missing glyph, and 0 means failure to callers.
  if (face_ == nullptr || unmappable.count(static_cast<std::uint16_t>(code)) != 0) {
    return 0;
  }
  return static_cast<std::uint16_t>(FT_Get_Char_Index(Face(face_), code));
}

std::int32_t FwFreeTypeMetrics::MapRange(void* /*font*/, std::uint16_t first, std::uint16_t last,
                                         std::uint16_t* glyphs) {
  // Counted before any check, so failed calls are counted too.
  ++map_range_calls;
  if (fail_ranges || face_ == nullptr) {
    return 0;
  }
  // The range is inclusive: first 0x41 and last 0x43 fill glyphs[0..2]. The 32-bit counter lets
  // last be 0xFFFF without wrapping. Any unmapped code fails the whole call, though entries before
  // it are already written.
  for (std::uint32_t code = first; code <= last; ++code) {
    const std::uint16_t glyph = GlyphOf(code);
    if (glyph == 0) {
      return 0;
    }
    glyphs[code - first] = glyph;
  }
  return 1;
}

std::int32_t FwFreeTypeMetrics::MapCode(void* /*font*/, std::uint16_t code,
                                        std::uint16_t& glyph) {
  // On failure glyph is left untouched.
  ++map_code_calls;
  const std::uint16_t found = GlyphOf(code);
  if (found == 0) {
    return 0;
  }
  glyph = found;
  return 1;
}

std::int32_t FwFreeTypeMetrics::CodeMetrics(void* /*font*/, std::int16_t cell_height,
                                            std::uint32_t code, void* out) {
  // Recorded before any check, so queries that fail are logged as well.
  code_queries.emplace_back(cell_height, code);
  if (face_ == nullptr || !SetCellHeight(Face(face_), cell_height) ||
      FT_Load_Char(Face(face_), code, FT_LOAD_DEFAULT) != 0) {
    return 0;
  }
  *static_cast<std::int32_t*>(out) =
      static_cast<std::int32_t>(Face(face_)->glyph->advance.x >> 6);
  return 1;
}

std::int32_t FwFreeTypeMetrics::CodeBitmap(void* /*font*/, std::int16_t cell_height,
                                           std::uint32_t code, void* out) {
  code_queries.emplace_back(cell_height, code);
  // unrenderable lets a test force failure for chosen codes even when the face could render them.
  if (face_ == nullptr || unrenderable.count(code) != 0 ||
      !SetCellHeight(Face(face_), cell_height) ||
      FT_Load_Char(Face(face_), code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return 0;
  }
  const FT_GlyphSlot slot = Face(face_)->glyph;
  auto& bitmap = *static_cast<vel::test::FwGlyphBitmap*>(out);
  bitmap.width = static_cast<std::int32_t>(slot->bitmap.width);
  bitmap.height = static_cast<std::int32_t>(slot->bitmap.rows);
  // A row of 1-bit pixels rounded up to whole bytes: a width of 13 gives a pitch of 2.
  bitmap.pitch = (bitmap.width + 7) / 8;
  bitmap.left = slot->bitmap_left;
  bitmap.top = slot->bitmap_top;
  // The output is zero-filled, then copied row by row, because FreeType's own row pitch may be
  // wider than the packed pitch used here.
  bitmap.bits.assign(static_cast<std::size_t>(bitmap.pitch) * bitmap.height, 0);
  for (std::int32_t row = 0; row < bitmap.height; ++row) {
    const unsigned char* source = slot->bitmap.buffer + row * slot->bitmap.pitch;
    for (std::int32_t i = 0; i < bitmap.pitch; ++i) {
      bitmap.bits[static_cast<std::size_t>(row * bitmap.pitch + i)] = source[i];
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// FwTestFontImp

RWCollectable* FwTestFontImp::Create() {
  return new (std::nothrow) FwTestFontImp;
}

// Only the handle, metric block and transform carry over; the recorded downloads and call counters
// of the copy start empty.
RWCollectable* FwTestFontImp::Clone() const {
  return new (std::nothrow) FwTestFontImp(GetFontHandle(), GetMetricBlock(), GetTransform());
}

bool FwTestFontImp::IsKindOf(RWClassID id) const {
  return id == kClassId || GFontImp::IsKindOf(id);
}

std::uint32_t FwTestFontImp::StoredByteCount() const {
  return GFontImp::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void FwTestFontImp::Restore(Carrier& carrier) {
  GFontImp::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void FwTestFontImp::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void FwTestFontImp::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void FwTestFontImp::SaveContents(RWVirtualOutStream& stream) const {
  GFontImp::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void FwTestFontImp::SaveContents(RWBinaryFile& file) const {
  GFontImp::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::int32_t FwTestFontImp::DownloadCode(std::uint32_t code, std::uint32_t value) {
  // Every call is recorded, and only failing_code fails.
  downloaded.emplace_back(code, value);
  return code == failing_code ? 0 : 1;
}

// Records the last arguments and returns whatever result the test has set.
std::int32_t FwTestFontImp::DownloadGlyphs(const void* glyphs, std::uint32_t flags) {
  ++glyphs_calls;
  last_glyphs = glyphs;
  last_glyphs_flags = flags;
  return glyphs_result;
}

std::int32_t FwTestFontImp::FinishDownload() {
  ++finish_calls;
  return finish_result;
}

void FwTestFontImp::Merge(GFontImp& other) {
  // Only the other font's id is recorded.
  merged.push_back(other.GetFontId());
}

// ---------------------------------------------------------------------------------------------
// FwTestFont

RWCollectable* FwTestFont::Create() {
  return new (std::nothrow) FwTestFont;
}

RWCollectable* FwTestFont::Clone() const {
  return new (std::nothrow) FwTestFont(*this);
}

bool FwTestFont::IsKindOf(RWClassID id) const {
  return id == kClassId || GFont::IsKindOf(id);
}

std::uint32_t FwTestFont::StoredByteCount() const {
  return GFont::StoredByteCount() + vel::kClassVersionSize;
}

template <typename Carrier>
void FwTestFont::Restore(Carrier& carrier) {
  GFont::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void FwTestFont::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void FwTestFont::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void FwTestFont::SaveContents(RWVirtualOutStream& stream) const {
  GFont::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void FwTestFont::SaveContents(RWBinaryFile& file) const {
  GFont::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::uint32_t FwTestFont::EncodingCode() const {
  // Counted even when there is no implementation, in which case the answer is 0.
  ++platform_calls;
  return GetImplementation() != nullptr ? GetImplementation()->EncodingCode() : 0;
}

std::int32_t FwTestFont::FontKind() const {
  ++platform_calls;
  // Counted even when there is no implementation, in which case the answer is 0.
  return GetImplementation() != nullptr ? GetImplementation()->FontKind() : 0;
}

// ---------------------------------------------------------------------------------------------

namespace vel::test {

GFontFaceRecord FaceRecordOf(const std::string& path, std::int16_t pixel_size,
                             std::uint32_t char_set) {
  // When the library or the face fails to open, the default-built record comes back. The library
  // is freed on both paths.
  GFontFaceRecord face;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return face;
  }
  FT_Face ft = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &ft) == 0) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // The resolution is always 600 in both directions, whatever the face says.
    face.resolution_x = 600;
    face.resolution_y = 600;
    face.ascender = static_cast<std::int16_t>(ft->ascender);
    // The leading in pixels at the font's size, so that size + leading is the character cell's
    // height in pixels, which the code queries hand to the metrics.
    const long leading_units = CellUnits(ft) - ft->units_per_EM;
    face.internal_leading =
        ft->units_per_EM != 0
            ? static_cast<std::int16_t>((leading_units * pixel_size + ft->units_per_EM / 2) /
                                        ft->units_per_EM)
            : 0;
    // Without an 'OS/2' table the weight is 400, the average width is 0, and the character range
    // runs from 0x20 to 0xFF.
    face.weight = os2 != nullptr ? os2->usWeightClass : 400;
    face.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? 1 : 0;
    face.char_set = char_set;
    face.size = pixel_size;
    face.fixed_pitch = FT_IS_FIXED_WIDTH(ft) ? 1 : 0;
    face.average_width = os2 != nullptr ? os2->xAvgCharWidth : 0;
    face.max_width = static_cast<std::int16_t>(ft->max_advance_width);
    face.first_char = os2 != nullptr ? os2->usFirstCharIndex : 0x20;
    face.last_char = os2 != nullptr ? os2->usLastCharIndex : 0xFF;
    // The default character is read only from table version 2 on, and a zero value falls back to a
    // space.
    face.default_char = os2 != nullptr && os2->version >= 2 && os2->usDefaultChar != 0
                            ? os2->usDefaultChar
                            : 0x20;
    face.break_char = 0x20;
    // The family name may be null, and an empty string is used then.
    face.name = RWCString(ft->family_name != nullptr ? ft->family_name : "");
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return face;
}

GFontInstanceRecord InstanceRecord(std::uint32_t flags, float angle) {
  GFontInstanceRecord instance;
  // Escapement and character angle both take the same angle. The weight is always 400.
  instance.escapement = RealFromFloat(angle);
  instance.char_angle = RealFromFloat(angle);
  instance.weight = 400;
  instance.flags = flags;
  return instance;
}

}  // namespace vel::test
