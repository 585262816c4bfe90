// Conversions between the platform's 16-bit wide strings and the host's UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace vel::platform {

// Appends the UTF-8 form of one code point (one to four bytes). A surrogate code point is not
// text; callers pass U+FFFD in its place.
void AppendUtf8(std::string& out, char32_t c);
// Appends the UTF-16 form of one code point: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t c);
// Decodes the UTF-8 sequence that starts at text[pos] into c and moves pos past it. A malformed
// sequence (a stray or missing continuation byte, one cut short by the end, an overlong form, an
// encoded surrogate, a value beyond U+10FFFF) returns false and leaves pos where it was.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& c);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view text);

// Length of a null-terminated wide string; 0 for null.
std::size_t WideLength(const char16_t* text);

// Compares ignoring ASCII case, as the platform compares printer, form and value names.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);
// The name with ASCII letters in upper case: the key under which names that compare equal
// ignoring case are kept.
std::u16string FoldCase(std::u16string_view text);

}  // namespace vel::platform
