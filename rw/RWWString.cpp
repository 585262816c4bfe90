// Wide strings: what is theirs alone (construction from narrow text, the clamping Replace,
// conversions, collation, hashing), byte stream reading and writing, and stored forms.
#include "rw/RWWString.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "rw/NextBufferSize.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWError.h"
#include "rw/RWMessage.h"
#include "rw/RWVirtualStream.h"

namespace {

using Core = vel::StringCore<char16_t>;
using Traits = std::char_traits<char16_t>;

// Counts a unit as white space by iswspace on its value widened to wint_t. ReadToDelim uses it
// only to skip leading blanks; ReadToken uses it both to skip leading blanks and to end the token.
bool IsWhite(char16_t c) {
  return std::iswspace(static_cast<std::wint_t>(c)) != 0;
}

// A null text counts as length 0, so the Replace, operator+ and operator== forms taking a const
// char16_t* treat null like an empty text.
std::size_t TextLength(const char16_t* text) {
  return text != nullptr ? Traits::length(text) : 0;
}

// ORs the fail bit into the current status, so bits already set, such as end of data, are kept.
void MarkFailed(RWVirtualStreamBase& stream) {
  stream.SetStatus(stream.Status() | kRWStreamFail);
}

// Builds n zero characters with capacity max(n, capacity), then overwrites each one with its byte
// read as unsigned char. So byte 0xE9 becomes U+00E9, not 0xFFE9. A null pointer gives the empty
// result.
Core ZeroExtend(const char* bytes, std::size_t n, std::size_t capacity) {
  if (bytes == nullptr) {
    n = 0;
  }
  Core result(char16_t{0}, n, std::max(n, capacity));
  // The copy is skipped when the core did not come out with n characters, or when n is 0, so At(0)
  // is only taken on a non-empty buffer of the expected size.
  if (result.Length() == n && n != 0) {
    char16_t* out = &result.At(0);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<unsigned char>(bytes[i]);
    }
  }
  return result;
}

// The C runtime's multibyte conversion of at most n bytes, ending at a NUL. Never reads beyond
// the n bytes; a character cut off there, invalid text and characters beyond 16 bits fail.
Core FromMultiByte(const char* bytes, std::size_t n) {
  // With null or no bytes there is nothing to convert, so the result is the empty core.
  if (bytes == nullptr || n == 0) {
    return Core();
  }
  // Each converted character uses at least one byte, so count never exceeds n. Fewer than 64 bytes
  // fit the stack array; otherwise n + 1 units come from the heap, and a failed allocation gives
  // the empty result.
  constexpr std::size_t kSmall = 64;
  char16_t small[kSmall];
  std::unique_ptr<char16_t[]> large;
  char16_t* scratch = small;
  if (n >= kSmall) {
    large.reset(new (std::nothrow) char16_t[n + 1]);
    if (large == nullptr) {
      return Core();
    }
    scratch = large.get();
  }
  // The shift state starts in its initial state and carries across calls, so state-dependent
  // encodings are decoded in sequence.
  std::mbstate_t state{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < n) {
    wchar_t wide = 0;
    // Only the n - pos bytes that remain are offered, so a sequence running past n shows up as -2
    // rather than as a read beyond the buffer.
    const std::size_t used = std::mbrtowc(&wide, bytes + pos, n - pos, &state);
    // A return of 0 means a NUL was converted. Conversion stops there and keeps the characters
    // before it.
    if (used == 0) {
      break;
    }
    // Either error code, or a wide value above 0xFFFF, throws away everything converted so far and
    // gives the empty result.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
        static_cast<std::uint32_t>(wide) > 0xFFFF) {
      return Core();
    }
    scratch[count++] = static_cast<char16_t>(wide);
    pos += used;
  }
  // Length and capacity are both the converted count; for example, 5 bytes forming 3 characters
  // give length 3 and capacity 3.
  return Core(scratch, count, count);
}

// Copies units up to the first 0, each widened to wchar_t. The pointer must be non-null, which is
// why Collate substitutes u"" for a null text.
std::wstring ToWide(const char16_t* text) {
  std::wstring result;
  for (; *text != 0; ++text) {
    result.push_back(static_cast<wchar_t>(*text));
  }
  return result;
}

// Two bytes of the stream buffer, least significant first. A short transfer sets failbit and
// eofbit.
bool GetUnit(std::istream& in, char16_t& c) {
  // Reads through the stream buffer directly. No sentry runs, so nothing is skipped and no
  // formatting flags apply.
  char bytes[2];
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr || buffer->sgetn(bytes, 2) != 2) {
    in.setstate(std::ios::failbit | std::ios::eofbit);
    return false;
  }
  // Low byte first: bytes 0x34 then 0x12 give 0x1234.
  c = static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                            (static_cast<unsigned char>(bytes[1]) << 8));
  return true;
}

bool PutUnit(std::ostream& out, char16_t c) {
  // Writes the low byte, then the high one; 0x1234 goes out as 0x34 0x12. A short write sets only
  // failbit.
  const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  std::streambuf* buffer = out.rdbuf();
  if (buffer == nullptr || buffer->sputn(bytes, 2) != 2) {
    out.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

// Characters travel as unsigned shorts; they are copied through this buffer rather than
// reinterpreted in place.
constexpr std::size_t kUnitChunk = 256;

}  // namespace

// ---- RWWString: construction from narrow text ----

RWWString::RWWString(char c)
    : StringBody(Core(static_cast<char16_t>(static_cast<unsigned char>(c)),
                      1,
                      Core::Sizing().initial_capacity.load(std::memory_order_relaxed))) {}

RWWString::RWWString(const char* text)
    : StringBody(ZeroExtend(text, text != nullptr ? std::strlen(text) : 0, 0)) {}

RWWString::RWWString(const char* bytes, std::size_t n) : StringBody(ZeroExtend(bytes, n, 0)) {}

RWWString::RWWString(const char* text, MultiByte)
    : StringBody(FromMultiByte(text, text != nullptr ? std::strlen(text) : 0)) {}

RWWString::RWWString(const char* bytes, std::size_t n, MultiByte)
    : StringBody(FromMultiByte(bytes, n)) {}

RWWString::RWWString(const RWCString& text, MultiByte)
    : StringBody(FromMultiByte(text.Data(), text.Length())) {}

// ---- Editing ----

RWWString& RWWString::Replace(std::size_t pos, std::size_t removed, const char16_t* text) {
  // Clamps pos before forwarding, so the four-argument form never sees an out-of-range position.
  // For example, pos 10 on a string of length 4 inserts at 4, which appends.
  return Replace(std::min(pos, Length()), removed, text, TextLength(text));
}

// ---- Search ----

bool RWWString::Contains(const char16_t* text, RWCaseCompare compare) const {
  // Searches from position 0; RW_NPOS from Index means no match.
  return Index(text, 0, compare) != RW_NPOS;
}

bool RWWString::Contains(const RWWString& text, RWCaseCompare compare) const {
  return Index(text, 0, compare) != RW_NPOS;
}

// ---- Collation and hashing ----

int RWWString::Collate(const char16_t* text) const {
  // wcscoll needs wchar_t text, so both sides are copied into wide strings first. A null text
  // collates as the empty text.
  return std::wcscoll(ToWide(Data()).c_str(), ToWide(text != nullptr ? text : u"").c_str());
}

std::uint32_t RWWString::Hash(RWCaseCompare compare) const {
  const char16_t* text = Data();
  const std::size_t length = Length();
  // The seed is the length, so strings of different lengths start from different values.
  auto h = static_cast<std::uint32_t>(length);
  if (compare == RWCaseCompare::kIgnoreCase) {
    for (std::size_t i = 0; i < length; ++i) {
      // Case is folded with towupper, and the mask keeps the result to 16 bits before it is mixed
      // in.
      h = std::rotl(h, 5) ^ (static_cast<std::uint32_t>(std::towupper(text[i])) & 0xFFFF);
    }
    return h;
  }
  // The length is rounded down to even: length 5 gives 4, so two pair rounds run and one character
  // is left over.
  const std::size_t whole = length / 2 * 2;
  for (std::size_t i = 0; i < whole; i += 2) {
    // The first character of a pair fills the low half: u"ab" mixes in 0x00620061.
    h = std::rotl(h, 5) ^ (text[i] | (static_cast<std::uint32_t>(text[i + 1]) << 16));
  }
  if (whole != length) {
    // The leftover character takes one round, and the round with 0 only rotates h.
    h = std::rotl(h, 5) ^ text[length - 1];
    h = std::rotl(h, 5) ^ 0u;
  }
  return h;
}

// ---- Conversions ----

RWCString RWWString::ToAscii() const {
  const std::size_t length = Length();
  RWCString result('\0', length);
  // When the narrow string did not come out at full length, or is empty, it is returned as built,
  // without copying.
  if (result.Length() != length || length == 0) {
    return result;
  }
  char* out = &result[0];
  for (std::size_t i = 0; i < length; ++i) {
    // Only the low byte is kept: U+0141 becomes 0x41.
    out[i] = static_cast<char>(Data()[i] & 0xFF);
  }
  return result;
}

RWCString RWWString::ToMultiByte() const {
  const std::size_t characters = Traits::length(Data());
  if (characters == 0) {
    return RWCString();
  }
  // No call to wcrtomb writes more than MB_CUR_MAX bytes, so characters * MB_CUR_MAX + 1 bounds
  // the output. For example, with MB_CUR_MAX of 4, 10 characters reserve 41 bytes.
  const std::size_t per_character = MB_CUR_MAX;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[characters * per_character + 1]);
  if (buffer == nullptr) {
    return RWCString();
  }
  std::mbstate_t state{};
  std::size_t size = 0;
  for (std::size_t i = 0; i < characters; ++i) {
    const std::size_t n =
        std::wcrtomb(buffer.get() + size, static_cast<wchar_t>(Data()[i]), &state);
    // A character with no multibyte form discards all output and gives the empty narrow string.
    if (n == static_cast<std::size_t>(-1)) {
      return RWCString();
    }
    size += n;
  }
  // Exactly size bytes are taken; the buffer has no terminator.
  return RWCString(buffer.get(), size);
}

RWWString RWWString::StrXForm() const {
  const std::wstring source = ToWide(Data());
  // errno is cleared first, because wcsxfrm reports failure only through errno.
  errno = 0;
  // A null destination with size 0 asks only for the transformed length.
  const std::size_t needed = std::wcsxfrm(nullptr, source.c_str(), 0);
  // Lengths at or beyond the core's limit are rejected before any allocation is made.
  if (errno != 0 || needed >= Core::kMaxLength) {
    return RWWString();
  }
  std::wstring transformed(needed + 1, L'\0');
  const std::size_t written = std::wcsxfrm(transformed.data(), source.c_str(), needed + 1);
  // A second result longer than the first measured length is rejected as a failure.
  if (errno != 0 || written > needed) {
    return RWWString();
  }
  // The core holds written + 1 zeros, and only the first written are overwritten, so the last
  // character stays 0. For example, a 3-unit transform gives length 4.
  Core result(char16_t{0}, written + 1, written + 1);
  if (result.Length() != written + 1) {
    return RWWString();
  }
  char16_t* out = &result.At(0);
  for (std::size_t i = 0; i < written; ++i) {
    if (static_cast<std::uint32_t>(transformed[i]) > 0xFFFF) {
      return RWWString();
    }
    out[i] = static_cast<char16_t>(transformed[i]);
  }
  return RWWString(std::move(result));
}

RWWString Widen(const RWCString& text) {
  // Capacity equals the narrow length, since no minimum capacity is asked for.
  return RWWString(ZeroExtend(text.Data(), text.Length(), 0));
}

// ---- Concatenation, equality, case copies ----

RWWString operator+(const RWWString& a, const RWWString& b) {
  // Concatenate builds a new core from both runs, and neither operand is modified.
  return RWWString(Core::Concatenate(a.Data(), a.Length(), b.Data(), b.Length()));
}

RWWString operator+(const RWWString& a, const char16_t* b) {
  return RWWString(Core::Concatenate(a.Data(), a.Length(), b, TextLength(b)));
}

RWWString operator+(const char16_t* a, const RWWString& b) {
  return RWWString(Core::Concatenate(a, TextLength(a), b.Data(), b.Length()));
}

bool operator==(const RWWString& a, const RWWString& b) {
  // Lengths are compared first, so compare reads only a's length in units. Equal pointers, as when
  // both share one block, skip the compare.
  return a.Length() == b.Length() &&
         (a.Data() == b.Data() || Traits::compare(a.Data(), b.Data(), a.Length()) == 0);
}

bool operator==(const RWWString& a, const char16_t* text) {
  const std::size_t n = TextLength(text);
  // For n == 0 the compare is skipped, so a null or empty text equals any empty string.
  return a.Length() == n && (n == 0 || Traits::compare(a.Data(), text, n) == 0);
}

RWWString ToLower(const RWWString& text) {
  // The case change is applied to the result of Copy, so the argument itself is left unchanged.
  RWWString result = text.Copy();
  result.ToLower();
  return result;
}

RWWString ToUpper(const RWWString& text) {
  RWWString result = text.Copy();
  result.ToUpper();
  return result;
}

// ---- Byte streams ----

bool RWWString::GrowForRead(std::size_t capacity) {
  // While there is room for one more character, nothing changes and the capacity argument is
  // ignored.
  if (Length() < Capacity()) {
    return true;
  }
  // A growth rule that has nothing larger to give answers 0 (or no more than the length).
  return capacity > Length() && core_.SetCapacity(capacity) > Length();
}

namespace {

// The buffer growth rule for 16-bit characters.
std::size_t NextReadCapacity(std::size_t capacity) {
  // The current capacity is narrowed to 32 bits before the growth rule is asked for the next size.
  return NextBufferSize(static_cast<std::uint32_t>(capacity), 2);
}

}  // namespace

std::istream& RWWString::ReadFile(std::istream& in) {
  // The string is emptied before the stream is checked, so even a bad stream leaves it empty.
  Clobber(Core::Sizing().initial_capacity.load(std::memory_order_relaxed));
  if (!in.good()) {
    return in;
  }
  char16_t c = 0;
  // The loop grows only when the buffer is full, then appends. A failed growth sets failbit and
  // keeps what was already read, but the unit just read is dropped.
  while (GetUnit(in, c)) {
    if (!GrowForRead(NextReadCapacity(Capacity()))) {
      in.setstate(std::ios::failbit);
      break;
    }
    core_.AppendFill(c, 1);
  }
  return in;
}

std::istream& RWWString::ReadToDelim(std::istream& in, char16_t delimiter, RWWhiteSpace white) {
  Clobber(Core::Sizing().initial_capacity.load(std::memory_order_relaxed));
  if (!in.good()) {
    return in;
  }
  char16_t c = 0;
  // The first unit is read apart from the loop, so leading-space skipping can start on it.
  if (!GetUnit(in, c)) {
    return in;
  }
  if (white == RWWhiteSpace::kSkip) {
    // If the stream ends while blanks are being skipped, the string stays empty.
    while (IsWhite(c)) {
      if (!GetUnit(in, c)) {
        return in;
      }
    }
  }
  // The delimiter is consumed by GetUnit but never appended. If the stream ends first, the
  // characters read so far are kept, with failbit and eofbit set.
  while (c != delimiter) {
    if (!GrowForRead(NextReadCapacity(Capacity()))) {
      in.setstate(std::ios::failbit);
      break;
    }
    core_.AppendFill(c, 1);
    if (!GetUnit(in, c)) {
      break;
    }
  }
  return in;
}

std::istream& RWWString::ReadLine(std::istream& in, RWWhiteSpace white) {
  return ReadToDelim(in, u'\n', white);
}

std::istream& RWWString::ReadString(std::istream& in) {
  // With 0 as the delimiter and white space kept, a 0 unit ends the string.
  return ReadToDelim(in, 0, RWWhiteSpace::kKeep);
}

std::istream& RWWString::ReadToken(std::istream& in) {
  Clobber(Core::Sizing().initial_capacity.load(std::memory_order_relaxed));
  // width(0) returns the field width and resets it before the state check, so the width is reset
  // even on a bad stream.
  const std::streamsize width = in.width(0);
  if (!in.good()) {
    return in;
  }
  char16_t c = 0;
  do {
    if (!GetUnit(in, c)) {
      return in;
    }
  } while (IsWhite(c));
  // Growth steps by the fixed increment from the sizing settings rather than the buffer growth
  // rule, and only when the buffer is full.
  const std::size_t increment = Core::Sizing().resize_increment.load(std::memory_order_relaxed);
  for (;;) {
    if (!GrowForRead(Length() + increment)) {
      in.setstate(std::ios::failbit);
      break;
    }
    core_.AppendFill(c, 1);
    // The width is checked before the next unit is read. With width 3 and input "abcdef", the
    // token is "abc" and "def" stays unread.
    if (width > 0 && Length() >= static_cast<std::size_t>(width)) {
      break;
    }
    // The white-space unit that ends the token has already been consumed.
    if (!GetUnit(in, c) || IsWhite(c)) {
      break;
    }
  }
  return in;
}

std::istream& operator>>(std::istream& in, RWWString& text) {
  return text.ReadToken(in);
}

std::ostream& operator<<(std::ostream& out, const RWWString& text) {
  // The sentry checks the stream state and flushes any tied stream. When it is not ready, nothing
  // is written and the width is not reset.
  const std::ostream::sentry ready(out);
  if (!ready) {
    return out;
  }
  // Pad is the shortfall from the width: width 6 and length 4 give 2 fill characters; no width
  // gives none.
  const std::streamsize width = out.width(0);
  const std::size_t length = text.Length();
  const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > length
                              ? static_cast<std::size_t>(width) - length
                              : 0;
  const auto fill =
      static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(out.fill())));
  // Padding goes after the text only when adjustfield is exactly left; right, internal or no
  // adjustment pad before it.
  const bool left = (out.flags() & std::ios::adjustfield) == std::ios::left;
  auto put_padding = [&] {
    // Padding stops at the first failed write.
    for (std::size_t i = 0; i < pad && PutUnit(out, fill); ++i) {
    }
  };
  if (!left) {
    put_padding();
  }
  // Writing stops at the first failure, and trailing padding is written only while the stream is
  // still good.
  for (std::size_t i = 0; i < length && out.good() && PutUnit(out, text.Data()[i]); ++i) {
  }
  if (left && out.good()) {
    put_padding();
  }
  return out;
}

// ---- Stored forms ----

void RWWString::SaveOn(RWVirtualOutStream& stream) const {
  const std::size_t length = Length();
  stream.Put(static_cast<unsigned int>(length));
  // The characters are copied in chunks of up to 256: length 600 is sent as 256, 256 and 88.
  unsigned short units[kUnitChunk];
  for (std::size_t done = 0; done < length;) {
    const std::size_t n = std::min(kUnitChunk, length - done);
    std::copy_n(Data() + done, n, units);
    stream.Put(units, n);
    done += n;
  }
}

void RWWString::RestoreFrom(RWVirtualInStream& stream) {
  unsigned int length = 0;
  stream.Get(length);
  if (!stream.Good()) {
    MarkFailed(stream);  // an end of data alone would not tell the caller that nothing came
    return;
  }
  // A length that is too large is rejected before anything is allocated or read.
  if (length > kMaxStoredLength) {
    MarkFailed(stream);
    return;
  }
  // ReadText receives the length and a reader that fills its target in chunks, returning false
  // once the stream fails. A null result counts as failure.
  Core::Rep* rep = Core::ReadText(
      length,
      [](void* context, char16_t* target, std::size_t n) {
        auto& in = *static_cast<RWVirtualInStream*>(context);
        unsigned short units[kUnitChunk];
        for (std::size_t done = 0; done < n;) {
          const std::size_t k = std::min(kUnitChunk, n - done);
          in.Get(units, k);
          if (!in.Good()) {
            return false;
          }
          std::copy_n(units, k, target + done);
          done += k;
        }
        return true;
      },
      &stream);
  if (rep == nullptr) {
    MarkFailed(stream);
    return;
  }
  // The string takes the restored block only after every character has arrived; on any earlier
  // return it keeps its old contents.
  core_.AdoptRestored(rep);
}

bool RWWString::SaveOn(RWBinaryFile& file) const {
  const std::size_t length = Length();
  // Each save stops at the first failed write and returns false, without undoing the bytes already
  // written.
  if (!file.Write(static_cast<unsigned int>(length))) {
    return false;
  }
  unsigned short units[kUnitChunk];
  for (std::size_t done = 0; done < length;) {
    const std::size_t n = std::min(kUnitChunk, length - done);
    std::copy_n(Data() + done, n, units);
    if (!file.Write(units, n)) {
      return false;
    }
    done += n;
  }
  return true;
}

bool RWWString::RestoreFrom(RWBinaryFile& file) {
  unsigned int length = 0;
  // The length is checked only after a successful read, and the string is left untouched on
  // failure.
  if (!file.Read(length) || length > kMaxStoredLength) {
    return false;
  }
  Core::Rep* rep = Core::ReadText(
      length,
      [](void* context, char16_t* target, std::size_t n) {
        auto& in = *static_cast<RWBinaryFile*>(context);
        unsigned short units[kUnitChunk];
        for (std::size_t done = 0; done < n;) {
          const std::size_t k = std::min(kUnitChunk, n - done);
          if (!in.Read(units, k)) {
            return false;
          }
          std::copy_n(units, k, target + done);
          done += k;
        }
        return true;
      },
      &file);
  if (rep == nullptr) {
    return false;
  }
  core_.AdoptRestored(rep);
  return true;
}

RWVirtualOutStream& operator<<(RWVirtualOutStream& stream, const RWWString& text) {
  // Failures show only in the stream's status; the stream is returned so calls can be chained.
  text.SaveOn(stream);
  return stream;
}

RWVirtualInStream& operator>>(RWVirtualInStream& stream, RWWString& text) {
  text.RestoreFrom(stream);
  return stream;
}
