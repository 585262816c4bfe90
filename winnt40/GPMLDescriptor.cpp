// GPMLDescriptor.
#include "winnt40/GPMLDescriptor.h"

#include <cstring>
#include <new>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"

RWClassID GPMLDescriptor::ClassId() { return vel::classid::kGPMLDescriptor; }

RWCollectable* GPMLDescriptor::Create() { return new (std::nothrow) GPMLDescriptor; }

RWCollectable* GPMLDescriptor::CreateInstance() const { return Create(); }

RWCollectable* GPMLDescriptor::Clone() const { return new (std::nothrow) GPMLDescriptor(*this); }

RWClassID GPMLDescriptor::IsA() const { return ClassId(); }

bool GPMLDescriptor::IsKindOf(RWClassID id) const {
  return id == ClassId() || GBaseObject::IsKindOf(id);
}

// The count matches the stored form: four u32 words take 16 bytes (the two +8 terms), each name
// character takes 2 bytes and each value byte takes 1. For example, a 5-character name with 3
// bytes gives the root part + 10 + 8 + 3 + 8, which is the root part + 29.
std::uint32_t GPMLDescriptor::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + 2 * static_cast<std::uint32_t>(name_.Length()) + 8 +
         static_cast<std::uint32_t>(bytes_.Length()) + 8;
}

template <typename Carrier>
void GPMLDescriptor::Save(Carrier& carrier) const {
  // The root part comes first, then the version word, then name, id and bytes, in the same order
  // that Restore reads them.
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteString(carrier, name_);
  vel::WriteField(carrier, id_);
  vel::WriteString(carrier, bytes_);
}

void GPMLDescriptor::SaveContents(RWVirtualOutStream& stream) const { Save(stream); }

void GPMLDescriptor::SaveContents(RWBinaryFile& file) const { Save(file); }

template <typename Carrier>
void GPMLDescriptor::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // When the root part failed or the version word is not accepted, the name, id and bytes keep
  // their earlier values.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The && stops at the first failed read, so fields read before it keep their new values while
  // the carrier is marked failed.
  const bool good = vel::ReadString(carrier, name_) && vel::ReadField(carrier, id_) &&
                    vel::ReadString(carrier, bytes_);
  if (!good) {
    vel::FailCarrier(carrier);
  }
}

void GPMLDescriptor::RestoreContents(RWVirtualInStream& stream) { Restore(stream); }

void GPMLDescriptor::RestoreContents(RWBinaryFile& file) { Restore(file); }

// Compares 16-bit code units by value, with no locale or case folding; when one name is a prefix
// of the other, the shorter sorts first (for example, "AB" against "ABC" gives -1).
int GPMLDescriptor::CompareName(const GPMLDescriptor& other) const {
  const std::size_t n = std::min(name_.Length(), other.name_.Length());
  for (std::size_t i = 0; i < n; ++i) {
    if (name_.Data()[i] != other.name_.Data()[i]) {
      return name_.Data()[i] < other.name_.Data()[i] ? -1 : 1;
    }
  }
  if (name_.Length() == other.name_.Length()) {
    return 0;
  }
  return name_.Length() < other.name_.Length() ? -1 : 1;
}

bool GPMLDescriptor::operator==(const GPMLDescriptor& other) const {
  // The length test comes first, so memcmp never reads past the shorter buffer; the id takes no
  // part in equality.
  return CompareName(other) == 0 && bytes_.Length() == other.bytes_.Length() &&
         std::memcmp(bytes_.Data(), other.bytes_.Data(), bytes_.Length()) == 0;
}

bool GPMLDescriptor::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // IsA must match exactly, so an object of a class derived from GPMLDescriptor is never the same
  // key.
  if (other == nullptr || other->IsA() != IsA()) {
    return false;
  }
  return *this == *static_cast<const GPMLDescriptor*>(other);
}
