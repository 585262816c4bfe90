// Lists of printer-resident font descriptions.
#include "framework/output/GDeviceFontList.h"

#include <new>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/StoredFields.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

// One link of the singly linked chain. It holds its own copy of a description.
struct GDeviceFontList::Node {
  explicit Node(const GDeviceFontDescription& from) : description(from) {}
  Node* next = nullptr;
  GDeviceFontDescription description;
};

namespace {

// A null table stays null. Otherwise the caller owns a clone and must delete it.
MAssociationList* CopyTable(const MAssociationList* table) {
  return table == nullptr ? nullptr : static_cast<MAssociationList*>(table->Clone());
}

// True for the same pointer, including two nulls, or for two present tables with the same key.
// False when only one table is present.
bool SameTables(const MAssociationList* a, const MAssociationList* b) {
  return a == b || (a != nullptr && b != nullptr && a->IsSameKey(b));
}

// The key is wrapped in an unsigned long object for the search. A signed value comes back with its
// bits reinterpreted, so -1 answers 4294967295. A missing table, a missing key and a value of any
// other class all answer 0, the same as a stored 0.
std::uint32_t Lookup(const MAssociationList* table, std::uint32_t key) {
  if (table == nullptr) {
    return 0;
  }
  const GPersistableULong key_object(key);
  // The const_cast is here only because FindValue is not const; the search does not change the
  // table.
  RWCollectable* value = const_cast<MAssociationList*>(table)->FindValue(&key_object);
  if (const auto* unsigned_value = dynamic_cast<const GPersistableULong*>(value)) {
    return unsigned_value->GetValue();
  }
  if (const auto* signed_value = dynamic_cast<const GPersistableLong*>(value)) {
    return static_cast<std::uint32_t>(signed_value->GetValue());
  }
  return 0;
}

}  // namespace

GDeviceFontList::GDeviceFontList(std::uint32_t key) : GBaseObject(key) {}

// Each table is cloned, so neither list deletes the other's table. Descriptions are copied in
// order. A failed allocation stops the copy and leaves a shorter list holding the leading
// descriptions.
GDeviceFontList::GDeviceFontList(const GDeviceFontList& other)
    : GBaseObject(other), stamp_(other.stamp_), first_table_(CopyTable(other.first_table_)),
      second_table_(CopyTable(other.second_table_)) {
  for (Node* node = other.descriptions_.head; node != nullptr; node = node->next) {
    if (!AppendTo(descriptions_, node->description)) {
      break;
    }
  }
}

// The descriptions are copied into a separate chain and swapped in only afterwards, so the old
// nodes are freed after the copy exists. The tables are cloned before SetFirstTable and
// SetSecondTable delete the old ones.
GDeviceFontList& GDeviceFontList::operator=(const GDeviceFontList& other) {
  if (this != &other) {
    GBaseObject::operator=(other);
    Chain copy;
    for (Node* node = other.descriptions_.head; node != nullptr; node = node->next) {
      if (!AppendTo(copy, node->description)) {
        break;
      }
    }
    TakeChain(copy);
    stamp_ = other.stamp_;
    SetFirstTable(CopyTable(other.first_table_));
    SetSecondTable(CopyTable(other.second_table_));
  }
  return *this;
}

GDeviceFontList::~GDeviceFontList() {
  Clear();
}

// The allocation uses nothrow new, so running out of memory returns false and leaves the chain
// unchanged. On an empty chain the node becomes the head; otherwise it is linked after the tail.
bool GDeviceFontList::AppendTo(Chain& chain, const GDeviceFontDescription& description) {
  Node* node = new (std::nothrow) Node(description);
  if (node == nullptr) {
    return false;
  }
  (chain.tail == nullptr ? chain.head : chain.tail->next) = node;
  chain.tail = node;
  ++chain.count;
  return true;
}

// Each node is deleted, and the chain is reset to a default Chain so that it can be reused.
void GDeviceFontList::Free(Chain& chain) {
  Node* node = chain.head;
  while (node != nullptr) {
    Node* next = node->next;
    delete node;
    node = next;
  }
  chain = Chain();
}

// std::exchange leaves the source chain empty, so no node ends up owned by two chains.
void GDeviceFontList::TakeChain(Chain& chain) {
  Free(descriptions_);
  descriptions_ = std::exchange(chain, Chain());
}

bool GDeviceFontList::Append(const GDeviceFontDescription& description) {
  return AppendTo(descriptions_, description);
}

// A linear walk from the head. Past the end it answers null. The pointer stays valid only until
// the list changes.
const GDeviceFontDescription* GDeviceFontList::DescriptionAt(std::uint32_t index) const {
  Node* node = descriptions_.head;
  for (std::uint32_t i = 0; node != nullptr && i < index; ++i) {
    node = node->next;
  }
  return node == nullptr ? nullptr : &node->description;
}

// Copies the description out. Returns 0 and leaves `out` untouched when the index is past the end.
int GDeviceFontList::GetAt(std::uint32_t index, GDeviceFontDescription& out) const {
  const GDeviceFontDescription* description = DescriptionAt(index);
  if (description == nullptr) {
    return 0;
  }
  out = *description;
  return 1;
}

// Stops at the first description for which the predicate answers nonzero and returns 1. The caller
// learns only that a match exists, not where it is.
int GDeviceFontList::FindIf(Predicate predicate, void* argument) const {
  for (Node* node = descriptions_.head; node != nullptr; node = node->next) {
    if (predicate(node->description, argument) != 0) {
      return 1;
    }
  }
  return 0;
}

// Frees the descriptions and both tables. stamp_ and the key are left unchanged.
void GDeviceFontList::Clear() {
  Free(descriptions_);
  SetFirstTable(nullptr);
  SetSecondTable(nullptr);
}

// Takes ownership of `table`. Passing the table already held does nothing, so the held table is
// never deleted out from under itself.
void GDeviceFontList::SetFirstTable(MAssociationList* table) {
  if (table != first_table_) {
    delete first_table_;
    first_table_ = table;
  }
}

void GDeviceFontList::SetSecondTable(MAssociationList* table) {
  if (table != second_table_) {
    delete second_table_;
    second_table_ = table;
  }
}

// The 16-bit key is widened before the search, so both lookups search by the same unsigned long
// key class.
std::uint32_t GDeviceFontList::LookupFirst(std::uint16_t key) const {
  return Lookup(first_table_, key);
}

std::uint32_t GDeviceFontList::LookupSecond(std::uint32_t key) const {
  return Lookup(second_table_, key);
}

VEL_DEFINE_CLASS(GDeviceFontList, GBaseObject)

bool GDeviceFontList::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& list = static_cast<const GDeviceFontList&>(*other);
  // Tables and counts are compared first. With equal counts, the loop below walks both chains to
  // their ends together.
  if (!SameTables(first_table_, list.first_table_) ||
      !SameTables(second_table_, list.second_table_) ||
      descriptions_.count != list.descriptions_.count) {
    return false;
  }
  for (Node *a = descriptions_.head, *b = list.descriptions_.head; a != nullptr && b != nullptr;
       a = a->next, b = b->next) {
    if (!a->description.IsSameKey(&b->description)) {
      return false;
    }
  }
  return true;
}

// Sizes the two table records under a sizing save table, just as Save writes them under a saving
// one. The 4 + 4 + 4 are the version, the count and the stamp.
std::uint32_t GDeviceFontList::StoredByteCount() const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  std::uint32_t size = GBaseObject::StoredByteCount() + 4 + 4 + 4;
  for (Node* node = descriptions_.head; node != nullptr; node = node->next) {
    size += node->description.StoredByteCount();
  }
  return size + RWTotalStoredSize(first_table_) + RWTotalStoredSize(second_table_);
}

template <typename Carrier>
void GDeviceFontList::Save(Carrier& carrier) const {
  // Both table writes go through this one save table, which belongs to the whole list record.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteField(carrier, kVersion);
  vel::WriteField(carrier, descriptions_.count);
  for (Node* node = descriptions_.head; node != nullptr; node = node->next) {
    // Descriptions are written inline, with no object header, so Restore reads each one back into
    // a scratch description with RestoreContents.
    node->description.SaveContents(carrier);
  }
  vel::WriteField(carrier, stamp_);
  carrier << static_cast<const RWCollectable*>(first_table_);
  carrier << static_cast<const RWCollectable*>(second_table_);
}

void GDeviceFontList::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GDeviceFontList::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// Reads one table record. A new record is owned by the list; a reference to a table read before
// is copied, so that no two lists own one table.
template <typename Carrier>
bool GDeviceFontList::RestoreTable(Carrier& carrier, MAssociationList*& table) {
  // Reads one collectable reference, with this list as the holder that must decide how to keep it.
  RWRestoredMember member(carrier, this);
  if (!vel::CarrierGood(carrier)) {
    return false;
  }
  RWCollectable* read = member.Object();
  auto* list = dynamic_cast<MAssociationList*>(read);
  // An object that is not an association list fails the carrier, and so does a reference to a
  // record still being restored.
  if ((read != nullptr && list == nullptr) || member.NamesOpenRecord()) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return false;
  }
  // An absent table (null) is accepted and leaves `table` null.
  if (list == nullptr || member.IsNew()) {
    member.Keep(RWHold::kOwns);
    table = list;
    return true;
  }
  member.Keep(RWHold::kRefuses);
  table = CopyTable(list);
  return true;
}

template <typename Carrier>
void GDeviceFontList::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  std::uint32_t version = 0;
  // The same version rule as for a description: 0 and anything newer than kVersion are refused.
  if (!vel::CarrierGood(carrier) || !vel::ReadField(carrier, version) || version == 0 ||
      version > kVersion) {
    vel::FailCarrier(carrier);
    return;
  }
  std::uint32_t count = 0;
  if (!vel::ReadField(carrier, count)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The count is untrusted: descriptions are appended as they are read.
  Chain read;
  // One scratch description is reused for every read. AppendTo copies it into a new node, so
  // earlier nodes are not affected.
  GDeviceFontDescription scratch;
  for (std::uint32_t i = 0; i < count; ++i) {
    scratch.RestoreContents(carrier);
    // On failure the partly read chain is freed. The list keeps its old descriptions, stamp and
    // tables.
    if (!vel::CarrierGood(carrier) || !AppendTo(read, scratch)) {
      Free(read);
      vel::FailCarrier(carrier);
      return;
    }
  }
  std::uint32_t stamp = 0;
  // Version 1 records carry no stamp, so it stays 0.
  if (version >= 2 && !vel::ReadField(carrier, stamp)) {
    Free(read);
    vel::FailCarrier(carrier);
    return;
  }
  // Descriptions and stamp are replaced here. The tables are dropped so that a record older than
  // version 3 ends with none.
  TakeChain(read);
  stamp_ = stamp;
  SetFirstTable(nullptr);
  SetSecondTable(nullptr);
  if (version >= 3) {
    // Each table is kept as soon as it is read, so that a failure later on finds it here
    // (ForgetRestoredMembers).
    MAssociationList* table = nullptr;
    // When a table read fails, the descriptions and stamp are already replaced and the tables stay
    // null.
    if (!RestoreTable(carrier, table)) {
      return;
    }
    SetFirstTable(table);
    // Reset so that the second read starts from null again.
    table = nullptr;
    if (!RestoreTable(carrier, table)) {
      return;
    }
    SetSecondTable(table);
  }
}

void GDeviceFontList::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GDeviceFontList::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Deletes whatever tables the list holds, including one kept by a restore that stopped partway,
// before the root part does its own.
void GDeviceFontList::ForgetRestoredMembers() {
  SetFirstTable(nullptr);
  SetSecondTable(nullptr);
  GBaseObject::ForgetRestoredMembers();
}
