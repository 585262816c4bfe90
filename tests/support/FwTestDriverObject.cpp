// The test driver object over the stand-in spooler.
#include "tests/support/FwTestDriverObject.h"

#include <memory>

#include "framework/core/MPersistentComposite.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/winspool.h"
#include "tests/support/FwTestEngineCalls.h"
#include "tests/support/FwTestOSServices.h"
#include "tools/veldata/DriverData.h"
#include "vel_flavour.h"

namespace vel::test {
namespace {

// Fixed at compile time by the flavour. Every spooler method below branches on it between the
// engine's calls and the Win32 calls.
constexpr bool kRender = vel::flavour::kIsRenderFlavour;

// Copies by pointer and length, so the length comes from the u16string rather than from a
// terminator.
RWWString Wide(const std::u16string& text) {
  return RWWString(text.data(), text.size());
}

}  // namespace

// False in the render flavour, where form adds, sets and deletes answer FALSE without reaching the
// spooler.
bool FlavourWritesForms() {
  return !kRender;
}

// The printer is opened first, then the session is filled from the model, and only then is the
// object bound to the services, so the services receive a filled object. The port is always the
// same fixed name.
TestDriverObject::TestDriverObject(TestOSServices& services, const std::u16string& printer,
                                   const std::string& model)
    : GDeviceSession(Wide(printer), RWWString(model.c_str()), RWWString(u"LPT1:")),
      services_(services) {
  if constexpr (kRender) {
    printer_ = vel::platform::spooler::OpenPrinterHandle(printer, PRINTER_ALL_ACCESS);
  } else {
    // Tries full access through explicit defaults first and retries without defaults. If both
    // fail, the handle is cleared so the destructor closes nothing.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printer.c_str(), &printer_, &defaults) &&
        !OpenPrinterW(printer.c_str(), &printer_, nullptr)) {
      printer_ = nullptr;
    }
  }
  // A null model leaves the session as GDeviceSession built it. The model is freed as soon as the
  // fill is done.
  const std::unique_ptr<MPersistentComposite> data(vel::data::BuildModel(model));
  if (data) {
    vel::data::FillSession(*this, *data);
  }
  services_.BindObject(this, printer);
}

TestDriverObject::~TestDriverObject() {
  // Unbinds before closing, the reverse of construction, so the services drop the object while its
  // handle is still open.
  services_.UnbindObject(this);
  if (printer_ != nullptr) {
    if constexpr (kRender) {
      vel::platform::spooler::ClosePrinterHandle(printer_);
    } else {
      ClosePrinter(printer_);
    }
  }
}

BOOL TestDriverObject::SpoolerGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                         DWORD* needed) {
  if constexpr (kRender) {
    return engine_calls::GetPrinter(printer, level, buffer, size, needed);
  } else {
    return GetPrinterW(printer, level, buffer, size, needed);
  }
}

BOOL TestDriverObject::SpoolerEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                        DWORD* needed, DWORD* returned) {
  // Only a read with a buffer is disturbed. The nested call passes a null buffer, so it skips this
  // branch and measures the real size. With 300 real bytes and 64 set, the caller is told 364,
  // gets FALSE and no forms, and its retry then succeeds because the growth is cleared here.
  if (buffer != nullptr && grow_forms_ != 0) {
    DWORD real = 0;
    DWORD count = 0;
    SpoolerEnumForms(printer, level, nullptr, 0, &real, &count);
    *needed = real + grow_forms_;
    *returned = 0;
    grow_forms_ = 0;
    return FALSE;
  }
  if constexpr (kRender) {
    return engine_calls::EnumForms(printer, level, buffer, size, needed, returned);
  } else {
    return EnumFormsW(printer, level, buffer, size, needed, returned);
  }
}

BOOL TestDriverObject::SpoolerGetForm(HANDLE printer, const char16_t* name, DWORD level,
                                      BYTE* buffer, DWORD size, DWORD* needed) {
  if constexpr (kRender) {
    return engine_calls::GetForm(printer, name, level, buffer, size, needed);
  } else {
    return GetFormW(printer, name, level, buffer, size, needed);
  }
}

BOOL TestDriverObject::SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) {
  if constexpr (kRender) {
    return FALSE;
  } else {
    return AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form));
  }
}

BOOL TestDriverObject::SpoolerSetForm(HANDLE printer, const char16_t* name,
                                      const FORM_INFO_1W& form) {
  if constexpr (kRender) {
    return FALSE;
  } else {
    return SetFormW(printer, name, 1, reinterpret_cast<const BYTE*>(&form));
  }
}

BOOL TestDriverObject::SpoolerDeleteForm(HANDLE printer, const char16_t* name) {
  if constexpr (kRender) {
    return FALSE;
  } else {
    return DeleteFormW(printer, name);
  }
}

}  // namespace vel::test
