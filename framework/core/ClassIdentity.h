// The identity functions of the framework's classes (class id, IsA, IsKindOf and the factory and
// copy functions) defined with one line per class, so that every class answers them alike.
//
// Each macro is written in the class's source file, at namespace scope, and takes the class and its
// base. The class id is vel::classid::k<Class> (framework/core/FrameworkIds.h); a class is a kind
// of its own id and of every kind its base answers to. Objects are made with the non-throwing
// `new`, so that a failed allocation answers null as every other factory of the framework does.
//
//   macro                        defines
//   VEL_DEFINE_ABSTRACT_CLASS    ClassId, IsKindOf                    (a base that is never made)
//   VEL_DEFINE_CLASS_KINDS       ClassId, IsA, IsKindOf               (a class that makes and
//                                                                      copies itself its own way)
//   VEL_DEFINE_COLLECTABLE       ClassId, IsA, Create, CreateInstance, Clone (no IsKindOf: a
//                                                                      collectable outside the
//                                                                      GBaseObject tree)
//   VEL_DEFINE_CLASS             all six
//
// Clone copies with the class's copy constructor; a class whose copy can fail part way (a member
// that could not be copied) writes its own Clone and uses VEL_DEFINE_CLASS_KINDS.
#pragma once

#include <new>  // IWYU pragma: export (std::nothrow in the macros)

#include "framework/core/FrameworkIds.h"  // IWYU pragma: export

#define VEL_DETAIL_CLASS_ID(Class) \
  RWClassID Class::ClassId() {     \
    return vel::classid::k##Class; \
  }

#define VEL_DETAIL_IS_A(Class)   \
  RWClassID Class::IsA() const { \
    return ClassId();            \
  }

#define VEL_DETAIL_IS_KIND_OF(Class, Base)        \
  bool Class::IsKindOf(RWClassID id) const {      \
    return id == ClassId() || Base::IsKindOf(id); \
  }

#define VEL_DETAIL_FACTORY(Class)                \
  RWCollectable* Class::Create() {               \
    return new (std::nothrow) Class;             \
  }                                              \
  RWCollectable* Class::CreateInstance() const { \
    return Create();                             \
  }                                              \
  RWCollectable* Class::Clone() const {          \
    return new (std::nothrow) Class(*this);      \
  }

#define VEL_DEFINE_ABSTRACT_CLASS(Class, Base) \
  VEL_DETAIL_CLASS_ID(Class)                   \
  VEL_DETAIL_IS_KIND_OF(Class, Base)

#define VEL_DEFINE_CLASS_KINDS(Class, Base) \
  VEL_DEFINE_ABSTRACT_CLASS(Class, Base)    \
  VEL_DETAIL_IS_A(Class)

#define VEL_DEFINE_COLLECTABLE(Class) \
  VEL_DETAIL_CLASS_ID(Class)          \
  VEL_DETAIL_IS_A(Class)              \
  VEL_DETAIL_FACTORY(Class)

#define VEL_DEFINE_CLASS(Class, Base) \
  VEL_DEFINE_CLASS_KINDS(Class, Base) \
  VEL_DETAIL_FACTORY(Class)
