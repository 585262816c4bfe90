// GBaseObject: identity, serial numbers, the leaf's answers to the root operations, deep copy and
// the root part of every stored framework object.
#include "framework/core/GBaseObject.h"

#include <atomic>
#include <functional>
#include <new>
#include <type_traits>

#include "framework/core/BlockPool.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/core/MPersistentComposite.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// The process-wide object counter: serial numbers are handed out from it in blocks, one block at
// a time to each thread, and a thread numbers its objects from its block in order, so the first
// object gets 1 and the objects of a program that makes them on one thread are numbered 1, 2, 3...
// The counter is atomic, so objects made on several threads never share a serial number (serial
// numbers are record keys); a thread's own block is its alone and costs no atomic operation per
// object (a job makes several objects a page). Numbers left in the block of a thread that ends
// are never used.
constexpr std::uint32_t kSerialBlock = 64;
// Holds the first number of the next block: the first thread's block is 1 to 64, the next block
// taken is 65 to 128.
constinit std::atomic<std::uint32_t> g_object_counter{0};

struct SerialBlock {
  // Equal to end when the block is used up, which also holds for the zeroed block a thread starts
  // with.
  std::uint32_t next = 0;  // the last number handed out
  std::uint32_t end = 0;   // the last number of the block
};
// Each thread starts at 0 and 0, so its first object takes a fresh block.
constinit thread_local SerialBlock t_serials;

std::uint32_t NextSerialNumber() {
  SerialBlock& block = t_serials;
  if (block.next == block.end) {
    // Relaxed ordering is enough: only the counter's own uniqueness is needed, no other data is
    // published through it.
    block.next = g_object_counter.fetch_add(kSerialBlock, std::memory_order_relaxed);
    block.end = block.next + kSerialBlock;
  }
  return ++block.next;
}

// A new composite holding `object`, for the find-all operations of a leaf.
GBaseObject* CompositeOf(const GBaseObject* object) {
  // Null when memory is short; the caller then gets null as if nothing matched.
  auto* composite = new (std::nothrow) MPersistentComposite;
  if (composite != nullptr) {
    composite->Add(const_cast<GBaseObject*>(object));
    // Add may refuse the object; an empty result is deleted so the caller gets null rather than an
    // empty composite.
    if (composite->Count() == 0) {
      delete composite;
      return nullptr;
    }
  }
  return composite;
}

}  // namespace

void* GBaseObject::operator new(std::size_t size) {
  // Objects come from the block pool; this form throws when no block can be had.
  return vel::TakeBlockOrThrow(size);
}

void* GBaseObject::operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return vel::TakeBlock(size);
}

void GBaseObject::operator delete(void* block, std::size_t size) noexcept {
  // The block goes back to the pool together with its size, which the pool keeps by.
  vel::KeepBlock(block, size);
}

void GBaseObject::operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  ::operator delete(block);
}

// Every new object takes the next number of its thread's block.
GBaseObject::GBaseObject() : serial_(NextSerialNumber()) {}

// Drawn from the same per-thread block, so a number taken here is never given to an object too.
std::uint32_t GBaseObject::TakeSerialNumber() {
  return NextSerialNumber();
}

GBaseObject::GBaseObject(std::uint32_t key) : key_(key), serial_(NextSerialNumber()) {}

// A copy shares the original's serial number and takes none from the counter.
GBaseObject::GBaseObject(const GBaseObject& other)
    : RWCollectable(other), key_(other.key_), serial_(other.serial_) {}

GBaseObject& GBaseObject::operator=(const GBaseObject& other) {
  // Self-assignment is skipped; only key and serial number are copied.
  if (this != &other) {
    key_ = other.key_;
    serial_ = other.serial_;
  }
  return *this;
}

std::uint32_t GBaseObject::StoredByteCount() const {
  // The 12 covers the class version word, key and serial number, four bytes each in the binary
  // file form.
  return RWCollectable::StoredByteCount() + 12;
}

int GBaseObject::Compare(const RWCollectable* other) const {
  if (other == this) {
    return 0;
  }
  // Objects are ordered by address; std::less gives a total order even for unrelated pointers, and
  // only the object itself compares equal.
  return std::less<const void*>()(this, other) ? -1 : 1;
}

std::uint32_t GBaseObject::Hash() const {
  // The hash is the key value.
  return *Key();
}

bool GBaseObject::IsEqual(const RWCollectable* other) const {
  const auto* object = dynamic_cast<const GBaseObject*>(other);
  // Equal means a framework object of the same class whose IsSameKey holds.
  return object != nullptr && object->IsA() == IsA() && IsSameKey(object);
}

template <typename Carrier>
void GBaseObject::Restore(Carrier& carrier) {
  // The collectable part is read first, then the version word, then key and serial number, in the
  // order SaveContents writes them.
  RWCollectable::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint32_t key = 0;
  std::uint32_t serial = 0;
  // The binary file holds 32-bit fields; the stream holds unsigned long values that are narrowed
  // back to 32 bits.
  if constexpr (std::is_same_v<Carrier, RWBinaryFile>) {
    if (!carrier.Read(key) || !carrier.Read(serial)) {
      return;
    }
  } else {
    unsigned long stored_key = 0;
    unsigned long stored_serial = 0;
    carrier.Get(stored_key);
    carrier.Get(stored_serial);
    if (carrier.Good() == 0) {
      return;
    }
    key = static_cast<std::uint32_t>(stored_key);
    serial = static_cast<std::uint32_t>(stored_serial);
  }
  // Assigned only after both reads succeeded, so a failed read leaves key and serial number
  // unchanged.
  key_ = key;
  serial_ = serial;
}

void GBaseObject::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBaseObject::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBaseObject::SaveContents(RWVirtualOutStream& stream) const {
  RWCollectable::SaveContents(stream);
  vel::WriteClassVersion(stream);
  stream.Put(static_cast<unsigned long>(key_));
  stream.Put(static_cast<unsigned long>(serial_));
}

void GBaseObject::SaveContents(RWBinaryFile& file) const {
  RWCollectable::SaveContents(file);
  vel::WriteClassVersion(file);
  (void)file.Write(static_cast<unsigned int>(key_));
  (void)file.Write(static_cast<unsigned int>(serial_));
}

bool GBaseObject::IsKindOf(RWClassID id) const {
  // The root is a kind only of its own class id; subclasses answer for theirs.
  return id == vel::classid::kGBaseObject;
}

// A leaf holds no children: the edits do nothing, removals answer null and replacements answer 0.
void GBaseObject::Add(GBaseObject* /*object*/) {}

void GBaseObject::Prepend(GBaseObject* /*object*/) {}

GBaseObject* GBaseObject::RemoveObject(const GBaseObject* /*object*/) {
  return nullptr;
}

GBaseObject* GBaseObject::RemoveByKey(std::uint32_t /*key*/) {
  return nullptr;
}

GBaseObject* GBaseObject::RemoveByClassId(RWClassID /*id*/) {
  return nullptr;
}

int GBaseObject::ReplaceByKey(std::uint32_t /*key*/, const GBaseObject* /*object*/) {
  return 0;
}

int GBaseObject::ReplaceByClassId(RWClassID /*id*/, const GBaseObject* /*object*/) {
  return 0;
}

int GBaseObject::ReplaceEqual(const GBaseObject* /*object*/, const GBaseObject* /*replacement*/) {
  return 0;
}

int GBaseObject::ReplaceKindOf(RWClassID /*id*/, const GBaseObject* /*object*/) {
  return 0;
}

void GBaseObject::AddRef(const GCountedPtr& /*reference*/) {}

void GBaseObject::PrependRef(const GCountedPtr& /*reference*/) {}

GCountedPtr GBaseObject::RemoveRefEqual(const GBaseObject* /*object*/) {
  return EmptyRef();
}

GCountedPtr GBaseObject::RemoveRefByKey(std::uint32_t /*key*/) {
  return EmptyRef();
}

GCountedPtr GBaseObject::RemoveRefByClassId(RWClassID /*id*/) {
  return EmptyRef();
}

int GBaseObject::ReplaceRefByKey(std::uint32_t /*key*/, const GCountedPtr& /*reference*/) {
  return 0;
}

int GBaseObject::ReplaceRefByClassId(RWClassID /*id*/, const GCountedPtr& /*reference*/) {
  return 0;
}

void GBaseObject::Clear() {}

GBaseObject* GBaseObject::FindByKey(std::uint32_t key) const {
  // A leaf's finds answer the leaf itself when it matches.
  return key_ == key ? const_cast<GBaseObject*>(this) : nullptr;
}

GBaseObject* GBaseObject::FindByClassId(RWClassID id) const {
  return IsA() == id ? const_cast<GBaseObject*>(this) : nullptr;
}

GBaseObject* GBaseObject::FindEqual(const GBaseObject* object) const {
  return IsSameKey(object) ? const_cast<GBaseObject*>(this) : nullptr;
}

GBaseObject* GBaseObject::FindKindOf(RWClassID id) const {
  return IsKindOf(id) ? const_cast<GBaseObject*>(this) : nullptr;
}

GBaseObject* GBaseObject::CollectByClassId(RWClassID id, GBaseObject* collection) const {
  // A null collection is answered as null and nothing is added.
  if (collection != nullptr && IsA() == id) {
    collection->Add(const_cast<GBaseObject*>(this));
  }
  return collection;
}

GBaseObject* GBaseObject::CollectByKey(std::uint32_t key, GBaseObject* collection) const {
  if (collection != nullptr && *Key() == key) {
    collection->Add(const_cast<GBaseObject*>(this));
  }
  return collection;
}

GBaseObject* GBaseObject::FindAllByKey(std::uint32_t key) const {
  // A match answers a new composite owned by the caller that holds this leaf.
  return *Key() == key ? CompositeOf(this) : nullptr;
}

GBaseObject* GBaseObject::FindAllByClassId(RWClassID id) const {
  return IsA() == id ? CompositeOf(this) : nullptr;
}

GBaseObject* GBaseObject::CollectKindOf(RWClassID id, GBaseObject* collection) const {
  if (collection != nullptr && IsKindOf(id)) {
    collection->Add(const_cast<GBaseObject*>(this));
  }
  return collection;
}

GBaseObject* GBaseObject::FindAllKindOf(RWClassID id) const {
  return IsKindOf(id) ? CompositeOf(this) : nullptr;
}

GCountedPtr GBaseObject::GetRefByKey(std::uint32_t key) {
  return *Key() == key ? GCountedPtr(this) : EmptyRef();
}

GCountedPtr GBaseObject::GetRefByClassId(RWClassID id) {
  return IsA() == id ? GCountedPtr(this) : EmptyRef();
}

GCountedPtr GBaseObject::GetRefEqual(const GBaseObject* object) {
  return IsSameKey(object) ? GCountedPtr(this) : EmptyRef();
}

const GBaseObject* GBaseObject::AsComposite() const {
  return nullptr;
}

const std::uint32_t* GBaseObject::Key() const {
  return &key_;
}

std::uint32_t GBaseObject::SerialNumber() const {
  return serial_;
}

std::uint32_t GBaseObject::Count() const {
  // A leaf counts as one object.
  return 1;
}

std::uint32_t GBaseObject::TotalCount() const {
  return 1;
}

GIterator* GBaseObject::CreateIterator() const {
  // Null when memory is short; the iterator yields no children.
  return new (std::nothrow) GNullIterator;
}

RWClassID GBaseObject::CategoryId() const {
  // Unless a subclass answers otherwise, the category is the class id.
  return IsA();
}

GBaseObject* GBaseObject::DeepCopy() const {
  // A leaf is copied with Clone; a composite is rebuilt from a new empty instance of its class
  // with the key copied.
  if (AsComposite() == nullptr) {
    return dynamic_cast<GBaseObject*>(Clone());
  }
  RWCollectable* made = CreateInstance();
  auto* copy = dynamic_cast<GBaseObject*>(made);
  if (copy == nullptr) {
    delete made;
    return nullptr;
  }
  copy->key_ = *Key();
  GIterator* iterator = CreateIterator();
  if (iterator == nullptr) {
    delete copy;
    return nullptr;
  }
  // Advance comes before Current, as the iterator starts before the first child.
  while (iterator->Advance() != 0) {
    const GBaseObject* child = iterator->Current();
    if (child == nullptr) {
      continue;
    }
    GBaseObject* child_copy = child->DeepCopy();
    // A failed child copy deletes the iterator and the partial copy and answers null.
    if (child_copy == nullptr) {
      delete iterator;
      delete copy;
      return nullptr;
    }
    copy->Add(child_copy);
  }
  delete iterator;
  return copy;
}

bool GBaseObject::IsFrameworkObject(const RWCollectable* object) {
  return dynamic_cast<const GBaseObject*>(object) != nullptr;
}

namespace vel {

void DestroyRefused(GBaseObject* object, bool held_here) {
  // Deleted only when the caller's container does not hold it and no counted reference does.
  if (object != nullptr && !held_here && object->References() == RWRefCounted::kNoHolder) {
    delete object;
  }
}

bool CarrierGood(const RWVirtualInStream& stream) {
  return stream.Good() != 0;
}

bool CarrierGood(const RWBinaryFile& file) {
  // Good means neither at end of file nor in error.
  return !file.Eof() && !file.Error();
}

void FailCarrier(RWVirtualInStream& stream) {
  // The fail bit is added to the status bits already set.
  stream.SetStatus(stream.Status() | kRWStreamFail);
}

void FailCarrier(RWBinaryFile& file) {
  file.SetError();
}

}  // namespace vel
