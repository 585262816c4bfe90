// Job titles and user names as PJL names.
#include "tools/vocabulary/PjlNames.h"

#include <cstdint>
#include <optional>

namespace vel::vocabulary {
namespace {

// U+00C0 to U+017F by their base letters.
constexpr const char* kLatin[] = {
    "A", "A", "A", "A", "Ae", "A", "AE", "C",   // U+00C0
    "E", "E", "E", "E", "I", "I", "I", "I",     // U+00C8
    "D", "N", "O", "O", "O", "O", "Oe", "x",    // U+00D0
    "O", "U", "U", "U", "Ue", "Y", "Th", "ss",  // U+00D8
    "a", "a", "a", "a", "ae", "a", "ae", "c",   // U+00E0
    "e", "e", "e", "e", "i", "i", "i", "i",     // U+00E8
    "d", "n", "o", "o", "o", "o", "oe", ":",    // U+00F0
    "o", "u", "u", "u", "ue", "y", "th", "y",   // U+00F8
    "A", "a", "A", "a", "A", "a", "C", "c",     // U+0100
    "C", "c", "C", "c", "C", "c", "D", "d",     // U+0108
    "D", "d", "E", "e", "E", "e", "E", "e",     // U+0110
    "E", "e", "E", "e", "G", "g", "G", "g",     // U+0118
    "G", "g", "G", "g", "H", "h", "H", "h",     // U+0120
    "I", "i", "I", "i", "I", "i", "I", "i",     // U+0128
    "I", "i", "IJ", "ij", "J", "j", "K", "k",   // U+0130
    "k", "L", "l", "L", "l", "L", "l", "L",     // U+0138
    "l", "L", "l", "N", "n", "N", "n", "N",     // U+0140
    "n", "'n", "N", "n", "O", "o", "O", "o",    // U+0148
    "O", "o", "OE", "oe", "R", "r", "R", "r",   // U+0150
    "R", "r", "S", "s", "S", "s", "S", "s",     // U+0158
    "S", "s", "T", "t", "T", "t", "T", "t",     // U+0160
    "U", "u", "U", "u", "U", "u", "U", "u",     // U+0168
    "U", "u", "U", "u", "W", "w", "Y", "y",     // U+0170
    "Y", "Z", "z", "Z", "z", "Z", "z", "s",     // U+0178
};

// The next character of UTF-8 text at *at, moving past it; nullopt (and one byte on) for a byte
// that starts no well-formed character.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t* at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                        : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || *at + length > text.size()) {
    ++*at;
    return std::nullopt;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(*at + i) & 0xC0) != 0x80) {
      ++*at;
      return std::nullopt;
    }
    c = (c << 6) | (byte(*at + i) & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*at;
    return std::nullopt;
  }
  *at += length;
  return c;
}

// What stands for a character that is not printable ASCII itself, or a double quote.
std::string_view Ascii(char32_t c) {
  if (c == '"') return "'";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "";
  if (c >= 0xC0 && c < 0x180) return kLatin[c - 0xC0];
  switch (c) {
    case 0xA0: return " ";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201C: case 0x201D: case 0x201E:
    case 0xAB: case 0xBB: return "'";
    case 0x2026: return "...";
    case 0x20AC: return "EUR";
    default: return "?";
  }
}

}  // namespace

std::string PjlJobName(std::string_view title, std::size_t limit) {
  std::string name;
  for (std::size_t at = 0; at < title.size();) {
    const std::optional<char32_t> c = NextCharacter(title, &at);
    const bool printable = c && *c >= 0x20 && *c < 0x7F && *c != '"';
    const char self = printable ? static_cast<char>(*c) : '\0';
    const std::string_view piece = printable ? std::string_view(&self, 1) : c ? Ascii(*c) : "?";
    if (name.size() + piece.size() > limit) break;
    name += piece;
  }
  return name;
}

}  // namespace vel::vocabulary
