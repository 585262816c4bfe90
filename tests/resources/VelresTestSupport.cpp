// Loads velres and reads its resources through the loader and the resource calls.
#include "tests/resources/VelresTestSupport.h"

#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "VelTargetPaths.h"

namespace vel::test {

// The load runs once, in the initializer of a function-local static, so every later call returns
// the same handle without loading the library again.
HMODULE Velres() {
  static HMODULE module = [] {
    // The folder is set before the load because the load names the library by file name alone.
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2");
    return LoadLibraryW(u"velres.dll");
  }();
  return module;
}

ResourceBytes VelresResource(std::uint16_t type, std::uint16_t id) {
  HMODULE module = Velres();
  // FindResourceW takes the name, here the id, before the type: the reverse of this function's
  // parameter order.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  // An absent resource gives an empty ResourceBytes rather than a null pointer with a size.
  if (found == nullptr)
    return {};
  HGLOBAL loaded = LoadResource(module, found);
  return ResourceBytes{static_cast<const std::uint8_t*>(LockResource(loaded)),
                       SizeofResource(module, found)};
}

}  // namespace vel::test
