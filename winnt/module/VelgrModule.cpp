// The render module velgr: its two exports. Everything else stays inside the module (hidden
// visibility and the version script velgr.map).
#include "platform/engine/winddi.h"
#include "winnt/DdiEntries.h"

#define VEL_EXPORT extern "C" __attribute__((visibility("default")))

VEL_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return vel::velgr::EnableDriver(iEngineVersion, cj, pded);
}

VEL_EXPORT void DrvDisableDriver() {
  vel::velgr::DisableDriver();
}
