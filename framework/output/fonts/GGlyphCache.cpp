// GGlyphCache and GGlyphCacheNode.
#include "framework/output/fonts/GGlyphCache.h"

#include <cstring>
#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredBytes.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/pipeline/HeldRecord.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

// ---------------------------------------------------------------------------------------------
// GGlyphCacheNode

GGlyphCacheNode::GGlyphCacheNode(GMemoryBlock* block) {
  if (block == nullptr) {
    return;
  }
  // The block's bytes are taken rather than copied and the block is deleted. A zero-size block
  // yields no data, and size_ is 0 whenever data_ is null.
  const std::uint32_t size = block->GetSize();
  data_ = size == 0 ? nullptr : block->TakeData();
  size_ = data_ == nullptr ? 0 : size;
  delete block;
}

GGlyphCacheNode::GGlyphCacheNode(const GGlyphCacheNode& other)
    : GBaseObject(other), data_(vel::CopyBytes(other.data_, other.size_)) {
  // If the copy yields null, the size is 0, keeping size_ and data_ consistent.
  size_ = data_ == nullptr ? 0 : other.size_;
}

GGlyphCacheNode::~GGlyphCacheNode() {
  delete[] data_;
}

VEL_DEFINE_CLASS(GGlyphCacheNode, GBaseObject)

bool GGlyphCacheNode::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto* that = static_cast<const GGlyphCacheNode*>(other);
  // Nodes match on size and bytes; a size of 0 skips memcmp so it is never handed null pointers.
  return size_ == that->size_ && (size_ == 0 || std::memcmp(data_, that->data_, size_) == 0);
}

GMemoryBlock* GGlyphCacheNode::GetData() const {
  // Returns a new block over the node's data, or null when memory is short.
  return new (std::nothrow) GMemoryBlock(data_, size_, false);
}

std::uint32_t GGlyphCacheNode::StoredByteCount() const {
  // A fixed 8 bytes plus the data bytes.
  return GBaseObject::StoredByteCount() + 8 + size_;
}

template <typename Carrier>
void GGlyphCacheNode::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The size is written before the bytes so that Restore knows how many to read.
  vel::WriteField(carrier, size_);
  vel::WriteBytes(carrier, data_, size_);
}

template <typename Carrier>
void GGlyphCacheNode::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint32_t size = 0;
  if (!vel::ReadField(carrier, size)) {
    vel::FailCarrier(carrier);
    return;
  }
  std::uint8_t* data = nullptr;
  if (vel::ReadStoredBytes(carrier, size, data) != vel::StoredBytesResult::kRead) {
    return;
  }
  // The old bytes are replaced only after the new ones were read whole.
  delete[] data_;
  data_ = data;
  size_ = data == nullptr ? 0 : size;
}

void GGlyphCacheNode::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GGlyphCacheNode::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GGlyphCacheNode::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GGlyphCacheNode::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// ---------------------------------------------------------------------------------------------
// GGlyphCache

GGlyphCache::~GGlyphCache() {
  FreePages(pages_);
}

// Static so that Restore can also free its side array. Each freed slot is set to null, so a second
// call frees nothing twice.
void GGlyphCache::FreePages(Page** pages) {
  for (std::uint32_t p = 0; p < kPages; ++p) {
    if (pages[p] == nullptr) {
      continue;
    }
    for (GGlyphCacheNode* node : pages[p]->entries) {
      delete node;
    }
    delete pages[p];
    pages[p] = nullptr;
  }
}

void GGlyphCache::ForgetRestoredMembers() {
  FreePages(pages_);
  // The count is reset along with the pages.
  count_ = 0;
}

VEL_DEFINE_CLASS(GGlyphCache, GBaseObject)

int GGlyphCache::Insert(std::uint16_t glyph, GGlyphCacheNode* node) {
  if (node == nullptr) {
    return 0;
  }
  Page*& page = pages_[glyph >> 8];
  if (page == nullptr) {
    page = new (std::nothrow) Page;
    if (page == nullptr) {
      delete node;
      return 0;
    }
  }
  GGlyphCacheNode*& entry = page->entries[glyph & 0xFF];
  // Re-inserting the very same node must not delete it.
  if (entry == node) {
    return 0;
  }
  const bool replaced = entry != nullptr;
  delete entry;
  entry = node;
  if (replaced) {
    return 0;
  }
  ++count_;
  return 1;
}

GGlyphCacheNode* GGlyphCache::Find(std::uint16_t glyph) const {
  const Page* page = pages_[glyph >> 8];
  return page == nullptr ? nullptr : page->entries[glyph & 0xFF];
}

// Moves the nodes whose glyphs this cache lacks; glyphs held by both stay in `other`. A failed
// Insert has already deleted the node, so `other`'s slot is cleared and its count lowered in that
// case too. Returns the number of nodes moved.
std::uint32_t GGlyphCache::Absorb(GGlyphCache& other) {
  if (&other == this) {
    return 0;
  }
  std::uint32_t moved = 0;
  for (std::uint32_t p = 0; p < kPages; ++p) {
    Page* from = other.pages_[p];
    if (from == nullptr) {
      continue;
    }
    for (std::uint32_t e = 0; e < kEntriesPerPage; ++e) {
      GGlyphCacheNode*& node = from->entries[e];
      // `p << 8 | e` rebuilds the glyph from the page and entry indexes.
      if (node == nullptr || Find(static_cast<std::uint16_t>(p << 8 | e)) != nullptr) {
        continue;
      }
      if (Insert(static_cast<std::uint16_t>(p << 8 | e), node) == 1) {
        ++moved;
        node = nullptr;
        --other.count_;
      } else {
        node = nullptr;  // Insert freed it: no page could be made
        --other.count_;
      }
    }
  }
  return moved;
}

bool GGlyphCache::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto* that = static_cast<const GGlyphCache*>(other);
  for (std::uint32_t p = 0; p < kPages; ++p) {
    const Page* a = pages_[p];
    const Page* b = that->pages_[p];
    // The page layout counts as well: Absorb can leave a page with no nodes, and such a page does
    // not match an absent one.
    if ((a == nullptr) != (b == nullptr)) {
      return false;
    }
    if (a == nullptr) {
      continue;
    }
    for (std::uint32_t e = 0; e < kEntriesPerPage; ++e) {
      const GGlyphCacheNode* x = a->entries[e];
      const GGlyphCacheNode* y = b->entries[e];
      if ((x == nullptr) != (y == nullptr) || (x != nullptr && !x->IsSameKey(y))) {
        return false;
      }
    }
  }
  return true;
}

std::uint32_t GGlyphCache::StoredByteCount() const {
  // One size pass for all nodes, as their save shares one table.
  RWSaveTableScope scope(RWSaveTable::Purpose::kSize);
  // The base size plus 12 header bytes and a 4-byte flag per page, then a 4-byte flag per entry of
  // each present page and each node's stored size.
  std::uint32_t size = GBaseObject::StoredByteCount() + 12 + 4 * kPages;
  for (const Page* page : pages_) {
    if (page == nullptr) {
      continue;
    }
    size += 4 * kEntriesPerPage;
    for (const GGlyphCacheNode* node : page->entries) {
      if (node != nullptr) {
        size += RWTotalStoredSize(node);
      }
    }
  }
  return size;
}

template <typename Carrier>
void GGlyphCache::Save(Carrier& carrier) const {
  RWSaveTableScope scope(RWSaveTable::Purpose::kSave);
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // Both dimensions and the count come first, so that Restore can check the stored layout against
  // its own.
  vel::WriteField(carrier, static_cast<std::uint16_t>(kPages));
  vel::WriteField(carrier, static_cast<std::uint16_t>(kEntriesPerPage));
  vel::WriteField(carrier, count_);
  for (const Page* page : pages_) {
    // A 32-bit flag of 1 or 0 precedes each page and each entry of a present page.
    vel::WriteField(carrier, static_cast<std::int32_t>(page != nullptr ? 1 : 0));
    if (page == nullptr) {
      continue;
    }
    for (const GGlyphCacheNode* node : page->entries) {
      vel::WriteField(carrier, static_cast<std::int32_t>(node != nullptr ? 1 : 0));
      if (node != nullptr) {
        carrier << static_cast<const RWCollectable*>(node);
      }
    }
  }
}

template <typename Carrier>
void GGlyphCache::Restore(Carrier& carrier) {
  RWLoadTableScope scope;  // one restore for every record, as the save shares one table
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint16_t page_count = 0;
  std::uint16_t entries_per_page = 0;
  std::uint32_t stored_count = 0;
  // Stored dimensions larger than this cache's fail the read; smaller ones are accepted and read
  // with the shorter loops.
  if (!vel::ReadField(carrier, page_count) || !vel::ReadField(carrier, entries_per_page) ||
      !vel::ReadField(carrier, stored_count) || page_count > kPages ||
      entries_per_page > kEntriesPerPage) {
    vel::FailCarrier(carrier);
    return;
  }
  // The pages are read aside and take the cache's place only when all of them could be read.
  Page* read[kPages] = {};
  std::uint32_t count = 0;
  auto fail = [&read, &carrier] {
    FreePages(read);
    vel::FailCarrier(carrier);
  };
  for (std::uint32_t p = 0; p < page_count; ++p) {
    std::int32_t page_present = 0;
    if (!vel::ReadField(carrier, page_present)) {
      fail();
      return;
    }
    // Any flag other than 1 counts as absent.
    if (page_present != 1) {
      continue;
    }
    for (std::uint32_t e = 0; e < entries_per_page; ++e) {
      std::int32_t present = 0;
      if (!vel::ReadField(carrier, present)) {
        fail();
        return;
      }
      if (present != 1) {
        continue;
      }
      GBaseObject* object = nullptr;
      // A present entry must restore to a non-null node.
      if (!vel::RestoreOwnedRecord(carrier, GGlyphCacheNode::ClassId(), object) ||
          object == nullptr) {
        fail();
        return;
      }
      auto* node = static_cast<GGlyphCacheNode*>(object);
      // Pages are made only for nodes, so a stored page with no present entries is not recreated.
      if (read[p] == nullptr) {
        read[p] = new (std::nothrow) Page;
        if (read[p] == nullptr) {
          delete node;
          fail();
          return;
        }
      }
      read[p]->entries[e] = node;
      ++count;
    }
  }
  // The old contents are freed only after every page has been read.
  FreePages(pages_);
  for (std::uint32_t p = 0; p < kPages; ++p) {
    pages_[p] = read[p];
  }
  // The count is what was read, whatever the stored word said.
  count_ = count;
}

void GGlyphCache::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GGlyphCache::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GGlyphCache::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GGlyphCache::SaveContents(RWBinaryFile& file) const {
  Save(file);
}
