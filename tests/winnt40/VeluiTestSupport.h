// Shared set-up of the velui tests: velres from the build's module folder and velui registered as
// a virtual module over the code linked into the test binary.
#pragma once

#include <string>

namespace vel::test {

// The driver folder that both modules report as their path.
inline constexpr char16_t kDriverFolder[] = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2";
inline constexpr char16_t kVeluiPath[] =
    u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velui.dll";

// Sets the module folder to velres's build folder and registers "velui.dll" (its entry and its
// resource table). Undone by vel::platform::ResetLoaderFixture.
void RegisterVeluiModules();

}  // namespace vel::test

namespace vel::platform {
struct VirtualModule;
}

namespace vel::test {

// Registers velui again with the entry and exports of `module` beside its resource table.
void RegisterVeluiExports(vel::platform::VirtualModule module);

}  // namespace vel::test
