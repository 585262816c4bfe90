// Intrusive singly linked list and its cursor.
#include "rw/RWIntrusiveSlist.h"

#include "rw/IntrusiveListWalk.h"
#include "rw/RWError.h"

RWIntrusiveSlist::RWIntrusiveSlist() {
  Clear();
}

RWIntrusiveSlist::RWIntrusiveSlist(Link* item) {
  Clear();
  InsertAfter(&head_, item);
}

// last_ tracks the final item, or head_ when the list is empty, so appending needs no walk.
// tail_.next points back at tail_.
void RWIntrusiveSlist::Clear() {
  head_.next = &tail_;
  tail_.next = &tail_;
  last_ = &head_;
  count_ = 0;
}

void RWIntrusiveSlist::InsertAfter(Link* link, Link* item) {
  if (link == nullptr || item == nullptr) {
    return;
  }
  if (link == &tail_) {
    // Linking after the sentinel would hang the item outside the list: append instead.
    link = last_;
  }
  // Inserting after last_ makes the new item the last one. Inserting anywhere else leaves last_ as
  // it is.
  item->next = link->next;
  link->next = item;
  if (link == last_) {
    last_ = item;
  }
  ++count_;
}

RWIntrusiveSlist::Link* RWIntrusiveSlist::RemoveNext(Link* link) {
  if (link == nullptr || link == &tail_ || link->next == &tail_) {
    return nullptr;
  }
  Link* item = link->next;
  link->next = item->next;
  item->next = nullptr;
  // When the removed item was the last one, its predecessor becomes last_, which is head_ if the
  // list is now empty.
  if (item == last_) {
    last_ = link;
  }
  --count_;
  return item;
}

RWIntrusiveSlist::Link* RWIntrusiveSlist::At(std::size_t index) const {
  return vel::IntrusiveItemAt(&head_, count_, index);
}

bool RWIntrusiveSlist::InsertAt(std::size_t index, Link* item) {
  return vel::IntrusiveInsertAt(*this, index, item);
}

RWIntrusiveSlist::Link* RWIntrusiveSlist::RemoveAt(std::size_t index) {
  if (index >= count_) {
    RWRaiseIndex(index, count_);
    return nullptr;
  }
  // Singly linked, so removal works from the predecessor: head_ for index 0, otherwise the item at
  // index - 1.
  return RemoveNext(index == 0 ? &head_ : At(index - 1));
}

bool RWIntrusiveSlist::Contains(const Link* item) const {
  return FindPrevious(item) != nullptr;
}

RWIntrusiveSlist::Link* RWIntrusiveSlist::FindPrevious(const Link* item) const {
  if (item == nullptr || !IsItem(item)) {
    return nullptr;
  }
  return vel::IntrusivePrevious(&head_, &tail_, item);
}

// The predecessor is found by walking from head_, so Remove takes time linear in the list's
// length.
RWIntrusiveSlist::Link* RWIntrusiveSlist::Remove(Link* item) {
  Link* previous = FindPrevious(item);
  return previous != nullptr ? RemoveNext(previous) : nullptr;
}

RWIntrusiveSlist::Link* RWIntrusiveSlistIterator::Advance(std::size_t n) {
  for (; n > 0 && cursor_ != &list_->tail_; --n) {
    cursor_ = cursor_->next;
  }
  return Current();
}

RWIntrusiveSlist::Link* RWIntrusiveSlistIterator::RemoveCurrent() {
  if (Current() == nullptr) {
    return nullptr;
  }
  // Same walk as Remove. The cursor then rests on the predecessor, so the next Advance(1) yields
  // the item that followed the removed one.
  RWIntrusiveSlist::Link* previous = list_->FindPrevious(cursor_);
  if (previous == nullptr) {
    return nullptr;
  }
  cursor_ = previous;
  return list_->RemoveNext(previous);
}
