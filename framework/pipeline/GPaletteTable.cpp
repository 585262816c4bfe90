// GPaletteTable and its colour vector.
#include "framework/pipeline/GPaletteTable.h"

#include <algorithm>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/pipeline/GColor.h"
#include "framework/pipeline/GRGBColor.h"
#include "rw/RWError.h"
#include "rw/rwstore.h"

namespace {

// Two nulls count as equal and a single null as unequal. Otherwise the colours' own key test
// decides, not their addresses.
bool SameColor(const GColor* a, const GColor* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->IsSameKey(b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GColorPointerVector

std::uint32_t GColorPointerVector::index(const GColor* color) const {
  // A linear search that returns the first entry equal by key, so a distinct object with the same
  // colour is found too; kNotFound when none matches.
  for (std::uint32_t i = 0; i < entries(); ++i) {
    if (SameColor(entries_[i], color)) {
      return i;
    }
  }
  return kNotFound;
}

void GColorPointerVector::insert(GColor* color) {
  // Grows the capacity by kGrowth at a time rather than leaving it to the vector's own growth.
  if (entries_.size() == entries_.capacity()) {
    entries_.reserve(entries_.capacity() + kGrowth);
  }
  entries_.push_back(color);
}

std::uint32_t GColorPointerVector::occurrencesOf(const GColor* color) const {
  return static_cast<std::uint32_t>(std::count_if(
      entries_.begin(), entries_.end(), [color](const GColor* e) { return SameColor(e, color); }));
}

// Only the first match is taken out, and the colour object is not deleted: freeing it is up to
// whoever owns it.
bool GColorPointerVector::remove(const GColor* color) {
  const std::uint32_t i = index(color);
  if (i == kNotFound) {
    return false;
  }
  entries_.erase(entries_.begin() + i);
  return true;
}

std::uint32_t GColorPointerVector::removeAll(const GColor* color) {
  const auto before = entries_.size();
  // Removes every entry equal by key and returns how many went, from the size before and after.
  std::erase_if(entries_, [color](const GColor* e) { return SameColor(e, color); });
  return static_cast<std::uint32_t>(before - entries_.size());
}

void GColorPointerVector::clearAndReshape() {
  // Swapping with a fresh vector gives back the old storage and resets the capacity to kGrowth,
  // which clearing alone would not.
  std::vector<GColor*> fresh;
  fresh.reserve(kGrowth);
  entries_.swap(fresh);
}

// ---------------------------------------------------------------------------------------------
// GPaletteTable

GPaletteTable::GPaletteTable() {
  // The default palette is two opaque greys, white (255) first, then black (0). An allocation that
  // fails is skipped, so the table may end up with fewer than two entries.
  for (std::uint8_t level : {std::uint8_t{255}, std::uint8_t{0}}) {
    auto* color = new (std::nothrow) GRGBColor(level, level, level, 255);
    if (color != nullptr) {
      entries_.insert(color);
    }
  }
}

// Deep copy: each colour is cloned, and null entries are dropped.
GPaletteTable::GPaletteTable(const GColorPointerVector& colors) {
  CopyEntries(colors);
}

GPaletteTable::GPaletteTable(const GPaletteTable& other) : GBaseObject(other) {
  CopyEntries(other.entries_);
}

GPaletteTable& GPaletteTable::operator=(const GPaletteTable& other) {
  if (this == &other) {
    return *this;
  }
  GBaseObject::operator=(other);
  // The old colours are freed before the copy, since the table owns every entry.
  DeleteEntries();
  CopyEntries(other.entries_);
  return *this;
}

GPaletteTable::~GPaletteTable() {
  DeleteEntries();
}

void GPaletteTable::DeleteEntries() {
  for (std::uint32_t i = 0; i < entries_.entries(); ++i) {
    delete entries_[i];
  }
  entries_.clearAndReshape();
}

void GPaletteTable::CopyEntries(const GColorPointerVector& colors) {
  for (std::uint32_t i = 0; i < colors.entries(); ++i) {
    const GColor* color = colors[i];
    if (color == nullptr) {
      continue;
    }
    // A colour whose clone fails is skipped, so the copy can be shorter than the source; Clone
    // relies on that.
    auto* copy = dynamic_cast<GColor*>(color->Clone());
    if (copy != nullptr) {
      entries_.insert(copy);
    }
  }
}

void GPaletteTable::Append(GColor* color) {
  if (color != nullptr) {
    // The table takes ownership of the colour. Null is ignored.
    entries_.insert(color);
  }
}

const GColor* GPaletteTable::GetEntry(std::uint32_t i) const {
  if (i >= entries_.entries()) {
    // Out of range raises an index error, and null is returned if that call comes back.
    RWRaiseIndex(i, entries_.entries());
    return nullptr;
  }
  return entries_[i];
}

VEL_DEFINE_CLASS_KINDS(GPaletteTable, GBaseObject)

RWCollectable* GPaletteTable::Create() {
  return new (std::nothrow) GPaletteTable;
}

RWCollectable* GPaletteTable::CreateInstance() const {
  return Create();
}

RWCollectable* GPaletteTable::Clone() const {
  auto* copy = new (std::nothrow) GPaletteTable(*this);
  // A copy with fewer entries means some colour failed to clone. For example, with a source of 2
  // and one failed clone the copy has 1, so it is deleted and Clone gives null.
  if (copy != nullptr && copy->GetCount() != GetCount()) {
    delete copy;
    return nullptr;
  }
  return copy;
}

std::uint32_t GPaletteTable::StoredByteCount() const {
  // The 8 is the version word and the u32 count, followed by each colour's full stored size.
  std::uint32_t size = GBaseObject::StoredByteCount() + 8;
  for (std::uint32_t i = 0; i < entries_.entries(); ++i) {
    size += RWTotalStoredSize(entries_[i]);
  }
  return size;
}

bool GPaletteTable::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The classes must match exactly, and then the entries are compared pairwise in order, so the
  // same colours in another order differ.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& that = *static_cast<const GPaletteTable*>(other);
  if (GetCount() != that.GetCount()) {
    return false;
  }
  for (std::uint32_t i = 0; i < GetCount(); ++i) {
    if (!SameColor(entries_[i], that.entries_[i])) {
      return false;
    }
  }
  return true;
}

template <typename Carrier>
void GPaletteTable::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // A bad carrier or version word returns before the old entries are touched.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The old colours are freed before the count is read, so a failure from here on leaves an empty
  // or partly filled table.
  DeleteEntries();
  std::uint32_t count = 0;
  if (!vel::ReadField(carrier, count)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The count is not trusted: entries are appended as they arrive, so a count beyond the record
  // ends at its first missing entry having allocated only what was read.
  for (std::uint32_t i = 0; i < count; ++i) {
    RWRestoredMember member(carrier, nullptr);
    RWCollectable* read = member.Object();
    auto* color = dynamic_cast<GColor*>(read);
    // The table owns its colours: a colour read before would get two owners.
    if (!vel::CarrierGood(carrier) || (read != nullptr && (color == nullptr || !member.IsNew()))) {
      member.Keep(RWHold::kRefuses);
      vel::FailCarrier(carrier);
      return;
    }
    // A stored null is accepted but not kept, so the restored table can be shorter than the count.
    if (color == nullptr) {
      member.Keep(RWHold::kRefuses);
      continue;
    }
    member.Keep(RWHold::kOwns);
    entries_.insert(color);
  }
}

void GPaletteTable::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPaletteTable::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

template <typename Carrier>
void GPaletteTable::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  // Order: the base part, the version word, the count, then each colour as an object record;
  // Restore reads them in the same order.
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, entries_.entries());
  for (std::uint32_t i = 0; i < entries_.entries(); ++i) {
    carrier << static_cast<const RWCollectable*>(entries_[i]);
  }
}

void GPaletteTable::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPaletteTable::SaveContents(RWBinaryFile& file) const {
  Save(file);
}
