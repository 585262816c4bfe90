// GUserModeOSServices: the operating-system services of the UI module over the Win32 and spooler
// calls of the platform. Printer data takes the device session: the printer handle is
// session->GetUIInterface()->GetPrinterHandle() (the administrator handle in administrator mode);
// a null session or interface gives a null handle and the spooler call fails. Values go through
// the shared printer-data value format (common/PrinterDataFormat.h).
//
// One instance per process (GOSServices registers it); the operations keep no state besides the
// module handle and may run on any thread.
#pragma once

#include <cstdint>

#include "framework/core/GOSServices.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GUserModeOSServices : public GOSServices {
 public:
  // Registers the instance and makes the services lock (a GUserModeSemaphore).
  GUserModeOSServices();
  ~GUserModeOSServices() override;

  // The most derived driver object for the key's handle and names, as its session; null when
  // memory is short.
  GDeviceSession* CreateUIDriverObject(const GPrinterKey& key) override;
  // The render objects are the render module's: null.
  GDeviceSession* CreateRenderDevice(const GPrinterKey& key) override;
  GDeviceExtension* CreateDeviceExtension(GRenderDevice* device) override;
  GOutputPort* CreateOutputPort(GDeviceSession* device, const RWWString* argument,
                                std::uint32_t flags) override;
  GBitmapFontManager* CreateBitmapFontManager() override;
  GFontMetrics* CreateFontMetrics() override;
  GCharTranslator* CreateCharacterTranslator() override;

  GStreamReaderBase* CreateMemoryReader(const std::uint8_t* data, std::uint32_t length,
                                        std::int32_t format) override;
  GStreamReaderBase* CreateFileReader(const RWWString& name, std::int32_t format) override;
  GStreamWriterBase* CreateMemoryWriter(std::uint8_t* data, std::uint32_t capacity,
                                        std::int32_t format) override;
  GStreamWriterBase* CreateFileWriter(const RWWString& name, std::int32_t format) override;
  GSemaphore* CreateSemaphore() override;

  // The driver object's data file name (empty for a session without UI interface).
  RWWString& GetDriverDataFileName(RWWString& out, GDeviceSession* session) override;
  // The profile's [intl] section.
  GLocaleInfo* CreateLocaleInfo() override;
  // "TempDirectoryLocation", else the environment's TMP, else TEMP, else
  // "\SystemRoot\System32\Spool\Printers".
  RWWString& GetTempDirectory(RWWString& out, GDeviceSession* session) override;
  // Seeds once from the clock and the process id.
  void SeedRandom() override;
  std::int32_t Random() override;
  std::int32_t FileExists(const RWWString& name) override;
  // Creates or truncates the file.
  std::int32_t CreateEmptyFile(const RWWString& name) override;

  std::int32_t SetPrinterDataNumber(GDeviceSession* session, const RWWString& name,
                                    std::uint32_t value) override;
  std::int32_t SetPrinterDataString(GDeviceSession* session, const RWWString& name,
                                    const RWWString& value) override;
  std::int32_t SetPrinterDataBinary(GDeviceSession* session, const RWWString& name,
                                    const std::uint8_t* data, std::uint32_t size) override;
  std::uint32_t GetPrinterDataNumber(GDeviceSession* session, const RWWString& name,
                                     std::uint32_t dflt) override;
  RWWString& GetPrinterDataString(RWWString& out, GDeviceSession* session, const RWWString& name,
                                  const RWWString& dflt) override;
  std::int32_t GetPrinterDataBinary(GDeviceSession* session, const RWWString& name,
                                    std::uint8_t* buffer, std::uint32_t capacity,
                                    std::uint32_t* size_out) override;

  // Under HKEY_LOCAL_MACHINE with read access. A string is read as at most size / 2 characters
  // and stops at a NUL (stored strings need not end with one); an empty one reads as the default.
  RWWString& GetRegistryString(RWWString& out, const RWWString& key, const RWWString& value,
                               const RWWString& dflt) override;
  std::uint32_t GetRegistryNumber(const RWWString& key, const RWWString& value,
                                  std::uint32_t dflt) override;
  std::int32_t RegistryKeyExists(const RWWString& key) override;

  // The printer handle that printer-data operations use for the session.
  static HANDLE PrinterHandleOf(GDeviceSession* session);
};

namespace vel {
// Makes the process's services instance when there is none (a failed allocation leaves none).
GOSServices* StartUserModeServices();
}  // namespace vel
