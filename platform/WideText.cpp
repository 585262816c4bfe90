// UTF-16 / UTF-8 conversion and case-insensitive name comparison for the stand-in platform.
#include "platform/WideText.h"

namespace vel::platform {
namespace {

// Only the 26 ASCII letters change; every other unit, including accented letters and surrogates,
// passes through, so folding never changes a string's length.
char16_t UpperAscii(char16_t c) {
  return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
}

}  // namespace

// The lead byte's high bits give the sequence length and each continuation byte carries six bits:
// U+00E9 gives 0xC3 then 0xA9, and values from U+10000 up take four bytes.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Above U+FFFF the value less 0x10000 splits into ten high and ten low bits: U+1F600 leaves
// 0xF600, giving 0xD83D then 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& c) {
  if (pos >= text.size()) {
    return false;
  }
  const auto byte = static_cast<unsigned char>(text[pos]);
  // The lead byte's bit pattern sets how many continuation bytes follow; a continuation byte
  // (10xxxxxx) or a byte from 0xF8 up cannot lead and gives -1.
  const int extra = byte < 0x80             ? 0
                    : (byte & 0xE0) == 0xC0 ? 1
                    : (byte & 0xF0) == 0xE0 ? 2
                    : (byte & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0 || pos + extra >= text.size()) {
    return false;
  }
  // The mask keeps the lead byte's payload bits: five for two-byte forms, four for three-byte,
  // three for four-byte.
  char32_t value = extra == 0 ? byte : byte & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // An overlong form decodes to a value a shorter form could hold, so each length has a floor: C0
  // 80 decodes to 0, below the two-byte floor 0x80, and is refused.
  if (value < kMinimum[extra] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) {
    return false;
  }
  c = value;
  pos += extra + 1;
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate joins only a low one directly after it: D83D DE00 becomes U+1F600 and both
    // units are consumed.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(text, i, c)) {
      // One replacement character for the lead byte; decoding resumes at the next byte.
      c = 0xFFFD;
      ++i;
    }
    AppendUtf16(out, c);
  }
  return out;
}

std::size_t WideLength(const char16_t* text) {
  if (text == nullptr) {
    return 0;
  }
  std::size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) {
      return false;
    }
  }
  return true;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    c = UpperAscii(c);
  }
  return out;
}

}  // namespace vel::platform
