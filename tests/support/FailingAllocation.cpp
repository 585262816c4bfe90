// The non-throwing operator new forms, replaced for test binaries so they can be made to fail.
#include "tests/support/FailingAllocation.h"

#include <atomic>
#include <new>

#include <gtest/gtest.h>

// clang's ThreadSanitizer runtime is linked statically and defines every form of operator new
// itself, so a second definition here would not link. Under it the non-throwing forms stay the
// runtime's and arming the switch fails the test that tries (no test of the concurrency suites,
// the only ones built under ThreadSanitizer, needs it).
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEL_RUNTIME_OWNS_NEW 1
#endif
#endif

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_skip{0};
std::atomic<int> g_count{0};
std::atomic<int> g_refused{0};

#ifndef VEL_RUNTIME_OWNS_NEW
bool ShouldRefuse() {
  if (!g_armed.load()) {
    return false;
  }
  if (g_skip.load() > 0) {
    g_skip.fetch_sub(1);
    return false;
  }
  int count = g_count.load();
  if (count == 0) {
    return false;
  }
  if (count > 0) {
    g_count.fetch_sub(1);
  }
  g_refused.fetch_add(1);
  return true;
}
#endif

}  // namespace

// The framework keeps freed blocks for reuse (framework/core/BlockPool.h); while the switch is
// armed it takes every block from the allocator, so that the allocations counted here are all
// the program makes. Test programs without the framework have no such pause (a weak reference).
namespace vel {
void PauseBlockKeeping(bool pause) noexcept __attribute__((weak));
}  // namespace vel

namespace vel::test {

FailingAllocation::FailingAllocation(int skip, int count) {
#ifdef VEL_RUNTIME_OWNS_NEW
  ADD_FAILURE() << "FailingAllocation: this build's runtime owns operator new; allocations "
                   "cannot be refused here";
#endif
  if (vel::PauseBlockKeeping != nullptr) {
    vel::PauseBlockKeeping(true);
  }
  g_skip = skip;
  g_count = count;
  g_refused = 0;
  g_armed = true;
}

FailingAllocation::~FailingAllocation() {
  g_armed = false;
  if (vel::PauseBlockKeeping != nullptr) {
    vel::PauseBlockKeeping(false);
  }
}

int FailingAllocation::Refused() const {
  return g_refused.load();
}

}  // namespace vel::test

#ifndef VEL_RUNTIME_OWNS_NEW
namespace {

// A refused allocation runs the installed new-handler and tries again, as the runtime's allocator
// does: the handler frees memory and returns, or gives up by throwing bad_alloc. Without a handler
// the allocation fails.
bool RefusedAfterHandler() {
  while (ShouldRefuse()) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      return true;
    }
    try {
      handler();
    } catch (const std::bad_alloc&) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Defer to the throwing forms so that allocation and release stay paired in the sanitizers' view.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (RefusedAfterHandler()) {
    return nullptr;
  }
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (RefusedAfterHandler()) {
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
#endif  // VEL_RUNTIME_OWNS_NEW
