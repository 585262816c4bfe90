// The render module's entry: the start and stop of the whole kernel-mode framework, and the table
// of the 23 DDI functions the engine calls. Every DDI function is a thin entry: it finds the
// render device of its PDEV through the driver server and calls one operation of it.
//
// A PDEV's device is word 1 of its PDEV block (the driver server's cookie); a surface's device is
// found only for a device surface with a PDEV block, and any other surface makes the entry answer
// FALSE (0) at once, with no last error.
#pragma once

#include <cstdint>

#include "platform/engine/winddi.h"

namespace vel::velgr {

inline constexpr ULONG kMinEngineVersion = 0x20000;
inline constexpr ULONG kDriverVersion = 0x20000;
inline constexpr ULONG kFunctionCount = 23;

// The start-up steps of EnableDriver, in order, for the tests' failure switch.
enum class StartupStep : int {
  kNone = 0,
  kServices,
  kNewHandler,
  kDriverServer,
  kFontPool,
  kProvider,
};
// Makes the given step fail as if it could not be made (kNone: none fails).
void SetFailingStartupStep(StartupStep step);

// The engine version must be at least 0x20000 and `size` at least the enable data's size; then the
// runtime starts and the services, the out-of-memory reserve (1024 bytes), the driver server, the
// font pool and the spooler provider ("Basic Spooler") are made in that order. TRUE with the table
// handed out, or FALSE with everything that was made undone.
BOOL EnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
// Undoes EnableDriver: every device deleted, the provider unregistered and deleted, the font pool
// deleted, the reserve freed, the services deleted, and the runtime's exit list run last.
void DisableDriver();

// The constant table and its count.
const DRVFN* GetDDIFunctionTable(ULONG* count);

}  // namespace vel::velgr
