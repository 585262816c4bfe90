// Field access and moves within one on-disk B-tree node block.
#include "rw/RWDiskBTreeNode.h"

#include <cstring>

#include "rw/RWDiskBytes.h"

// The block starts all zero. That gives count 0, but every child is 0 rather than -1, so IsLeaf()
// is false until MakeEmpty runs or a block is loaded into Data().
RWDiskBTreeNode::RWDiskBTreeNode(std::uint32_t order, std::uint32_t key_length)
    : order_(order),
      key_length_(key_length),
      block_(static_cast<std::size_t>(SizeFor(order, key_length)), 0) {}

void RWDiskBTreeNode::MakeEmpty() {
  std::memset(block_.data(), 0, block_.size());
  // A node of order m has 2m + 1 child slots, indices 0..2m. For m = 2 these are slots 0 to 4.
  for (std::uint32_t i = 0; i <= 2 * order_; ++i) {
    SetChild(i, -1);
  }
}

void RWDiskBTreeNode::ClearLeafChildren() {
  // Slot 0 is left as it is, so a leaf keeps its -1 first child and IsLeaf() stays true.
  for (std::uint32_t i = 1; i <= 2 * order_; ++i) {
    SetChild(i, -1);
  }
}

void RWDiskBTreeNode::InsertAt(std::uint32_t index,
                               const char* key,
                               std::int32_t value,
                               std::int32_t right) {
  const std::uint32_t n = Count();
  const std::size_t k = key_length_;
  // Needs index <= n and n < 2m, so that a slot is free. memmove is used because source and target
  // overlap. Child index stays left of the new key. For n = 3, index = 1, keys 1..2 go to 2..3 and
  // children 2..3 go to 3..4, then the new child lands in slot 2.
  std::memmove(KeyForWrite(index + 1), Key(index), k * (n - index));
  std::memmove(ValueAt(index + 1), ValueAt(index), 4 * std::size_t{n - index});
  std::memmove(ChildAt(index + 2), ChildAt(index + 1), 4 * std::size_t{n - index});
  std::memcpy(KeyForWrite(index), key, k);
  SetValue(index, value);
  SetChild(index + 1, right);
  SetCount(n + 1);
}

void RWDiskBTreeNode::RemoveAt(std::uint32_t index) {
  const std::uint32_t n = Count();
  const std::size_t k = key_length_;
  // Needs index < n, or after wraps around. For n = 4, index = 1: after = 2, keys 2..3 move to
  // 1..2 and children 3..4 to 2..3. Child 1 stays and the old child 2 is dropped.
  const std::uint32_t after = n - index - 1;
  std::memmove(KeyForWrite(index), Key(index + 1), k * after);
  std::memmove(ValueAt(index), ValueAt(index + 1), 4 * std::size_t{after});
  std::memmove(ChildAt(index + 1), ChildAt(index + 2), 4 * std::size_t{after});
  SetCount(n - 1);
}

void RWDiskBTreeNode::InsertFront(const char* key, std::int32_t value, std::int32_t left) {
  const std::uint32_t n = Count();
  const std::size_t k = key_length_;
  std::memmove(KeyForWrite(1), Key(0), k * n);
  std::memmove(ValueAt(1), ValueAt(0), 4 * std::size_t{n});
  // All n + 1 children move up one, one more than the keys, so slot 0 is free for left.
  std::memmove(ChildAt(1), ChildAt(0), 4 * std::size_t{n + 1});
  std::memcpy(KeyForWrite(0), key, k);
  SetValue(0, value);
  SetChild(0, left);
  SetCount(n + 1);
}

void RWDiskBTreeNode::RemoveFront() {
  const std::uint32_t n = Count();
  const std::size_t k = key_length_;
  // Needs n >= 1. Child 0 is dropped and children 1..n move down, so the old child 1 becomes the
  // first.
  std::memmove(KeyForWrite(0), Key(1), k * (n - 1));
  std::memmove(ValueAt(0), ValueAt(1), 4 * std::size_t{n - 1});
  std::memmove(ChildAt(0), ChildAt(1), 4 * std::size_t{n});
  SetCount(n - 1);
}

namespace {

// Copies items [from, to) of a sequence of fixed-width items to out: the stored items with a new
// one at position at (item p < at is stored p, item at is the new one, item p > at is stored
// p - 1).
void CopyMerged(unsigned char* out,
                std::size_t width,
                const unsigned char* stored,
                const unsigned char* fresh,
                std::uint32_t at,
                std::uint32_t from,
                std::uint32_t to) {
  // Merged items below at are the stored items at the same position.
  if (from < at) {
    const std::uint32_t end = to < at ? to : at;
    std::memcpy(out, stored + from * width, (end - from) * width);
    out += (end - from) * width;
  }
  if (from <= at && at < to) {
    std::memcpy(out, fresh, width);
    out += width;
  }
  // Merged items above at are stored ones one position lower. With at = 1, from = 2, to = 4 this
  // copies stored items 1 and 2.
  const std::uint32_t begin = from > at + 1 ? from : at + 1;
  if (to > begin) {
    std::memcpy(out, stored + (begin - 1) * width, (to - begin) * width);
  }
}

}  // namespace

void RWDiskBTreeNode::SplitInto(std::uint32_t index,
                                const char* key,
                                std::int32_t value,
                                std::int32_t right_child,
                                RWDiskBTreeNode& right,
                                char* median_key,
                                std::int32_t* median_value) {
  const std::uint32_t m = order_;
  const std::size_t k = key_length_;
  // The fresh value and child are put into the block's 4-byte form so that CopyMerged can copy
  // them like stored ones.
  const auto* fresh_key = reinterpret_cast<const unsigned char*>(key);
  unsigned char fresh_value[4];
  unsigned char fresh_child[4];
  vel::disk::StoreI32(fresh_value, value);
  vel::disk::StoreI32(fresh_child, right_child);

  // The right node and the median first: they read stored items that the left part may move.
  right.MakeEmpty();
  // right must not be this node. It gets merged keys and values m+1..2m and children m+1..2m+1,
  // and the new child sits at merged position index + 1, one past its key. Example for m = 2,
  // index = 0: the merged keys are new, s0..s3. Right gets s2 and s3, the median is s1, and the
  // left part keeps new and s0.
  CopyMerged(right.KeyAt(0), k, KeyAt(0), fresh_key, index, m + 1, 2 * m + 1);
  CopyMerged(right.ValueAt(0), 4, ValueAt(0), fresh_value, index, m + 1, 2 * m + 1);
  CopyMerged(right.ChildAt(0), 4, ChildAt(0), fresh_child, index + 1, m + 1, 2 * m + 2);
  right.SetCount(m);
  unsigned char median_value_bytes[4];
  CopyMerged(reinterpret_cast<unsigned char*>(median_key), k, KeyAt(0), fresh_key, index, m, m + 1);
  CopyMerged(median_value_bytes, 4, ValueAt(0), fresh_value, index, m, m + 1);
  *median_value = vel::disk::LoadI32(median_value_bytes);

  // The left part: keys 0..m-1 and children 0..m of the merged sequence. From index m on they are
  // the stored ones as they stand.
  if (index < m) {
    // Stored keys index..m-2 move up one. Stored key m-1 leaves the left part, since it is now
    // merged key m or above. Children index+1..m-1 move to index+2..m.
    const std::uint32_t moved = m - 1 - index;
    std::memmove(KeyAt(index + 1), KeyAt(index), k * moved);
    std::memcpy(KeyAt(index), fresh_key, k);
    std::memmove(ValueAt(index + 1), ValueAt(index), 4 * std::size_t{moved});
    std::memcpy(ValueAt(index), fresh_value, 4);
    std::memmove(ChildAt(index + 2), ChildAt(index + 1), 4 * std::size_t{moved});
    std::memcpy(ChildAt(index + 1), fresh_child, 4);
  }
  SetCount(m);
}
