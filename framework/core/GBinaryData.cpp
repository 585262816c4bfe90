// GBinaryData: the block, its ownership and its stored form.
#include "framework/core/GBinaryData.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredBytes.h"
#include "framework/core/StoredFields.h"

GBinaryData::GBinaryData(const GBinaryData& other) : GBaseObject(other) {
  // An empty source copies no block; a failed allocation also leaves the copy empty, without an
  // exception.
  if (other.StoredSize() == 0) {
    return;
  }
  data_ = new (std::nothrow) std::uint8_t[other.size_];
  if (data_ == nullptr) {
    return;
  }
  std::memcpy(data_, other.data_, other.size_);
  size_ = other.size_;
  // The copy always owns its block, whatever the source's owns_ was.
  owns_ = 1;
  allocated_ = true;
}

GBinaryData::~GBinaryData() {
  Free();
}

VEL_DEFINE_CLASS(GBinaryData, GBaseObject)

void GBinaryData::Free() {
  // A block this object allocated itself (by copy or restore) is deleted even when owns_ is 0,
  // e.g. one restored with a stored owns of 0.
  if (owns_ != 0 || allocated_) {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  owns_ = 0;
  allocated_ = false;
}

void GBinaryData::SetData(std::uint8_t* data, std::uint32_t size, std::int32_t owns) {
  if (data == data_) {
    // The block already held: only the bookkeeping changes.
    size_ = size;
    owns_ = owns;
    return;
  }
  // Another block: the old one is released by Free's rules first, and since allocated_ ends false,
  // the new block is deleted later only when owns is nonzero.
  Free();
  data_ = data;
  size_ = size;
  owns_ = owns;
}

// The block goes to the caller without being freed; the object is empty afterwards.
std::uint8_t* GBinaryData::Detach() {
  std::uint8_t* data = data_;
  data_ = nullptr;
  size_ = 0;
  owns_ = 0;
  allocated_ = false;
  return data;
}

std::uint32_t GBinaryData::StoredByteCount() const {
  // 12 covers the version word, the size field and the owns field, 4 bytes each, plus StoredSize
  // bytes of data.
  return GBaseObject::StoredByteCount() + StoredSize() + 12;
}

template <typename Carrier>
void GBinaryData::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Freed before the fields are read, so a failed read leaves the object empty rather than holding
  // the old block.
  Free();
  std::uint32_t size = 0;
  std::int32_t owns = 0;
  if (!vel::ReadField(carrier, size) || !vel::ReadField(carrier, owns)) {
    vel::FailCarrier(carrier);
    return;
  }
  std::uint8_t* block = nullptr;
  if (vel::ReadStoredBytes(carrier, size, block) != vel::StoredBytesResult::kRead) {
    return;  // a failed carrier, or no memory: the object stays empty
  }
  data_ = block;
  size_ = size;
  owns_ = owns;
  // A zero-size record may give no block; allocated_ stays false then.
  allocated_ = block != nullptr;
}

void GBinaryData::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBinaryData::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBinaryData::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  // The size field written is StoredSize, and the restore reads exactly that many bytes back.
  vel::WriteField(stream, StoredSize());
  vel::WriteField(stream, owns_);
  if (StoredSize() != 0) {
    stream.Put(data_, size_);
  }
}

void GBinaryData::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  vel::WriteField(file, StoredSize());
  vel::WriteField(file, owns_);
  if (StoredSize() != 0) {
    (void)file.Write(data_, size_);
  }
}

bool GBinaryData::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& binary = static_cast<const GBinaryData&>(*other);
  if (binary.size_ != size_) {
    return false;
  }
  // owns_ is not compared; two empty blocks, or blocks of equal size at one address, match without
  // a byte comparison.
  if (binary.data_ == data_ || size_ == 0) {
    return true;
  }
  return binary.data_ != nullptr && data_ != nullptr &&
         std::memcmp(binary.data_, data_, size_) == 0;
}
