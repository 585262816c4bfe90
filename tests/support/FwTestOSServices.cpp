// The test services over the stand-in platform.
#include "tests/support/FwTestOSServices.h"

#include <unistd.h>

#include <chrono>
#include <new>
#include <optional>
#include <vector>

#include "common/PrinterDataFormat.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GRandom.h"
#include "framework/core/GSemaphore.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/StringWidth.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/profile.h"
#include "platform/win32/windows.h"
#include "platform/win32/winspool.h"
#include "tests/support/FwCharTranslator.h"
#include "tests/support/FwTestEngineCalls.h"
#include "vel_flavour.h"
#include "winnt40/os/UserModeCalls.h"

namespace vel::test {
namespace {

// The flavour is fixed at compile time: every branch on it below takes either the render module's
// engine calls or the UI module's Win32 calls, and the other branch never runs.
constexpr bool kRender = vel::flavour::kIsRenderFlavour;

// Copies exactly Length() code units, so no terminator is needed and embedded nulls are kept; the
// result keys the file-read counts and feeds the user-mode calls.
std::u16string Text(const RWWString& text) {
  return std::u16string(text.Data(), text.Length());
}

// The UI module's lock: a Win32 semaphore of count 1 (not re-entrant).
class Win32Semaphore : public GSemaphore {
 public:
  // Takes over the handle, which the destructor closes, so each handle must be wrapped by one
  // object only.
  explicit Win32Semaphore(HANDLE handle) : handle_(handle) {}
  ~Win32Semaphore() override { CloseHandle(handle_); }
  // The semaphore's maximum count is 1, so a Release while nobody holds the lock fails in Win32
  // and answers vel::kReleaseFailed rather than 0.
  std::int32_t Release() override {
    return ReleaseSemaphore(handle_, 1, nullptr) ? 0 : vel::kReleaseFailed;
  }
  // Waits with no timeout; any result other than WAIT_OBJECT_0, such as WAIT_FAILED, answers -1.
  // With a count of 1 and no owner tracking, a second Acquire on the same thread blocks.
  std::int32_t Acquire() override {
    return WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0 ? 0 : -1;
  }

 private:
  HANDLE handle_;
};

// The raw values of one printer handle, through the flavour's calls.
class HandleSeam : public vel::PrinterDataSeam {
 public:
  explicit HandleSeam(HANDLE printer) : printer_(printer) {}
  // The platform writes into local DWORDs, which are then copied to the seam's out parameters;
  // they are copied even when the call fails, holding 0 if the call left them untouched.
  std::uint32_t GetValue(const char16_t* name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t size, std::uint32_t* needed) override {
    DWORD value_type = 0;
    DWORD value_needed = 0;
    DWORD result = 0;
    if constexpr (kRender) {
      result = engine_calls::GetPrinterData(printer_, name, &value_type, data, size,
                                            &value_needed);
    } else {
      result = GetPrinterDataW(printer_, name, &value_type, data, size, &value_needed);
    }
    *type = value_type;
    *needed = value_needed;
    // The platform's raw status is passed back unchanged, ERROR_SUCCESS on success for the Win32
    // call.
    return result;
  }
  // Name, type and bytes go straight through to the flavour's call, and its status comes back as
  // is.
  std::uint32_t SetValue(const char16_t* name, std::uint32_t type, const std::uint8_t* data,
                         std::uint32_t size) override {
    if constexpr (kRender) {
      return engine_calls::SetPrinterData(printer_, name, type, data, size);
    } else {
      return SetPrinterDataW(printer_, name, type, data, size);
    }
  }

 private:
  HANDLE printer_;
};

}  // namespace

// One bound printer per session key, owned through a unique_ptr in bindings_, so its address stays
// fixed while the map changes.
struct TestOSServices::Binding {
  std::u16string printer;
  HANDLE handle = nullptr;
  // As a member of a heap-held Binding, this address stays valid until the binding is closed and
  // erased.
  char device = 0;  // its address is the session's engine device handle
};

// The services lock is made at construction, before any test can call in.
TestOSServices::TestOSServices() {
  CreateServicesLock();
}

// Each remaining binding's engine device and printer handle are released here; the map's
// unique_ptrs then free the Binding objects.
TestOSServices::~TestOSServices() {
  for (auto& [session, binding] : bindings_) {
    CloseBinding(*binding);
  }
}

// Never fails outright. When the printer cannot be opened, the binding still exists with a null
// handle, and later printer-data calls then fail in the platform. In the render flavour the engine
// device is bound only when a handle was obtained.
std::unique_ptr<TestOSServices::Binding> TestOSServices::OpenBinding(
    const std::u16string& printer) {
  auto binding = std::make_unique<Binding>();
  binding->printer = printer;
  if constexpr (kRender) {
    binding->handle = vel::platform::spooler::OpenPrinterHandle(printer, PRINTER_ALL_ACCESS);
    if (binding->handle != nullptr) {
      engine_calls::BindDevice(&binding->device, binding->handle);
    }
  } else {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printer.c_str(), &binding->handle, &defaults)) {
      // A failed open is forced to a null handle, so CloseBinding skips ClosePrinter for it.
      binding->handle = nullptr;
    }
  }
  return binding;
}

// Teardown runs in the reverse order of OpenBinding: the engine device is unbound before its
// printer handle is closed.
void TestOSServices::CloseBinding(Binding& binding) {
  if constexpr (kRender) {
    engine_calls::UnbindDevice(&binding.device);
    vel::platform::spooler::ClosePrinterHandle(binding.handle);
  } else {
    if (binding.handle != nullptr) {
      ClosePrinter(binding.handle);
    }
  }
}

GDeviceSession* TestOSServices::BindSession(const std::u16string& printer) {
  std::unique_ptr<Binding> binding = OpenBinding(printer);
  // The key is the Binding's own heap address reinterpreted, so it is distinct for each call. It
  // is used only as a map key and is never dereferenced as a session.
  auto* session = reinterpret_cast<GDeviceSession*>(binding.get());
  // The printer is opened before the lock is taken, so platform calls never run while mutex_ is
  // held.
  std::lock_guard<std::mutex> hold(mutex_);
  bindings_[session] = std::move(binding);
  return session;
}

void TestOSServices::BindObject(GDeviceSession* session, const std::u16string& printer) {
  // Unbinding first closes an earlier binding's handle; reassigning the map entry alone would free
  // that Binding without calling CloseBinding.
  UnbindObject(session);
  std::unique_ptr<Binding> binding = OpenBinding(printer);
  std::lock_guard<std::mutex> hold(mutex_);
  bindings_[session] = std::move(binding);
}

// An unknown session is ignored. A known entry is moved out and erased under the lock but closed
// after the lock is released, keeping platform calls outside mutex_.
void TestOSServices::UnbindObject(GDeviceSession* session) {
  std::unique_ptr<Binding> binding;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = bindings_.find(session);
    if (found == bindings_.end()) {
      return;
    }
    binding = std::move(found->second);
    bindings_.erase(found);
  }
  CloseBinding(*binding);
}

// An unknown or null session yields a null handle rather than an error.
HANDLE TestOSServices::PrinterHandle(GDeviceSession* session) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = bindings_.find(session);
  return found != bindings_.end() ? found->second->handle : nullptr;
}

// Answers the address inside the stored Binding, valid until the session is unbound or the
// services are destroyed.
void* TestOSServices::SessionDevice(GDeviceSession* session) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = bindings_.find(session);
  return found != bindings_.end() ? &found->second->device : nullptr;
}

int TestOSServices::FileReaderCount(const std::u16string& name) const {
  std::lock_guard<std::mutex> hold(mutex_);
  // find, unlike operator[], adds no zero entry for names that were never read.
  auto found = file_reads_.find(name);
  return found != file_reads_.end() ? found->second : 0;
}

GDeviceSession* TestOSServices::CreateUIDriverObject(const GPrinterKey& key) {
  // Each factory answers null when unset, and also in the other flavour: UI driver objects come
  // only in the UI flavour, render devices and output ports only in the render flavour.
  return !kRender && make_ui_driver ? make_ui_driver(key) : nullptr;
}

GDeviceSession* TestOSServices::CreateRenderDevice(const GPrinterKey& key) {
  return kRender && make_render_device ? make_render_device(key) : nullptr;
}

GDeviceSession* TestOSServices::CreateSubstituteDevice(GDeviceSession* device) {
  // Without a test factory, the base class's own substitute behaviour is used.
  return make_substitute ? make_substitute(device) : GOSServices::CreateSubstituteDevice(device);
}

GDeviceExtension* TestOSServices::CreateDeviceExtension(GRenderDevice* /*device*/) {
  return nullptr;
}

GOutputPort* TestOSServices::CreateOutputPort(GDeviceSession* device, const RWWString* argument,
                                              std::uint32_t flags) {
  return kRender && make_output_port ? make_output_port(device, argument, flags) : nullptr;
}

GBitmapFontManager* TestOSServices::CreateBitmapFontManager() {
  return nullptr;
}

GFontMetrics* TestOSServices::CreateFontMetrics() {
  return make_font_metrics ? make_font_metrics() : nullptr;
}

GCharTranslator* TestOSServices::CreateCharacterTranslator() {
  // The UI flavour never has a translator. The render flavour falls back to a TestCharTranslator,
  // or null if allocation fails.
  if (!kRender) {
    return nullptr;
  }
  return make_translator ? make_translator() : new (std::nothrow) TestCharTranslator;
}

GStreamReaderBase* TestOSServices::CreateMemoryReader(const std::uint8_t* data,
                                                      std::uint32_t length, std::int32_t format) {
  // Readers and writers use nothrow new, so running out of memory gives null instead of an
  // exception.
  return new (std::nothrow) GStreamReader(data, length, format);
}

GStreamReaderBase* TestOSServices::CreateFileReader(const RWWString& name, std::int32_t format) {
  {
    // The name is counted before the reader is made, so a reader that fails to allocate still
    // counts. Names are compared code unit by code unit, so names differing only in case count
    // separately.
    std::lock_guard<std::mutex> hold(mutex_);
    ++file_reads_[Text(name)];
  }
  return new (std::nothrow) GStreamReader(name, format);
}

GStreamWriterBase* TestOSServices::CreateMemoryWriter(std::uint8_t* data, std::uint32_t capacity,
                                                      std::int32_t format) {
  // The count is atomic, so MemoryWriterCount reads it without mutex_.
  memory_writers_.fetch_add(1);
  return new (std::nothrow) GStreamWriter(data, capacity, format);
}

GStreamWriterBase* TestOSServices::CreateFileWriter(const RWWString& name, std::int32_t format) {
  return new (std::nothrow) GStreamWriter(name, format);
}

GSemaphore* TestOSServices::CreateSemaphore() {
  if constexpr (kRender) {
    return engine_calls::CreateSemaphore();
  } else {
    // Initial and maximum count are both 1: the first Acquire succeeds and a second blocks until
    // Release.
    HANDLE handle = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (handle == nullptr) {
      return nullptr;
    }
    auto* lock = new (std::nothrow) Win32Semaphore(handle);
    if (lock == nullptr) {
      // When the wrapper cannot be allocated, the raw handle is closed here so it is not left
      // open, and null is answered.
      CloseHandle(handle);
    }
    return lock;
  }
}

RWWString& TestOSServices::GetDriverDataFileName(RWWString& out, GDeviceSession* session) {
  // Clearing first means every failure path answers an empty string.
  out = RWWString();
  if constexpr (kRender) {
    void* device = SessionDevice(session);
    const char16_t* name = device != nullptr ? engine_calls::DataFileName(device) : nullptr;
    if (name != nullptr) {
      out = RWWString(name);
    }
  } else {
    HANDLE printer = PrinterHandle(session);
    DWORD needed = 0;
    // This is the two-call pattern: the first call, with no buffer, only reports the size that
    // DRIVER_INFO_2W needs. A size of 0 means the query failed outright, for example on a null
    // handle.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0) {
      return out;
    }
    std::vector<BYTE> buffer(needed);
    // pDataFile points into this buffer, so it is copied into `out` before the vector is
    // destroyed.
    if (GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
      if (info->pDataFile != nullptr) {
        out = RWWString(info->pDataFile);
      }
    }
  }
  return out;
}

GLocaleInfo* TestOSServices::CreateLocaleInfo() {
  // A set make_locale wins in both flavours. Otherwise the render flavour answers the
  // default-constructed locale, and the UI flavour fills every number and text from the profile's
  // "Intl" section, falling back to the locale's own defaults for absent keys.
  if (make_locale) {
    return make_locale();
  }
  auto* locale = new (std::nothrow) GLocaleInfo;
  if (locale == nullptr || kRender) {
    return locale;
  }
  for (int i = 0; i < GLocaleInfo::kNumberCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Number>(i);
    RWWString key;
    // Keys and defaults are narrow in GLocaleInfo, so they are widened for the wide profile calls,
    // and text values are narrowed back before they are stored.
    WidenString(GLocaleInfo::NumberKey(which), key);
    locale->SetNumber(which, static_cast<std::int32_t>(GetProfileIntW(
                                 u"Intl", key.Data(), GLocaleInfo::NumberDefault(which))));
  }
  for (int i = 0; i < GLocaleInfo::kTextCount; ++i) {
    const auto which = static_cast<GLocaleInfo::Text>(i);
    RWWString key;
    RWWString dflt;
    WidenString(GLocaleInfo::TextKey(which), key);
    WidenString(GLocaleInfo::TextDefault(which), dflt);
    // Profile text longer than the 128-unit buffer comes back truncated; zero-filling makes an
    // empty result an empty string.
    char16_t buffer[128] = {};
    GetProfileStringW(u"Intl", key.Data(), dflt.Data(), buffer, 128);
    RWCString narrow;
    NarrowString(RWWString(buffer), narrow);
    locale->SetText(which, narrow.Data());
  }
  return locale;
}

RWWString& TestOSServices::GetTempDirectory(RWWString& out, GDeviceSession* session) {
  // A non-empty TempDirectoryLocation printer value wins; only when it is empty or unreadable does
  // the flavour's fallback apply.
  GetPrinterDataString(out, session, u"TempDirectoryLocation", RWWString());
  if (out.Length() != 0) {
    return out;
  }
  // The render module has no environment: only the spool folder.
  const std::u16string folder =
      kRender ? u"\\SystemRoot\\System32\\Spool\\Printers" : user_mode::TemporaryFolder();
  out = RWWString(folder.data(), folder.size());
  return out;
}

void TestOSServices::SeedRandom() {
  // The seed mixes the steady clock, and in the render flavour the engine's local time, by XOR;
  // the process id is passed separately to vel::SeedRandomOnce.
  std::uint64_t clock = 0;
  if constexpr (kRender) {
    clock = engine_calls::LocalTime();
  }
  clock ^= static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  vel::SeedRandomOnce(clock, static_cast<std::uint64_t>(getpid()));
}

std::int32_t TestOSServices::Random() {
  return vel::NextRandom();
}

std::int32_t TestOSServices::FileExists(const RWWString& name) {
  // The user-mode booleans become 1 or 0.
  return user_mode::FileExists(Text(name)) ? 1 : 0;
}

std::int32_t TestOSServices::CreateEmptyFile(const RWWString& name) {
  return user_mode::CreateEmptyFile(Text(name)) ? 1 : 0;
}

std::int32_t TestOSServices::SetPrinterDataNumber(GDeviceSession* session, const RWWString& name,
                                                  std::uint32_t value) {
  // Each printer-data call wraps the session's handle in a short-lived seam. An unbound session
  // gives a null handle, which still reaches the platform call and fails there.
  HandleSeam seam(PrinterHandle(session));
  return vel::SetPrinterDataNumber(seam, name, value);
}

std::int32_t TestOSServices::SetPrinterDataString(GDeviceSession* session, const RWWString& name,
                                                  const RWWString& value) {
  HandleSeam seam(PrinterHandle(session));
  return vel::SetPrinterDataString(seam, name, value);
}

std::int32_t TestOSServices::SetPrinterDataBinary(GDeviceSession* session, const RWWString& name,
                                                  const std::uint8_t* data, std::uint32_t size) {
  HandleSeam seam(PrinterHandle(session));
  return vel::SetPrinterDataBinary(seam, name, data, size);
}

std::uint32_t TestOSServices::GetPrinterDataNumber(GDeviceSession* session, const RWWString& name,
                                                   std::uint32_t dflt) {
  HandleSeam seam(PrinterHandle(session));
  return vel::GetPrinterDataNumber(seam, name, dflt);
}

RWWString& TestOSServices::GetPrinterDataString(RWWString& out, GDeviceSession* session,
                                                const RWWString& name, const RWWString& dflt) {
  HandleSeam seam(PrinterHandle(session));
  return vel::GetPrinterDataString(out, seam, name, dflt);
}

std::int32_t TestOSServices::GetPrinterDataBinary(GDeviceSession* session, const RWWString& name,
                                                  std::uint8_t* buffer, std::uint32_t capacity,
                                                  std::uint32_t* size_out) {
  HandleSeam seam(PrinterHandle(session));
  return vel::GetPrinterDataBinary(seam, name, buffer, capacity, size_out);
}

RWWString& TestOSServices::GetRegistryString(RWWString& out, const RWWString& key,
                                             const RWWString& value, const RWWString& dflt) {
  // In the render flavour `text` stays empty, so the default is always answered. In the UI
  // flavour, a value that is present but empty answers the empty string, not the default.
  std::optional<std::u16string> text;
  if constexpr (!kRender) {
    text = user_mode::ReadRegistryString(Text(key), Text(value));
  }
  out = text ? RWWString(text->data(), text->size()) : dflt;
  return out;
}

std::uint32_t TestOSServices::GetRegistryNumber(const RWWString& key, const RWWString& value,
                                                std::uint32_t dflt) {
  // The render flavour has no registry: reads answer the caller's default and existence checks
  // answer 0.
  if constexpr (kRender) {
    return dflt;
  }
  return user_mode::ReadRegistryNumber(Text(key), Text(value)).value_or(dflt);
}

std::int32_t TestOSServices::RegistryKeyExists(const RWWString& key) {
  if constexpr (kRender) {
    return 0;
  }
  return user_mode::RegistryKeyExists(Text(key)) ? 1 : 0;
}

bool PutTestPrinter(const std::u16string& name,
                    const std::u16string& driver,
                    const std::string& data_file) {
  vel::platform::spooler::PrinterRecord printer;
  printer.name = name;
  printer.driver_name = driver;
  printer.port_name = u"LPT1:";
  // The conversion widens byte by byte with no UTF-8 decoding, so the file name keeps one code
  // unit per byte.
  printer.data_file = std::u16string(data_file.begin(), data_file.end());
  return vel::platform::spooler::PutPrinter(printer);
}

}  // namespace vel::test
