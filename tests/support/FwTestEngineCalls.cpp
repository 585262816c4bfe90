// The engine calls of the render flavour's test services.
#include "tests/support/FwTestEngineCalls.h"

#include <new>

#include "framework/core/GSemaphore.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/winddi.h"

namespace vel::test::engine_calls {
namespace {

// Owns the engine semaphore and deletes it on destruction. Acquire and Release forward to the
// engine and always report 0.
class EngineSemaphore : public GSemaphore {
 public:
  explicit EngineSemaphore(HSEMAPHORE semaphore) : semaphore_(semaphore) {}
  ~EngineSemaphore() override { EngDeleteSemaphore(semaphore_); }
  std::int32_t Release() override {
    EngReleaseSemaphore(semaphore_);
    return 0;
  }
  std::int32_t Acquire() override {
    EngAcquireSemaphore(semaphore_);
    return 0;
  }

 private:
  HSEMAPHORE semaphore_;
};

}  // namespace

DWORD GetPrinterData(HANDLE printer, const char16_t* name, DWORD* type, std::uint8_t* data,
                     DWORD size, DWORD* needed) {
  // The engine takes a non-const name, so the const pointer is cast to fit its signature.
  return EngGetPrinterData(printer, const_cast<LPWSTR>(name), type, data, size, needed);
}

DWORD SetPrinterData(HANDLE printer, const char16_t* name, DWORD type, const std::uint8_t* data,
                     DWORD size) {
  // The data pointer is cast the same way because the engine's signature takes a non-const buffer.
  return EngSetPrinterData(printer, const_cast<LPWSTR>(name), type, const_cast<LPBYTE>(data),
                           size);
}

BOOL GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return EngGetPrinter(printer, level, buffer, size, needed);
}

BOOL EnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
               DWORD* returned) {
  return EngEnumForms(printer, level, buffer, size, needed, returned);
}

BOOL GetForm(HANDLE printer, const char16_t* name, DWORD level, BYTE* buffer, DWORD size,
             DWORD* needed) {
  return EngGetForm(printer, const_cast<LPWSTR>(name), level, buffer, size, needed);
}

// Returns null when the engine gives no semaphore. If the wrapper cannot be allocated, the engine
// semaphore is deleted here so nothing is left behind, and null is returned.
GSemaphore* CreateSemaphore() {
  HSEMAPHORE semaphore = EngCreateSemaphore();
  if (semaphore == nullptr) {
    return nullptr;
  }
  auto* lock = new (std::nothrow) EngineSemaphore(semaphore);
  if (lock == nullptr) {
    EngDeleteSemaphore(semaphore);
  }
  return lock;
}

void BindDevice(void* device, HANDLE printer) {
  // The opaque pointer is cast back to the engine's device handle, which is what callers are
  // expected to pass.
  vel::platform::engine::BindDevice(static_cast<HDEV>(device), printer);
}

void UnbindDevice(void* device) {
  vel::platform::engine::UnbindDevice(static_cast<HDEV>(device));
}

const char16_t* DataFileName(void* device) {
  return EngGetPrinterDataFileName(static_cast<HDEV>(device));
}

std::uint64_t LocalTime() {
  ENG_TIME_FIELDS time{};
  EngQueryLocalTime(&time);
  // The shifts leave the fields overlapping: seconds start at bit 4 while milliseconds up to 999
  // reach bit 9. The result is therefore a fold for telling times apart roughly, not a packing
  // that can be split back into fields.
  return (static_cast<std::uint64_t>(time.usYear) << 40) ^
         (static_cast<std::uint64_t>(time.usMonth) << 32) ^
         (static_cast<std::uint64_t>(time.usDay) << 24) ^ (time.usHour << 16) ^
         (time.usMinute << 10) ^ (time.usSecond << 4) ^ time.usMilliseconds;
}

}  // namespace vel::test::engine_calls
