// The members the narrow and the wide string share, written once and built for both character
// types; the rules that differ by character type are the CharRules below.
#include "rw/RWStringBody.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <string>
#include <type_traits>

#include "rw/RWCString.h"
#include "rw/RWError.h"
#include "rw/RWMessage.h"
#include "rw/RWWString.h"

namespace vel {
namespace {

// Declared only. Each character type must supply its own specialization, and only char and
// char16_t have one here.
template <typename Char>
struct CharRules;

// Narrow characters fold through tolower / toupper and order as signed bytes (0x80 and up sort
// below ASCII); a bad slice index raises [INDEXERR] / [NPOSINDEX].
template <>
struct CharRules<char> {
  // The cast through unsigned char is needed because std::tolower and std::toupper take an int,
  // and a negative char value other than EOF is outside their defined input range.
  static char FoldLower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static char FoldUpper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Converts to signed char, so for example byte 0xE9 orders as -23, below 'A' (65).
  static int Order(char c) { return static_cast<signed char>(c); }
  // The narrow slice reports a bad index with the same error that the whole-string operator[]
  // uses.
  static void RaiseSliceIndex(std::size_t i, std::size_t extent) { RWRaiseIndex(i, extent); }
};

// Wide characters fold through towlower / towupper (a fold beyond 16 bits keeps the character)
// and order as unsigned 16-bit numbers; a bad slice index raises [INDEX] (index, extent).
template <>
struct CharRules<char16_t> {
  static char16_t FoldLower(char16_t c) {
    // If a mapping ever produced a value above 0xFFFF, narrowing it to char16_t would give an
    // unrelated character, so the original character is kept instead.
    const std::wint_t folded = std::towlower(static_cast<std::wint_t>(c));
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
  }
  static char16_t FoldUpper(char16_t c) {
    const std::wint_t folded = std::towupper(static_cast<std::wint_t>(c));
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
  }
  // A plain unsigned value, so 0xE9 orders as 233, above every ASCII character, unlike the narrow
  // rule.
  static int Order(char16_t c) { return c; }
  static void RaiseSliceIndex(std::size_t i, std::size_t extent) {
    // The index and the extent are narrowed to unsigned for the catalog message.
    RWThrow(RWIndexError(
        RWCatalogMessage(RWTOOL_INDEX(), static_cast<unsigned>(i), static_cast<unsigned>(extent))));
  }
};

// What a failed element access hands out, so that a returning error hook leaves no string touched.
template <typename Char>
Char& Scratch() {
  // thread_local keeps threads from sharing one scratch cell. Resetting it on each call means a
  // failed access always starts from 0, whatever an earlier caller wrote through it.
  static thread_local Char scratch;
  scratch = Char{0};
  return scratch;
}

std::uint32_t Clamp32(std::size_t value) {
  // Clamped before narrowing, so a huge request stores kMaxLength instead of wrapping around in 32
  // bits. Both character types use the char limit.
  return static_cast<std::uint32_t>(std::min<std::size_t>(value, StringCore<char>::kMaxLength));
}

template <typename Char>
std::size_t TextLength(const Char* text) {
  // A null pointer counts as empty text of length 0.
  return text != nullptr ? std::char_traits<Char>::length(text) : 0;
}

// Stands in for a null text pointer, so the editing code always receives a readable, terminated
// pointer.
template <typename Char>
constexpr Char kEmptyText[1] = {Char{0}};

template <typename Slice, typename Char>
StringCore<Char> FromSlice(const Slice& slice) {
  // Data() is null both for a null slice and for a slice whose string has since become too short.
  // Either case gives the empty string.
  const Char* data = slice.Data();
  if (data == nullptr) {
    return StringCore<Char>();
  }
  return StringCore<Char>(data, slice.Length(), StringCore<Char>::AdjustCapacity(slice.Length()));
}

}  // namespace

// ---- Slices ----

template <typename Slice, typename String, typename Char>
bool StringSliceBody<Slice, String, Char>::InRange() const {
  const std::size_t length = string_->Length();
  // Written as extent_ > length - start_ only after start_ <= length is known, so nothing can
  // overflow. For example, start 3, extent 5 and length 6 gives 5 > 3, which raises.
  if (start_ > length || extent_ > length - start_) {
    RaiseSubStringError(start_, extent_, length);
    return false;
  }
  return true;
}

template <typename Slice, typename String, typename Char>
const Char* StringSliceBody<Slice, String, Char>::Data() const {
  const std::size_t length = string_->Length();
  // Runs the same range test as InRange, but answers null silently instead of raising.
  if (IsNull() || start_ > length || extent_ > length - start_) {
    return nullptr;
  }
  return string_->Data() + start_;
}

template <typename Slice, typename String, typename Char>
Char& StringSliceBody<Slice, String, Char>::operator[](std::size_t i) {
  // Checked against the extent first, then against the string's current length. If an error hook
  // returns instead of throwing, the caller writes into the scratch cell and no string is touched.
  if (i >= extent_) {
    CharRules<Char>::RaiseSliceIndex(i, extent_);
    return Scratch<Char>();
  }
  if (!InRange()) {
    return Scratch<Char>();
  }
  // After both checks, start_ + i lies below start_ + extent_, which lies within the string's
  // length.
  return string_->core_.At(start_ + i);
}

template <typename Slice, typename String, typename Char>
Char StringSliceBody<Slice, String, Char>::operator[](std::size_t i) const {
  if (i >= extent_) {
    CharRules<Char>::RaiseSliceIndex(i, extent_);
    return Char{0};
  }
  if (!InRange()) {
    return Char{0};
  }
  return string_->Data()[start_ + i];
}

template <typename Slice, typename String, typename Char>
Char& StringSliceBody<Slice, String, Char>::operator()(std::size_t i) {
  // Performs no check at all. An out-of-range i reaches core_.At as it is.
  return string_->core_.At(start_ + i);
}

template <typename Slice, typename String, typename Char>
Slice& StringSliceBody<Slice, String, Char>::AssignText(const Char* text, std::size_t n) {
  // The extent changes only when the core reports a successful replace. For example, slice (2, 3)
  // of "abcdefg" assigned "XY" gives "abXYfg" with extent 2.
  if (!IsNull() && InRange() && string_->core_.Replace(start_, extent_, text, n)) {
    extent_ = text != nullptr ? n : 0;
  }
  return static_cast<Slice&>(*this);
}

template <typename Slice, typename String, typename Char>
Slice& StringSliceBody<Slice, String, Char>::operator=(const String& text) {
  return AssignText(text.Data(), text.Length());
}

template <typename Slice, typename String, typename Char>
Slice& StringSliceBody<Slice, String, Char>::AssignSlice(const Slice& text) {
  const Char* data = text.Data();
  return AssignText(data != nullptr ? data : kEmptyText<Char>, text.Length());
}

template <typename Slice, typename String, typename Char>
Slice& StringSliceBody<Slice, String, Char>::operator=(const Char* text) {
  // A null pointer becomes empty text, so assigning null removes the covered characters.
  return AssignText(text != nullptr ? text : kEmptyText<Char>, TextLength(text));
}

template <typename Slice, typename String, typename Char>
void StringSliceBody<Slice, String, Char>::ToLower() {
  if (!IsNull() && InRange()) {
    // Maps only [start_, start_ + extent_), leaving the rest of the string as it was.
    string_->core_.Map(start_, extent_, CharRules<Char>::FoldLower);
  }
}

template <typename Slice, typename String, typename Char>
void StringSliceBody<Slice, String, Char>::ToUpper() {
  if (!IsNull() && InRange()) {
    string_->core_.Map(start_, extent_, CharRules<Char>::FoldUpper);
  }
}

template <typename Slice, typename String, typename Char>
bool StringSliceBody<Slice, String, Char>::EqualsText(const Char* text, std::size_t n) const {
  if (IsNull()) {
    // A null slice has no characters, so it matches exactly the zero-length texts.
    return n == 0;
  }
  if (!InRange() || extent_ != n) {
    return false;
  }
  // The n == 0 short cut keeps compare from ever reading through a text pointer that may be null.
  return n == 0 || std::char_traits<Char>::compare(string_->Data() + start_, text, n) == 0;
}

template <typename Slice, typename String, typename Char>
bool StringSliceBody<Slice, String, Char>::operator==(const Char* text) const {
  return EqualsText(text, TextLength(text));
}

template <typename Slice, typename String, typename Char>
bool StringSliceBody<Slice, String, Char>::operator==(const String& text) const {
  return EqualsText(text.Data(), text.Length());
}

template <typename Slice, typename String, typename Char>
bool StringSliceBody<Slice, String, Char>::operator==(const StringSliceBody& other) const {
  if (other.IsNull()) {
    // A null slice on the right is equal to a null slice or to any empty slice on the left.
    return IsNull() || extent_ == 0;
  }
  const Char* data = other.Data();
  // For a non-null slice, null data means the slice no longer fits its string. InRange then raises
  // and answers false.
  if (data == nullptr) {
    return other.InRange();  // raises for a slice whose string became too short
  }
  return EqualsText(data, other.extent_);
}

// ---- Strings: construction and settings ----

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(RWCapacity capacity)
    : core_(nullptr, 0, capacity.value) {}

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(const Char* text)
    : core_(text, TextLength(text), TextLength(text)) {}

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(const Char* text, std::size_t n) : core_(text, n, n) {}

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(Char c)
    : core_(c, 1, StringCore<Char>::Sizing().initial_capacity.load(std::memory_order_relaxed)) {}

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(Char c, std::size_t count) : core_(c, count, count) {}

template <typename String, typename Slice, typename Char>
StringBody<String, Slice, Char>::StringBody(const Slice& slice)
    : core_(FromSlice<Slice, Char>(slice)) {}

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::AssignText(const Char* text) {
  core_.AssignText(text, TextLength(text));
  return Self();
}

template <typename String, typename Slice, typename Char>
String StringBody<String, Slice, Char>::Copy() const {
  return String(core_.Copy());
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::SetInitialCapacity(std::size_t capacity) {
  // exchange stores the clamped value and returns the previous setting as one atomic step.
  return StringCore<Char>::Sizing().initial_capacity.exchange(Clamp32(capacity));
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::SetResizeIncrement(std::size_t increment) {
  // The increment never goes below 1: SetResizeIncrement(0) stores 1 and returns the old
  // increment.
  return StringCore<Char>::Sizing().resize_increment.exchange(
      std::max<std::uint32_t>(Clamp32(increment), 1));
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::SetFreeBoard(std::size_t free_board) {
  return StringCore<Char>::Sizing().free_board.exchange(Clamp32(free_board));
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::AdjustCapacity(std::size_t n) {
  return StringCore<Char>::AdjustCapacity(n);
}

// ---- Editing: every form of text comes down to one Replace ----

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Append(Char c, std::size_t count) {
  // Filling with a repeated character goes through AppendFill, not Replace, because there is no
  // source text to copy.
  core_.AppendFill(c, count);
  return Self();
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Append(const Char* text) {
  // Each text Append below is a Replace at the current end that removes nothing. Only the source
  // of the length differs.
  return Replace(Length(), 0, text, TextLength(text));
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Append(const Char* text, std::size_t n) {
  return Replace(Length(), 0, text, n);
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Append(const String& text) {
  return Replace(Length(), 0, text.Data(), text.Length());
}

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Prepend(Char c, std::size_t count) {
  // Prepending a repeated character likewise goes through PrependFill instead of Replace.
  core_.PrependFill(c, count);
  return Self();
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Prepend(const Char* text) {
  return Replace(0, 0, text, TextLength(text));
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Prepend(const Char* text, std::size_t n) {
  return Replace(0, 0, text, n);
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Prepend(const String& text) {
  return Replace(0, 0, text.Data(), text.Length());
}

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Insert(std::size_t pos, const Char* text) {
  return Replace(pos, 0, text, TextLength(text));
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Insert(std::size_t pos, const Char* text, std::size_t n) {
  return Replace(pos, 0, text, n);
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Insert(std::size_t pos, const String& text) {
  return Replace(pos, 0, text.Data(), text.Length());
}

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Remove(std::size_t pos) {
  // RW_NPOS as the removal count asks for everything from pos to the end.
  return Replace(pos, RW_NPOS, nullptr, 0);
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Remove(std::size_t pos, std::size_t n) {
  return Replace(pos, n, nullptr, 0);
}

template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Replace(std::size_t pos,
                                                 std::size_t removed,
                                                 const Char* text) {
  return Replace(pos, removed, text, TextLength(text));
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Replace(std::size_t pos,
                                                 std::size_t removed,
                                                 const Char* text,
                                                 std::size_t inserted) {
  // Every text-editing form funnels into this one call. The core decides between an in-place edit
  // and a new block.
  core_.Replace(pos, removed, text, inserted);
  return Self();
}
template <typename String, typename Slice, typename Char>
String& StringBody<String, Slice, Char>::Replace(std::size_t pos,
                                                 std::size_t removed,
                                                 const String& text) {
  return Replace(pos, removed, text.Data(), text.Length());
}

template <typename String, typename Slice, typename Char>
void StringBody<String, Slice, Char>::Resize(std::size_t n) {
  // Growing pads with blanks (0x20). For example, "ab" resized to 4 becomes "ab  ".
  core_.Resize(n, Char{' '});
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::Capacity(std::size_t n) {
  return core_.SetCapacity(n);
}

template <typename String, typename Slice, typename Char>
void StringBody<String, Slice, Char>::Clobber(std::size_t n) {
  core_.Clobber(n);
}

template <typename String, typename Slice, typename Char>
void StringBody<String, Slice, Char>::ToLower() {
  // Maps the whole stored length, including characters after any embedded NUL.
  core_.Map(0, Length(), CharRules<Char>::FoldLower);
}

template <typename String, typename Slice, typename Char>
void StringBody<String, Slice, Char>::ToUpper() {
  core_.Map(0, Length(), CharRules<Char>::FoldUpper);
}

template <typename String, typename Slice, typename Char>
Slice StringBody<String, Slice, Char>::Strip(RWStripType type, Char c) {
  // The core answers the kept range, and the slice is built over this string. The header specifies
  // a null slice when nothing is kept.
  const auto [start, extent] = core_.Strip(type, c);
  return Slice(Self(), start, extent);
}

// ---- Access and search ----

template <typename String, typename Slice, typename Char>
Char& StringBody<String, Slice, Char>::operator[](std::size_t i) {
  if (i >= Length()) {
    RWRaiseIndex(i, Length());
    // If the error hook returns, the caller gets the scratch cell instead of a character of the
    // string.
    return Scratch<Char>();
  }
  return core_.At(i);
}

template <typename String, typename Slice, typename Char>
Char StringBody<String, Slice, Char>::operator[](std::size_t i) const {
  if (i >= Length()) {
    RWRaiseIndex(i, Length());
    return Char{0};
  }
  return Data()[i];
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::First(Char c, RWStopAt stop) const {
  if (stop == RWStopAt::kLength) {
    // kLength searches every stored character, embedded NULs included. For "ab\0cd", First('c')
    // answers 3 with kLength, but RW_NPOS when stopping at the first NUL.
    return core_.First(c);
  }
  // As strchr: the terminating NUL is searched too.
  using Traits = std::char_traits<Char>;
  const Char* found = Traits::find(Data(), Traits::length(Data()) + 1, c);
  return found != nullptr ? static_cast<std::size_t>(found - Data()) : RW_NPOS;
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::Last(Char c, RWStopAt stop) const {
  if (stop == RWStopAt::kLength) {
    return core_.Last(c);
  }
  // As strrchr: the terminating NUL counts.
  for (std::size_t i = std::char_traits<Char>::length(Data()) + 1; i-- > 0;) {
    if (Data()[i] == c) {
      return i;
    }
  }
  return RW_NPOS;
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::FirstOf(const Char* set, std::size_t n) const {
  return core_.FirstOf(set, n);
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::FirstOf(const Char* set) const {
  // A null set answers RW_NPOS without reading this string.
  if (set == nullptr) {
    return RW_NPOS;
  }
  const std::size_t set_length = std::char_traits<Char>::length(set);
  // Stops at this string's first NUL, not at its length, as strpbrk would.
  for (const Char* p = Data(); *p != Char{0}; ++p) {
    if (std::char_traits<Char>::find(set, set_length, *p) != nullptr) {
      return static_cast<std::size_t>(p - Data());
    }
  }
  return RW_NPOS;
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::Index(const Char* pattern,
                                                   std::size_t n,
                                                   std::size_t start,
                                                   RWCaseCompare compare) const {
  if (pattern == nullptr) {
    // A null pattern is searched as empty, which by the core's rule matches at start.
    n = 0;
  }
  // Ignoring case passes the lower-case fold for the core to apply to both sides. An exact search
  // passes no fold.
  return core_.Index(pattern, n, start,
                     compare == RWCaseCompare::kIgnoreCase ? CharRules<Char>::FoldLower : nullptr);
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::Index(const Char* pattern,
                                                   std::size_t start,
                                                   RWCaseCompare compare) const {
  return Index(pattern, TextLength(pattern), start, compare);
}

template <typename String, typename Slice, typename Char>
std::size_t StringBody<String, Slice, Char>::Index(const String& pattern,
                                                   std::size_t start,
                                                   RWCaseCompare compare) const {
  return Index(pattern.Data(), pattern.Length(), start, compare);
}

template <typename String, typename Slice, typename Char>
Slice StringBody<String, Slice, Char>::SubString(const Char* pattern,
                                                 std::size_t start,
                                                 RWCaseCompare compare) {
  const std::size_t n = TextLength(pattern);
  // The pattern length is computed once and reused as the extent of the found slice.
  const std::size_t found = Index(pattern, n, start, compare);
  if (found == RW_NPOS) {
    return Slice(Self(), RW_NPOS, 0);
  }
  return Slice(Self(), found, n);
}

template <typename String, typename Slice, typename Char>
Slice StringBody<String, Slice, Char>::operator()(std::size_t start, std::size_t extent) {
  const std::size_t length = Length();
  // Uses the same overflow-free range test as the slice. After raising, the caller gets a null
  // slice.
  if (start > length || extent > length - start) {
    RaiseSubStringError(start, extent, length);
    return Slice(Self(), RW_NPOS, 0);
  }
  return Slice(Self(), start, extent);
}

// ---- Comparison ----

template <typename String, typename Slice, typename Char>
int StringBody<String, Slice, Char>::Compare(const Char* text, RWCaseCompare compare) const {
  if (text == nullptr) {
    text = kEmptyText<Char>;
  }
  const Char* own = Data();
  const std::size_t length = Length();
  const bool fold = compare == RWCaseCompare::kIgnoreCase;
  // The loop stops at the text's first NUL or at this string's length. For example, "abc" against
  // "ab" answers 1 at i = 2, and "ab" against "abc" answers -1.
  for (std::size_t i = 0;; ++i) {
    if (text[i] == Char{0}) {
      return i < length ? 1 : 0;
    }
    if (i == length) {
      return -1;
    }
    // Folding happens before ordering, so 'a' and 'A' compare equal when case is ignored.
    const int a = CharRules<Char>::Order(fold ? CharRules<Char>::FoldLower(own[i]) : own[i]);
    const int b = CharRules<Char>::Order(fold ? CharRules<Char>::FoldLower(text[i]) : text[i]);
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
}

template <typename String, typename Slice, typename Char>
int StringBody<String, Slice, Char>::Compare(const String& other, RWCaseCompare compare) const {
  const std::size_t length = Length();
  const std::size_t other_length = other.Length();
  const std::size_t common = std::min(length, other_length);
  if (compare == RWCaseCompare::kExact) {
    // The bytes as they lie in memory, kept so that orders already relied on stay as they are.
    const int result = common == 0 ? 0 : std::memcmp(Data(), other.Data(), common * sizeof(Char));
    if (result != 0) {
      return result < 0 ? -1 : 1;
    }
  } else {
    for (std::size_t i = 0; i < common; ++i) {
      const int a = CharRules<Char>::Order(CharRules<Char>::FoldLower(Data()[i]));
      const int b = CharRules<Char>::Order(CharRules<Char>::FoldLower(other.Data()[i]));
      if (a != b) {
        return a < b ? -1 : 1;
      }
    }
  }
  // When the common prefix matches, the shorter string is the smaller one.
  if (length == other_length) {
    return 0;
  }
  return length < other_length ? -1 : 1;
}

template <typename String, typename Slice, typename Char>
bool StringBody<String, Slice, Char>::IsAscii() const {
  // The unsigned view matters for char: 0xE9 reads as 233, not as a negative value, so it counts
  // as non-ASCII.
  return std::all_of(Data(), Data() + Length(),
                     [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 127; });
}

// The template bodies exist only in this file. These four instantiations produce the code for the
// narrow and wide strings and slices, and any other character type would also need a CharRules
// specialization.
template class StringSliceBody<RWCStringSlice, RWCString, char>;
template class StringSliceBody<RWWStringSlice, RWWString, char16_t>;
template class StringBody<RWCString, RWCStringSlice, char>;
template class StringBody<RWWString, RWWStringSlice, char16_t>;

}  // namespace vel
