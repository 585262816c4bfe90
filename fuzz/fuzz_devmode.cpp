// Arbitrary bytes as a DEVMODE record from an application: the record lies in a buffer of exactly
// dmSize + dmDriverExtra bytes (the input, cut or padded with zeros), and the document settings
// of a driver object on the fixture model check it, merge it with its blob, and read it into a
// settings composite, also as the driver object hands it out (repaired when damaged). Nothing may
// be read outside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/winspool.h"
#include "rw/RWError.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUserModeOSServices.h"

namespace {

void IgnoreErrors(const RWErrorBase&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GUIDriverObject* object = [] {
    SetErrorHook(&IgnoreErrors);
    GRegisterFrameworkClasses();
    vel::platform::spooler::OpenStore("");
    vel::platform::spooler::PrinterRecord printer;
    printer.name = u"Fuzz";
    printer.driver_name = u"vel-laser";
    vel::platform::spooler::PutPrinter(printer);
    vel::StartUserModeServices();
    HANDLE handle = nullptr;
    OpenPrinterW(u"Fuzz", &handle, nullptr);
    auto* made = new GUIDriverObject(handle, u"Fuzz", u"vel-laser", u"LPT1:");
    const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel("vel-laser"));
    vel::data::FillSession(*made, *model);
    return made;
  }();
  // The input's log lines go with it, whichever way it returns: a long run would otherwise keep
  // every call, and an input that leaves more allocations than it frees makes libFuzzer run it
  // again and search the whole heap for leaks.
  struct ClearLog {
    ~ClearLog() { vel::platform::ClearCallLog(); }
  } const clear_log;
  if (size < vel::devmode::kFixedPrefix) {
    return 0;
  }
  const std::size_t total = static_cast<std::size_t>(data[68] | data[69] << 8) +
                            static_cast<std::size_t>(data[70] | data[71] << 8);
  if (total < vel::devmode::kFixedPrefix) {
    return 0;
  }
  auto* record = static_cast<std::uint8_t*>(std::malloc(total));
  std::memset(record, 0, total);
  std::memcpy(record, data, std::min(size, total));
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(record);
  object->DropDocumentSettings();
  GDocumentSettings* settings = object->GetDocumentSettings();
  settings->MatchesRecord(devmode);
  std::uint32_t bits = 0;
  settings->Validate(nullptr, devmode, 1, &bits);
  settings->CopyIn(devmode);
  delete settings->RestoreSettings();
  // The settings the module works with: an empty or damaged blob gives the defaults.
  delete object->DelegateToOwner();
  GAttributeComposite composite(0);
  settings->PublicToSettings(devmode, &composite);
  std::free(record);
  return 0;
}
