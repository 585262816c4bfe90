// GKernelModeOSServices.
#include "winnt/GKernelModeOSServices.h"

#include <memory>
#include <new>
#include <string>

#include "common/PrinterDataFormat.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GStreamHolders.h"
#include "platform/PathMap.h"
#include "vel_flavour.h"
#include "winnt/GBitmapFontManager.h"
#include "winnt/GDeviceObjectCacheNT.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GKernelModeCharTranslator.h"
#include "winnt/GKernelModeSemaphore.h"
#include "winnt/GPrinterDeviceNT40.h"
#include "winnt/GPrinterHandleRecord.h"
#include "winnt/GSpoolerPort.h"

namespace {

// The raw printer-data values of one engine printer handle.
class EnginePrinterData : public vel::PrinterDataSeam {
 public:
  // The handle is kept as given; a null handle is not checked here and goes to the engine calls as
  // it is.
  explicit EnginePrinterData(HANDLE printer) : printer_(printer) {}
  std::uint32_t GetValue(const char16_t* name,
                         std::uint32_t* type,
                         std::uint8_t* data,
                         std::uint32_t size,
                         std::uint32_t* needed) override {
    // The engine's prototypes take non-const pointers, hence the casts; the engine's status is
    // returned unchanged for the shared value-format code to read.
    return EngGetPrinterData(printer_, const_cast<LPWSTR>(name), type, data, size, needed);
  }
  std::uint32_t SetValue(const char16_t* name,
                         std::uint32_t type,
                         const std::uint8_t* data,
                         std::uint32_t size) override {
    return EngSetPrinterData(printer_, const_cast<LPWSTR>(name), type, const_cast<LPBYTE>(data),
                             size);
  }

 private:
  HANDLE printer_;
};

// The handle is looked up again on every call from a fresh key copy, so for a GPrinterDeviceNT40
// session the next printer-data call follows a Reopen onto another printer handle.
EnginePrinterData SeamOf(GDeviceSession* session) {
  return EnginePrinterData(GKernelModeOSServices::HandlesOf(session).printer);
}

// A terminated, writable copy of a name for the engine's calls.
std::u16string EngineName(const RWWString& name) {
  // The name is copied with its length into a std::u16string, whose data() is writable and
  // null-terminated, as EngLoadModule takes a non-const name.
  return std::u16string(name.Data(), name.Length());
}

}  // namespace

GKernelModeOSServices::GKernelModeOSServices() {
  CreateServicesLock();
}

GKernelModeOSServices::~GKernelModeOSServices() = default;

GKernelModeOSServices::PrinterHandles GKernelModeOSServices::HandlesOf(GDeviceSession* session) {
  PrinterHandles handles;
  if (session == nullptr) {
    return handles;
  }
  // Each call asks the session for a new key object and the unique_ptr deletes it on return; only
  // the plain handle values leave the function.
  const std::unique_ptr<GPrinterKey> key(session->GetPrinterKey());
  // A null key (GPrinterDeviceNT40 answers null when memory is short) also fails the dynamic_cast,
  // so it gives null handles like a key of another kind.
  if (const auto* record = dynamic_cast<const GPrinterHandleRecord*>(key.get())) {
    handles.printer = record->GetPrinterHandle();
    handles.hdev = record->GetHdev();
  }
  return handles;
}

GDeviceSession* GKernelModeOSServices::CreateUIDriverObject(const GPrinterKey& /*key*/) {
  return nullptr;
}

GDeviceSession* GKernelModeOSServices::CreateRenderDevice(const GPrinterKey& key) {
  const auto* record = dynamic_cast<const GPrinterHandleRecord*>(&key);
  // The device copies the record; a key of another kind or a failed allocation gives null.
  return record != nullptr ? new (std::nothrow) GPrinterDeviceNT40(*record) : nullptr;
}

GDeviceExtension* GKernelModeOSServices::CreateDeviceExtension(GRenderDevice* device) {
  return new (std::nothrow) GDeviceObjectCacheNT(device);
}

GOutputPort* GKernelModeOSServices::CreateOutputPort(GDeviceSession* device,
                                                     const RWWString* /*argument*/,
                                                     std::uint32_t /*flags*/) {
  // With a null session the name is empty and HandlesOf gives a null printer, so the port is still
  // made, but its writes answer the wrong-state status.
  const RWWString port_name = device != nullptr ? device->GetPortName() : RWWString();
  return new (std::nothrow) GSpoolerPort(HandlesOf(device).printer, port_name);
}

GBitmapFontManager* GKernelModeOSServices::CreateBitmapFontManager() {
  return new (std::nothrow) GBitmapFontManagerNT40;
}

GFontMetrics* GKernelModeOSServices::CreateFontMetrics() {
  return new (std::nothrow) GFontMetricsNT40;
}

GCharTranslator* GKernelModeOSServices::CreateCharacterTranslator() {
  return new (std::nothrow) GKernelModeCharTranslator;
}

GStreamReaderBase* GKernelModeOSServices::CreateMemoryReader(const std::uint8_t* data,
                                                             std::uint32_t length,
                                                             std::int32_t format) {
  return new (std::nothrow) GStreamReader(data, length, format);
}

GStreamReaderBase* GKernelModeOSServices::CreateFileReader(const RWWString& name,
                                                           std::int32_t format) {
  return new (std::nothrow) GStreamReader(name, format);
}

GStreamWriterBase* GKernelModeOSServices::CreateMemoryWriter(std::uint8_t* data,
                                                             std::uint32_t capacity,
                                                             std::int32_t format) {
  return new (std::nothrow) GStreamWriter(data, capacity, format);
}

GStreamWriterBase* GKernelModeOSServices::CreateFileWriter(const RWWString& name,
                                                           std::int32_t format) {
  return new (std::nothrow) GStreamWriter(name, format);
}

GSemaphore* GKernelModeOSServices::CreateSemaphore() {
  auto* lock = new (std::nothrow) GKernelModeSemaphore;
  // A lock whose engine semaphore could not be made is deleted here, so callers get null rather
  // than a lock whose Acquire answers -1.
  if (lock != nullptr && !lock->IsValid()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

RWWString& GKernelModeOSServices::GetDriverDataFileName(RWWString& out, GDeviceSession* session) {
  const HDEV hdev = HandlesOf(session).hdev;
  // A null session and a key without a device handle both skip the engine call and leave out
  // empty, and so does a null name from the engine.
  LPCWSTR name = hdev != nullptr ? EngGetPrinterDataFileName(hdev) : nullptr;
  out = name != nullptr ? RWWString(name) : RWWString();
  return out;
}

GLocaleInfo* GKernelModeOSServices::CreateLocaleInfo() {
  return new (std::nothrow) GLocaleInfo;
}

RWWString& GKernelModeOSServices::GetTempDirectory(RWWString& out, GDeviceSession* session) {
  GetPrinterDataString(out, session, RWWString(vel::kTempDirectoryValue), RWWString());
  // A missing value and a stored empty string both come back empty, because the default passed is
  // empty, and both fall back to the built-in directory.
  if (out.Length() == 0) {
    out = RWWString(vel::kDefaultTempDirectory);
  }
  return out;
}

// The fields overlap (the day's bits reach past bit 31 and are cut), as the seed always did.
std::uint32_t GKernelModeOSServices::SeedFromLocalTime(const ENG_TIME_FIELDS& time) {
  // Day 1 at 2:03:04.005 gives 1<<27 | 2<<22 | 3<<16 | 4<<10 | 5 = 0x08831005. Only the day of the
  // month is read, so the same time in another month or year gives the same seed.
  return static_cast<std::uint32_t>(time.usDay) << 27 |
         static_cast<std::uint32_t>(time.usHour) << 22 |
         static_cast<std::uint32_t>(time.usMinute) << 16 |
         static_cast<std::uint32_t>(time.usSecond) << 10 | time.usMilliseconds;
}

void GKernelModeOSServices::SeedRandom() {
  // call_once lets only the first SeedRandom read the clock; later calls on any thread leave the
  // sequence alone. Without any SeedRandom the state stays 0, and Random starts from there.
  std::call_once(seeded_, [this] {
    ENG_TIME_FIELDS time{};
    EngQueryLocalTime(&time);
    seed_.store(SeedFromLocalTime(time));
  });
}

std::int32_t GKernelModeOSServices::Random() {
  std::uint32_t seed = seed_.load();
  std::uint32_t next = 0;
  do {
    // From seed 0 the next state is 1 and the result is 0; from 1 it is 22695478 and the result is
    // (22695478 >> 16) & 0x7FFF = 346.
    next = seed * 22695477u + 1u;
  } while (!seed_.compare_exchange_weak(seed, next));
  // The mask keeps 15 bits of the high half, so results lie in 0..32767.
  return static_cast<std::int32_t>((next >> 16) & 0x7FFF);
}

std::int32_t GKernelModeOSServices::FileExists(const RWWString& name) {
  std::u16string text = EngineName(name);
  // The answer is 1 only when the engine loads the name as a module; the module is freed at once
  // because only the outcome is wanted.
  HANDLE module = EngLoadModule(text.data());
  if (module == nullptr) {
    return 0;
  }
  EngFreeModule(module);
  return 1;
}

std::int32_t GKernelModeOSServices::CreateEmptyFile(const RWWString& name) {
  const std::string path =
      vel::platform::MapPlatformPath(std::u16string_view(name.Data(), name.Length()));
  // A name that maps to an empty platform path fails without opening anything; "wb" creates the
  // file or cuts an existing one to zero length.
  vel::flavour::File* file = path.empty() ? nullptr : vel::flavour::FileOpen(path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  // The file counts as made only if closing it also succeeds.
  return vel::flavour::FileClose(file) == 0 ? 1 : 0;
}

std::int32_t GKernelModeOSServices::SetPrinterDataNumber(GDeviceSession* session,
                                                         const RWWString& name,
                                                         std::uint32_t value) {
  EnginePrinterData seam = SeamOf(session);
  return vel::SetPrinterDataNumber(seam, name, value);
}

std::int32_t GKernelModeOSServices::SetPrinterDataString(GDeviceSession* session,
                                                         const RWWString& name,
                                                         const RWWString& value) {
  EnginePrinterData seam = SeamOf(session);
  return vel::SetPrinterDataString(seam, name, value);
}

std::int32_t GKernelModeOSServices::SetPrinterDataBinary(GDeviceSession* session,
                                                         const RWWString& name,
                                                         const std::uint8_t* data,
                                                         std::uint32_t size) {
  EnginePrinterData seam = SeamOf(session);
  return vel::SetPrinterDataBinary(seam, name, data, size);
}

std::uint32_t GKernelModeOSServices::GetPrinterDataNumber(GDeviceSession* session,
                                                          const RWWString& name,
                                                          std::uint32_t dflt) {
  EnginePrinterData seam = SeamOf(session);
  return vel::GetPrinterDataNumber(seam, name, dflt);
}

RWWString& GKernelModeOSServices::GetPrinterDataString(RWWString& out,
                                                       GDeviceSession* session,
                                                       const RWWString& name,
                                                       const RWWString& dflt) {
  EnginePrinterData seam = SeamOf(session);
  return vel::GetPrinterDataString(out, seam, name, dflt);
}

std::int32_t GKernelModeOSServices::GetPrinterDataBinary(GDeviceSession* session,
                                                         const RWWString& name,
                                                         std::uint8_t* buffer,
                                                         std::uint32_t capacity,
                                                         std::uint32_t* size_out) {
  EnginePrinterData seam = SeamOf(session);
  return vel::GetPrinterDataBinary(seam, name, buffer, capacity, size_out);
}

RWWString& GKernelModeOSServices::GetRegistryString(RWWString& out,
                                                    const RWWString& /*key*/,
                                                    const RWWString& /*value*/,
                                                    const RWWString& dflt) {
  // The default is copied into out, so the caller always gets a defined string.
  out = dflt;
  return out;
}

std::uint32_t GKernelModeOSServices::GetRegistryNumber(const RWWString& /*key*/,
                                                       const RWWString& /*value*/,
                                                       std::uint32_t dflt) {
  return dflt;
}

std::int32_t GKernelModeOSServices::RegistryKeyExists(const RWWString& /*key*/) {
  return 0;
}
