// The UI module's lock over a Win32 semaphore.
#include "winnt40/GUserModeSemaphore.h"

#include "platform/win32/windows.h"

// Count 1, maximum 1: one Acquire passes and the next waits until Release; a null handle means
// creation failed.
GUserModeSemaphore::GUserModeSemaphore() : handle_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

GUserModeSemaphore::~GUserModeSemaphore() {
  if (handle_ != nullptr) {
    CloseHandle(handle_);
  }
}

std::int32_t GUserModeSemaphore::Release() {
  // Releasing an unheld lock exceeds the maximum and fails.
  return ReleaseSemaphore(handle_, 1, nullptr) ? 0 : vel::kReleaseFailed;
}

std::int32_t GUserModeSemaphore::Acquire() {
  return WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0 ? 0 : -1;
}
