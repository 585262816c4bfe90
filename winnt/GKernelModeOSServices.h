// GKernelModeOSServices: the render module's operating-system services, over the graphics engine.
// The module makes the one instance when it is enabled; it lives until the module is disabled.
//
// What differs from the interface's general promises:
// - The printer of a device session is found through its printer key (GetPrinterKey), which in
//   the render module is a GPrinterHandleRecord with the engine printer and device handles. A null
//   session or a key of another kind gives no printer: the engine calls fail, writers answer 0 and
//   readers the caller's default.
// - Printer data goes through the engine's printer-data calls in the value format both modules
//   share (common/PrinterDataFormat.h).
// - There is no registry and no profile: registry reads answer the caller's default, no key
//   exists, and the locale information has its built-in defaults.
// - The temporary directory is the printer-data string "TempDirectoryLocation", or
//   "\SystemRoot\System32\Spool\Printers" when that is empty (there is no environment).
// - Random numbers: seeded from the engine's local time the first time only,
//     seed = day << 27 | hour << 22 | minute << 16 | second << 10 | milliseconds (32 bits),
//   then each number steps seed = seed * 22695477 + 1 (mod 2^32) and is (seed >> 16) & 0x7FFF.
//   The state belongs to the instance (one per enabled module) and is safe from any thread.
// - Files: FileExists loads the file as an engine data module; CreateEmptyFile opens it for
//   writing with truncation through the flavour's file seam. Stream holders are the framework's.
// - Locks are engine semaphores; CreateSemaphore answers null when the engine makes none.
// - The render device is a GPrinterDeviceNT40 for a GPrinterHandleRecord key (null for any other
//   key); its extension is a GDeviceObjectCacheNT owned by it. Font objects: a
//   GBitmapFontManagerNT40 and GFontMetricsNT40.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/GOSServices.h"
#include "platform/engine/winddi.h"

namespace vel {
inline constexpr char16_t kTempDirectoryValue[] = u"TempDirectoryLocation";
inline constexpr char16_t kDefaultTempDirectory[] = u"\\SystemRoot\\System32\\Spool\\Printers";
}  // namespace vel

class GKernelModeOSServices : public GOSServices {
 public:
  // Registers itself as the process's instance and makes the services lock.
  GKernelModeOSServices();
  ~GKernelModeOSServices() override;

  GDeviceSession* CreateUIDriverObject(const GPrinterKey& key) override;
  GDeviceSession* CreateRenderDevice(const GPrinterKey& key) override;
  GDeviceExtension* CreateDeviceExtension(GRenderDevice* device) override;
  // A GSpoolerPort on the session's engine printer handle, named by the session's port name.
  GOutputPort* CreateOutputPort(GDeviceSession* device,
                                const RWWString* argument,
                                std::uint32_t flags) override;
  GBitmapFontManager* CreateBitmapFontManager() override;
  GFontMetrics* CreateFontMetrics() override;
  // A GKernelModeCharTranslator.
  GCharTranslator* CreateCharacterTranslator() override;
  GStreamReaderBase* CreateMemoryReader(const std::uint8_t* data,
                                        std::uint32_t length,
                                        std::int32_t format) override;
  GStreamReaderBase* CreateFileReader(const RWWString& name, std::int32_t format) override;
  GStreamWriterBase* CreateMemoryWriter(std::uint8_t* data,
                                        std::uint32_t capacity,
                                        std::int32_t format) override;
  GStreamWriterBase* CreateFileWriter(const RWWString& name, std::int32_t format) override;
  // A GKernelModeSemaphore; null when the engine makes no semaphore.
  GSemaphore* CreateSemaphore() override;
  // The engine's driver data file of the session's device; empty when it has none.
  RWWString& GetDriverDataFileName(RWWString& out, GDeviceSession* session) override;
  GLocaleInfo* CreateLocaleInfo() override;
  RWWString& GetTempDirectory(RWWString& out, GDeviceSession* session) override;
  void SeedRandom() override;
  std::int32_t Random() override;
  std::int32_t FileExists(const RWWString& name) override;
  std::int32_t CreateEmptyFile(const RWWString& name) override;
  std::int32_t SetPrinterDataNumber(GDeviceSession* session,
                                    const RWWString& name,
                                    std::uint32_t value) override;
  std::int32_t SetPrinterDataString(GDeviceSession* session,
                                    const RWWString& name,
                                    const RWWString& value) override;
  std::int32_t SetPrinterDataBinary(GDeviceSession* session,
                                    const RWWString& name,
                                    const std::uint8_t* data,
                                    std::uint32_t size) override;
  std::uint32_t GetPrinterDataNumber(GDeviceSession* session,
                                     const RWWString& name,
                                     std::uint32_t dflt) override;
  RWWString& GetPrinterDataString(RWWString& out,
                                  GDeviceSession* session,
                                  const RWWString& name,
                                  const RWWString& dflt) override;
  std::int32_t GetPrinterDataBinary(GDeviceSession* session,
                                    const RWWString& name,
                                    std::uint8_t* buffer,
                                    std::uint32_t capacity,
                                    std::uint32_t* size_out) override;
  RWWString& GetRegistryString(RWWString& out,
                               const RWWString& key,
                               const RWWString& value,
                               const RWWString& dflt) override;
  std::uint32_t GetRegistryNumber(const RWWString& key,
                                  const RWWString& value,
                                  std::uint32_t dflt) override;
  std::int32_t RegistryKeyExists(const RWWString& key) override;

  // The engine printer and device handles of a session's printer (null for a null session or a
  // key that is not a GPrinterHandleRecord).
  struct PrinterHandles {
    HANDLE printer = nullptr;
    HDEV hdev = nullptr;
  };
  static PrinterHandles HandlesOf(GDeviceSession* session);

  // The seed the first SeedRandom takes from this local time.
  static std::uint32_t SeedFromLocalTime(const ENG_TIME_FIELDS& time);

 private:
  std::atomic<std::uint32_t> seed_{0};
  std::once_flag seeded_;
};
