// GCapabilities.
#include "framework/core/GCapabilities.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"

namespace {

// The restore reads at most this many bytes per round, into a buffer on the stack.
constexpr std::uint32_t kReadChunk = 4096;

// One Get per byte; the first bad state stops the read, and the bytes before it stay written.
bool ReadBytes(RWVirtualInStream& stream, std::uint8_t* bytes, std::uint32_t count) {
  // Byte by byte, as the save puts them.
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char byte = 0;
    stream.Get(byte);
    if (stream.Good() == 0) {
      return false;
    }
    bytes[i] = byte;
  }
  return true;
}

// A binary file reads the whole count in one Read.
bool ReadBytes(RWBinaryFile& file, std::uint8_t* bytes, std::uint32_t count) {
  return file.Read(bytes, count);
}

}  // namespace

GCapabilities::GCapabilities(std::uint32_t key, std::uint32_t length)
    : GBaseObject(key), bits_(length) {}

GCapabilities::GCapabilities(std::uint32_t key, std::uint32_t length, std::uint32_t capability)
    : GCapabilities(key, length) {
  Set(capability);
}

GCapabilities::GCapabilities(std::uint32_t key,
                             std::uint32_t length,
                             const std::uint32_t* capabilities,
                             std::uint16_t count)
    : GCapabilities(key, length) {
  SetMany(capabilities, count);
}

VEL_DEFINE_CLASS(GCapabilities, GBaseObject)

bool GCapabilities::GrowTo(std::uint64_t length) {
  if (length <= bits_.Length()) {
    return true;
  }
  return length <= 0xFFFFFFFFu && bits_.Resize(static_cast<std::uint32_t>(length));
}

void GCapabilities::Set(std::uint32_t capability) {
  if (GrowTo(std::uint64_t{capability} + 1)) {
    bits_.SetBit(capability);
  }
}

void GCapabilities::SetMany(const std::uint32_t* capabilities, std::uint16_t count) {
  if (count == 0) {
    return;
  }
  // The vector is grown once, to the largest capability + 1, e.g. {3, 40, 7} gives length 41; if
  // that fails, none of them is set.
  const std::uint32_t largest = *std::max_element(capabilities, capabilities + count);
  if (!GrowTo(std::uint64_t{largest} + 1)) {
    return;
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    bits_.SetBit(capabilities[i]);
  }
}

void GCapabilities::Clear(std::uint32_t capability) {
  // A capability beyond the length is already clear, so it is ignored rather than growing the
  // vector.
  if (capability < bits_.Length()) {
    bits_.ClearBit(capability);
  }
}

void GCapabilities::ClearMany(const std::uint32_t* capabilities, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    Clear(capabilities[i]);
  }
}

bool GCapabilities::Has(std::uint32_t capability) const {
  return capability < bits_.Length() && bits_.TestBit(capability);
}

bool GCapabilities::HasAll(const std::uint32_t* capabilities, std::uint16_t count) const {
  // With count 0, HasAll answers true and HasAny answers false.
  return std::all_of(capabilities, capabilities + count,
                     [this](std::uint32_t capability) { return Has(capability); });
}

bool GCapabilities::HasAny(const std::uint32_t* capabilities, std::uint16_t count) const {
  return std::any_of(capabilities, capabilities + count,
                     [this](std::uint32_t capability) { return Has(capability); });
}

bool GCapabilities::AllBelowLength(const std::uint32_t* capabilities, std::uint16_t count) const {
  return std::all_of(capabilities, capabilities + count,
                     [this](std::uint32_t capability) { return capability < bits_.Length(); });
}

std::uint32_t GCapabilities::StoredByteCount() const {
  // 8 covers the version word and the length field; the bits take ByteCountFor(length) bytes.
  return GBaseObject::StoredByteCount() + 8 +
         static_cast<std::uint32_t>(RWBitVector::ByteCountFor(bits_.Length()));
}

template <typename Carrier>
void GCapabilities::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, bits_.Length());
  // The unused high bits of a partial last byte are written as 0.
  const std::size_t count = bits_.ByteCount();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t byte = bits_.Data()[i];
    // Example: length 13 takes 2 bytes, and the last is masked with (1 << 5) - 1 = 0x1F.
    if (i + 1 == count && bits_.Length() % 8 != 0) {
      byte &= static_cast<std::uint8_t>((1u << (bits_.Length() % 8)) - 1);
    }
    if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
      (void)carrier.Write(static_cast<unsigned char>(byte));
    } else {
      carrier.Put(static_cast<unsigned char>(byte));
    }
  }
}

void GCapabilities::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GCapabilities::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GCapabilities::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint32_t length = 0;
  if (!vel::ReadField(carrier, length)) {
    vel::FailCarrier(carrier);
    return;
  }
  const auto size = static_cast<std::uint32_t>(RWBitVector::ByteCountFor(length));
  // The vector doubles with the bytes read, up to the stored length.
  RWBitVector read;
  bool out_of_memory = false;
  std::uint8_t chunk[kReadChunk];
  // Every stored byte is consumed even after memory ran out, so the carrier ends up past the
  // record.
  for (std::uint32_t done = 0; done < size;) {
    const std::uint32_t n = std::min(kReadChunk, size - done);
    if (!ReadBytes(carrier, chunk, n)) {
      vel::FailCarrier(carrier);
      return;
    }
    if (!out_of_memory && read.ByteCount() < done + n) {
      // Example with length 100000 (12500 bytes): the chunks grow the vector to 32768, then 65536,
      // then min(131072, 100000) bits; the last chunk of 212 bytes needs no resize.
      const std::uint64_t wanted = std::max<std::uint64_t>(2 * read.ByteCount(), done + n);
      const auto bits = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted * 8, length));
      out_of_memory = !read.Resize(bits);
    }
    if (!out_of_memory) {
      std::memcpy(read.Data() + done, chunk, n);
    }
    done += n;
  }
  // Out of memory leaves an empty vector without failing the carrier, whereas a failed read
  // returns earlier and keeps the old bits.
  if (out_of_memory) {
    bits_ = RWBitVector();
    return;
  }
  bits_ = std::move(read);
}

void GCapabilities::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GCapabilities::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

bool GCapabilities::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  return other != nullptr && other->IsA() == IsA() && GBaseObject::IsSameKey(other) &&
         static_cast<const GCapabilities*>(other)->bits_ == bits_;
}
