// The UI module's entry, its exported functions and the process-wide state they share: the
// driver server, the document-DC table with its lock, the status-agent provider and the pin.
#include "winnt40/nt40qddi.h"

#include <memory>
#include <new>
#include <vector>

#include "framework/core/DriverError.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/GSemaphore.h"
#include "framework/core/NewHandler.h"
#include "platform/win32/crtlocale.h"
#include "platform/win32/loader.h"
#include "platform/win32/text.h"
#include "platform/win32/user/compstui.h"
#include "platform/win32/winspool.h"
#include "rw/RWFactory.h"
#include "rw/RWIntrusiveSlist.h"
#include "winnt40/GOSBProvider.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUserModeOSServices.h"
#include "winnt40/GUserModePrinterKey.h"
#include "winnt40/UIPlugIn.h"

extern "C" BOOL PrinterProperties(HWND window, HANDLE printer);

namespace {

constexpr char kUnit[] = ".\\winnt40\\nt40qddi";
constexpr char kProviderName[] = "ORBAG 1.0";
constexpr std::uint32_t kOutOfMemoryReserve = 1024;
constexpr DWORD kPathCapacity = 260;
constexpr DWORD kBadArgument = 87;

// The document-DC table: printer handle -> driver-server cookie, in 16 buckets made on first
// use.
class DocumentDcTable {
 public:
  static constexpr std::uint32_t kBucketCount = 16;
  using HashFunction = std::uint32_t (*)(const HANDLE* key);

  // The entry is itself the list link, so a bucket holds entries directly and each is deleted once
  // it is unlinked.
  struct Entry : RWIntrusiveSlist::Link {
    HANDLE printer = nullptr;
    std::uint32_t cookie = 0;
  };

  DocumentDcTable() = default;
  DocumentDcTable(const DocumentDcTable&) = delete;
  DocumentDcTable& operator=(const DocumentDcTable&) = delete;
  // Buckets are made only when first used, so a null bucket is skipped; each entry is unlinked
  // before it is deleted.
  ~DocumentDcTable() {
    for (RWIntrusiveSlist*& bucket : buckets_) {
      if (bucket == nullptr) {
        continue;
      }
      while (!bucket->IsEmpty()) {
        delete static_cast<Entry*>(bucket->RemoveNext(bucket->Head()));
      }
      delete bucket;
      bucket = nullptr;
    }
  }

  std::uint32_t Count() const { return entries_; }

  // Sets the entry's cookie, adding it when missing: false when memory is short. *replaced gets
  // the cookie the entry held (0 when it is new).
  bool Put(HANDLE printer, std::uint32_t cookie, std::uint32_t* replaced) {
    *replaced = 0;
    // An existing entry keeps its place and the count stays the same; the caller must close the
    // replaced cookie, as nothing else reaches it.
    if (Entry* entry = Find(printer)) {
      *replaced = entry->cookie;
      entry->cookie = cookie;
      return true;
    }
    // A failed allocation of the bucket or the entry leaves the table unchanged, and the count
    // rises only once the entry is linked.
    RWIntrusiveSlist*& bucket = buckets_[Index(printer)];
    if (bucket == nullptr) {
      bucket = new (std::nothrow) RWIntrusiveSlist;
      if (bucket == nullptr) {
        return false;
      }
    }
    auto* entry = new (std::nothrow) Entry;
    if (entry == nullptr) {
      return false;
    }
    entry->printer = printer;
    entry->cookie = cookie;
    bucket->InsertAfter(bucket->Last(), entry);
    ++entries_;
    return true;
  }

  // The walk starts from the list head and follows next exactly Entries() times, so it visits each
  // entry of the bucket once without relying on a terminator.
  Entry* Find(HANDLE printer) const {
    RWIntrusiveSlist* bucket = buckets_[Index(printer)];
    if (bucket == nullptr) {
      return nullptr;
    }
    RWIntrusiveSlist::Link* link = bucket->Head();
    for (std::uint32_t i = 0; i < bucket->Entries(); ++i) {
      link = link->next;
      auto* entry = static_cast<Entry*>(link);
      if (entry->printer == printer) {
        return entry;
      }
    }
    return nullptr;
  }

  // Removes the entry: true when there was one, with its cookie.
  bool Remove(HANDLE printer, std::uint32_t* cookie) {
    Entry* entry = Find(printer);
    if (entry == nullptr) {
      return false;
    }
    // The bucket exists here because Find found the entry in it; the cookie is read before the
    // entry is deleted.
    buckets_[Index(printer)]->Remove(entry);
    *cookie = entry->cookie;
    delete entry;
    --entries_;
    return true;
  }

 private:
  // A handle hashing to 35 lands in bucket 3 (35 % 16).
  std::uint32_t Index(HANDLE printer) const { return hash_(&printer) % bucket_count_; }

  std::uint32_t bucket_count_ = kBucketCount;
  RWIntrusiveSlist* buckets_[kBucketCount] = {};
  std::uint32_t entries_ = 0;
  HashFunction hash_ = &vel::velui::HashPrinterHandle;
};

// The process-wide state, cleared at load and at process detach.
struct Globals {
  HINSTANCE module = nullptr;
  GDriverServer* server = nullptr;
  DocumentDcTable* table = nullptr;
  GSemaphore* lock = nullptr;
  GOSBProvider* provider = nullptr;
  HMODULE pinned = nullptr;
  bool registered_classes = false;
};
// Namespace-scope storage, zero-initialized before DllMain runs; ProcessAttach fills it and
// ProcessDetach clears it again.
Globals g;

// Holds the global lock for a scope; a failed acquire or release is a critical error.
class TableLock {
 public:
  // A missing lock and a failed acquire are both reported through ReportDriverError; the
  // destructor releases only when a lock exists.
  TableLock() {
    if (g.lock == nullptr || g.lock->Acquire() != 0) {
      ReportDriverError(2, vel::kLockAcquireFailed, kUnit, __LINE__, "");
    }
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  ~TableLock() {
    if (g.lock != nullptr && g.lock->Release() == vel::kReleaseFailed) {
      ReportDriverError(2, vel::kLockReleaseFailed, kUnit, __LINE__, "");
    }
  }
};

RWWString TextOf(const char16_t* text) { return text != nullptr ? RWWString(text) : RWWString(); }

// A printer key of the handle and name (empty for null); null when memory is short. Without a
// name the key takes the printer's own names from the spooler.
GPrinterKey* MakeKey(HANDLE printer, const char16_t* name) {
  // The first GetPrinterW call only learns the size in needed. A needed smaller than
  // PRINTER_INFO_2W, or a failed second call, falls through to the key built from the empty name.
  if ((name == nullptr || name[0] == u'\0') && printer != nullptr) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<std::uint8_t> buffer(needed);
    if (needed >= sizeof(PRINTER_INFO_2W) &&
        GetPrinterW(printer, 2, buffer.data(), needed, &needed) != FALSE) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      return new (std::nothrow) GUserModePrinterKey(
          printer, TextOf(info->pPrinterName), TextOf(info->pDriverName), TextOf(info->pPortName));
    }
  }
  return new (std::nothrow) GUserModePrinterKey(printer, TextOf(name));
}

// Opens the printer's object, calls `operation` on it and closes it; `none` without an object.
template <typename Result, typename Operation>
Result WithObject(HANDLE printer, const char16_t* name, Result none, Operation operation) {
  // The server is read once into server, which both opens and closes the object. The object lives
  // only for this one operation, and its cookie is what CloseUIDriver takes.
  GDriverServer* server = g.server;
  if (server == nullptr) {
    return none;
  }
  std::uint32_t cookie = 0;
  GUIDriverInterface* object = server->OpenUIDriver(MakeKey(printer, name), &cookie);
  if (object == nullptr) {
    return none;
  }
  const Result result = operation(object);
  server->CloseUIDriver(cookie);
  return result;
}

// Drops the pin when the table has become empty (under the lock).
void UnpinWhenEmpty() {
  // Callers hold the table lock; the pin is dropped only once the last document-DC entry is gone.
  if (g.pinned != nullptr && g.table != nullptr && g.table->Count() == 0) {
    FreeLibrary(g.pinned);
    g.pinned = nullptr;
  }
}

// Loading the module's own file adds a reference to it, so it stays loaded after the host frees
// its own reference. A result equal to the capacity means the path was cut short, so no pin is
// taken. A pin already held is kept, so at most one extra reference exists.
void PinModule() {
  if (g.pinned != nullptr) {
    return;
  }
  char16_t path[kPathCapacity] = {};
  const DWORD length = GetModuleFileNameW(g.module, path, kPathCapacity);
  if (length != 0 && length < kPathCapacity) {
    g.pinned = LoadLibraryW(path);
  }
}

// Removes the handle's entry and unpins when the table is empty: true with the entry's cookie.
bool ForgetDc(HANDLE printer, std::uint32_t* cookie) {
  const TableLock lock;
  if (g.table == nullptr || !g.table->Remove(printer, cookie)) {
    return false;
  }
  UnpinWhenEmpty();
  return true;
}

// One reason of a property sheet: REASON_INIT opens the printer's object and keeps it in the
// sheet's UserData (its cookie in the object); later reasons take it from there; REASON_DESTROY
// releases it after the operation. 0 without an object.
template <typename Operation>
LONG RunSheet(PROPSHEETUI_INFO* info, HANDLE printer, Operation operation) {
  // The cookie is kept inside the object because UserData holds only the object pointer.
  // REASON_DESTROY closes the object only after the operation has run on it, and clears UserData
  // so no later reason reaches a closed object.
  GDriverServer* server = g.server;
  if (server == nullptr) {
    return 0;
  }
  GUIDriverInterface* object = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    std::uint32_t cookie = 0;
    object = server->OpenUIDriver(MakeKey(printer, nullptr), &cookie);
    if (object == nullptr) {
      return 0;
    }
    object->DriverObject().SetCookie(cookie);
    info->UserData = reinterpret_cast<ULONG_PTR>(object);
  } else {
    object = reinterpret_cast<GUIDriverInterface*>(info->UserData);
    if (object == nullptr) {
      return 0;
    }
  }
  const LONG result = operation(object);
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    info->UserData = 0;
    server->CloseUIDriver(object->DriverObject().GetCookie());
  }
  return result;
}

BOOL ProcessAttach(HINSTANCE module) {
  g.module = module;
  vel::StartUserModeServices();
  GOSServices* services = GetOSServices();
  if (services == nullptr) {
    return FALSE;
  }
  // The persistent classes, unless the host has registered them already.
  if (TheFactory()->GetFunction(vel::classid::kGOSBProvider) == nullptr) {
    RWRegisterFoundationClasses();
    GRegisterFrameworkClasses();
    vel::velui::RegisterVeluiClasses();
    // The flag lets ProcessDetach unregister only the classes this module registered itself.
    g.registered_classes = true;
  }
  InstallNewHandler(kOutOfMemoryReserve);
  services->SetModuleHandle(module);
  CreateDriverServer();
  g.server = GetDriverServer();
  if (g.server == nullptr) {
    return FALSE;
  }
  g.table = new (std::nothrow) DocumentDcTable;
  if (g.table == nullptr) {
    return FALSE;
  }
  // Without the lock the table could not be guarded: the module does not load.
  g.lock = services->CreateSemaphore();
  if (g.lock == nullptr) {
    return FALSE;
  }
  // A missing provider does not fail the attach; it is only left unregistered.
  g.provider = new (std::nothrow) GOSBProvider;
  if (g.provider != nullptr) {
    GProviderRegistry::Instance().Register(g.provider, kProviderName);
  }
  vel::platform::CrtSetLocale(vel::platform::kLcAll, ".ACP");
  return TRUE;
}

BOOL ProcessDetach() {
  delete g.table;
  g.table = nullptr;
  delete g.lock;
  g.lock = nullptr;
  if (g.server != nullptr) {
    g.server->ReleaseSpares();
    g.server->RemoveAll();
  }
  GProviderRegistry::Instance().Unregister(kProviderName);
  delete g.provider;
  g.provider = nullptr;
  g.module = nullptr;
  g.pinned = nullptr;
  // The server object stays for a later attach; this module forgets it until then.
  g.server = nullptr;
  RemoveNewHandler();
  if (g.registered_classes) {
    // Unregistration runs in the reverse order of registration in ProcessAttach.
    vel::velui::UnregisterVeluiClasses();
    GUnregisterFrameworkClasses();
    RWUnregisterFoundationClasses();
    g.registered_classes = false;
  }
  return TRUE;
}

}  // namespace

namespace vel::velui {

std::uint32_t HashPrinterHandle(const HANDLE* handle) {
  // The upper 32 bits are XORed into the lower ones: value 0x0000000100000010 gives 0x10 ^ 0x1 =
  // 0x11. With 32-bit handles the shift yields 0 and the hash is the value itself.
  const auto value = reinterpret_cast<std::uintptr_t>(*handle);
  return static_cast<std::uint32_t>(value ^ (static_cast<std::uint64_t>(value) >> 32));
}

std::uint32_t DocumentDcCount() {
  // Before attach or after detach there is no lock, so the count answers 0 without taking
  // TableLock, which would report an error.
  if (g.lock == nullptr) {
    return 0;
  }
  const TableLock lock;
  return g.table != nullptr ? g.table->Count() : 0;
}

HMODULE PinnedModule() {
  // Without a lock the pin is read directly, for the same reason.
  if (g.lock == nullptr) {
    return g.pinned;
  }
  const TableLock lock;
  return g.pinned;
}

bool Attached() { return g.server != nullptr && g.table != nullptr && g.lock != nullptr; }

std::vector<std::pair<std::string, FARPROC>> ExportTable() {
  // Each export is cast to FARPROC so that functions of different signatures fit one table. The
  // UI_ names come from UIPlugIn.h, so a loader finds them under the names the page plug-in host
  // looks up.
  auto entry = [](const char* name, auto* function) {
    return std::pair<std::string, FARPROC>(name, reinterpret_cast<FARPROC>(function));
  };
  return {entry("DllMain", &DllMain),
          entry("DrvDeviceCapabilities", &DrvDeviceCapabilities),
          entry("DrvDocumentProperties", &DrvDocumentProperties),
          entry("DrvAdvancedDocumentProperties", &DrvAdvancedDocumentProperties),
          entry("PrinterProperties", &PrinterProperties),
          entry("DrvDocumentPropertySheets", &DrvDocumentPropertySheets),
          entry("DrvConvertDevMode", &DrvConvertDevMode),
          entry("DrvDevicePropertySheets", &DrvDevicePropertySheets),
          entry("DevQueryPrintEx", &DevQueryPrintEx),
          entry("DrvUpgradePrinter", &DrvUpgradePrinter),
          entry("DrvPrinterEvent", &DrvPrinterEvent),
          entry("DrvDocumentEvent", &DrvDocumentEvent),
          entry(kUIInterfaceVersionName, &UI_INTERFACEVERSION),
          entry(kUIInitializeName, &UI_INITIALIZE),
          entry(kUIDestroyName, &UI_DESTROY),
          entry(kUIConfigToSettingsName, &UI_CONFIGTOSETTINGS),
          entry(kUISettingsToConfigName, &UI_SETTINGSTOCONFIG)};
}

}  // namespace vel::velui

extern "C" {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  // Thread attach and detach need no work and always succeed.
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return ProcessAttach(module);
    case DLL_PROCESS_DETACH:
      return ProcessDetach();
    default:
      return TRUE;
  }
}

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device_name, WORD capability, void* output,
                            DEVMODEW* devmode) {
  // The operation's int32 result is cast to DWORD, so -1 reaches the caller as 0xFFFFFFFF; with no
  // object the answer is 0.
  return static_cast<DWORD>(
      WithObject<std::int32_t>(printer, device_name, 0, [&](GUIDriverInterface* object) {
        return object->DeviceCapabilities(printer, device_name, capability, output, devmode);
      }));
}

LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR device_name, DEVMODEW* output,
                           DEVMODEW* input, DWORD mode) {
  return WithObject<LONG>(printer, device_name, 0, [&](GUIDriverInterface* object) {
    return object->DocumentProperties(window, printer, device_name, output, input, mode);
  });
}

LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR device_name,
                                   DEVMODEW* output, DEVMODEW* input) {
  return WithObject<LONG>(printer, device_name, 0, [&](GUIDriverInterface* object) {
    return object->AdvancedDocumentProperties(window, printer, device_name, output, input);
  });
}

BOOL PrinterProperties(HWND window, HANDLE printer) {
  return WithObject<BOOL>(printer, nullptr, 0, [&](GUIDriverInterface* object) {
    return object->PrinterProperties(window, printer);
  });
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  // With a sheet the header comes from info->lParamInit, without one from lparam; a null header
  // answers -1 before any object is opened.
  const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(
      info != nullptr ? info->lParamInit : lparam);
  if (header == nullptr) {
    return -1;
  }
  // Without a sheet there is no UserData to keep the object in, so it lives only for this one
  // call.
  if (info == nullptr) {
    return WithObject<LONG>(header->hPrinter, nullptr, 0, [&](GUIDriverInterface* object) {
      return object->DocumentPropertySheets(nullptr, lparam);
    });
  }
  return RunSheet(info, header->hPrinter, [&](GUIDriverInterface* object) {
    return object->DocumentPropertySheets(info, lparam);
  });
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  // The header must come from lParamInit, so a missing info or header answers -1.
  if (info == nullptr || info->lParamInit == 0) {
    return -1;
  }
  const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
  return RunSheet(info, header->hPrinter, [&](GUIDriverInterface* object) {
    return object->DevicePropertySheets(info, lparam);
  });
}

BOOL DrvConvertDevMode(LPWSTR printer_name, DEVMODEW* input, DEVMODEW* output, LONG* needed,
                       DWORD mode) {
  // Only the printer name is known, so MakeKey builds the key from the name without a handle.
  return WithObject<BOOL>(nullptr, printer_name, 0, [&](GUIDriverInterface* object) {
    return object->ConvertDevMode(printer_name, input, output, needed, mode);
  });
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (info == nullptr) {
    return 0;
  }
  return WithObject<BOOL>(info->hPrinter, nullptr, 0, [&](GUIDriverInterface* object) {
    return object->QueryPrintEx(info);
  });
}

BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  const auto* record = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
  // Only level 1 with both the printer name and the old driver directory is accepted; otherwise
  // the last error is set and 0 answers.
  if (level != 1 || record == nullptr || record->pPrinterName == nullptr ||
      record->pOldDriverDirectory == nullptr) {
    SetLastError(kBadArgument);
    return 0;
  }
  return WithObject<BOOL>(nullptr, record->pPrinterName, 0, [&](GUIDriverInterface* object) {
    return object->UpgradePrinter(level, info);
  });
}

BOOL DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags, LPARAM lparam) {
  return WithObject<BOOL>(nullptr, printer_name, 0, [&](GUIDriverInterface* object) {
    return object->PrinterEvent(printer_name, event, flags, lparam);
  });
}

INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG in_size, PVOID input,
                     ULONG out_size, PVOID output) {
  // CREATEDCPRE opens the object and files its cookie under the handle. Every later event looks
  // the cookie up and finds the object without opening a new one, and the entry and its object go
  // at DELETEDC.
  GDriverServer* server = g.server;
  if (server == nullptr) {
    return -1;
  }
  std::uint32_t cookie = 0;
  GUIDriverInterface* object = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    object = server->OpenUIDriver(MakeKey(printer, nullptr), &cookie);
    std::uint32_t replaced = 0;
    bool filed = false;
    {
      const TableLock lock;
      if (object != nullptr && g.table != nullptr) {
        // The module is pinned only once an entry exists, under the same lock, so the pin and the
        // table's count change together.
        filed = g.table->Put(printer, cookie, &replaced);
        if (filed) {
          PinModule();
        }
      } else if (g.table != nullptr) {
        // Without an object the handle has nothing to keep: an earlier entry goes too.
        std::uint32_t stale = 0;
        if (g.table->Remove(printer, &stale)) {
          replaced = stale;
        }
        UnpinWhenEmpty();
      }
    }
    // The object of an earlier DC of this handle can no longer be reached.
    if (replaced != 0 && replaced != cookie) {
      server->CloseUIDriver(replaced);
    }
    if (object == nullptr) {
      return -1;
    }
    // The object was opened but could not be filed, so nothing would reach it later; it is closed
    // and the event fails.
    if (!filed) {
      server->CloseUIDriver(cookie);
      return -1;
    }
  } else {
    bool found = false;
    {
      // Only the cookie lookup runs under the lock; FindUIDriver and the event itself run outside
      // it.
      const TableLock lock;
      if (g.table != nullptr) {
        if (const auto* entry = g.table->Find(printer)) {
          cookie = entry->cookie;
          found = true;
        }
      }
    }
    if (!found) {
      return -1;
    }
    object = server->FindUIDriver(cookie);
    if (object == nullptr) {
      // At DELETEDC a cookie whose object is gone is still dropped from the table, and the pin
      // goes with the last entry; there is no object to close.
      if (event == DOCUMENTEVENT_DELETEDC) {
        std::uint32_t forgotten = 0;
        ForgetDc(printer, &forgotten);
      }
      return -1;
    }
  }
  const INT result = object->DocumentEvent(printer, dc, event, in_size, input, out_size, output);
  // A DC's entry ends at DELETEDC, and also when CREATEDCPRE's operation answers 0. For example,
  // CREATEDCPRE on handle H files cookie 7 and pins. DELETEDC on H runs the event, ForgetDc
  // answers 7 and unpins if H was the last entry, and object 7 is then closed.
  if (event == DOCUMENTEVENT_DELETEDC || (event == DOCUMENTEVENT_CREATEDCPRE && result == 0)) {
    std::uint32_t forgotten = 0;
    if (ForgetDc(printer, &forgotten)) {
      server->CloseUIDriver(forgotten);
    }
  }
  return result;
}

}  // extern "C"
