// The render module's registration table. A new persistent class of the module adds one line here.
#include "winnt/RenderModuleClasses.h"

#include <iterator>

#include "winnt/GSpoolerProvider.h"

namespace {

template <typename T>
RWClassRegistration Entry() {
  return RWClassRegistration{&T::Create, T::ClassId(), T::ClassName()};
}

}  // namespace

const RWClassRegistration* GRenderModuleClasses(std::size_t* count) {
  static const RWClassRegistration classes[] = {
      Entry<GSpoolerProvider>(),
  };
  *count = std::size(classes);
  return classes;
}

void GRegisterRenderModuleClasses() {
  std::size_t count = 0;
  const RWClassRegistration* classes = GRenderModuleClasses(&count);
  RWRegisterClasses(classes, count);
}

void GUnregisterRenderModuleClasses() {
  std::size_t count = 0;
  const RWClassRegistration* classes = GRenderModuleClasses(&count);
  RWUnregisterClasses(classes, count);
}
