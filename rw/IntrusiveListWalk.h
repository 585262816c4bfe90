// The walks that the singly and the doubly linked intrusive lists share: both keep a head link
// before the first item and a tail sentinel after the last, linked by `next`, and a count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rw/RWError.h"

namespace vel {

// The item at `index` (from 0) of the items after `head`; an index at or beyond `count` raises
// the index error and gives null.
template <typename Link>
Link* IntrusiveItemAt(Link* head, std::uint32_t count, std::size_t index) {
  if (index >= count) {
    RWRaiseIndex(index, count);
    return nullptr;
  }
  Link* link = head->next;
  for (; index > 0; --index) {
    link = link->next;
  }
  return link;
}

// The link whose next is `item`, walking from `head` up to `tail`; null when none is.
template <typename Link>
Link* IntrusivePrevious(Link* head, const Link* tail, const Link* item) {
  for (Link* link = head; link != tail; link = link->next) {
    if (link->next == item) {
      return link;
    }
  }
  return nullptr;
}

// Links `item` so that it stands at `index` (0 to the count) of `list`; another index raises the
// index error and links nothing. False then, and for a null item.
template <typename List, typename Link>
bool IntrusiveInsertAt(List& list, std::size_t index, Link* item) {
  if (index > list.Entries()) {
    RWRaiseIndex(index, list.Entries());
    return false;
  }
  if (item == nullptr) {
    return false;
  }
  list.InsertAfter(index == 0 ? list.Head() : list.At(index - 1), item);
  return true;
}

}  // namespace vel
