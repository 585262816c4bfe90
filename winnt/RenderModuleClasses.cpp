// The render module's registration table. A new persistent class of the module adds one line here.
#include "winnt/RenderModuleClasses.h"

#include <iterator>

#include "winnt/GBitmapFont.h"
#include "winnt/GBitmapFontManager.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GSpoolerProvider.h"
#include "winnt/GTTFont.h"
#include "winnt/GTTFontFileNT.h"

namespace {

// Each listed class must provide a static Create, ClassId and ClassName for its entry to compile.
template <typename T>
RWClassRegistration Entry() {
  return RWClassRegistration{&T::Create, T::ClassId(), T::ClassName()};
}

}  // namespace

const RWClassRegistration* GRenderModuleClasses(std::size_t* count) {
  // The function-local static array is built once, on the first call. Registration and
  // unregistration both take it from here, so they always cover the same classes in the same
  // order.
  static const RWClassRegistration classes[] = {
      Entry<GSpoolerProvider>(),
      Entry<GTTFontFileNT>(),
      Entry<GBitmapFontManagerNT40>(),
      Entry<GBitmapGlyphCacheNode>(),
      Entry<GBitmapFont>(),
      Entry<GBitmapFontImp>(),
      Entry<GTTFont>(),
      Entry<GTTFontImp>(),
      Entry<GFontMetricsNT40>(),
  };
  *count = std::size(classes);
  return classes;
}

void GRegisterRenderModuleClasses() {
  std::size_t count = 0;
  const RWClassRegistration* classes = GRenderModuleClasses(&count);
  // Runs from the start-up list after the foundation and framework classes are registered.
  RWRegisterClasses(classes, count);
}

void GUnregisterRenderModuleClasses() {
  std::size_t count = 0;
  const RWClassRegistration* classes = GRenderModuleClasses(&count);
  // Runs as this step's undo from the exit list, which calls functions last registered first.
  RWUnregisterClasses(classes, count);
}
