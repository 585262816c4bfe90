// GKernelModeSemaphore.
#include "winnt/GKernelModeSemaphore.h"

// A null handle from EngCreateSemaphore is kept as it is; IsValid reports it, and the services
// delete such a lock.
GKernelModeSemaphore::GKernelModeSemaphore() : semaphore_(EngCreateSemaphore()) {}

GKernelModeSemaphore::~GKernelModeSemaphore() {
  if (semaphore_ != nullptr) {
    EngDeleteSemaphore(semaphore_);
  }
}

std::int32_t GKernelModeSemaphore::Release() {
  // The handle is checked on every call, so a lock without an engine semaphore never reaches the
  // engine.
  if (semaphore_ == nullptr) {
    return vel::kReleaseFailed;
  }
  EngReleaseSemaphore(semaphore_);
  return 0;
}

std::int32_t GKernelModeSemaphore::Acquire() {
  if (semaphore_ == nullptr) {
    return -1;
  }
  EngAcquireSemaphore(semaphore_);
  return 0;
}
