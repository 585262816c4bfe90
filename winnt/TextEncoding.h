// How the characters of a text call are encoded for the printer: the text encoding selection of a
// string with a font, and the encoding code (the framework's character-set code) that follows
// from it. Also the sources the selection reads: the character set of a code page, the position
// of a character set in the font's list, the code page a TrueType file's name table implies, and
// whether a printer font's character table holds a character.
//
// Selection (the state under which the device caches a font made for an engine font):
//   0..15  the position of the string's character set in the font's dpCharSets list
//   16     none of the others (the usual result)
//   17     every character lies in the character table of a matching printer font
//   18     the string is given as glyph indices
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/output/fonts/TrueTypeData.h"
#include "platform/engine/winddi.h"

namespace vel::text {

inline constexpr std::uint32_t kSelectionNone = 16;
inline constexpr std::uint32_t kSelectionResident = 17;
inline constexpr std::uint32_t kSelectionGlyphIndex = 18;
// Character-set lists hold 16 positions.
inline constexpr std::uint32_t kCharSetPositions = 16;
// No character set (a code page without one).
inline constexpr std::uint8_t kNoCharSet = 255;

// Encoding codes (the framework's character-set codes).
inline constexpr std::uint32_t kCodeGlyphIndex = 1;
inline constexpr std::uint32_t kCodeSymbol = 3;
inline constexpr std::uint32_t kCodeUnicode = 16;
inline constexpr std::uint32_t kCodeGB2312 = 18;
inline constexpr std::uint32_t kCodeGBK = 19;

// The Windows character set of a code page, kNoCharSet for one without.
std::uint8_t CharSetOfCodePage(std::uint32_t code_page);

// The encoding code of the GB2312 character set by the font's family name (8-bit characters, one
// leading "@" already left out): 18 when the name holds "GB2312" (in ASCII, or the full-width
// G and B followed by the digits 2312 in ASCII or full-width), else 19.
std::uint32_t Gb2312Code(std::string_view family);

// The encoding code of a character set (0 for a set without one).
std::uint32_t EncodingCodeOfCharSet(std::uint8_t char_set, std::string_view family);

// The encoding code of a selection. `win_char_set` is the font's jWinCharSet; `char_set` the
// character set at the selected position of the font's list (for selections 0 to 15).
std::uint32_t EncodingCode(std::uint32_t selection, std::uint8_t win_char_set,
                           std::uint8_t char_set, std::string_view family);

// The first position 0..15 of `char_set` in the font's character-set list; 16 when the set is
// kNoCharSet, absent, or the font has no list (dpCharSets 0). The list is read only inside the
// IFIMETRICS block (cjThis bytes).
std::uint32_t CharSetPosition(const IFIMETRICS& ifi, std::uint8_t char_set);
// The character set at a position of the font's list; kNoCharSet outside the list.
std::uint8_t CharSetAt(const IFIMETRICS& ifi, std::uint32_t position);

// The code page that the 'name' table of a TrueType file (a collection: of its first face whose
// table gives one) implies by the language of its first Microsoft-platform name record of a
// Japanese, Chinese or Korean language; 0 when none. Every read is bounded by the file.
std::uint32_t NameTableCodePage(truetype::ByteView file);

// The 'name' table scan of one face's table bytes: the code page of the first Microsoft-platform
// record in one of those languages, or 0 (also for a damaged table).
std::uint32_t ScanNameTable(truetype::ByteView table);

// A printer font's character table (16-bit words in host order): its length in words, 2 x the
// segment count, search range, entry selector, range shift, the segment end codes, one pad word
// and the segment start codes. True when the first segment whose end code is at least the
// character starts at or below it. A table too short for its segments holds nothing.
bool TableHoldsCharacter(const std::uint16_t* table, std::uint16_t character);

}  // namespace vel::text
