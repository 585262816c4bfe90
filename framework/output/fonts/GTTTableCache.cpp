// GTTTableCache.
#include "framework/output/fonts/GTTTableCache.h"

#include <cstring>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredBytes.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/GMemoryBlock.h"

// Frees every slot's bytes through FreeSlots.
GTTTableCache::~GTTTableCache() {
  FreeSlots();
}

// Deletes each slot's bytes, resets the slot to unloaded with size 0, and zeroes the count.
// Restore calls it only after every stored slot was read, so a failed restore leaves the old
// tables in place.
void GTTTableCache::FreeSlots() {
  for (Slot& slot : slots_) {
    delete[] slot.data;
    slot = Slot{};
  }
  count_ = 0;
}

VEL_DEFINE_CLASS(GTTTableCache, GBaseObject)

int GTTTableCache::SetTable(std::uint32_t index, GMemoryBlock* block) {
  // SetTable takes the block in every case: it is deleted on a bad index and after its bytes are
  // taken. It answers 1 only for a slot that was not loaded before, so callers can count new
  // entries.
  if (block == nullptr) {
    return 0;
  }
  if (index >= kSlots) {
    delete block;
    return 0;
  }
  const std::uint32_t size = block->GetSize();
  // An empty block keeps no bytes: the slot is loaded with size 0 and null data, which GetTable
  // turns back into an empty block.
  std::uint8_t* data = size == 0 ? nullptr : block->TakeData();
  delete block;
  // When the bytes cannot be taken, the slot keeps its old contents.
  if (size != 0 && data == nullptr) {
    return 0;
  }
  Slot& slot = slots_[index];
  const bool was_loaded = slot.loaded;
  delete[] slot.data;
  slot.loaded = true;
  slot.size = size;
  slot.data = data;
  // Replacing a loaded slot frees its old bytes but adds no entry, so it answers 0.
  if (was_loaded) {
    return 0;
  }
  ++count_;
  return 1;
}

GMemoryBlock* GTTTableCache::GetTable(std::uint32_t index) const {
  // A null answer means an unloaded or out-of-range slot, or a block that could not be allocated.
  if (!IsLoaded(index)) {
    return nullptr;
  }
  const Slot& slot = slots_[index];
  if (slot.size == 0) {
    return new (std::nothrow) GMemoryBlock(nullptr, 0, true);
  }
  return new (std::nothrow) GMemoryBlock(slot.data, slot.size, false);
}

// Only slots loaded in the other cache and empty here move. A slot loaded in both stays in the
// other cache. Both counts change by the number moved, which is the answer.
std::uint32_t GTTTableCache::Absorb(GTTTableCache& other) {
  if (&other == this) {
    return 0;
  }
  std::uint32_t moved = 0;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    if (!other.slots_[i].loaded || slots_[i].loaded) {
      continue;
    }
    slots_[i] = other.slots_[i];
    // Clearing the other slot leaves its bytes with this cache alone, so neither cache deletes
    // them twice.
    other.slots_[i] = Slot{};
    --other.count_;
    ++count_;
    ++moved;
  }
  return moved;
}

bool GTTTableCache::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto* that = static_cast<const GTTTableCache*>(other);
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    const Slot& a = slots_[i];
    const Slot& b = that->slots_[i];
    // Slots are equal only when their loaded flags, sizes and bytes all match. Two empty loaded
    // slots are equal without comparing bytes.
    if (a.loaded != b.loaded || a.size != b.size ||
        (a.size != 0 && std::memcmp(a.data, b.data, a.size) != 0)) {
      return false;
    }
  }
  return true;
}

std::uint32_t GTTTableCache::StoredByteCount() const {
  // The 9 covers the version, the slot-count byte and the count word, and each slot adds a 4-byte
  // state word. For example, loaded slots of 100 and 0 bytes add 104 + 4 more.
  std::uint32_t size = GBaseObject::StoredByteCount() + 9 + 4 * kSlots;
  for (const Slot& slot : slots_) {
    if (slot.loaded) {
      size += 4 + slot.size;
    }
  }
  return size;
}

template <typename Carrier>
void GTTTableCache::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteByte(carrier, static_cast<std::uint8_t>(kSlots));
  vel::WriteField(carrier, count_);
  for (const Slot& slot : slots_) {
    // Restore reads these fields in this order: a state of 1 is followed by the size and the
    // bytes.
    vel::WriteField(carrier, static_cast<std::int32_t>(slot.loaded ? 1 : 0));
    if (slot.loaded) {
      vel::WriteField(carrier, slot.size);
      vel::WriteBytes(carrier, slot.data, slot.size);
    }
  }
}

template <typename Carrier>
void GTTTableCache::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint8_t slot_count = 0;
  std::uint32_t stored_count = 0;
  if (!vel::ReadByte(carrier, slot_count) || !vel::ReadField(carrier, stored_count) ||
      slot_count > kSlots) {
    vel::FailCarrier(carrier);
    return;
  }
  // The slots are read aside and take the cache's place only when all of them could be read.
  Slot read[kSlots];
  auto discard = [&read] {
    for (Slot& slot : read) {
      delete[] slot.data;
    }
  };
  std::uint32_t loaded = 0;
  for (std::uint32_t i = 0; i < slot_count; ++i) {
    std::int32_t state = 0;
    if (!vel::ReadField(carrier, state)) {
      discard();
      vel::FailCarrier(carrier);
      return;
    }
    // Any state other than 1 marks an unloaded slot, and no size follows it.
    if (state != 1) {
      continue;
    }
    std::uint32_t size = 0;
    if (!vel::ReadField(carrier, size)) {
      discard();
      vel::FailCarrier(carrier);
      return;
    }
    std::uint8_t* data = nullptr;
    const vel::StoredBytesResult result = vel::ReadStoredBytes(carrier, size, data);
    // The slots read so far are discarded and the cache is left as it was.
    if (result == vel::StoredBytesResult::kFailed) {
      discard();
      return;
    }
    if (result == vel::StoredBytesResult::kNoMemory) {
      continue;  // the table is read again from the font when it is needed
    }
    read[i] = Slot{true, size, data};
    ++loaded;
  }
  // The old bytes are freed only here, after all stored slots were read.
  FreeSlots();
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    slots_[i] = read[i];
  }
  // The count is what was read, whatever the stored word said.
  count_ = loaded;
}

void GTTTableCache::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTTableCache::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTTableCache::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GTTTableCache::SaveContents(RWBinaryFile& file) const {
  Save(file);
}
