// CharSetText: 8-bit text stored beside a character set (the watermark's text and name beside
// 387): the bytes are in the Windows code page of that set. The sets with a code page here are the
// single-byte ones: 0 Western and 1 (the default set, read as Western) with 1252, 238 Central
// European 1250, 204 Cyrillic 1251, 161 Greek 1253, 162 Turkish 1254 and 186 Baltic 1257. Text of
// any other set is read as 1252, as records were always written before the set chose the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel::charset {

inline constexpr std::uint8_t kAnsi = 0;
inline constexpr std::uint8_t kDefault = 1;
inline constexpr std::uint8_t kGreek = 161;
inline constexpr std::uint8_t kTurkish = 162;
inline constexpr std::uint8_t kBaltic = 186;
inline constexpr std::uint8_t kRussian = 204;
inline constexpr std::uint8_t kEastEurope = 238;

// The code page of a set, 0 for a set without one here.
std::uint16_t CodePageOf(std::uint8_t char_set);
// The text of the bytes (a byte the code page leaves without a character keeps its number).
std::u16string Decode(std::string_view bytes, std::uint8_t char_set);
// The bytes of the text in the set's code page: false, and `bytes` untouched, when a character
// has none there.
bool Encode(std::u16string_view text, std::uint8_t char_set, std::string* bytes);
// The set for a text: `preferred` when the text is plain ASCII or its code page holds every
// character, else the first of
// 0, 238, 204, 161, 162 and 186 that does; none when no set here holds the text (a text in a
// script of several-byte code pages, or of several scripts that no one code page has).
std::optional<std::uint8_t> CharSetFor(std::u16string_view text, std::uint8_t preferred);

}  // namespace vel::charset
