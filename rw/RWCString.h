// RWCString, the library's 8-bit copy-on-write string, and RWCStringSlice, a view of a run of its
// characters that reads or overwrites them in place.
//
// Copying a string only adds a reference to its representation (see rw/RWStringCore.h); the first
// change to a shared string gives it a private copy. All empty strings share one static block.
// Length, not the first NUL, ends the text: embedded NULs are kept, except where an operation says
// it stops at the first NUL. Positions and lengths are std::size_t; RW_NPOS (0xFFFFFFFF) is the
// answer of a search that found nothing. Bad positions are reported through the error hook
// (rw/RWError.h): index errors as [INDEXERR] / [NPOSINDEX], bad runs as [SUBSTRING]; when the hook
// returns, the operation changes nothing.
//
// Stored form, the same on every virtual stream (each format spells the values its own way):
//   the length through Put(unsigned int), then the characters as one counted string through
//   PutString(text, length) (a stream of version 0: through Put(const char*, length)).
//   On the binary stream "ab" is 02 00 00 00  02 00 00 00 61 62.
// Stored form on the binary file:
//   OFFSET  SIZE    DESCRIPTION
//   0       4       length L, unsigned, least significant byte first
//   4       L       the characters; no terminator, no padding
#pragma once

#include <cstddef>
#include <cstdint>

#include "rw/RWDefs.h"
#include "rw/RWStringBody.h"

class RWBinaryFile;
class RWCString;
class RWVirtualInStream;
class RWVirtualOutStream;

// A view of a run of a narrow string's characters (see rw/RWStringBody.h); a bad index raises
// [INDEXERR] / [NPOSINDEX].
class RWCStringSlice : public vel::StringSliceBody<RWCStringSlice, RWCString, char> {
 public:
  RWCStringSlice(const RWCStringSlice&) = default;

  using StringSliceBody::operator=;
  RWCStringSlice& operator=(const RWCStringSlice& text) { return AssignSlice(text); }

 private:
  friend class vel::StringBody<RWCString, RWCStringSlice, char>;
  RWCStringSlice(RWCString& string, std::size_t start, std::size_t extent)
      : StringSliceBody(string, start, extent) {}
};

// Construction, editing, search, slicing and Compare are the shared members of
// rw/RWStringBody.h.
class RWCString : public vel::StringBody<RWCString, RWCStringSlice, char> {
 public:
  using StringBody::StringBody;
  RWCString() = default;
  RWCString(const RWCString&) = default;
  RWCString(RWCString&&) noexcept = default;
  RWCString& operator=(const RWCString&) = default;
  RWCString& operator=(RWCString&&) noexcept = default;
  // An empty text keeps an unshared block (length 0) and drops a shared one for the empty block.
  RWCString& operator=(const char* text) { return AssignText(text); }

  // Compare orders narrow characters this way: against a NUL-terminated text (null: empty)
  // characters compare as signed bytes, so bytes from 0x80 up sort below ASCII. Against another
  // string an exact comparison orders unsigned bytes; ignoring case folds with tolower and
  // compares signed bytes.

  // strcoll of the text against the argument.
  int Collate(const char* text) const;

  // Exact: h = length, then h = rotl(h, 5) ^ w for every whole 4-byte group w (least significant
  // byte first), then for a remainder of r bytes the group c built by c = (c << 8) | b with each
  // byte b sign-extended. Ignoring case: h = length, then h = rotl(h, 5) ^ toupper(b) per byte.
  std::uint32_t Hash(RWCaseCompare compare = RWCaseCompare::kExact) const;
  static std::uint32_t Hash(const RWCString& text) { return text.Hash(RWCaseCompare::kExact); }

  // The number of multibyte characters before the first NUL in the current locale, or RW_NPOS
  // when the text is not valid multibyte text.
  std::size_t MbLength() const;
  // strxfrm of the text; the result's length is the transformed length plus 1 (its last
  // character is the NUL). A failing transform gives the empty string.
  RWCString StrXForm() const;

  // Stored forms (see the top of this file).
  void SaveOn(RWVirtualOutStream& stream) const;
  [[nodiscard]] bool SaveOn(RWBinaryFile& file) const;
  // Only a complete string is taken: a length that cannot be read or satisfied (above
  // kMaxStoredLength, or more characters than arrive) and a short or mismatched character read
  // leave this string unchanged and the stream failed.
  void RestoreFrom(RWVirtualInStream& stream);
  // Answers false, with this string unchanged, when the length or the characters could not be
  // read or the length is above kMaxStoredLength.
  [[nodiscard]] bool RestoreFrom(RWBinaryFile& file);

  // The longest string a restore accepts: far above any name, key or text of the system, and
  // small enough that a corrupt length cannot make a restore ask for gigabytes.
  static constexpr std::size_t kMaxStoredLength = 0x01000000;

 private:
  friend class vel::StringBody<RWCString, RWCStringSlice, char>;
  friend RWCString operator+(const RWCString& a, const RWCString& b);
  friend RWCString operator+(const RWCString& a, const char* b);
  friend RWCString operator+(const char* a, const RWCString& b);

  explicit RWCString(vel::StringCore<char>&& core) : StringBody(std::move(core)) {}
};

// Concatenations: one new block sized by the sizing rule.
RWCString operator+(const RWCString& a, const RWCString& b);
RWCString operator+(const RWCString& a, const char* b);
RWCString operator+(const char* a, const RWCString& b);

// Same length and same bytes.
bool operator==(const RWCString& a, const RWCString& b);
// Same length and same bytes as the text up to its first NUL (a null text is empty).
bool operator==(const RWCString& a, const char* text);

// New strings holding the case-mapped text.
RWCString ToLower(const RWCString& text);
RWCString ToUpper(const RWCString& text);

RWVirtualOutStream& operator<<(RWVirtualOutStream& stream, const RWCString& text);
RWVirtualInStream& operator>>(RWVirtualInStream& stream, RWCString& text);
