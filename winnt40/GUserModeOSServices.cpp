// The UI module's operating-system services over the Win32 and spooler calls.
#include "winnt40/GUserModeOSServices.h"

#include <unistd.h>

#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "common/PrinterDataFormat.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GRandom.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/StringWidth.h"
#include "platform/win32/files.h"
#include "platform/win32/profile.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "platform/win32/winspool.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUserModePrinterKey.h"
#include "winnt40/GUserModeSemaphore.h"

namespace {

std::u16string Text(const RWWString& text) {
  return std::u16string(text.Data(), text.Length());
}

// The raw values of one printer handle over the Win32 spooler.
class SpoolerSeam : public vel::PrinterDataSeam {
 public:
  explicit SpoolerSeam(HANDLE printer) : printer_(printer) {}
  std::uint32_t GetValue(const char16_t* name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t size, std::uint32_t* needed) override {
    DWORD value_type = 0;
    DWORD value_needed = 0;
    const DWORD result = GetPrinterDataW(printer_, name, &value_type, data, size, &value_needed);
    *type = value_type;
    *needed = value_needed;
    return result;
  }
  std::uint32_t SetValue(const char16_t* name, std::uint32_t type, const std::uint8_t* data,
                         std::uint32_t size) override {
    return SetPrinterDataW(printer_, name, type, data, size);
  }

 private:
  HANDLE printer_;
};

// An environment variable, or empty.
std::u16string Environment(const char16_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) {
    return {};
  }
  std::vector<char16_t> buffer(needed + 1, u'\0');
  const DWORD length = GetEnvironmentVariableW(name, buffer.data(), needed + 1);
  return length != 0 && length <= needed ? std::u16string(buffer.data(), length)
                                         : std::u16string();
}

}  // namespace

GUserModeOSServices::GUserModeOSServices() {
  CreateServicesLock();
}

GUserModeOSServices::~GUserModeOSServices() = default;

HANDLE GUserModeOSServices::PrinterHandleOf(GDeviceSession* session) {
  GUIDriverInterface* ui = session != nullptr ? session->GetUIInterface() : nullptr;
  return ui != nullptr ? ui->GetPrinterHandle() : nullptr;
}

GDeviceSession* GUserModeOSServices::CreateUIDriverObject(const GPrinterKey& key) {
  const auto* user_key = dynamic_cast<const GUserModePrinterKey*>(&key);
  auto* object = new (std::nothrow)
      GUIDriverObject(user_key != nullptr ? user_key->GetPrinterHandle() : nullptr,
                      key.PrinterName(), key.DriverName(), key.PortName());
  return object;
}

GDeviceSession* GUserModeOSServices::CreateRenderDevice(const GPrinterKey& /*key*/) {
  return nullptr;
}

GDeviceExtension* GUserModeOSServices::CreateDeviceExtension(GRenderDevice* /*device*/) {
  return nullptr;
}

GOutputPort* GUserModeOSServices::CreateOutputPort(GDeviceSession* /*device*/,
                                                   const RWWString* /*argument*/,
                                                   std::uint32_t /*flags*/) {
  return nullptr;
}

GBitmapFontManager* GUserModeOSServices::CreateBitmapFontManager() {
  return nullptr;
}

GFontMetrics* GUserModeOSServices::CreateFontMetrics() {
  return nullptr;
}

GCharTranslator* GUserModeOSServices::CreateCharacterTranslator() {
  return nullptr;
}

GStreamReaderBase* GUserModeOSServices::CreateMemoryReader(const std::uint8_t* data,
                                                           std::uint32_t length,
                                                           std::int32_t format) {
  return new (std::nothrow) GStreamReader(data, length, format);
}

GStreamReaderBase* GUserModeOSServices::CreateFileReader(const RWWString& name,
                                                         std::int32_t format) {
  return new (std::nothrow) GStreamReader(name, format);
}

GStreamWriterBase* GUserModeOSServices::CreateMemoryWriter(std::uint8_t* data,
                                                           std::uint32_t capacity,
                                                           std::int32_t format) {
  return new (std::nothrow) GStreamWriter(data, capacity, format);
}

GStreamWriterBase* GUserModeOSServices::CreateFileWriter(const RWWString& name,
                                                         std::int32_t format) {
  return new (std::nothrow) GStreamWriter(name, format);
}

GSemaphore* GUserModeOSServices::CreateSemaphore() {
  auto* lock = new (std::nothrow) GUserModeSemaphore;
  if (lock != nullptr && !lock->IsValid()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

RWWString& GUserModeOSServices::GetDriverDataFileName(RWWString& out, GDeviceSession* session) {
  out = RWWString();
  GUIDriverInterface* ui = session != nullptr ? session->GetUIInterface() : nullptr;
  if (ui != nullptr) {
    ui->GetDriverDataFile(out);
  }
  return out;
}

GLocaleInfo* GUserModeOSServices::CreateLocaleInfo() {
  auto* locale = new (std::nothrow) GLocaleInfo;
  if (locale == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < GLocaleInfo::kNumberCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Number>(i);
    locale->SetNumber(which, static_cast<std::int32_t>(GetProfileIntA(
                                 "Intl", GLocaleInfo::NumberKey(which),
                                 GLocaleInfo::NumberDefault(which))));
  }
  for (int i = 0; i < GLocaleInfo::kTextCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Text>(i);
    char buffer[128] = {};
    GetProfileStringA("Intl", GLocaleInfo::TextKey(which), GLocaleInfo::TextDefault(which), buffer,
                      sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    locale->SetText(which, buffer);
  }
  return locale;
}

RWWString& GUserModeOSServices::GetTempDirectory(RWWString& out, GDeviceSession* session) {
  GetPrinterDataString(out, session, u"TempDirectoryLocation", RWWString());
  if (out.Length() != 0) {
    return out;
  }
  std::u16string directory = Environment(u"TMP");
  if (directory.empty()) {
    directory = Environment(u"TEMP");
  }
  if (directory.empty()) {
    directory = u"\\SystemRoot\\System32\\Spool\\Printers";
  }
  out = RWWString(directory.data(), directory.size());
  return out;
}

void GUserModeOSServices::SeedRandom() {
  const auto clock =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  vel::SeedRandomOnce(clock, static_cast<std::uint64_t>(getpid()));
}

std::int32_t GUserModeOSServices::Random() {
  return vel::NextRandom();
}

std::int32_t GUserModeOSServices::FileExists(const RWWString& name) {
  const std::u16string text = Text(name);
  HANDLE file =
      CreateFileW(text.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 0;
  }
  CloseHandle(file);
  return 1;
}

std::int32_t GUserModeOSServices::CreateEmptyFile(const RWWString& name) {
  const std::u16string text = Text(name);
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 0;
  }
  CloseHandle(file);
  return 1;
}

std::int32_t GUserModeOSServices::SetPrinterDataNumber(GDeviceSession* session,
                                                       const RWWString& name,
                                                       std::uint32_t value) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::SetPrinterDataNumber(seam, name, value);
}

std::int32_t GUserModeOSServices::SetPrinterDataString(GDeviceSession* session,
                                                       const RWWString& name,
                                                       const RWWString& value) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::SetPrinterDataString(seam, name, value);
}

std::int32_t GUserModeOSServices::SetPrinterDataBinary(GDeviceSession* session,
                                                       const RWWString& name,
                                                       const std::uint8_t* data,
                                                       std::uint32_t size) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::SetPrinterDataBinary(seam, name, data, size);
}

std::uint32_t GUserModeOSServices::GetPrinterDataNumber(GDeviceSession* session,
                                                        const RWWString& name,
                                                        std::uint32_t dflt) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::GetPrinterDataNumber(seam, name, dflt);
}

RWWString& GUserModeOSServices::GetPrinterDataString(RWWString& out, GDeviceSession* session,
                                                     const RWWString& name,
                                                     const RWWString& dflt) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::GetPrinterDataString(out, seam, name, dflt);
}

std::int32_t GUserModeOSServices::GetPrinterDataBinary(GDeviceSession* session,
                                                       const RWWString& name,
                                                       std::uint8_t* buffer,
                                                       std::uint32_t capacity,
                                                       std::uint32_t* size_out) {
  SpoolerSeam seam(PrinterHandleOf(session));
  return vel::GetPrinterDataBinary(seam, name, buffer, capacity, size_out);
}

RWWString& GUserModeOSServices::GetRegistryString(RWWString& out, const RWWString& key,
                                                  const RWWString& value,
                                                  const RWWString& dflt) {
  out = dflt;
  const std::u16string path = Text(key);
  const std::u16string value_name = Text(value);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return out;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(opened, value_name.c_str(), nullptr, &type, nullptr, &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    std::vector<BYTE> buffer(size);
    DWORD read = size;
    if (RegQueryValueExW(opened, value_name.c_str(), nullptr, &type, buffer.data(), &read) ==
            ERROR_SUCCESS &&
        type == REG_SZ && read <= size) {
      // Stored strings need not end with a NUL: at most read / 2 characters, up to the first NUL.
      std::u16string text;
      for (DWORD i = 0; i + 1 < read; i += 2) {
        const auto c = static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8);
        if (c == u'\0') {
          break;
        }
        text.push_back(c);
      }
      if (!text.empty()) {
        out = RWWString(text.data(), text.size());
      }
    }
  }
  RegCloseKey(opened);
  return out;
}

std::uint32_t GUserModeOSServices::GetRegistryNumber(const RWWString& key, const RWWString& value,
                                                     std::uint32_t dflt) {
  const std::u16string path = Text(key);
  const std::u16string value_name = Text(value);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return dflt;
  }
  BYTE bytes[4] = {};
  DWORD type = 0;
  DWORD size = sizeof bytes;
  std::uint32_t result = dflt;
  if (RegQueryValueExW(opened, value_name.c_str(), nullptr, &type, bytes, &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == 4) {
    result = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }
  RegCloseKey(opened);
  return result;
}

std::int32_t GUserModeOSServices::RegistryKeyExists(const RWWString& key) {
  const std::u16string path = Text(key);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return 0;
  }
  RegCloseKey(opened);
  return 1;
}

namespace vel {

GOSServices* StartUserModeServices() {
  if (GOSServices* current = GetOSServices()) {
    return current;
  }
  return new (std::nothrow) GUserModeOSServices;
}

}  // namespace vel
