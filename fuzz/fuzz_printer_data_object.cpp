// Loads a named object from arbitrary printer data: the input is stored into a stand-in printer
// as a chunk count and chunks, and the UI module's services load the object named by them; the
// same values under the name "365" are loaded as the driver object's named part, under "366" as
// the part whose watermark list settings without one take (and the page watermark then looks up
// the list's first name in it), and under "QuicksetPool" as the UI session's Quick Sets pool.
//
// Input: u32 count (little-endian), stored as the REG_DWORD under the bare name; then chunks, each
// a length byte L and L bytes (cut at the end of the input), stored as REG_BINARY "Obj:0", ...
//
// The loads must answer null or an object, never crash, leak or end the process; the pool load
// never hands out an object of another class.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/winspool.h"
#include "rw/RWCollectable.h"
#include "rw/RWError.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUISession.h"
#include "winnt40/GUserModeOSServices.h"
#include "winnt40/PageWatermark.h"

namespace {

void IgnoreErrors(const RWErrorBase&) {}

std::u16string Decimal(std::uint32_t n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

// The value under every name: the bare one, the named part's and the pool's.
void Store(const std::u16string& name, DWORD type, const std::uint8_t* bytes, std::size_t size) {
  namespace spooler = vel::platform::spooler;
  spooler::SetPrinterDataValue(u"Fuzz", u"Obj" + name, type, bytes, size);
  spooler::SetPrinterDataValue(u"Fuzz", u"365" + name, type, bytes, size);
  spooler::SetPrinterDataValue(u"Fuzz", u"366" + name, type, bytes, size);
  spooler::SetPrinterDataValue(u"Fuzz", u"QuicksetPool" + name, type, bytes, size);
}

// Settings without a list take the stored one; the page watermark is prepared for the name of
// its first entry that has a text name (or an empty name), every page.
void WatermarkFromStoredList(GUIDriverObject& object) {
  GAttributeComposite settings(0);
  auto* options = new GAttributeComposite(vel::key::kJobOptions);
  auto* chosen = new GAttributeComposite(vel::key::kWatermarkGroup);
  chosen->Add(new GValueAttribute(0, vel::key::kWatermarkPages));
  chosen->Add(new GValueAttribute(0, vel::key::kWatermarkNamed));
  options->Add(chosen);
  settings.Add(options);
  RWCString name;
  vel::ForEachChild(object.RestoreWatermarkList(&settings), [&](GBaseObject* entry) {
    const auto* text =
        dynamic_cast<const GStringAttribute*>(entry->FindByKey(vel::key::kJobOptionsEntryName));
    if (text == nullptr) {
      return true;
    }
    name = text->GetValue();
    return false;
  });
  chosen->Add(new GStringAttribute(name, vel::key::kJobOptionsName));
  PageWatermark watermark;
  watermark.Prepare(&settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GUIDriverObject* object = [] {
    SetErrorHook(&IgnoreErrors);
    GRegisterFrameworkClasses();
    vel::platform::spooler::OpenStore("");
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::spooler::PrinterRecord printer;
    printer.name = u"Fuzz";
    printer.driver_name = u"Model";
    vel::platform::spooler::PutPrinter(printer);
    vel::StartUserModeServices();
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(u"Fuzz", &handle, &defaults);
    return new GUIDriverObject(handle, u"Fuzz", u"Model", u"LPT1:");
  }();
  // The input's log lines go with it, whichever way it returns: a long run would otherwise keep
  // every call, and an input that leaves more allocations than it frees makes libFuzzer run it
  // again and search the whole heap for leaks.
  struct ClearLog {
    ~ClearLog() { vel::platform::ClearCallLog(); }
  } const clear_log;
  namespace spooler = vel::platform::spooler;
  for (const auto& value : spooler::DumpPrinterData(u"Fuzz")) {
    spooler::DeletePrinterDataValue(u"Fuzz", value.name);
  }
  if (size < 4) {
    return 0;
  }
  Store(u"", REG_DWORD, data, 4);
  std::size_t at = 4;
  for (std::uint32_t index = 0; at < size; ++index) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    Store(u":" + Decimal(index), REG_BINARY, data + at + 1, length);
    at += 1 + length;
  }
  delete GetOSServices()->LoadPrinterDataObject(object, u"Obj");
  delete object->LoadNamedPart(365);
  WatermarkFromStoredList(*object);
  GAttributeComposite* pool = GUISession::LoadQuicksetPool(GetOSServices(), object);
  if (pool != nullptr && pool->IsA() != GAttributeComposite::ClassId()) {
    __builtin_trap();
  }
  delete pool;
  return 0;
}
