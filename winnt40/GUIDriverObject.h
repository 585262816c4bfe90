// GUIDriverObject: the UI module's driver object: the document settings and the forms of the
// shared driver object over the Win32 spooler, the caller's printer handle and an administrator
// handle (opened with full access when the ordinary one cannot write), and the capability answers
// of DeviceCapabilities.
#pragma once

#include <cstdint>

#include "common/GDriverObject.h"
#include "framework/core/GDeviceSession.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"
#include "winnt40/GUIDriverInterface.h"

class GPrinterKey;

class GUIDriverObject : public GUIDriverInterface, public GDriverObject, public GUIDeviceSession {
 public:
  // The three names go into the session; the handle stays the caller's.
  GUIDriverObject(HANDLE printer, const RWWString& printer_name, const RWWString& driver_name,
                  const RWWString& port_name);
  ~GUIDriverObject() override;

  // --- Session ----------------------------------------------------------------------------------
  GUIDriverInterface* GetUIInterface() override { return this; }
  // A GUserModePrinterKey of the handle and the three names.
  GPrinterKey* GetPrinterKey() override;
  // Takes the new key's handle and names, closes an open administrator handle and drops the
  // settings object, so that printer data and forms go to the new printer.
  void Reopen(const GPrinterKey& key) override;
  // The UI module's file name (GetModuleFileNameW of the services' module handle).
  RWWString& GetConfigurationText(RWWString& out) override;

  // --- The driver object's operations -------------------------------------------------------
  std::int32_t Initialise(const DEVMODEW* incoming) override {
    return GDriverObject::Initialise(incoming);
  }
  std::int32_t SaveSettings(GAttributeComposite* settings, std::int32_t store_parts) override {
    return GDriverObject::SaveSettings(settings, store_parts);
  }
  GAttributeComposite* LoadNamedPart(std::uint32_t key) override {
    return GDriverObject::LoadNamedPart(key);
  }
  std::int32_t StoreNamedPart(const GAttributeComposite* part) override {
    return GDriverObject::StoreNamedPart(part);
  }
  HANDLE GetPrinterHandle() override;
  // The caller's handle, whatever the mode.
  HANDLE GetOrdinaryHandle() const { return printer_; }
  HANDLE GetAdminHandle() const { return admin_; }
  std::int32_t GetAdminMode() const { return admin_mode_; }

  std::int32_t InstallDeviceForms() override;
  std::int32_t DeviceCapabilities(HANDLE printer, const char16_t* device_name, WORD capability,
                                  void* output, const DEVMODEW* devmode) override;
  std::int32_t DocumentProperties(HWND window, HANDLE printer, const char16_t* device_name,
                                  DEVMODEW* output, const DEVMODEW* input, DWORD mode) override;
  std::int32_t AdvancedDocumentProperties(HWND window, HANDLE printer,
                                          const char16_t* device_name, DEVMODEW* output,
                                          const DEVMODEW* input) override;
  std::int32_t PrinterProperties(HWND window, HANDLE printer) override;
  // GetPrinterDriverW level 2 over the ordinary handle, or over one opened by name for the call.
  RWWString& GetDriverDataFile(RWWString& out) override;

  std::int32_t CapBinNames(char16_t* output) override;
  std::int32_t CapBins(WORD* output) override;
  std::int32_t CapCopies() override;
  std::int32_t CapDriverVersion() override;
  std::int32_t CapDuplex() override;
  std::int32_t CapResolutions(std::int32_t* output) override;
  std::int32_t CapExtra() override;
  std::int32_t CapFields() override;
  std::int32_t CapFileDependencies(char16_t* output) override;
  std::int32_t CapMaxExtent() override;
  std::int32_t CapMinExtent() override;
  std::int32_t CapOrientation() override;
  std::int32_t CapPaperNames(char16_t* output) override;
  std::int32_t CapPapers(WORD* output) override;
  std::int32_t CapPaperSizes(POINTL* output) override;
  std::int32_t CapSize() override;
  std::int32_t CapUnused() override;
  std::int32_t CapSpecVersion() override;
  std::int32_t CapNotSupported() override;
  std::int32_t CapEnumPapers(char16_t* names, WORD* ids, POINTL* sizes) override;

  std::int32_t OpenAdminHandle() override;
  void CloseAdminHandle() override;
  void SetAdminMode(std::int32_t on) override;
  std::int32_t CanWritePrinterData() override;
  std::int32_t SetPrinterDefaultDevMode() override;

  GUIDriverObject& DriverObject() override { return *this; }
  std::int32_t GetMediaClass(std::uint16_t media_id) override {
    return GDriverObject::GetMediaClass(media_id);
  }
  // String attribute 402 of the printer configuration; without it the UI module's folder with
  // "velres" and the platform's module suffix.
  RWWString& GetResourceModuleName(RWWString& out) override;

  // --- Spooler seam over the Win32 calls ------------------------------------------------------
  BOOL SpoolerGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                         DWORD* needed) override;
  BOOL SpoolerEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                        DWORD* returned) override;
  BOOL SpoolerGetForm(HANDLE printer, const char16_t* name, DWORD level, BYTE* buffer, DWORD size,
                      DWORD* needed) override;
  BOOL SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) override;
  BOOL SpoolerSetForm(HANDLE printer, const char16_t* name, const FORM_INFO_1W& form) override;
  BOOL SpoolerDeleteForm(HANDLE printer, const char16_t* name) override;

 private:
  // The settings' record (null when memory is short).
  const DEVMODEW* Record();
  // The size of a medium of the pool at the record's resolution, tenths of a millimetre packed.
  std::int32_t Extent(std::uint16_t media_id);

  HANDLE printer_;
  HANDLE admin_ = nullptr;
  std::int32_t admin_mode_ = 0;
};
