// Narrow strings: what is theirs alone (collation, hashing, multibyte length, transforms,
// concatenation, equality) and their stored forms.
#include "rw/RWCString.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "rw/RWBinaryFile.h"
#include "rw/RWError.h"
#include "rw/RWVirtualStream.h"

namespace {

using Core = vel::StringCore<char>;

// A null text counts as length 0, so every operator below treats null as the empty string.
std::size_t TextLength(const char* text) {
  return text != nullptr ? std::strlen(text) : 0;
}

// Adds the fail bit to the status and keeps the bits already set.
void MarkFailed(RWVirtualStreamBase& stream) {
  stream.SetStatus(stream.Status() | kRWStreamFail);
}

}  // namespace

// ---- Collation and hashing ----

int RWCString::Collate(const char* text) const {
  // A null argument compares as the empty text.
  return std::strcoll(Data(), text != nullptr ? text : "");
}

std::uint32_t RWCString::Hash(RWCaseCompare compare) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Data());
  const std::size_t length = Length();
  // Seeding with the length separates texts of equal bytes but different lengths. Exact hash of
  // "ab": no whole group, so c = 0x6162 and h = rotl(2, 5) ^ 0x6162 = 0x40 ^ 0x6162 = 0x6122.
  auto h = static_cast<std::uint32_t>(length);
  if (compare == RWCaseCompare::kIgnoreCase) {
    for (std::size_t i = 0; i < length; ++i) {
      h = std::rotl(h, 5) ^ static_cast<std::uint32_t>(std::toupper(bytes[i]));
    }
    return h;
  }
  const std::size_t whole = length / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    std::uint32_t word;
    // On a little-endian host the memcpy yields the same least-significant-first word as the shift
    // form below, so hashes agree across hosts.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, bytes + i, 4);
    } else {
      word = bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
             (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    }
    h = std::rotl(h, 5) ^ word;
  }
  if (whole != length) {
    std::uint32_t c = 0;
    for (std::size_t i = whole; i < length; ++i) {
      // A byte from 0x80 up sign-extends to all ones above its low 8 bits. The OR therefore masks
      // earlier remainder bytes: bytes 0x61, 0x80 give c = 0xFFFFFF80.
      const auto sign_extended =
          static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes[i])));
      c = (c << 8) | sign_extended;
    }
    h = std::rotl(h, 5) ^ c;
  }
  return h;
}

// ---- Character questions and transforms ----

std::size_t RWCString::MbLength() const {
  const char* text = Data();
  const std::size_t length = Length();
  std::mbstate_t state{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < length && text[pos] != '\0') {
    // Never looks past the length: a character cut off there is invalid.
    const std::size_t n = std::mbrlen(text + pos, length - pos, &state);
    // A result of -2 means a character runs past the length. That counts as invalid, as does -1.
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      return RW_NPOS;
    }
    pos += n;
    ++count;
  }
  return count;
}

RWCString RWCString::StrXForm() const {
  // strxfrm reports failure only through errno, so errno is cleared before the call.
  errno = 0;
  // With no target and size 0, the call answers the transformed length without its NUL.
  const std::size_t needed = std::strxfrm(nullptr, Data(), 0);
  if (errno != 0 || needed >= Core::kMaxLength) {
    return RWCString();
  }
  Core result('\0', needed + 1, needed + 1);
  if (result.Length() != needed + 1) {
    return RWCString();  // memory refused
  }
  const std::size_t written = std::strxfrm(&result.At(0), Data(), needed + 1);
  // The second transform must fit the room measured by the first. A larger answer would mean a
  // cut-off result.
  if (errno != 0 || written > needed) {
    return RWCString();
  }
  // Keeps the NUL as the last character, so the length is the transformed length plus 1.
  result.Resize(written + 1, '\0');
  return RWCString(std::move(result));
}

// ---- Concatenation, equality, case copies ----

RWCString operator+(const RWCString& a, const RWCString& b) {
  return RWCString(Core::Concatenate(a.Data(), a.Length(), b.Data(), b.Length()));
}

RWCString operator+(const RWCString& a, const char* b) {
  return RWCString(Core::Concatenate(a.Data(), a.Length(), b, TextLength(b)));
}

RWCString operator+(const char* a, const RWCString& b) {
  return RWCString(Core::Concatenate(a, TextLength(a), b.Data(), b.Length()));
}

bool operator==(const RWCString& a, const RWCString& b) {
  // Two strings sharing one block are equal without a byte comparison.
  return a.Length() == b.Length() &&
         (a.Data() == b.Data() || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

bool operator==(const RWCString& a, const char* text) {
  const std::size_t n = TextLength(text);
  // The n == 0 test keeps memcmp away from a null text.
  return a.Length() == n && (n == 0 || std::memcmp(a.Data(), text, n) == 0);
}

RWCString ToLower(const RWCString& text) {
  // Only the result is case-mapped; the argument's shared block stays as it was.
  RWCString result = text.Copy();
  result.ToLower();
  return result;
}

RWCString ToUpper(const RWCString& text) {
  RWCString result = text.Copy();
  result.ToUpper();
  return result;
}

// ---- Stored forms ----

void RWCString::SaveOn(RWVirtualOutStream& stream) const {
  const auto length = static_cast<unsigned int>(Length());
  stream.Put(length);
  // A stream of version 0 stores the bare characters rather than a counted string.
  if (stream.Version() != 0) {
    stream.PutString(Data(), length);
  } else {
    stream.Put(Data(), length);
  }
}

void RWCString::RestoreFrom(RWVirtualInStream& stream) {
  unsigned int length = 0;
  stream.Get(length);
  if (!stream.Good()) {
    MarkFailed(stream);  // an end of data alone would not tell the caller that nothing came
    return;
  }
  // Checked before any allocation, so a corrupt length cannot request a huge block.
  if (length > kMaxStoredLength) {
    MarkFailed(stream);
    return;
  }
  Core::Rep* rep = nullptr;
  if (stream.Version() != 0) {
    // The counted string carries a length of its own. GetString ends what it read with a NUL, so
    // a NUL at index `length`, where a non-zero probe stood, proves that exactly `length`
    // characters arrived; a shorter inner string leaves the probe in place.
    rep = Core::Allocate(std::max<std::size_t>(length, 1), length);
    if (rep == nullptr) {
      MarkFailed(stream);
      return;
    }
    char* text = rep->Text();
    text[length] = 1;
    // A buffer of length + 1 bytes gives GetString room for its terminating NUL.
    stream.GetString(text, std::size_t{length} + 1);
    if (!stream.Good() || text[length] != '\0') {
      Core::Free(rep);
      MarkFailed(stream);
      return;
    }
    // With the probe checked, a zero-length string is rebuilt without the probe's byte of room.
    if (length == 0) {
      Core::Free(rep);
      rep = Core::Allocate(0, 0);
    }
  } else {
    // ReadText gets the stream as context. Its callback answers whether all n characters arrived
    // and the stream is still good.
    rep = Core::ReadText(
        length,
        [](void* context, char* target, std::size_t n) {
          auto& in = *static_cast<RWVirtualInStream*>(context);
          in.Get(target, n);
          return in.Good() != 0;
        },
        &stream);
    if (rep == nullptr) {
      MarkFailed(stream);
      return;
    }
  }
  // Adopted only after every check has passed, so a failed restore leaves the old text in place.
  core_.AdoptRestored(rep);
}

bool RWCString::SaveOn(RWBinaryFile& file) const {
  const auto length = static_cast<unsigned int>(Length());
  // The && means a failed length write skips the characters. No terminator follows them.
  return file.Write(length) && file.Write(Data(), length);
}

bool RWCString::RestoreFrom(RWBinaryFile& file) {
  unsigned int length = 0;
  if (!file.Read(length) || length > kMaxStoredLength) {
    return false;
  }
  Core::Rep* rep = Core::ReadText(
      length,
      [](void* context, char* target, std::size_t n) {
        // The read answers true only when all n characters were read.
        return static_cast<RWBinaryFile*>(context)->Read(target, n);
      },
      &file);
  if (rep == nullptr) {
    return false;
  }
  core_.AdoptRestored(rep);
  return true;
}

RWVirtualOutStream& operator<<(RWVirtualOutStream& stream, const RWCString& text) {
  // Failure shows in the stream's status, not in the return, which allows chaining.
  text.SaveOn(stream);
  return stream;
}

RWVirtualInStream& operator>>(RWVirtualInStream& stream, RWCString& text) {
  text.RestoreFrom(stream);
  return stream;
}
