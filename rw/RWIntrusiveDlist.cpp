// Intrusive doubly linked list and its cursor.
#include "rw/RWIntrusiveDlist.h"

#include "rw/IntrusiveListWalk.h"
#include "rw/RWError.h"

RWIntrusiveDlist::RWIntrusiveDlist() {
  Clear();
}

RWIntrusiveDlist::RWIntrusiveDlist(Link* item) {
  Clear();
  InsertAfter(&head_, item);
}

// Sentinels: head_.next is tail_ and tail_.previous is head_ while the list is empty.
// head_.previous and tail_.next point back at themselves. Links of any former items are not
// touched.
void RWIntrusiveDlist::Clear() {
  head_.next = &tail_;
  head_.previous = &head_;
  tail_.next = &tail_;
  tail_.previous = &head_;
  count_ = 0;
}

// Inserting after head_ puts the item first. Nothing checks whether the item is already linked
// into a list, and count_ always rises by one.
void RWIntrusiveDlist::InsertAfter(Link* link, Link* item) {
  if (link == nullptr || item == nullptr) {
    return;
  }
  if (link == &tail_) {
    // Linking after the tail would hang the item outside the list: append instead.
    link = tail_.previous;
  }
  item->next = link->next;
  item->previous = link;
  link->next = item;
  item->next->previous = item;
  ++count_;
}

RWIntrusiveDlist::Link* RWIntrusiveDlist::RemoveNext(Link* link) {
  if (link == nullptr || link == &tail_ || link->next == &tail_) {
    return nullptr;
  }
  return Remove(link->next);
}

RWIntrusiveDlist::Link* RWIntrusiveDlist::At(std::size_t index) const {
  return vel::IntrusiveItemAt(&head_, count_, index);
}

bool RWIntrusiveDlist::InsertAt(std::size_t index, Link* item) {
  return vel::IntrusiveInsertAt(*this, index, item);
}

RWIntrusiveDlist::Link* RWIntrusiveDlist::RemoveAt(std::size_t index) {
  if (index >= count_) {
    RWRaiseIndex(index, count_);
    return nullptr;
  }
  return Remove(At(index));
}

bool RWIntrusiveDlist::Contains(const Link* item) const {
  return FindPrevious(item) != nullptr;
}

RWIntrusiveDlist::Link* RWIntrusiveDlist::FindPrevious(const Link* item) const {
  if (item == nullptr || !IsItem(item)) {
    return nullptr;
  }
  return vel::IntrusivePrevious(&head_, &tail_, item);
}

// The item's links are nulled after it is unlinked, so removing it a second time returns null and
// leaves count_ unchanged.
RWIntrusiveDlist::Link* RWIntrusiveDlist::Remove(Link* item) {
  if (item == nullptr || !IsItem(item) || item->next == nullptr || item->previous == nullptr) {
    return nullptr;
  }
  item->previous->next = item->next;
  item->next->previous = item->previous;
  item->next = nullptr;
  item->previous = nullptr;
  --count_;
  return item;
}

// Advance stops on tail_ and StepBack stops on head_, so the cursor never leaves the sentinels,
// even when n is larger than the list.
RWIntrusiveDlist::Link* RWIntrusiveDlistIterator::Advance(std::size_t n) {
  for (; n > 0 && cursor_ != &list_->tail_; --n) {
    cursor_ = cursor_->next;
  }
  return Current();
}

RWIntrusiveDlist::Link* RWIntrusiveDlistIterator::StepBack(std::size_t n) {
  for (; n > 0 && cursor_ != &list_->head_; --n) {
    cursor_ = cursor_->previous;
  }
  return Current();
}

RWIntrusiveDlist::Link* RWIntrusiveDlistIterator::RemoveCurrent() {
  RWIntrusiveDlist::Link* item = Current();
  if (item == nullptr) {
    return nullptr;
  }
  // Backing the cursor onto the predecessor means the next Advance(1) lands on the item that
  // followed the removed one.
  cursor_ = item->previous;
  return list_->Remove(item);
}
