// The members that RWCString and RWWString (and their slices) share: construction, editing,
// search, comparison and slicing, written once over the character type. Each string derives from
// StringBody and each slice from StringSliceBody; what differs by character type (case folds, the
// order of characters, hashing, conversions, stored forms) stays with the string itself.
//
// The contracts below hold for both strings; rw/RWCString.h states the general rules (copy on
// write, embedded NULs, RW_NPOS, the errors raised) and the narrow specifics, rw/RWWString.h the
// wide ones.
#pragma once

#include <cstddef>
#include <utility>

#include "rw/RWDefs.h"
#include "rw/RWStringCore.h"

// The argument of the constructors that make an empty string with room for `value` characters.
struct RWCapacity {
  std::size_t value;
};

namespace vel {

template <typename String, typename Slice, typename Char>
class StringBody;

// A view of a run of a string's characters that reads or overwrites them in place.
template <typename Slice, typename String, typename Char>
class StringSliceBody {
 public:
  // A null slice matched nothing: its start is RW_NPOS and its extent 0.
  bool IsNull() const { return start_ == RW_NPOS; }
  std::size_t Start() const { return start_; }
  std::size_t Length() const { return extent_; }
  // The first covered character inside the string; null for a null slice. Not terminated.
  const Char* Data() const;

  // Checked against the extent (the narrow slice raises [INDEXERR] / [NPOSINDEX], the wide one
  // [INDEX]); the writable form unshares the string.
  Char& operator[](std::size_t i);
  Char operator[](std::size_t i) const;
  // Unchecked: i < Length() is the caller's duty. Unshares the string.
  Char& operator()(std::size_t i);

  // Replace the covered characters inside the string by the new text; the extent becomes the new
  // text's length. A null slice ignores assignment.
  Slice& operator=(const String& text);
  Slice& operator=(const Char* text);

  // Case mapping of the covered characters only; a null slice does nothing.
  void ToLower();
  void ToUpper();

  // Two null slices are equal; a null slice equals only empty text.
  bool operator==(const Char* text) const;
  bool operator==(const String& text) const;
  bool operator==(const StringSliceBody& other) const;

 protected:
  StringSliceBody(String& string, std::size_t start, std::size_t extent)
      : string_(&string), start_(start), extent_(extent) {}
  StringSliceBody(const StringSliceBody&) = default;
  // The slice's own assignment replaces text (AssignSlice); copying the view is not assignment.
  StringSliceBody& operator=(const StringSliceBody&) = delete;
  ~StringSliceBody() = default;

  Slice& AssignSlice(const Slice& text);

 private:
  // False, after raising [SUBSTRING], when the string has since become too short for the slice.
  bool InRange() const;
  bool EqualsText(const Char* text, std::size_t n) const;
  Slice& AssignText(const Char* text, std::size_t n);

  String* string_;
  std::size_t start_;
  std::size_t extent_;
};

// The copy-on-write string over one character type; holds exactly one pointer.
template <typename String, typename Slice, typename Char>
class StringBody {
 public:
  // Empty: shares the static empty representation.
  StringBody() = default;
  // Empty, with a private block of capacity.value characters (the shared empty one for 0).
  explicit StringBody(RWCapacity capacity);
  // The text up to its first NUL (a null pointer: empty); capacity = length.
  StringBody(const Char* text);  // NOLINT(google-explicit-constructor): strings convert from text
  // n characters, embedded NULs kept; capacity = n.
  StringBody(const Char* text, std::size_t n);
  // One character; capacity = the initial-capacity setting.
  explicit StringBody(Char c);
  // count copies of c; capacity = count.
  StringBody(Char c, std::size_t count);
  // The covered characters; capacity by the sizing rule. A null slice gives the empty string.
  StringBody(const Slice& slice);  // NOLINT(google-explicit-constructor)

  // A string with a private block holding the same text.
  String Copy() const;

  // Sizing settings of all strings of this character type, in characters; each setter stores its
  // value and returns the old one.
  static std::size_t SetInitialCapacity(std::size_t capacity);
  static std::size_t SetResizeIncrement(std::size_t increment);  // 0 is taken as 1
  static std::size_t SetFreeBoard(std::size_t free_board);
  // The sizing rule: n <= initial capacity gives the initial capacity, otherwise initial capacity
  // plus n - initial capacity rounded up to whole increments (15, 31, 47, ... by default).
  static std::size_t AdjustCapacity(std::size_t n);

  const Char* Data() const { return core_.Data(); }
  std::size_t Length() const { return core_.Length(); }
  std::size_t Capacity() const { return core_.Capacity(); }
  bool IsNull() const { return core_.IsNull(); }

  // Editing. Every form keeps the terminator. Positions beyond the length raise [SUBSTRING].
  // count copies of c; a shared or full block is first re-made with capacity = the new length.
  String& Append(Char c, std::size_t count = 1);
  String& Append(const Char* text);
  String& Append(const Char* text, std::size_t n);
  String& Append(const String& text);
  // count copies of c at the front: in place when unshared and big enough.
  String& Prepend(Char c, std::size_t count = 1);
  String& Prepend(const Char* text);
  String& Prepend(const Char* text, std::size_t n);
  String& Prepend(const String& text);
  String& Insert(std::size_t pos, const Char* text);
  String& Insert(std::size_t pos, const Char* text, std::size_t n);
  String& Insert(std::size_t pos, const String& text);
  // Everything from pos on, or at most n characters from pos.
  String& Remove(std::size_t pos);
  String& Remove(std::size_t pos, std::size_t n);
  // Replaces at most `removed` characters at pos by the inserted text. Done in place when the
  // string is unshared, big enough, would not keep more than the free board unused after
  // shrinking, and the text does not lie inside this string; else into a new block sized by the
  // sizing rule.
  String& Replace(std::size_t pos, std::size_t removed, const Char* text);
  String& Replace(std::size_t pos, std::size_t removed, const Char* text, std::size_t inserted);
  String& Replace(std::size_t pos, std::size_t removed, const String& text);
  // Pads with blanks (0x20) or cuts to n characters.
  void Resize(std::size_t n);
  // When n exceeds the length and differs from the capacity, re-makes the block with capacity n.
  // Answers the capacity.
  std::size_t Capacity(std::size_t n);
  // Empties the string with room for n: in place when unshared and big enough.
  void Clobber(std::size_t n);
  // Every character through the C runtime's case mapping (current locale).
  void ToLower();
  void ToUpper();
  // What is left after removing runs of c at the chosen ends; a null slice when nothing is.
  Slice Strip(RWStripType type = RWStripType::kTrailing, Char c = Char{' '});

  // Access. Index i >= Length() raises [NPOSINDEX] (for RW_NPOS) or [INDEXERR]; the read form
  // then answers 0, the write form a scratch character that belongs to no string.
  Char& operator[](std::size_t i);
  Char operator[](std::size_t i) const;

  // Searches; RW_NPOS when nothing is found. Stopping at the first NUL, searching for 0 finds it.
  std::size_t First(Char c, RWStopAt stop = RWStopAt::kLength) const;
  std::size_t Last(Char c, RWStopAt stop = RWStopAt::kLength) const;
  // The first position holding one of the n characters of set.
  std::size_t FirstOf(const Char* set, std::size_t n) const;
  // The same with a NUL-terminated set, stopping at this string's first NUL (strpbrk).
  std::size_t FirstOf(const Char* set) const;
  // The first position i >= start where the n characters of pattern match; start when n is 0;
  // RW_NPOS when start + n exceeds the length.
  std::size_t Index(const Char* pattern,
                    std::size_t n,
                    std::size_t start,
                    RWCaseCompare compare) const;
  std::size_t Index(const Char* pattern,
                    std::size_t start = 0,
                    RWCaseCompare compare = RWCaseCompare::kExact) const;
  std::size_t Index(const String& pattern,
                    std::size_t start = 0,
                    RWCaseCompare compare = RWCaseCompare::kExact) const;
  // The slice of the first match of pattern at or after start, or a null slice.
  Slice SubString(const Char* pattern,
                  std::size_t start = 0,
                  RWCaseCompare compare = RWCaseCompare::kExact);
  // The slice [start, start + extent); a run beyond the length raises [SUBSTRING] and gives a null
  // slice.
  Slice operator()(std::size_t start, std::size_t extent);

  // -1, 0 or 1, in the order of the character type (see each string's header). A string that is
  // a prefix of the other is the smaller.
  int Compare(const Char* text, RWCaseCompare compare = RWCaseCompare::kExact) const;
  int Compare(const String& other, RWCaseCompare compare = RWCaseCompare::kExact) const;

  // No character above 127.
  bool IsAscii() const;

 protected:
  explicit StringBody(StringCore<Char>&& core) : core_(std::move(core)) {}

  // Assignment of a text (each string's operator=): an empty text keeps an unshared block
  // (length 0) and drops a shared one for the empty block.
  String& AssignText(const Char* text);

  StringCore<Char> core_;

 private:
  friend class StringSliceBody<Slice, String, Char>;

  String& Self() { return static_cast<String&>(*this); }
  const String& Self() const { return static_cast<const String&>(*this); }
};

}  // namespace vel
