// RWWString, the library's string of 16-bit characters (char16_t), and RWWStringSlice, its view of
// a run of characters. Built like RWCString (rw/RWCString.h): one pointer to the characters of a
// copy-on-write representation, a shared empty block, the same sizing rule (its own settings) and
// the same editing rules. Also links wide and narrow text (zero-extension, the C runtime's
// multibyte conversion, truncation to ASCII) and reads and writes wide text on byte streams.
//
// Conversions through the C runtime work in 16-bit units: a character that needs more than 16
// bits makes the conversion fail, and a failed conversion gives the empty string, never an error.
//
// Stored form, the same on every virtual stream:
//   the length through Put(unsigned int), then the characters through
//   Put(const unsigned short*, length). On the binary stream u"ab" is
//   02 00 00 00  61 00 62 00.
// Stored form on the binary file:
//   OFFSET  SIZE    DESCRIPTION
//   0       4       length L in characters, unsigned, least significant byte first
//   4       2 x L   the characters, each least significant byte first; no terminator
// On the standard runtime's byte streams (istream / ostream) every character is two bytes of the
// stream buffer, least significant first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "rw/RWCString.h"
#include "rw/RWDefs.h"
#include "rw/RWStringCore.h"

class RWWString;

// Whether a wide read skips white space before its first character.
enum class RWWhiteSpace : int { kKeep = 0, kSkip = 1 };

// A view of a run of a wide string's characters (see rw/RWStringBody.h); a bad index raises
// [INDEX] (index, extent).
class RWWStringSlice : public vel::StringSliceBody<RWWStringSlice, RWWString, char16_t> {
 public:
  RWWStringSlice(const RWWStringSlice&) = default;

  using StringSliceBody::operator=;
  RWWStringSlice& operator=(const RWWStringSlice& text) { return AssignSlice(text); }

 private:
  friend class vel::StringBody<RWWString, RWWStringSlice, char16_t>;
  RWWStringSlice(RWWString& string, std::size_t start, std::size_t extent)
      : StringSliceBody(string, start, extent) {}
};

// Construction, editing, search, slicing and Compare are the shared members of
// rw/RWStringBody.h; the wide blank 0x0020 pads and towlower / towupper map case.
class RWWString : public vel::StringBody<RWWString, RWWStringSlice, char16_t> {
 public:
  // Marks the constructors that convert multibyte text through the C runtime.
  enum MultiByte { kMultiByte };

  using StringBody::StringBody;
  RWWString() = default;

  // 8-bit text, every byte zero-extended (no code page involved); capacity = the byte count. One
  // byte gets the initial capacity.
  explicit RWWString(char c);
  explicit RWWString(const char* text);
  RWWString(const char* bytes, std::size_t n);

  // Multibyte text of the current locale converted by the C runtime, stopping at a NUL; capacity
  // and length are the converted count. Invalid text, or a character beyond 16 bits: empty.
  RWWString(const char* text, MultiByte);
  RWWString(const char* bytes, std::size_t n, MultiByte);
  RWWString(const RWCString& text, MultiByte);

  RWWString(const RWWString&) = default;
  RWWString(RWWString&&) noexcept = default;
  RWWString& operator=(const RWWString&) = default;
  RWWString& operator=(RWWString&&) noexcept = default;
  // An empty text keeps an unshared block (length 0) and drops a shared one for the empty block.
  RWWString& operator=(const char16_t* text) { return AssignText(text); }

  // With a NUL-terminated text pos is first clamped to the length; the other forms raise
  // [SUBSTRING] for a pos beyond it.
  using StringBody::Replace;
  RWWString& Replace(std::size_t pos, std::size_t removed, const char16_t* text);

  bool Contains(const char16_t* text, RWCaseCompare compare = RWCaseCompare::kExact) const;
  bool Contains(const RWWString& text, RWCaseCompare compare = RWCaseCompare::kExact) const;

  // Compare orders wide characters this way: against a text, characters (or their towlower)
  // compare as unsigned 16-bit numbers. Against a string, an exact comparison orders the
  // characters' bytes as they lie in memory (least significant byte first); ignoring case
  // compares towlower values.

  // wcscoll of the texts up to their first 0.
  int Collate(const char16_t* text) const;

  // Exact: h = length, then h = rotl(h, 5) ^ w over the text's bytes in 4-byte groups w (two
  // characters, the first in the low half); an odd length adds two rounds with the last
  // character and then 0. Ignoring case: h = rotl(h, 5) ^ (towupper(c) & 0xFFFF) per character.
  std::uint32_t Hash(RWCaseCompare compare = RWCaseCompare::kExact) const;
  static std::uint32_t Hash(const RWWString& text) { return text.Hash(RWCaseCompare::kExact); }

  // The low byte of every character, same length.
  RWCString ToAscii() const;
  // The text up to its first 0 in the current locale's multibyte form; empty when a character
  // cannot be represented.
  RWCString ToMultiByte() const;
  // wcsxfrm of the text, length = transformed length + 1; empty when the transform fails or
  // gives units beyond 16 bits.
  RWWString StrXForm() const;

  // Reading from a byte stream. Each empties the string first and appends characters until the
  // stream fails (a short transfer sets failbit and eofbit) or its end condition holds.
  // Everything: until the stream runs out.
  std::istream& ReadFile(std::istream& in);
  // Up to the delimiter, which is consumed and not stored.
  std::istream& ReadToDelim(std::istream& in,
                            char16_t delimiter = u'\n',
                            RWWhiteSpace white = RWWhiteSpace::kKeep);
  std::istream& ReadLine(std::istream& in, RWWhiteSpace white = RWWhiteSpace::kKeep);
  // Up to a 0 character.
  std::istream& ReadString(std::istream& in);
  // Skips white space, then reads up to the next white space (consumed, not stored) or the end;
  // stops when the length reaches a non-zero field width of the stream and resets the width.
  std::istream& ReadToken(std::istream& in);

  // Stored forms (see the top of this file); restores behave as RWCString's.
  void SaveOn(RWVirtualOutStream& stream) const;
  [[nodiscard]] bool SaveOn(RWBinaryFile& file) const;
  void RestoreFrom(RWVirtualInStream& stream);
  [[nodiscard]] bool RestoreFrom(RWBinaryFile& file);

  static constexpr std::size_t kMaxStoredLength = RWCString::kMaxStoredLength;

 private:
  friend class vel::StringBody<RWWString, RWWStringSlice, char16_t>;
  friend RWWString operator+(const RWWString& a, const RWWString& b);
  friend RWWString operator+(const RWWString& a, const char16_t* b);
  friend RWWString operator+(const char16_t* a, const RWWString& b);
  friend RWWString Widen(const RWCString& text);

  explicit RWWString(vel::StringCore<char16_t>&& core) : StringBody(std::move(core)) {}
  // Makes room for one more character while reading: new capacity from the old one.
  bool GrowForRead(std::size_t capacity);
};

RWWString operator+(const RWWString& a, const RWWString& b);
RWWString operator+(const RWWString& a, const char16_t* b);
RWWString operator+(const char16_t* a, const RWWString& b);

bool operator==(const RWWString& a, const RWWString& b);
bool operator==(const RWWString& a, const char16_t* text);

RWWString ToLower(const RWWString& text);
RWWString ToUpper(const RWWString& text);

// Every byte of the narrow string zero-extended; same length.
RWWString Widen(const RWCString& text);

// ReadToken.
std::istream& operator>>(std::istream& in, RWWString& text);
// Pads to the stream's field width with its fill byte (sign-extended to 16 bits), before the
// text or, with the left-adjust flag, after it; resets the width.
std::ostream& operator<<(std::ostream& out, const RWWString& text);

RWVirtualOutStream& operator<<(RWVirtualOutStream& stream, const RWWString& text);
RWVirtualInStream& operator>>(RWVirtualInStream& stream, RWWString& text);
