// A driver object for the tests of the shared document settings and driver object: the printer's
// session filled from the fixture model, and the spooler seam over the stand-in spooler as the
// flavour's module fills it (the Win32 calls in the UI flavour; the engine's reads in the render
// flavour, which writes no forms). Printer data goes through the test services, to which the
// object binds itself.
#pragma once

#include <cstdint>
#include <string>

#include "common/GDriverObject.h"
#include "platform/PlatformTypes.h"

namespace vel::test {

class TestOSServices;

class TestDriverObject : public GDriverObject {
 public:
  // Opens the stand-in printer of that name (which need not exist) and fills the session from the
  // model of that name.
  TestDriverObject(TestOSServices& services, const std::u16string& printer,
                   const std::string& model = "vel-laser");
  ~TestDriverObject() override;

  HANDLE GetPrinterHandle() override { return printer_; }
  GRenderDevice* GetRenderInterface() override { return nullptr; }
  GUIDriverInterface* GetUIInterface() override { return nullptr; }
  void Close() override {}
  GPrinterKey* GetPrinterKey() override { return nullptr; }

  BOOL SpoolerGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                         DWORD* needed) override;
  BOOL SpoolerEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                        DWORD* returned) override;
  BOOL SpoolerGetForm(HANDLE printer, const char16_t* name, DWORD level, BYTE* buffer, DWORD size,
                      DWORD* needed) override;
  BOOL SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) override;
  BOOL SpoolerSetForm(HANDLE printer, const char16_t* name, const FORM_INFO_1W& form) override;
  BOOL SpoolerDeleteForm(HANDLE printer, const char16_t* name) override;

  // Extra bytes that the next form enumeration reports needing on its second call (the list grew
  // between the probe and the read).
  void GrowFormsBetweenCalls(DWORD bytes) { grow_forms_ = bytes; }

 private:
  TestOSServices& services_;
  HANDLE printer_ = nullptr;
  DWORD grow_forms_ = 0;
};

// Whether the test binary is the render flavour's (form writes answer FALSE there).
bool FlavourWritesForms();

}  // namespace vel::test
