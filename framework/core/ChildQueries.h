// The composite operations of a class that keeps its children in one embedded list: each passes
// on to that list, so the classes define them with one line. The read-only queries find, collect
// or iterate (a class whose iterator must not be the list's own defines the finds alone,
// VEL_DEFINE_CHILD_FINDS); the edits remove and replace (VEL_DEFINE_CHILD_LIST_EDITS).
#pragma once

// Each macro expands, at namespace scope in a class's source file, into out-of-class definitions
// of member functions that the class itself must declare. Each body is a single call on `children`
// with the same arguments, and its result is returned unchanged. `children` is pasted in as an
// expression, so it is normally the name of the member that holds the list. The find and collect
// bodies are const, so the list's methods must be callable through a const member.
// VEL_DEFINE_CHILD_QUERIES expands VEL_DEFINE_CHILD_FINDS and adds CreateIterator, so a class
// expands one or the other, never both, since both together would define the same functions twice.
// This header includes nothing, so GBaseObject, GIterator, RWClassID and std::uint32_t must
// already be declared where a macro is expanded.
#define VEL_DEFINE_CHILD_FINDS(Class, children)                                        \
  GBaseObject* Class::FindByKey(std::uint32_t key) const {                             \
    return children.FindByKey(key);                                                    \
  }                                                                                    \
  GBaseObject* Class::FindByClassId(RWClassID id) const {                              \
    return children.FindByClassId(id);                                                 \
  }                                                                                    \
  GBaseObject* Class::FindEqual(const GBaseObject* object) const {                     \
    return children.FindEqual(object);                                                 \
  }                                                                                    \
  GBaseObject* Class::FindKindOf(RWClassID id) const {                                 \
    return children.FindKindOf(id);                                                    \
  }                                                                                    \
  GBaseObject* Class::CollectByClassId(RWClassID id, GBaseObject* collection) const {  \
    return children.CollectByClassId(id, collection);                                  \
  }                                                                                    \
  GBaseObject* Class::CollectByKey(std::uint32_t key, GBaseObject* collection) const { \
    return children.CollectByKey(key, collection);                                     \
  }                                                                                    \
  GBaseObject* Class::FindAllByKey(std::uint32_t key) const {                          \
    return children.FindAllByKey(key);                                                 \
  }                                                                                    \
  GBaseObject* Class::FindAllByClassId(RWClassID id) const {                           \
    return children.FindAllByClassId(id);                                              \
  }                                                                                    \
  GBaseObject* Class::CollectKindOf(RWClassID id, GBaseObject* collection) const {     \
    return children.CollectKindOf(id, collection);                                     \
  }                                                                                    \
  GBaseObject* Class::FindAllKindOf(RWClassID id) const {                              \
    return children.FindAllKindOf(id);                                                 \
  }

// Besides the finds, CreateIterator hands back whatever iterator the list creates, with nothing
// added. The class must declare it as a const member returning GIterator*, and any later use of
// that iterator depends on the list alone.
#define VEL_DEFINE_CHILD_QUERIES(Class, children)                                      \
  VEL_DEFINE_CHILD_FINDS(Class, children)                                              \
  GIterator* Class::CreateIterator() const {                                           \
    return children.CreateIterator();                                                  \
  }

// The removals and replacements are non-const and change the class's children only as far as the
// list's own methods do. A removal passes back the list's GBaseObject* unchanged, and a
// replacement passes back its int unchanged. This macro is independent of the find macros and may
// be expanded beside either of them. VEL_DEFINE_CHILD_EDITS in ChildSearch.h defines the same
// seven functions, so a class takes its edits from only one of the two.
#define VEL_DEFINE_CHILD_LIST_EDITS(Class, children)                                     \
  GBaseObject* Class::RemoveObject(const GBaseObject* object) {                          \
    return children.RemoveObject(object);                                                \
  }                                                                                      \
  GBaseObject* Class::RemoveByKey(std::uint32_t key) {                                   \
    return children.RemoveByKey(key);                                                    \
  }                                                                                      \
  GBaseObject* Class::RemoveByClassId(RWClassID id) {                                    \
    return children.RemoveByClassId(id);                                                 \
  }                                                                                      \
  int Class::ReplaceByKey(std::uint32_t key, const GBaseObject* object) {                \
    return children.ReplaceByKey(key, object);                                           \
  }                                                                                      \
  int Class::ReplaceByClassId(RWClassID id, const GBaseObject* object) {                 \
    return children.ReplaceByClassId(id, object);                                        \
  }                                                                                      \
  int Class::ReplaceEqual(const GBaseObject* object, const GBaseObject* replacement) {   \
    return children.ReplaceEqual(object, replacement);                                   \
  }                                                                                      \
  int Class::ReplaceKindOf(RWClassID id, const GBaseObject* object) {                    \
    return children.ReplaceKindOf(id, object);                                           \
  }
