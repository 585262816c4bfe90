// GUserModeSemaphore: the UI module's lock, a Win32 semaphore of initial and maximum count 1 (not
// re-entrant).
#pragma once

#include <cstdint>

#include "framework/core/GSemaphore.h"
#include "platform/PlatformTypes.h"

class GUserModeSemaphore : public GSemaphore {
 public:
  // Check IsValid: the platform may refuse the semaphore.
  GUserModeSemaphore();
  GUserModeSemaphore(const GUserModeSemaphore&) = delete;
  GUserModeSemaphore& operator=(const GUserModeSemaphore&) = delete;
  // Closes the handle.
  ~GUserModeSemaphore() override;

  bool IsValid() const { return handle_ != nullptr; }
  // 0, or -2 when ReleaseSemaphore fails.
  std::int32_t Release() override;
  // Waits without a time limit: 0, or -1 when the wait fails.
  std::int32_t Acquire() override;

 private:
  HANDLE handle_ = nullptr;
};
