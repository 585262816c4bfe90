// Stand-in engine fonts: font objects over TrueType files (read and rendered with FreeType) or
// over the engine's built-in raster font, their IFIMETRICS, transform, file view and glyph bits,
// and the strings (STROBJ) drawn with them.
#include "platform/engine/EngineFonts.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/CallLog.h"
#include "platform/engine/CompositeGlyphs.h"
#include "platform/engine/EngineLedger.h"
#include "platform/engine/EngineObjects.h"

using vel::platform::LogCall;
using vel::platform::ShouldFail;
namespace engine = vel::platform::engine;
namespace detail = vel::platform::engine::detail;

namespace vel::platform::engine {
namespace {

// Guards g_settings. Readers get a copy under the lock, so a later SetTextSettings never changes
// settings a caller already holds.
std::mutex g_settings_mutex;
TextSettings g_settings;

}  // namespace

// Replaces every text setting at once. It affects only later reads: fonts created afterwards
// (no_charsets is read at creation) and strings made afterwards through the overloads that take no
// settings.
void SetTextSettings(const TextSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  g_settings = settings;
}

// Returns a snapshot by value, so callers may use it without holding the lock.
TextSettings GetTextSettings() {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  return g_settings;
}

namespace detail {
namespace {

// Pool tag passed to EngAllocMem for each GLYPHBITS block that FONTOBJ_cGetGlyphs hands out.
constexpr ULONG kGlyphTag = 0x666C6745;  // "Eglf"
constexpr ULONG kFontMagic = 0x544E4F46;  // "FONT", the value 512 bytes into the font block
// fetch_add gives each created font a distinct iUniq, even when fonts are created on several
// threads, starting from 1.
std::atomic<ULONG> g_font_uniq{1};

// The built-in raster font: 8 × 12 cells, one em of 12 pixels.
constexpr LONG kRasterWidth = 8;
// Ten of the twelve rows lie above the baseline, so the descent is 2. BuildRasterMetrics and
// RasterGlyph both depend on these three numbers.
constexpr LONG kRasterHeight = 12;
constexpr LONG kRasterAscent = 10;

}  // namespace

// Owned through the FONTOBJ pointer that CreateFontObject releases, and freed only by
// DeleteFontObject. The union sits first, so FontOf can turn a FONTOBJ* back into its Font.
struct Font {
  // The engine's block: the FONTOBJ first, and a value of the engine's 512 bytes in.
  union {
    FONTOBJ fo;
    // The raw view of the same bytes, zeroed in the constructor. CreateFontObject writes
    // kFontMagic at offset 512, which still fits inside the 520 bytes.
    BYTE block[520];
  };
  // The caller's spec, copied. For raster fonts CreateFontObject overwrites em_pixels with the
  // size actually used.
  FontSpec spec;
  // Serialises FreeType use of `face` and the updates of call_glyphs, requests and the file view,
  // because DCs on several threads may share one font.
  std::mutex mutex;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const BYTE* file = nullptr;  // the whole file, mapped read-only (or spec.data's bytes)
  std::size_t file_size = 0;
  // The face was opened on the first view and FreeType keeps reading from it, so a remap cannot
  // unmap the old view. Old views stay mapped until the font is destroyed.
  std::vector<const BYTE*> earlier_files;  // views of the file before a remap (FreeType's first)
  bool mapped = false;         // `file` is a mapping of spec.path
  std::vector<BYTE> ifi;       // IFIMETRICS and its strings
  std::unique_ptr<Xform> xform;
  // em_pixels divided by units_per_em. For example, a 24-pixel em on a 2048-unit font gives
  // 0.01171875.
  double k = 1;                // pixels per font unit
  int units_per_em = 1;
  // How many times each glyph handle's bits have been handed out by FONTOBJ_cGetGlyphs.
  // GlyphRequests reads these counts.
  std::map<HGLYPH, ULONG> requests;
  // Glyph bits handed out during the current call, per calling thread: DCs on several threads
  // may draw with one font at once, and each call's bits live until that call ends.
  std::map<std::thread::id, std::vector<void*>> call_glyphs;

  Font() { std::memset(block, 0, sizeof block); }
  // Glyph bits are freed first. The face is released before the library that owns it, and the
  // mapping is unmapped last, once FreeType no longer reads it.
  ~Font() {
    for (auto& [thread, glyphs] : call_glyphs) {
      for (void* bits : glyphs) {
        EngFreeMem(bits);
      }
    }
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
    // Only a view made by mmap is unmapped. A font built from spec.data never owns its bytes.
    if (file != nullptr && mapped) {
      munmap(const_cast<BYTE*>(file), file_size);
    }
    for (const BYTE* view : earlier_files) {
      if (mapped) {
        munmap(const_cast<BYTE*>(view), file_size);
      }
    }
  }
};

// Valid only for FONTOBJs made by CreateFontObject, since the FONTOBJ lies at offset 0 of its
// Font.
Font* FontOf(FONTOBJ* pfo) { return reinterpret_cast<Font*>(pfo); }

namespace {

// Code-page bits of the OS/2 table and their character sets, in bit order.
struct CodePageBit {
  int bit;
  BYTE charset;
};
// Each entry pairs a bit of the OS/2 ulCodePageRange1 field with a charset byte.
// BuildTrueTypeMetrics walks the entries in this order, so the first set bit decides jWinCharSet.
constexpr CodePageBit kCodePageBits[] = {
    {0, 0},     {1, 238},   {2, 204},   {3, 161},   {4, 162},   {5, 177},  {6, 178},
    {7, 186},   {8, 163},   {16, 222},  {17, 128},  {18, 134},  {19, 129}, {20, 136},
    {21, 130},  {31, 2}};

// Returns the first Microsoft Unicode name record with the given id, or an empty string when there
// is none. Name strings are big-endian UTF-16, so each pair of bytes is joined high byte first;
// the bytes 00 41 00 42 give u"AB".
std::u16string SfntName(FT_Face face, FT_UShort id) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) {
      continue;
    }
    if (name.platform_id == TT_PLATFORM_MICROSOFT && name.encoding_id == TT_MS_ID_UNICODE_CS &&
        name.name_id == id) {
      std::u16string text;
      // Stops at at + 1 < string_len, so a trailing odd byte is dropped.
      for (FT_UInt at = 0; at + 1 < name.string_len; at += 2) {
        text += static_cast<char16_t>(name.string[at] << 8 | name.string[at + 1]);
      }
      return text;
    }
  }
  return u"";
}

// Returns the offset of the piece from the start of the block, which is how IFIMETRICS records its
// strings and charset list. The insert may reallocate the buffer, so callers must re-cast the
// IFIMETRICS pointer afterwards.
template <typename T>
PTRDIFF Append(std::vector<BYTE>& block, const T* data, std::size_t count) {
  // Keeps each piece 2-byte aligned for the UTF-16 names.
  if (block.size() % 2 != 0) {
    // For example, a block of 201 bytes gets one pad byte, and the piece then starts at offset
    // 202.
    block.push_back(0);
  }
  auto at = static_cast<PTRDIFF>(block.size());
  const auto* bytes = reinterpret_cast<const BYTE*>(data);
  block.insert(block.end(), bytes, bytes + count * sizeof(T));
  return at;
}

PTRDIFF AppendName(std::vector<BYTE>& block, std::u16string name) {
  // The zero terminator is stored with the name, so each offset points at a NUL-terminated UTF-16
  // string.
  name.push_back(0);
  return Append(block, name.data(), name.size());
}

void FillNames(std::vector<BYTE>& block, const std::u16string& family, const std::u16string& style,
               const std::u16string& face, const std::u16string& unique) {
  PTRDIFF offsets[4] = {AppendName(block, family), AppendName(block, style),
                        AppendName(block, face), AppendName(block, unique)};
  // The cast comes only after all four appends, because any of them may have moved the buffer.
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->dpwszFamilyName = offsets[0];
  ifi->dpwszStyleName = offsets[1];
  ifi->dpwszFaceName = offsets[2];
  ifi->dpwszUniqueName = offsets[3];
}

// Fields whose table (hhea, OS/2 or post) is absent stay zero. When `no_charsets` is set, no
// charset list is written even if OS/2 gives one.
void BuildTrueTypeMetrics(Font& font, bool no_charsets) {
  FT_Face face = font.face;
  std::vector<BYTE>& block = font.ifi;
  block.assign(sizeof(IFIMETRICS), 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  bool symbol = false;
  // Any Microsoft symbol cmap makes the face a symbol font, whatever its code-page bits say.
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->platform_id == TT_PLATFORM_MICROSOFT &&
        face->charmaps[i]->encoding_id == TT_MS_ID_SYMBOL_CS) {
      symbol = true;
    }
  }
  ifi->fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
  if (hhea != nullptr) {
    ifi->fwdMacAscender = hhea->Ascender;
    ifi->fwdMacDescender = hhea->Descender;
    ifi->fwdMacLineGap = hhea->Line_Gap;
    ifi->fwdMaxCharInc = static_cast<FWORD>(hhea->advance_Width_Max);
  }
  std::vector<BYTE> charsets;
  // FreeType reports an absent OS/2 table with version 0xFFFF.
  if (os2 != nullptr && os2->version != 0xFFFF) {
    ifi->usWinWeight = os2->usWeightClass;
    ifi->fsSelection = os2->fsSelection;
    ifi->fsType = os2->fsType;
    ifi->fwdWinAscender = static_cast<FWORD>(os2->usWinAscent);
    ifi->fwdWinDescender = static_cast<FWORD>(os2->usWinDescent);
    ifi->fwdTypoAscender = os2->sTypoAscender;
    ifi->fwdTypoDescender = os2->sTypoDescender;
    ifi->fwdTypoLineGap = os2->sTypoLineGap;
    ifi->fwdAveCharWidth = os2->xAvgCharWidth;
    ifi->fwdCapHeight = os2->sCapHeight;
    ifi->fwdXHeight = os2->sxHeight;
    ifi->fwdSubscriptXSize = os2->ySubscriptXSize;
    ifi->fwdSubscriptYSize = os2->ySubscriptYSize;
    ifi->fwdSubscriptXOffset = os2->ySubscriptXOffset;
    ifi->fwdSubscriptYOffset = os2->ySubscriptYOffset;
    ifi->fwdSuperscriptXSize = os2->ySuperscriptXSize;
    ifi->fwdSuperscriptYSize = os2->ySuperscriptYSize;
    ifi->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    ifi->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    ifi->fwdStrikeoutSize = os2->yStrikeoutSize;
    ifi->fwdStrikeoutPosition = os2->yStrikeoutPosition;
    ifi->wcFirstChar = os2->usFirstCharIndex;
    ifi->wcLastChar = os2->usLastCharIndex;
    // The default and break characters exist only from OS/2 version 2 on. Older tables give 0 and
    // the space.
    ifi->wcDefaultChar = os2->version >= 2 ? os2->usDefaultChar : 0;
    ifi->wcBreakChar = os2->version >= 2 ? os2->usBreakChar : 0x20;
    std::memcpy(ifi->achVendId, os2->achVendID, 4);
    std::memcpy(&ifi->panose, os2->panose, sizeof ifi->panose);
    for (const CodePageBit& bit : kCodePageBits) {
      // Code-page ranges exist only from version 1 on. With version 0 the list stays empty and the
      // charset falls back to ANSI.
      if (os2->version >= 1 && (os2->ulCodePageRange1 >> bit.bit & 1) != 0) {
        charsets.push_back(bit.charset);
      }
    }
  }
  if (post != nullptr) {
    ifi->fwdUnderscoreSize = post->underlineThickness;
    ifi->fwdUnderscorePosition = post->underlinePosition;
    // italicAngle is 16.16 fixed point. The shift keeps whole degrees and the factor gives tenths,
    // so 0x000C8000 (12.5°) becomes 120.
    ifi->lItalicAngle = static_cast<LONG>(post->italicAngle >> 16) * 10;
  }
  bool fixed = post != nullptr && post->isFixedPitch != 0;
  ifi->flInfo = FM_INFO_TECH_TRUETYPE | (fixed ? FM_INFO_CONSTANT_WIDTH : 0);
  // Fixed pitch decides first, then a PANOSE family type of 3, then serif style 11 to 13. The low
  // bits add 1 for fixed and 2 for proportional pitch, so a proportional face with serif style 12
  // gets 0x22.
  BYTE family = fixed ? 0x30 : ifi->panose.bFamilyType == 3 ? 0x40
                    : ifi->panose.bSerifStyle >= 11 && ifi->panose.bSerifStyle <= 13 ? 0x20
                                                                                      : 0x10;
  ifi->jWinPitchAndFamily = static_cast<BYTE>(family | (fixed ? 1 : 2));
  ifi->jWinCharSet = symbol ? SYMBOL_CHARSET : charsets.empty() ? ANSI_CHARSET : charsets[0];
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->chDefaultChar = 0x1F;
  ifi->chBreakChar = 0x20;
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  // Font units are y-up, so the box's top is yMax and its bottom is yMin.
  ifi->rclFontBox = RECTL{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                          static_cast<LONG>(face->bbox.xMax),
                          static_cast<LONG>(face->bbox.yMin)};
  std::u16string prefix = font.spec.vertical ? u"@" : u"";
  // A family given in the spec replaces both the family and the face name. The style and unique
  // names always come from the font file.
  const bool named = !font.spec.family.empty();
  FillNames(block, prefix + (named ? font.spec.family : SfntName(face, TT_NAME_ID_FONT_FAMILY)),
            SfntName(face, TT_NAME_ID_FONT_SUBFAMILY),
            prefix + (named ? font.spec.family : SfntName(face, TT_NAME_ID_FULL_NAME)),
            SfntName(face, TT_NAME_ID_UNIQUE_ID));
  // The list is ended with DEFAULT_CHARSET and placed after the names. Without it, dpCharSets
  // stays 0.
  if (!charsets.empty() && !no_charsets) {
    charsets.push_back(DEFAULT_CHARSET);
    PTRDIFF at = Append(block, charsets.data(), charsets.size());
    reinterpret_cast<IFIMETRICS*>(block.data())->dpCharSets = at;
  }
  // The append above may have moved the buffer. cjThis then covers the structure together with all
  // its strings.
  ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->cjThis = static_cast<ULONG>(block.size());
}

// A host's raster font: an em of `em` pixels, four fifths of it above the baseline.
void BuildHostRasterMetrics(Font& font, LONG em) {
  std::vector<BYTE>& block = font.ifi;
  block.assign(sizeof(IFIMETRICS), 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  const auto clamp16 = [](LONG v) { return static_cast<FWORD>(std::clamp<LONG>(v, 1, 0x7FFF)); };
  const LONG ascent = em * 4 / 5;
  ifi->fwdUnitsPerEm = clamp16(em);
  ifi->fwdWinAscender = clamp16(ascent);
  ifi->fwdWinDescender = clamp16(em - ascent);
  ifi->fwdMacAscender = clamp16(ascent);
  ifi->fwdMacDescender = static_cast<FWORD>(-clamp16(em - ascent));
  ifi->fwdTypoAscender = clamp16(ascent);
  ifi->fwdTypoDescender = static_cast<FWORD>(-clamp16(em - ascent));
  ifi->fwdAveCharWidth = clamp16(em / 2);
  ifi->fwdMaxCharInc = clamp16(em);
  ifi->fwdUnderscoreSize = clamp16(em / 20);
  ifi->fwdUnderscorePosition = static_cast<FWORD>(-clamp16(em / 10));
  ifi->fwdStrikeoutSize = clamp16(em / 20);
  ifi->fwdStrikeoutPosition = clamp16(em / 4);
  ifi->usWinWeight = 400;
  ifi->fsSelection = FM_SEL_REGULAR;
  ifi->flInfo = FM_INFO_TECH_BITMAP;
  ifi->jWinPitchAndFamily = 0x02;
  ifi->jWinCharSet = ANSI_CHARSET;
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFF;
  ifi->wcDefaultChar = 0x20;
  ifi->wcBreakChar = 0x20;
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->chDefaultChar = 0x20;
  ifi->chBreakChar = 0x20;
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  // The box spans the whole em, from ascent down to ascent - em, in y-up units.
  ifi->rclFontBox = RECTL{0, ascent, em, ascent - em};
  const std::u16string& name = font.spec.raster_name;
  // The unique name is the raster name prefixed with "Host:".
  FillNames(block, name, u"Regular", name, u"Host:" + name);
  ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->cjThis = static_cast<ULONG>(block.size());
}

// One fixed 8 × 12 cell at one size. The metrics are in pixels, since units_per_em equals the
// 12-pixel em.
void BuildRasterMetrics(Font& font) {
  std::vector<BYTE>& block = font.ifi;
  block.assign(sizeof(IFIMETRICS), 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->fwdUnitsPerEm = kRasterHeight;
  ifi->fwdWinAscender = kRasterAscent;
  ifi->fwdWinDescender = kRasterHeight - kRasterAscent;
  ifi->fwdMacAscender = kRasterAscent;
  ifi->fwdMacDescender = -(kRasterHeight - kRasterAscent);
  ifi->fwdTypoAscender = kRasterAscent;
  ifi->fwdTypoDescender = -(kRasterHeight - kRasterAscent);
  ifi->fwdAveCharWidth = kRasterWidth;
  ifi->fwdMaxCharInc = kRasterWidth;
  ifi->fwdUnderscoreSize = 1;
  ifi->fwdUnderscorePosition = -1;
  ifi->fwdStrikeoutSize = 1;
  ifi->fwdStrikeoutPosition = 4;
  ifi->usWinWeight = 400;
  ifi->fsSelection = FM_SEL_REGULAR;
  ifi->flInfo = FM_INFO_TECH_BITMAP | FM_INFO_CONSTANT_WIDTH;
  ifi->jWinPitchAndFamily = 0x31;
  ifi->jWinCharSet = ANSI_CHARSET;
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFF;
  ifi->wcDefaultChar = 0x2E;
  ifi->wcBreakChar = 0x20;
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->chDefaultChar = 0x2E;
  ifi->chBreakChar = 0x20;
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  ifi->rclFontBox = RECTL{0, kRasterAscent, kRasterWidth, kRasterAscent - kRasterHeight};
  std::u16string prefix = font.spec.vertical ? u"@" : u"";
  FillNames(block, prefix + u"System", u"Regular", prefix + u"System", u"Engine:System");
  ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->cjThis = static_cast<ULONG>(block.size());
}

// Bytes given in spec.data are used in place and never marked `mapped`, so the destructor leaves
// them alone. A file is mapped private and read-only, and its descriptor is closed at once, since
// the mapping outlives it. On failure `font` is left unchanged and the reason goes to *why.
bool MapFile(Font& font, std::string* why = nullptr) {
  auto fail = [&](std::string reason) {
    if (why != nullptr) {
      *why = std::move(reason);
    }
    return false;
  };
  if (font.spec.data != nullptr) {
    if (font.spec.data->empty()) {
      return fail("the font's bytes are empty");
    }
    font.file = font.spec.data->data();
    font.file_size = font.spec.data->size();
    return true;
  }
  int fd = open(font.spec.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fail(std::generic_category().message(errno));
  }
  struct stat info {};
  // Only a regular file has the size it maps: a device (/dev/zero) or a pipe is refused.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  void* view = ok ? mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                         fd, 0)
                  : MAP_FAILED;
  // Saved before close(), which may overwrite errno.
  const int error = errno;
  close(fd);
  if (!ok) {
    // When fstat itself fails, `info` stays zeroed and the message is "not a regular file".
    return fail(S_ISREG(info.st_mode) ? "the file is empty" : "not a regular file");
  }
  if (view == MAP_FAILED) {
    return fail(std::generic_category().message(error));
  }
  font.file = static_cast<const BYTE*>(view);
  font.file_size = static_cast<std::size_t>(info.st_size);
  font.mapped = true;
  return true;
}

// The glyph of `code` in the raster font: a frame with the code's bits inside, 8 × 12, except
// the space, which is empty.
void RasterGlyph(ULONG code, std::vector<BYTE>& rows, LONG* cx, LONG* cy) {
  if (code == 0x20) {
    *cx = 0;
    *cy = 0;
    rows.clear();
    return;
  }
  *cx = kRasterWidth;
  *cy = kRasterHeight;
  rows.assign(kRasterHeight, 0);
  rows[0] = 0xFF;
  rows[kRasterHeight - 1] = 0xFF;
  for (LONG y = 1; y < kRasterHeight - 1; ++y) {
    rows[static_cast<std::size_t>(y)] = static_cast<BYTE>(0x81 | ((code >> (y % 8)) & 1) << 3 |
                                                          ((code >> ((y + 3) % 8)) & 1) << 5);
  }
}

}  // namespace

// Frees the glyph bits handed out during a driver call (overwritten first in poison mode).
void EndFontCall(FONTOBJ* pfo) {
  if (pfo == nullptr) {
    return;
  }
  Font* font = FontOf(pfo);
  std::lock_guard<std::mutex> lock(font->mutex);
  auto call = font->call_glyphs.find(std::this_thread::get_id());
  if (call == font->call_glyphs.end()) {
    return;
  }
  for (void* bits : call->second) {
    if (Poison()) {
      auto* glyph = static_cast<GLYPHBITS*>(bits);
      std::size_t size = offsetof(GLYPHBITS, aj) +
                         static_cast<std::size_t>((glyph->sizlBitmap.cx + 7) / 8) *
                             static_cast<std::size_t>(glyph->sizlBitmap.cy);
      std::memset(bits, kPoisonByte, size);
    }
    EngFreeMem(bits);
  }
  font->call_glyphs.erase(call);
}

String::~String() {
  PoisonVector(positions);
  PoisonVector(text_units);
}

String* StringOf(STROBJ* pstro) { return reinterpret_cast<String*>(pstro); }

// Reads the current text settings at the moment the string is made.
std::unique_ptr<String> MakeString(FONTOBJ* pfo, const TextSpec& spec, POINTL offset) {
  return MakeString(pfo, spec, offset, GetTextSettings());
}

std::unique_ptr<String> MakeString(FONTOBJ* pfo, const TextSpec& spec, POINTL offset,
                                   const TextSettings& settings) {
  return MakeString(pfo, spec, LayOutText(pfo, spec), offset, settings);
}

// With no glyph handles in the spec, each UTF-16 unit becomes a glyph through the face's cmap
// (FreeType answers 0 for a missing character). The built-in raster font uses the code itself. The
// advances are then measured unless the glyphs are placed.
TextLayout LayOutText(FONTOBJ* pfo, const TextSpec& spec) {
  Font* font = FontOf(pfo);
  TextLayout layout;
  std::lock_guard<std::mutex> lock(font->mutex);
  if (spec.glyphs.empty()) {
    layout.glyphs.reserve(spec.text.size());
    for (char16_t c : spec.text) {
      layout.glyphs.push_back(font->face != nullptr ? FT_Get_Char_Index(font->face, c) : c);
    }
  }
  const std::vector<HGLYPH>& glyphs = layout.Glyphs(spec);
  const auto advance_of = [&](HGLYPH glyph) {
    // A fixed increment overrides the font. Otherwise a TrueType advance is in font units: 1229
    // units × (24 / 2048) × width 1 gives 14.4 pixels. If FT_Get_Advance fails, `units` stays 0.
    if (spec.char_inc != 0) {
      return static_cast<double>(spec.char_inc);
    }
    if (font->face == nullptr) {
      return static_cast<double>(kRasterWidth);
    }
    FT_Fixed units = 0;
    FT_Get_Advance(font->face, glyph, FT_LOAD_NO_SCALE, &units);
    return static_cast<double>(units) * font->k * font->spec.width;
  };
  // Placed glyphs each sit at their own position: only the last one's advance still counts (it
  // ends the string's extent), so the font is asked for that one alone.
  layout.placed = !spec.positions.empty() && spec.positions.size() == glyphs.size();
  if (layout.placed) {
    layout.last_advance = advance_of(glyphs.back());
    return layout;
  }
  layout.advances.reserve(glyphs.size());
  for (HGLYPH glyph : glyphs) {
    layout.advances.push_back(advance_of(glyph));
  }
  return layout;
}

namespace {

// The unit step along the font's escapement (y grows downwards) and the escapement in degrees,
// from 0 up to 360.
struct Direction {
  double turn = 0;
  double dx = 1;
  double dy = 0;
};

// fmod keeps the sign, so -90 becomes 270. The quarter turns give exact zeros rather than residues
// like cos(90°) ≈ 6e-17. dy is negated because device y grows downward, so 90° steps up with dy =
// -1.
Direction DirectionOf(const Font& font) {
  Direction direction;
  direction.turn = std::fmod(font.spec.escapement, 360.0);
  if (direction.turn < 0) {
    direction.turn += 360;
  }
  const double turn = direction.turn;
  const double radians = turn * 3.14159265358979323846 / 180;
  direction.dx = turn == 90 || turn == 270 ? 0 : std::cos(radians);
  direction.dy = turn == 0 || turn == 180 ? 0 : -std::sin(radians);
  return direction;
}

// The geometry of a string: each glyph's position (moved by `offset`) handed to `place` with
// its index, and the string's extent, the background rectangle.
template <typename Place>
RECTL PlaceGlyphs(const Font& font,
                  const Direction& direction,
                  const TextSpec& spec,
                  const TextLayout& layout,
                  POINTL offset,
                  Place place) {
  // Unplaced glyphs sit at the rounded pen, which then moves by each advance. The extent covers
  // every position and the pen's end, grown by one em on each side. With origin (100, 50), em 12
  // and two 8-pixel glyphs at 0°, the glyphs sit at (100, 50) and (108, 50), the pen ends at 116,
  // and the rectangle is {88, 38, 128, 62}.
  const std::size_t count = layout.Glyphs(spec).size();
  const double dx = direction.dx;
  const double dy = direction.dy;
  double x = spec.origin.x + offset.x;
  double y = spec.origin.y + offset.y;
  LONG left = static_cast<LONG>(x), right = left, top = static_cast<LONG>(y), bottom = top;
  if (layout.placed) {
    // Each glyph at its own position; the last one's advance ends the extent.
    const POINTL* given = spec.positions.data();
    for (std::size_t i = 0; i < count; ++i) {
      const POINTL at{given[i].x + offset.x, given[i].y + offset.y};
      place(i, at);
      left = std::min(left, at.x);
      right = std::max(right, at.x);
      top = std::min(top, at.y);
      bottom = std::max(bottom, at.y);
    }
    if (count != 0) {
      const POINTL& last = spec.positions[count - 1];
      // The extent ends at the last glyph's position plus its own advance along the escapement.
      x = static_cast<double>(last.x + offset.x) + layout.last_advance * dx;
      y = static_cast<double>(last.y + offset.y) + layout.last_advance * dy;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const POINTL at{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
      place(i, at);
      x += layout.advances[i] * dx;
      y += layout.advances[i] * dy;
      left = std::min(left, at.x);
      right = std::max(right, at.x);
      top = std::min(top, at.y);
      bottom = std::max(bottom, at.y);
    }
  }
  // Rounded up, so a fractional em still pads by whole pixels.
  auto em = static_cast<LONG>(std::ceil(font.spec.em_pixels));
  right = std::max(right, static_cast<LONG>(std::lround(x)));
  bottom = std::max(bottom, static_cast<LONG>(std::lround(y)));
  return RECTL{left - em, top - em, right + em, bottom + em};
}

}  // namespace

// The same geometry MakeString uses, at offset 0 and with no glyph recorded, so the bounds match
// the string's rclBkGround before any band offset.
RECTL TextBounds(FONTOBJ* pfo, const TextSpec& spec, const TextLayout& layout) {
  const Font& font = *FontOf(pfo);
  return PlaceGlyphs(font, DirectionOf(font), spec, layout, POINTL{0, 0},
                     [](std::size_t, POINTL) {});
}

// The string copies the text and positions it needs, so it does not depend on the caller's spec
// once made. STROBJ fields that are not set here keep String's defaults.
std::unique_ptr<String> MakeString(FONTOBJ* pfo, const TextSpec& spec, const TextLayout& layout,
                                   POINTL offset, const TextSettings& settings) {
  Font* font = FontOf(pfo);
  auto string = std::make_unique<String>();
  string->batch = settings.batch;
  string->code_page = settings.code_page;
  const bool glyph_index = !spec.glyphs.empty();
  if (!glyph_index) {
    string->text_units.reserve(spec.text.size() + 1);
    string->text_units.assign(spec.text.begin(), spec.text.end());
  }
  const std::vector<HGLYPH>& glyphs = layout.Glyphs(spec);
  const Direction direction = DirectionOf(*font);
  const double turn = direction.turn;
  string->positions.resize(glyphs.size());
  GLYPHPOS* positions = string->positions.data();
  // Glyphs placed one by one are horizontal (or vertical) only when their positions say so: a
  // raster font's glyphs may be drawn turned along a slanted baseline at escapement 0.
  bool same_y = true;
  bool same_x = true;
  string->so.rclBkGround =
      PlaceGlyphs(*font, direction, spec, layout, offset, [&](std::size_t i, POINTL at) {
        positions[i] = GLYPHPOS{glyphs[i], nullptr, at};
        same_y = same_y && at.y == positions[0].ptl.y;
        same_x = same_x && at.x == positions[0].ptl.x;
      });
  string->so.cGlyphs = static_cast<ULONG>(glyphs.size());
  string->so.ulCharInc = spec.char_inc;
  FLONG accel = spec.accel | (glyph_index ? SO_GLYPHINDEX_TEXTOUT : 0);
  // Escapements of 0 and 180 are horizontal (180 reversed), and 90 and 270 vertical (90 reversed).
  // Placed glyphs get the flag only when they all share a y, or an x. Any other angle gets neither
  // flag.
  if ((turn == 0 || turn == 180) && (!layout.placed || same_y)) {
    accel |= SO_HORIZONTAL | (turn == 180 ? SO_REVERSED : 0);
  } else if ((turn == 90 || turn == 270) && (!layout.placed || same_x)) {
    accel |= SO_VERTICAL | (turn == 90 ? SO_REVERSED : 0);
  }
  string->so.flAccel = accel;
  // A null pgp comes either from the null_glyph_positions setting or from an empty string.
  string->so.pgp = settings.null_glyph_positions || string->positions.empty()
                       ? nullptr
                       : string->positions.data();
  if (!glyph_index) {
    // The terminator is added after the positions are laid out, so pwszOrg points at a
    // NUL-terminated copy of the text.
    string->text_units.push_back(0);
  }
  string->so.pwszOrg = glyph_index ? nullptr : string->text_units.data();
  return string;
}

// Maps the font's file and opens its face: empty when both succeed, else what is wrong with the
// file, as a phrase.
std::string FontFileProblem(Font& font) {
  const FontSpec& spec = font.spec;
  std::string why;
  if (!MapFile(font, &why)) {
    return why;
  }
  if (FT_Init_FreeType(&font.library) != 0) {
    return "the font reader does not start";
  }
  const auto size = static_cast<FT_Long>(font.file_size);
  // Face -1 opens nothing but tells how many faces the file holds.
  FT_Face probe = nullptr;
  if (FT_New_Memory_Face(font.library, font.file, size, -1, &probe) != 0) {
    return "not a TrueType font or collection";
  }
  const FT_Long faces = probe->num_faces;
  FT_Done_Face(probe);
  // Both sides are widened to unsigned 64 bits, so any index at or past the count fails. For 3
  // faces and index 5 the message is "the file holds 3 faces (0 to 2), not face 5".
  if (static_cast<std::uint64_t>(spec.face_index) >= static_cast<std::uint64_t>(faces)) {
    return "the file holds " + std::to_string(faces) + (faces == 1 ? " face" : " faces") +
           " (0 to " + std::to_string(faces - 1) + "), not face " +
           std::to_string(spec.face_index);
  }
  // A face whose composite glyphs cost without bound is refused before FreeType loads one.
  if (!CompositeGlyphsBounded(font.file, font.file_size, spec.face_index)) {
    return "face " + std::to_string(spec.face_index) + " is damaged (composite glyphs without bound)";
  }
  if (FT_New_Memory_Face(font.library, font.file, size, static_cast<FT_Long>(spec.face_index),
                         &font.face) != 0) {
    return "face " + std::to_string(spec.face_index) + " is damaged";
  }
  // Refuses formats that FreeType opens but that are not sfnt-based.
  if (!FT_IS_SFNT(font.face)) {
    return "not a TrueType font";
  }
  // An em of 0 units would make k, em_pixels / units_per_em, divide by zero.
  if (font.face->units_per_EM == 0) {
    return "face " + std::to_string(spec.face_index) + " is damaged (an em of 0 units)";
  }
  return {};
}

}  // namespace detail

FONTOBJ* CreateFontObject(const FontSpec& spec, std::string* why) {
  // An em is a number of pixels, none or more, that its 26.6 fixed-point form still holds (a font
  // of no height has an em of 0).
  if (!(spec.em_pixels >= 0) || !(spec.em_pixels <= 0x7FFFFFFF / 64)) {
    LogCall("CreateFontObject(" + spec.path + ") = null");
    if (why != nullptr) {
      *why = "the size is not a number of pixels, 0 or more";
    }
    return nullptr;
  }
  auto font = std::make_unique<detail::Font>();
  font->spec = spec;
  TextSettings settings = GetTextSettings();
  font->fo.iUniq = detail::g_font_uniq.fetch_add(1, std::memory_order_relaxed);
  font->fo.sizLogResPpi = SIZEL{600, 600};
  // The built-in raster font reports its 12-pixel cell height; any other font reports em_pixels
  // truncated.
  font->fo.ulStyleSize = static_cast<ULONG>(spec.path.empty() && spec.data == nullptr ? detail::kRasterHeight
                                                                 : spec.em_pixels);
  std::memcpy(font->block + 512, &detail::kFontMagic, sizeof detail::kFontMagic);
  if (spec.raster_glyphs) {
    // The em is rounded and kept between 1 and 0x7FFF, so 0.3 becomes 1 and 40000 becomes 32767. k
    // is then exactly 1.
    const auto em = static_cast<LONG>(std::clamp(std::lround(spec.em_pixels), 1L, 0x7FFFL));
    font->fo.flFontType = FO_TYPE_RASTER;
    font->fo.ulStyleSize = static_cast<ULONG>(em);
    font->units_per_em = static_cast<int>(em);
    font->spec.em_pixels = static_cast<double>(em);
    detail::BuildHostRasterMetrics(*font, em);
  } else if (spec.path.empty() && spec.data == nullptr) {
    // The raster font has one size: its em is its cell height.
    font->spec.em_pixels = detail::kRasterHeight;
    font->fo.flFontType = FO_TYPE_RASTER;
    font->units_per_em = detail::kRasterHeight;
    detail::BuildRasterMetrics(*font);
  } else {
    std::string reason = detail::FontFileProblem(*font);
    if (!reason.empty()) {
      LogCall("CreateFontObject(" + spec.path + ") = null");
      if (why != nullptr) {
        *why = std::move(reason);
      }
      return nullptr;
    }
    font->fo.flFontType = FO_TYPE_TRUETYPE;
    font->fo.iFace = spec.face_index;
    font->fo.iFile = reinterpret_cast<ULONG_PTR>(font->file);
    font->fo.iTTUniq = font->fo.iUniq;
    font->units_per_em = font->face->units_per_EM;
    detail::BuildTrueTypeMetrics(*font, settings.no_charsets);
    // Makes FT_Get_Char_Index in LayOutText look UTF-16 code units up in the Unicode cmap.
    FT_Select_Charmap(font->face, FT_ENCODING_UNICODE);
  }
  // A device font keeps only the device type, plus the simulation bits below.
  if (spec.device) {
    font->fo.flFontType = FO_TYPE_DEVICE;
  }
  font->fo.flFontType |= (spec.bold ? FO_SIM_BOLD : 0) | (spec.italic ? FO_SIM_ITALIC : 0);
  font->k = font->spec.em_pixels / font->units_per_em;
  font->xform = detail::MakeXform(
      FontTransform(font->spec.em_pixels, font->units_per_em, spec.escapement, spec.width));
  // The widest advance ('hhea' keeps it unsigned; a damaged font may hold anything).
  auto widest = static_cast<USHORT>(reinterpret_cast<IFIMETRICS*>(font->ifi.data())->fwdMaxCharInc);
  // Kept between 0 and 1e9 pixels: 2500 units at k = 24 / 2048 and width 1 gives 29.3, rounded up
  // to 30.
  font->fo.cxMax = static_cast<ULONG>(
      std::clamp(std::ceil(widest * font->k * std::fabs(spec.width)), 0.0, 1e9));
  return &font.release()->fo;
}

void DeleteFontObject(FONTOBJ* font) { delete detail::FontOf(font); }

// Maps the same source again and keeps the previous view in earlier_files, since FreeType reads
// from it until the font dies. On failure the file pointer is restored and FALSE returned. Fonts
// with no file (the raster ones) always answer FALSE.
bool RemapFontFile(FONTOBJ* pfo) {
  detail::Font* font = pfo == nullptr ? nullptr : detail::FontOf(pfo);
  if (font == nullptr || font->file == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(font->mutex);
  const BYTE* earlier = font->file;
  if (!detail::MapFile(*font)) {
    font->file = earlier;
    return false;
  }
  font->earlier_files.push_back(earlier);
  return true;
}

// Answers 0 for a glyph that was never handed out.
ULONG GlyphRequests(FONTOBJ* pfo, HGLYPH glyph) {
  detail::Font* font = detail::FontOf(pfo);
  std::lock_guard<std::mutex> lock(font->mutex);
  auto found = font->requests.find(glyph);
  return found == font->requests.end() ? 0 : found->second;
}

}  // namespace vel::platform::engine

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  if (pfo == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<IFIMETRICS*>(detail::FontOf(pfo)->ifi.data());
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  return pfo == nullptr ? nullptr : &detail::FontOf(pfo)->xform->xo;
}

// When ShouldFail returns true for this call, or the font has no file (the raster fonts), the
// answer is null with a size of 0. Otherwise it is the whole mapped file, or spec.data's bytes.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  detail::Font* font = pfo == nullptr ? nullptr : detail::FontOf(pfo);
  if (ShouldFail("FONTOBJ_pvTrueTypeFontFile") || font == nullptr || font->file == nullptr) {
    if (pcjFile != nullptr) {
      *pcjFile = 0;
    }
    return nullptr;
  }
  if (pcjFile != nullptr) {
    *pcjFile = static_cast<ULONG>(font->file_size);
  }
  return const_cast<BYTE*>(font->file);
}

// Serves only phg[0] and answers 1 glyph, in FO_GLYPHBITS mode only. The bits stay valid until
// EndFontCall on the same thread, or until the font is deleted. A host glyph must be 0 to 0x7FFF
// pixels on each side, with rows padded to bytes, so 10 × 12 needs exactly 24 bytes.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (ShouldFail("FONTOBJ_cGetGlyphs") || pfo == nullptr || iMode != FO_GLYPHBITS ||
      cGlyph == 0 || phg == nullptr || ppvGlyph == nullptr) {
    LogCall("FONTOBJ_cGetGlyphs = 0");
    return 0;
  }
  detail::Font* font = detail::FontOf(pfo);
  bool one_pixel = engine::GetTextSettings().empty_glyph_one_pixel;
  std::lock_guard<std::mutex> lock(font->mutex);
  HGLYPH glyph = phg[0];
  std::vector<BYTE> rows;
  LONG cx = 0, cy = 0, left = 0, top = 0;
  LONG stride = 0;
  if (font->spec.raster_glyphs) {
    engine::HostGlyph drawn;
    if (!font->spec.raster_glyphs(glyph, &drawn) || drawn.width < 0 || drawn.height < 0 ||
        drawn.width > 0x7FFF || drawn.height > 0x7FFF ||
        drawn.rows.size() != static_cast<std::size_t>((drawn.width + 7) / 8) *
                                 static_cast<std::size_t>(drawn.height)) {
      LogCall("FONTOBJ_cGetGlyphs = 0");
      return 0;
    }
    rows = std::move(drawn.rows);
    cx = drawn.width;
    cy = drawn.height;
    left = drawn.left;
    top = drawn.top;
    stride = (cx + 7) / 8;
  } else if (font->face == nullptr) {
    detail::RasterGlyph(glyph, rows, &cx, &cy);
    stride = 1;
    // The glyph origin is the baseline, so the cell's top lies 10 rows above it.
    top = -detail::kRasterAscent;
  } else {
    FT_Face face = font->face;
    // A handle past the face's glyph count fails without a log line.
    if (glyph >= static_cast<HGLYPH>(face->num_glyphs)) {
      return 0;
    }
    // 26.6 fixed point at 72 dpi, so one point is one pixel and the rendered em is em_pixels.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(font->spec.em_pixels * 64)), 72,
                     72);
    // FreeType's space is y-up and its em is already the font's size: the font transform
    // divided by k, with the terms that mix x and y negated.
    const double* m = font->xform->m;
    FT_Matrix matrix;
    // Dividing by k gives a 16.16 matrix relative to the already-scaled em. For an m of {k, 0, 0,
    // k} the matrix is the identity, 65536 on the diagonal.
    matrix.xx = static_cast<FT_Fixed>(std::lround(m[0] / font->k * 65536));
    matrix.xy = static_cast<FT_Fixed>(std::lround(-m[2] / font->k * 65536));
    matrix.yx = static_cast<FT_Fixed>(std::lround(-m[1] / font->k * 65536));
    matrix.yy = static_cast<FT_Fixed>(std::lround(m[3] / font->k * 65536));
    FT_Set_Transform(face, &matrix, nullptr);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) {
      return 0;
    }
    // Emboldening and slanting change the loaded outline, so they must come after FT_Load_Glyph
    // and before rendering.
    if ((pfo->flFontType & FO_SIM_BOLD) != 0) {
      FT_GlyphSlot_Embolden(face->glyph);
    }
    if ((pfo->flFontType & FO_SIM_ITALIC) != 0) {
      FT_GlyphSlot_Oblique(face->glyph);
    }
    // A glyph without an outline (a space) has no bits; FreeType would render it as 1 × 1.
    bool empty = face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
                 face->glyph->outline.n_points == 0;
    if (!empty && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
      return 0;
    }
    FT_Bitmap bitmap = face->glyph->bitmap;
    if (empty) {
      bitmap.width = 0;
      bitmap.rows = 0;
    }
    // bitmap_top counts up from the baseline, so negating it gives GLYPHBITS' y-down origin.
    cx = static_cast<LONG>(bitmap.width);
    cy = static_cast<LONG>(bitmap.rows);
    left = empty ? 0 : face->glyph->bitmap_left;
    top = empty ? 0 : -face->glyph->bitmap_top;
    stride = (cx + 7) / 8;
    rows.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(cy), 0);
    for (LONG y = 0; y < cy; ++y) {
      // FreeType's pitch may exceed the byte width of a row, so each row is copied on its own into
      // rows packed at `stride`.
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      std::memcpy(rows.data() + static_cast<std::size_t>(y * stride), source,
                  static_cast<std::size_t>(stride));
    }
  }
  // A glyph with no area becomes a 1 × 1 blank when empty_glyph_one_pixel is set; otherwise it
  // stays 0 × 0 with no row bytes.
  if (cx == 0 || cy == 0) {
    cx = cy = one_pixel ? 1 : 0;
    rows.assign(one_pixel ? 1 : 0, 0);
    stride = 1;
  } else if (font->face == nullptr && !font->spec.raster_glyphs) {
    stride = 1;
  }
  ULONG row_bytes = static_cast<ULONG>((cx + 7) / 8);
  ULONG size = static_cast<ULONG>(offsetof(GLYPHBITS, aj)) + row_bytes * static_cast<ULONG>(cy);
  // Rows are packed at (cx + 7) / 8 bytes, so 10 × 12 takes 24 bytes after the header. The block
  // is never smaller than GLYPHBITS, so a 0 × 0 glyph still gets one whole structure, zeroed.
  auto* bits = static_cast<GLYPHBITS*>(EngAllocMem(FL_ZERO_MEMORY, std::max<ULONG>(size, sizeof(GLYPHBITS)),
                                                   detail::kGlyphTag));
  if (bits == nullptr) {
    return 0;
  }
  bits->ptlOrigin = POINTL{left, top};
  bits->sizlBitmap = SIZEL{cx, cy};
  for (LONG y = 0; y < cy; ++y) {
    std::memcpy(bits->aj + static_cast<std::size_t>(y) * row_bytes,
                rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                row_bytes);
  }
  // Recorded per thread, so that thread's EndFontCall frees it. Only then is the request counted
  // and the pointer handed out.
  font->call_glyphs[std::this_thread::get_id()].push_back(bits);
  ++font->requests[glyph];
  *ppvGlyph = bits;
  return 1;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro != nullptr) {
    // Restarts enumeration at the first glyph.
    detail::StringOf(pstro)->next = 0;
  }
}

// A batch of 0 hands over all remaining glyphs. Otherwise at most `batch` come per call, and TRUE
// means more remain: with 5 glyphs and a batch of 2 the calls give 2 (TRUE), 2 (TRUE), 1 (FALSE),
// then 0 (FALSE). When ShouldFail returns true, it answers DDI_ERROR with no glyphs.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pstro == nullptr || pc == nullptr || ppgpos == nullptr) {
    return FALSE;
  }
  if (ShouldFail("STROBJ_bEnum")) {
    *pc = 0;
    *ppgpos = nullptr;
    return static_cast<BOOL>(DDI_ERROR);
  }
  detail::String* string = detail::StringOf(pstro);
  std::size_t total = string->positions.size();
  std::size_t take = string->batch == 0 ? total - string->next
                                        : std::min<std::size_t>(string->batch,
                                                                total - string->next);
  *pc = static_cast<ULONG>(take);
  *ppgpos = take == 0 ? nullptr : string->positions.data() + string->next;
  string->next += take;
  return string->next < total ? TRUE : FALSE;
}

// Null gives code page 0; otherwise the code page from the settings the string was made with.
DWORD STROBJ_dwGetCodePage(STROBJ* pstro) {
  return pstro == nullptr ? 0 : detail::StringOf(pstro)->code_page;
}
