// The render module's runtime inside the graphics engine: the exit list, the start-up list that
// fills it, engine memory of the module's pool, and debug output.
//
// The engine calls the module's enable and disable entries when no other call is inside the
// module; StartKernelRuntime and StopKernelRuntime run there. Between them the exit list may be
// appended to from any thread (it has its own engine semaphore).
//
// Allocation stays module-local: the process's global allocation functions are not replaced,
// because in a shared module they would meet the C++ library's own (a block made by inlined library
// code and freed inside the shared library, or the reverse). KernelAllocate is for the blocks that
// must be engine memory; framework objects come from the process's allocator.
#pragma once

#include <cstddef>
#include <cstdint>

// A function of the exit list.
using ExitFunction = void (*)();

// One step of the start-up list: `start` runs when the runtime starts and `undo`, when not null,
// is registered on the exit list right after it. A step whose `start` is null is skipped.
struct StartupStep {
  void (*start)();
  ExitFunction undo;
};

namespace vel {
// The pool tag of every engine block of the module; its bytes in memory read "Dgby".
inline constexpr std::uint32_t kKernelPoolTag = 0x79626744;
// Entries the exit list grows by.
inline constexpr std::size_t kExitListGrowth = 32;
}  // namespace vel

// InitExitList, then the start-up list (KernelStartupList) in order; answers 1.
std::int32_t StartKernelRuntime();
// RunExitList; answers 1. A second stop finds an empty list and calls nothing.
std::int32_t StopKernelRuntime();

// Makes the exit list ready: empty, with its semaphore. Does nothing while the list is ready.
void InitExitList();
// Appends `function`: 0, or -1 (the list unchanged) when memory for a larger list could not be
// had, the list is not ready or `function` is null. The list grows by 32 entries at a time.
std::int32_t RegisterExitFunction(ExitFunction function);
// Calls every registered function, the last registered first (a function registered meanwhile
// runs next), then frees the list and deletes its semaphore. Nothing when the list is not ready.
void RunExitList();

// The module's start-up list, in order: the foundation classes, the framework classes, the render
// module's classes (each with its unregistration as undo) and the native file binding (undo: its
// unbinding).
const StartupStep* KernelStartupList(std::size_t* count);
// Runs the steps from `first` up to, not including, `last` (nothing when `last` is not above
// `first`), registering each undo.
void RunStartupList(const StartupStep* first, const StartupStep* last);

// An engine block of `size` bytes in the module's pool (not cleared); null when memory is short.
// It does not ask the out-of-memory handler.
void* KernelAllocate(std::size_t size);
// Frees a block of KernelAllocate or KernelNew; null is ignored.
void KernelFree(void* block);
// KernelAllocate; while that fails and the out-of-memory handler is installed, asks the handler
// and tries again. Null once the handler answers that it could free nothing (it does so once the
// driver server frees nothing), or at once when no handler is installed.
void* KernelNew(std::size_t size);

// Formats the text and writes it to the kernel debugger output (no prefix).
void KernelDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace vel {
// What the exit list holds now, for tests: the registered entries, the allocated entries, and
// whether the list is ready.
struct ExitListState {
  std::size_t used = 0;
  std::size_t capacity = 0;
  bool ready = false;
};
ExitListState GetExitListState();
}  // namespace vel
