// Text encoding codes, character sets and the name-table code page.
#include "winnt/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "winnt/IfiMetricsReader.h"
#include "winnt/SfntDirectory.h"

namespace vel::text {

namespace {

using truetype::ByteView;

}  // namespace

// Each listed Windows code page maps to one Windows character set; any other code page answers
// kNoCharSet (255).
std::uint8_t CharSetOfCodePage(std::uint32_t code_page) {
  switch (code_page) {
    case 874:
      return 222;  // Thai
    case 932:
      return 128;  // Shift JIS
    case 936:
      return 134;  // GB2312
    case 949:
      return 129;  // Hangeul
    case 950:
      return 136;  // Big5
    case 1250:
      return 238;  // East European
    case 1251:
      return 204;  // Russian
    case 1252:
      return 0;  // ANSI
    case 1253:
      return 161;  // Greek
    case 1254:
      return 162;  // Turkish
    case 1255:
      return 177;  // Hebrew
    case 1256:
      return 178;  // Arabic
    case 1257:
      return 186;  // Baltic
    case 1361:
      return 130;  // Johab
    default:
      return kNoCharSet;
  }
}

std::uint32_t Gb2312Code(std::string_view family) {
  static constexpr std::string_view kAscii = "GB2312";
  static constexpr std::string_view kWideGB = "\xA3\xC7\xA3\xC2";
  static constexpr std::string_view kDigits = "2312";
  static constexpr std::string_view kWideDigits = "\xA3\xB2\xA3\xB3\xA3\xB1\xA3\xB2";
  // An empty family has nothing to search and answers GBK (19).
  if (family.empty()) {
    return kCodeGBK;
  }
  // Every start position is tried in order, and the first position where either form begins
  // decides. Example: "XGB2312" matches at position 1 and gives 18.
  for (std::size_t at = 0; at < family.size(); ++at) {
    const std::string_view rest = family.substr(at);
    if (rest.starts_with(kAscii)) {
      return kCodeGB2312;
    }
    if (rest.starts_with(kWideGB)) {
      const std::string_view after = rest.substr(kWideGB.size());
      // kWideGB answers at once: 18 only when the digits follow it directly, else 19, even if an
      // ASCII "GB2312" appears later.
      return after.starts_with(kDigits) || after.starts_with(kWideDigits) ? kCodeGB2312
                                                                           : kCodeGBK;
    }
  }
  return kCodeGBK;
}

std::uint32_t EncodingCodeOfCharSet(std::uint8_t char_set, std::string_view family) {
  // Only the character sets listed below have a code. Set 134 alone looks at the family name, and
  // any unlisted set, say 77, gives 0.
  switch (char_set) {
    case 0:
      return 4;
    case 2:
      return kCodeSymbol;
    case 128:
      return 17;
    case 129:
      return 21;
    case 130:
      return 22;
    case 134:
      return Gb2312Code(family);
    case 136:
      return 23;
    case 161:
      return 7;
    case 162:
      return 6;
    case 177:
      return 8;
    case 178:
      return 9;
    case 186:
      return 12;
    case 204:
      return 14;
    case 222:
      return 15;
    case 238:
      return 5;
    default:
      return 0;
  }
}

std::uint32_t EncodingCode(std::uint32_t selection, std::uint8_t win_char_set,
                           std::uint8_t char_set, std::string_view family) {
  // A font whose jWinCharSet is the symbol set overrides the character-set positions and selection
  // 16, but not 17 or 18.
  const bool symbol = win_char_set == SYMBOL_CHARSET;
  // Example: selection 3 with win_char_set 0 and char_set 204 gives 14; the same selection with
  // win_char_set SYMBOL_CHARSET gives 3.
  if (selection < kCharSetPositions) {
    return symbol ? kCodeSymbol : EncodingCodeOfCharSet(char_set, family);
  }
  switch (selection) {
    case kSelectionNone:
      return symbol ? kCodeSymbol : kCodeUnicode;
    case kSelectionResident:
      // Resident fonts are always fed Unicode, even when the engine font is a symbol font.
      return kCodeUnicode;
    case kSelectionGlyphIndex:
    // Selections 18 and 19 both give the glyph-index code 1; any other value, such as 20, gives 0.
    case kSelectionGlyphIndex + 1:
      return kCodeGlyphIndex;
    default:
      return 0;
  }
}

namespace {

// The font's character-set list inside its IFIMETRICS block, at most 16 bytes; empty without
// one.
std::span<const BYTE> CharSetList(const IFIMETRICS& ifi) {
  // An offset of 0 or less, or one at or past cjThis, means no list.
  if (ifi.dpCharSets <= 0 || static_cast<std::uint64_t>(ifi.dpCharSets) >= ifi.cjThis) {
    return {};
  }
  const auto offset = static_cast<std::size_t>(ifi.dpCharSets);
  // The list is clipped to the block: with dpCharSets 90 and cjThis 100 it holds 10 bytes, not 16.
  const std::size_t size = std::min<std::size_t>(kCharSetPositions, ifi.cjThis - offset);
  return {reinterpret_cast<const BYTE*>(&ifi) + offset, size};
}

}  // namespace

std::uint32_t CharSetPosition(const IFIMETRICS& ifi, std::uint8_t char_set) {
  // kNoCharSet is never looked up and goes straight to 16. For other sets, the 16 that
  // CharSetIndex gives for an absent set is also kSelectionNone.
  return char_set == kNoCharSet ? kSelectionNone : CharSetIndex(&ifi, char_set);
}

std::uint8_t CharSetAt(const IFIMETRICS& ifi, std::uint32_t position) {
  const std::span<const BYTE> list = CharSetList(ifi);
  // Position 16 (kSelectionNone), or any position past a clipped list, gives kNoCharSet.
  return position < list.size() ? list[position] : kNoCharSet;
}

std::uint32_t ScanNameTable(ByteView table) {
  std::uint32_t code_page = 0;
  (void)sfnt::ForEachNameRecord(
      table, [&](std::uint16_t platform, std::uint16_t /*encoding*/, std::uint16_t language,
                 std::uint16_t /*name_id*/, const std::uint8_t* /*text*/,
                 std::uint16_t /*length*/) {
        // Only Microsoft-platform records count; their language IDs decide, and their name IDs and
        // texts are not read.
        if (platform != 3) {
          return false;
        }
        // Japanese gives 932; Traditional Chinese (Taiwan, Hong Kong) gives 950; Korean gives 949;
        // Simplified Chinese (PRC, Singapore) gives 936.
        switch (language) {
          case 0x0411:
            code_page = 932;
            break;
          case 0x0404:
          case 0x0C04:
            code_page = 950;
            break;
          case 0x0412:
            code_page = 949;
            break;
          case 0x0804:
          case 0x1004:
            code_page = 936;
            break;
          default:
            break;
        }
        // Returning true stops the walk at the first record with a mapped language, so that
        // record's language decides.
        return code_page != 0;
      });
  // A damaged table makes ForEachNameRecord fail before any visit, leaving 0.
  return code_page;
}

std::uint32_t NameTableCodePage(ByteView file) {
  std::uint32_t faces = 0;
  // A file that is no collection, or whose face count cannot be read, is scanned as one face at
  // offset 0.
  if (!sfnt::CollectionFaceCount(file, faces)) {
    return ScanNameTable(sfnt::TableView(file, 0, sfnt::kTagName));
  }
  for (std::uint32_t i = 0; i < faces; ++i) {
    std::uint32_t face = 0;
    if (!sfnt::CollectionFaceOffset(file, i, face)) {
      // An unreadable face offset ends the search with 0, since the faces before it gave 0 too.
      return 0;
    }
    if (const std::uint32_t code_page = ScanNameTable(sfnt::TableView(file, face, sfnt::kTagName));
        code_page != 0) {
      return code_page;
    }
  }
  return 0;
}

bool TableHoldsCharacter(const std::uint16_t* table, std::uint16_t character) {
  if (table == nullptr) {
    // Without a table, every character counts as held.
    return true;
  }
  const std::uint32_t words = table[0];
  if (words < 5) {
    return false;
  }
  // The second word holds twice the segment count: 8 means 4 segments.
  const std::uint32_t segments = table[1] / 2;
  // Length, 2 x count, search range, entry selector, range shift, the ends, a pad, the starts.
  if (5 + 2 * segments + 1 > words) {
    return false;
  }
  const std::uint16_t* ends = table + 5;
  const std::uint16_t* starts = ends + segments + 1;
  std::uint32_t low = 0;
  std::uint32_t high = segments;
  // Binary steps narrow a long table down; the linear scan finds the first segment.
  while (high - low >= 8) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (ends[middle] < character) {
      low = middle + 1;
    } else {
      high = middle + 1;
    }
  }
  // Example: with ends {0x7F, 0xFFFF} and starts {0x20, 0xFFFF}, 0x41 finds segment 0 and is held,
  // while 0x100 finds segment 1, whose start 0xFFFF lies above it.
  for (std::uint32_t i = low; i < segments; ++i) {
    if (ends[i] >= character) {
      return starts[i] <= character;
    }
  }
  // A character above every end code is not held.
  return false;
}

}  // namespace vel::text
