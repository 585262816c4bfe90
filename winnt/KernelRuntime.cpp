// The kernel-mode runtime: exit list, start-up list, engine memory and debug output.
#include "winnt/KernelRuntime.h"

#include <cstdarg>
#include <cstring>
#include <iterator>
#include <limits>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/NewHandler.h"
#include "platform/engine/winddi.h"
#include "platform/flavour/render/KMNative.h"
#include "rw/RWFactory.h"
#include "winnt/RenderModuleClasses.h"

namespace {

// The exit list: the registered entries are [begin, used), the allocated ones [begin, end). All
// three are null while the list is empty. `lock` guards them; it exists while the list is ready.
struct ExitList {
  ExitFunction* begin = nullptr;
  ExitFunction* used = nullptr;
  ExitFunction* end = nullptr;
  HSEMAPHORE lock = nullptr;
};

ExitList g_exit_list;

// Makes room for one more entry (the caller holds the lock): false when memory is short, with the
// list unchanged.
bool GrowExitList() {
  const std::size_t count = static_cast<std::size_t>(g_exit_list.used - g_exit_list.begin);
  const std::size_t capacity = count + vel::kExitListGrowth;
  auto* entries = static_cast<ExitFunction*>(KernelAllocate(capacity * sizeof(ExitFunction)));
  if (entries == nullptr) {
    return false;
  }
  if (count != 0) {
    std::memcpy(entries, g_exit_list.begin, count * sizeof(ExitFunction));
  }
  KernelFree(g_exit_list.begin);
  g_exit_list.begin = entries;
  g_exit_list.used = entries + count;
  g_exit_list.end = entries + capacity;
  return true;
}

void BindNativeFiles() {
  // Binding is all or none; without it every file operation of the layer fails, which the
  // module's file users report as they meet it.
  static_cast<void>(KMNativeBind());
}

}  // namespace

std::int32_t StartKernelRuntime() {
  InitExitList();
  std::size_t count = 0;
  const StartupStep* steps = KernelStartupList(&count);
  RunStartupList(steps, steps + count);
  return 1;
}

std::int32_t StopKernelRuntime() {
  RunExitList();
  return 1;
}

void InitExitList() {
  if (g_exit_list.lock != nullptr) {
    return;
  }
  g_exit_list = ExitList{};
  g_exit_list.lock = EngCreateSemaphore();
}

std::int32_t RegisterExitFunction(ExitFunction function) {
  HSEMAPHORE lock = g_exit_list.lock;
  if (lock == nullptr || function == nullptr) {
    return -1;
  }
  EngAcquireSemaphore(lock);
  if (g_exit_list.used == g_exit_list.end && !GrowExitList()) {
    EngReleaseSemaphore(lock);
    return -1;
  }
  *g_exit_list.used++ = function;
  EngReleaseSemaphore(lock);
  return 0;
}

void RunExitList() {
  HSEMAPHORE lock = g_exit_list.lock;
  if (lock == nullptr) {
    return;
  }
  EngAcquireSemaphore(lock);
  // The semaphore is recursive: an exit function may register another, which may move the array,
  // so each step reads the list afresh.
  while (g_exit_list.used != g_exit_list.begin) {
    ExitFunction function = *--g_exit_list.used;
    function();
  }
  KernelFree(g_exit_list.begin);
  g_exit_list.begin = nullptr;
  g_exit_list.used = nullptr;
  g_exit_list.end = nullptr;
  g_exit_list.lock = nullptr;
  EngReleaseSemaphore(lock);
  EngDeleteSemaphore(lock);
}

const StartupStep* KernelStartupList(std::size_t* count) {
  static const StartupStep steps[] = {
      {&RWRegisterFoundationClasses, &RWUnregisterFoundationClasses},
      {&GRegisterFrameworkClasses, &GUnregisterFrameworkClasses},
      {&GRegisterRenderModuleClasses, &GUnregisterRenderModuleClasses},
      {&BindNativeFiles, &KMNativeUnbind},
  };
  *count = std::size(steps);
  return steps;
}

void RunStartupList(const StartupStep* first, const StartupStep* last) {
  for (const StartupStep* step = first; step < last; ++step) {
    if (step->start == nullptr) {
      continue;
    }
    step->start();
    if (step->undo != nullptr) {
      // A failed registration leaves this step's undo uncalled; start-up goes on.
      static_cast<void>(RegisterExitFunction(step->undo));
    }
  }
}

void* KernelAllocate(std::size_t size) {
  if (size > std::numeric_limits<ULONG>::max()) {
    return nullptr;
  }
  return EngAllocMem(0, static_cast<ULONG>(size), vel::kKernelPoolTag);
}

void KernelFree(void* block) {
  if (block != nullptr) {
    EngFreeMem(block);
  }
}

// The handler gives up (answers 0) once the driver server could free nothing, so the loop ends.
void* KernelNew(std::size_t size) {
  for (;;) {
    if (void* block = KernelAllocate(size)) {
      return block;
    }
    if (!vel::NewHandlerInstalled() || OutOfMemoryHandler() == 0) {
      return nullptr;
    }
  }
}

void KernelDebugPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  EngDebugPrint("", format, arguments);
  va_end(arguments);
}

namespace vel {

ExitListState GetExitListState() {
  ExitListState state;
  HSEMAPHORE lock = g_exit_list.lock;
  if (lock == nullptr) {
    return state;
  }
  EngAcquireSemaphore(lock);
  state.used = static_cast<std::size_t>(g_exit_list.used - g_exit_list.begin);
  state.capacity = static_cast<std::size_t>(g_exit_list.end - g_exit_list.begin);
  state.ready = true;
  EngReleaseSemaphore(lock);
  return state;
}

}  // namespace vel
