// GKernelModeSemaphore: the render module's lock, an engine semaphore (re-entrant: the thread that
// holds it may acquire it again).
#pragma once

#include <cstdint>

#include "framework/core/GSemaphore.h"
#include "platform/engine/winddi.h"

class GKernelModeSemaphore : public GSemaphore {
 public:
  // Makes a new engine semaphore. When the engine makes none, the lock is not valid: Acquire then
  // answers -1 and Release -2, so that callers report the failure instead of locking nothing.
  GKernelModeSemaphore();
  GKernelModeSemaphore(const GKernelModeSemaphore&) = delete;
  GKernelModeSemaphore& operator=(const GKernelModeSemaphore&) = delete;
  // Deletes the engine semaphore.
  ~GKernelModeSemaphore() override;

  // 0, or -2 without an engine semaphore.
  std::int32_t Release() override;
  // 0, or -1 without an engine semaphore.
  std::int32_t Acquire() override;

  bool IsValid() const { return semaphore_ != nullptr; }

 private:
  HSEMAPHORE semaphore_;
};
