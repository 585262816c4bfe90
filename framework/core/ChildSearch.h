// Depth-first searches, collections, removals and replacements among the children of a framework
// container, shared by the composites that hold their children by counted references.
#pragma once

#include <cstdint>
#include <new>

#include "framework/core/GBaseObject.h"
#include "framework/core/GCountedPtr.h"
#include "framework/core/GCountedPtrArray.h"

namespace vel {

// Walks `children` in order: the first child that passes `test` is the answer; otherwise
// `recurse(child)` searches inside each child in turn. Null when nothing matched.
template <typename Test, typename Recurse>
GBaseObject* FindFirstChild(const GCountedPtrArray& children,
                            const Test& test,
                            const Recurse& recurse) {
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    const GBaseObject* child = children.TargetAt(i);
    if (child == nullptr) {
      continue;
    }
    if (test(child)) {
      return const_cast<GBaseObject*>(child);
    }
    if (GBaseObject* found = recurse(child)) {
      return found;
    }
  }
  return nullptr;
}

// Calls `collect(child)` for every child in order (a collecting operation adds the matches to the
// caller's collection).
template <typename Collect>
void CollectFromChildren(const GCountedPtrArray& children, const Collect& collect) {
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    if (const GBaseObject* child = children.TargetAt(i)) {
      collect(child);
    }
  }
}

// A find-all operation: `collect` fills a new, empty composite of class Composite; null when it
// stayed empty or there was no memory for it.
template <typename Composite, typename Collect>
GBaseObject* FindAllInto(const Collect& collect) {
  auto* found = new (std::nothrow) Composite;
  if (found == nullptr) {
    return nullptr;
  }
  collect(found);
  if (found->Count() == 0) {
    delete found;
    return nullptr;
  }
  return found;
}

// 1 for the container, plus the TotalCount of each child.
inline std::uint32_t TotalCountOf(const GCountedPtrArray& children) {
  std::uint32_t total = 1;
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    if (const GBaseObject* child = children.TargetAt(i)) {
      total += child->TotalCount();
    }
  }
  return total;
}

// The object a removal hands back: the object itself when `reference` was its last holder (let go
// without a delete, so its word is -1 again), else a Clone, the object staying with its other
// holders.
GBaseObject* HandBackRemovedChild(GCountedPtr reference);

// Walks `children` in order: the first child that passes `test` is removed and handed back;
// otherwise `recurse(child)` searches inside each child in turn. Null when nothing matched.
template <typename Test, typename Recurse>
GBaseObject* RemoveFirstChild(GCountedPtrArray& children,
                              const Test& test,
                              const Recurse& recurse) {
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    GBaseObject* child = children.TargetAt(i);
    if (child == nullptr) {
      continue;
    }
    if (test(child)) {
      return HandBackRemovedChild(children.RemoveAt(i));
    }
    if (GBaseObject* found = recurse(child)) {
      return found;
    }
  }
  return nullptr;
}

// Walks `children` in order: the first child that passes `test` is replaced by a deep copy of
// `replacement` (1; 0 when there is no copy to be had); otherwise `recurse(child)` tries inside
// each child in turn and its first non-zero answer is the answer.
template <typename Test, typename Recurse>
int ReplaceFirstChild(GCountedPtrArray& children,
                      const Test& test,
                      const Recurse& recurse,
                      const GBaseObject* replacement) {
  for (std::uint32_t i = 0; i < children.Count(); ++i) {
    GBaseObject* child = children.TargetAt(i);
    if (child == nullptr) {
      continue;
    }
    if (test(child)) {
      GBaseObject* copy = replacement != nullptr ? replacement->DeepCopy() : nullptr;
      if (copy == nullptr) {
        return 0;
      }
      children.Set(i, GCountedPtr(copy));
      return 1;
    }
    if (const int answer = recurse(child); answer != 0) {
      return answer;
    }
  }
  return 0;
}

}  // namespace vel

// The depth-first removals and replacements of a composite that keeps its children by counted
// references in `children` (a GCountedPtrArray), defined with one line.
#define VEL_DEFINE_CHILD_EDITS(Class, children)                                                    \
  GBaseObject* Class::RemoveObject(const GBaseObject* object) {                                    \
    return vel::RemoveFirstChild(                                                                  \
        children, [object](const GBaseObject* child) { return child == object; },                  \
        [object](GBaseObject* child) { return child->RemoveObject(object); });                     \
  }                                                                                                \
  GBaseObject* Class::RemoveByKey(std::uint32_t key) {                                             \
    return vel::RemoveFirstChild(                                                                  \
        children, [key](const GBaseObject* child) { return *child->Key() == key; },                \
        [key](GBaseObject* child) { return child->RemoveByKey(key); });                            \
  }                                                                                                \
  GBaseObject* Class::RemoveByClassId(RWClassID id) {                                              \
    return vel::RemoveFirstChild(                                                                  \
        children, [id](const GBaseObject* child) { return child->IsA() == id; },                   \
        [id](GBaseObject* child) { return child->RemoveByClassId(id); });                          \
  }                                                                                                \
  int Class::ReplaceByKey(std::uint32_t key, const GBaseObject* object) {                          \
    return vel::ReplaceFirstChild(                                                                 \
        children, [key](const GBaseObject* child) { return *child->Key() == key; },                \
        [key, object](GBaseObject* child) { return child->ReplaceByKey(key, object); }, object);   \
  }                                                                                                \
  int Class::ReplaceByClassId(RWClassID id, const GBaseObject* object) {                           \
    return vel::ReplaceFirstChild(                                                                 \
        children, [id](const GBaseObject* child) { return child->IsA() == id; },                   \
        [id, object](GBaseObject* child) { return child->ReplaceByClassId(id, object); }, object); \
  }                                                                                                \
  int Class::ReplaceEqual(const GBaseObject* object, const GBaseObject* replacement) {             \
    return vel::ReplaceFirstChild(                                                                 \
        children, [object](const GBaseObject* child) { return child == object; },                  \
        [object, replacement](GBaseObject* child) {                                                \
          return child->ReplaceEqual(object, replacement);                                         \
        },                                                                                         \
        replacement);                                                                              \
  }                                                                                                \
  int Class::ReplaceKindOf(RWClassID id, const GBaseObject* object) {                              \
    return vel::ReplaceFirstChild(                                                                 \
        children, [id](const GBaseObject* child) { return child->IsKindOf(id); },                  \
        [id, object](GBaseObject* child) { return child->ReplaceKindOf(id, object); }, object);    \
  }

// The collecting operations, the find-all operations (into a new composite of the class) and
// TotalCount of a composite that keeps its children by counted references in `children`, defined
// with one line.
#define VEL_DEFINE_CHILD_COLLECTS(Class, children)                                                 \
  GBaseObject* Class::CollectByClassId(RWClassID id, GBaseObject* collection) const {              \
    vel::CollectFromChildren(children, [id, collection](const GBaseObject* child) {                \
      child->CollectByClassId(id, collection);                                                     \
    });                                                                                            \
    return collection;                                                                             \
  }                                                                                                \
  GBaseObject* Class::CollectByKey(std::uint32_t key, GBaseObject* collection) const {             \
    vel::CollectFromChildren(children, [key, collection](const GBaseObject* child) {               \
      child->CollectByKey(key, collection);                                                        \
    });                                                                                            \
    return collection;                                                                             \
  }                                                                                                \
  GBaseObject* Class::CollectKindOf(RWClassID id, GBaseObject* collection) const {                 \
    vel::CollectFromChildren(children, [id, collection](const GBaseObject* child) {                \
      child->CollectKindOf(id, collection);                                                        \
    });                                                                                            \
    return collection;                                                                             \
  }                                                                                                \
  GBaseObject* Class::FindAllByKey(std::uint32_t key) const {                                      \
    return vel::FindAllInto<Class>([this, key](GBaseObject* found) { CollectByKey(key, found); }); \
  }                                                                                                \
  GBaseObject* Class::FindAllByClassId(RWClassID id) const {                                       \
    return vel::FindAllInto<Class>(                                                                \
        [this, id](GBaseObject* found) { CollectByClassId(id, found); });                          \
  }                                                                                                \
  GBaseObject* Class::FindAllKindOf(RWClassID id) const {                                          \
    return vel::FindAllInto<Class>([this, id](GBaseObject* found) { CollectKindOf(id, found); });  \
  }                                                                                                \
  std::uint32_t Class::TotalCount() const {                                                        \
    return vel::TotalCountOf(children);                                                            \
  }
