// The UI module's operating-system services over the Win32 and spooler calls.
#include "winnt40/GUserModeOSServices.h"

#include <unistd.h>

#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <string_view>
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
#include "winnt40/GUIPrinterObject.h"
#include "winnt40/GUserModePrinterKey.h"
#include "winnt40/GUserModeSemaphore.h"
#include "winnt40/os/UserModeCalls.h"

namespace {

// A view over the string's own characters, not a copy, so it is valid only while `text` lives;
// each use below ends within the call that receives it.
std::u16string_view Text(const RWWString& text) {
  return {text.Data(), text.Length()};
}

// The raw values of one printer handle over the Win32 spooler.
class SpoolerSeam : public vel::PrinterDataSeam {
 public:
  // The seam borrows the handle and neither opens nor closes it; with a null handle each spooler
  // call fails and its Win32 error code is returned.
  explicit SpoolerSeam(HANDLE printer) : printer_(printer) {}
  std::uint32_t GetValue(const char16_t* name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t size, std::uint32_t* needed) override {
    // GetPrinterDataW writes DWORDs, so the type and needed size go through locals and are copied
    // back even when the call fails; on ERROR_MORE_DATA the caller still learns the size it needs.
    DWORD value_type = 0;
    DWORD value_needed = 0;
    const DWORD result = GetPrinterDataW(printer_, name, &value_type, data, size, &value_needed);
    *type = value_type;
    *needed = value_needed;
    // A Win32 error code: ERROR_SUCCESS (0) on success.
    return result;
  }
  std::uint32_t SetValue(const char16_t* name, std::uint32_t type, const std::uint8_t* data,
                         std::uint32_t size) override {
    return SetPrinterDataW(printer_, name, type, data, size);
  }

 private:
  HANDLE printer_;
};

}  // namespace

GUserModeOSServices::GUserModeOSServices() {
  CreateServicesLock();
}

GUserModeOSServices::~GUserModeOSServices() = default;

// Either link may be missing: a null session, or a session without a UI interface, gives a null
// handle, which the printer-data methods pass on unchanged.
HANDLE GUserModeOSServices::PrinterHandleOf(GDeviceSession* session) {
  GUIDriverInterface* ui = session != nullptr ? session->GetUIInterface() : nullptr;
  return ui != nullptr ? ui->GetPrinterHandle() : nullptr;
}

GDeviceSession* GUserModeOSServices::CreateUIDriverObject(const GPrinterKey& key) {
  // Only a GUserModePrinterKey carries a handle; any other key type still yields an object, built
  // with a null handle and the key's three names.
  const auto* user_key = dynamic_cast<const GUserModePrinterKey*>(&key);
  // nothrow: null when memory is short, never an exception.
  auto* object = new (std::nothrow)
      GUIPrinterObject(user_key != nullptr ? user_key->GetPrinterHandle() : nullptr,
                       key.PrinterName(), key.DriverName(), key.PortName());
  return object;
}

// Render-side objects are not made here: each of these factories returns null whatever it is
// given.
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
  // Each stream factory uses nothrow new, so a short allocation gives the caller null instead of
  // an exception.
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
  // An object whose platform semaphore could not be made is deleted, so the caller sees null both
  // for a failed allocation and for a failed semaphore.
  auto* lock = new (std::nothrow) GUserModeSemaphore;
  if (lock != nullptr && !lock->IsValid()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

RWWString& GUserModeOSServices::GetDriverDataFileName(RWWString& out, GDeviceSession* session) {
  // Cleared first so the result is empty, not the caller's old text, when there is no UI interface
  // to fill it.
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
  // Each number is read by its key from the profile's Intl section, with the class's default for a
  // missing key; the cast from the loop index relies on the Number values running from 0 to
  // kNumberCount - 1.
  for (int i = 0; i < GLocaleInfo::kNumberCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Number>(i);
    locale->SetNumber(which, static_cast<std::int32_t>(GetProfileIntA(
                                 "Intl", GLocaleInfo::NumberKey(which),
                                 GLocaleInfo::NumberDefault(which))));
  }
  for (int i = 0; i < GLocaleInfo::kTextCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Text>(i);
    // Longer texts are cut to 127 characters, and the last byte is forced to NUL so SetText always
    // gets a terminated string.
    char buffer[128] = {};
    GetProfileStringA("Intl", GLocaleInfo::TextKey(which), GLocaleInfo::TextDefault(which), buffer,
                      sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    locale->SetText(which, buffer);
  }
  return locale;
}

RWWString& GUserModeOSServices::GetTempDirectory(RWWString& out, GDeviceSession* session) {
  // The printer's own "TempDirectoryLocation" wins; since the default passed is empty, a missing
  // or empty value falls through to the platform's temporary folder.
  GetPrinterDataString(out, session, u"TempDirectoryLocation", RWWString());
  if (out.Length() != 0) {
    return out;
  }
  const std::u16string folder = vel::user_mode::TemporaryFolder();
  out = RWWString(folder.data(), folder.size());
  return out;
}

void GUserModeOSServices::SeedRandom() {
  // Clock ticks since the epoch, in the clock's own unit, are paired with the process id, so two
  // processes started in the same tick still give different inputs.
  const auto clock =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  vel::SeedRandomOnce(clock, static_cast<std::uint64_t>(getpid()));
}

std::int32_t GUserModeOSServices::Random() {
  return vel::NextRandom();
}

std::int32_t GUserModeOSServices::FileExists(const RWWString& name) {
  // The platform's bool becomes 1 or 0 for the interface.
  return vel::user_mode::FileExists(Text(name)) ? 1 : 0;
}

std::int32_t GUserModeOSServices::CreateEmptyFile(const RWWString& name) {
  return vel::user_mode::CreateEmptyFile(Text(name)) ? 1 : 0;
}

std::int32_t GUserModeOSServices::SetPrinterDataNumber(GDeviceSession* session,
                                                       const RWWString& name,
                                                       std::uint32_t value) {
  // Every printer-data call builds a fresh seam on the stack over the session's handle; encoding
  // and decoding of the value are left to the shared format functions.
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
  // When nothing is read, dflt is used; a value that was read is copied as it is, even an empty
  // one.
  const std::optional<std::u16string> text =
      vel::user_mode::ReadRegistryString(Text(key), Text(value));
  out = text ? RWWString(text->data(), text->size()) : dflt;
  return out;
}

std::uint32_t GUserModeOSServices::GetRegistryNumber(const RWWString& key, const RWWString& value,
                                                     std::uint32_t dflt) {
  // value_or supplies dflt when nothing was read.
  return vel::user_mode::ReadRegistryNumber(Text(key), Text(value)).value_or(dflt);
}

std::int32_t GUserModeOSServices::RegistryKeyExists(const RWWString& key) {
  return vel::user_mode::RegistryKeyExists(Text(key)) ? 1 : 0;
}

namespace vel {

GOSServices* StartUserModeServices() {
  // An instance already in place is returned, so this function makes no second one.
  if (GOSServices* current = GetOSServices()) {
    return current;
  }
  // Null when the allocation fails, leaving no instance.
  return new (std::nothrow) GUserModeOSServices;
}

}  // namespace vel
