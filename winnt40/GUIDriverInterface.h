// GUIDriverInterface: what the UI module's exported functions and property sheets ask of a
// printer's driver object, and what the driver server hands out for a UI object (GetUIInterface,
// OpenUIDriver, FindUIDriver). GUIDriverObject implements it; the UI printer object completes it.
//
// The capability answers are what DeviceCapabilities returns for each question: counts answer -1
// when there is nothing to list; an output pointer may be null (only the count is wanted).
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GAttributeComposite;
class GUIDriverObject;

class GUIDriverInterface {
 public:
  virtual ~GUIDriverInterface() = default;

  // --- The driver object's own operations -----------------------------------------------------
  virtual std::int32_t Initialise(const DEVMODEW* incoming) = 0;
  virtual std::int32_t SaveSettings(GAttributeComposite* settings, std::int32_t store_parts) = 0;
  virtual GAttributeComposite* LoadNamedPart(std::uint32_t key) = 0;
  virtual std::int32_t StoreNamedPart(const GAttributeComposite* part) = 0;
  // The administrator handle in administrator mode, else the caller's handle.
  virtual HANDLE GetPrinterHandle() = 0;

  // Adds the device's media forms and the custom sizes of list 276 that have no form yet: 1 when
  // any form was added.
  virtual std::int32_t InstallDeviceForms() = 0;
  // The answer to one DC_ question (-1 when not supported or when the record does not merge).
  virtual std::int32_t DeviceCapabilities(HANDLE printer, const char16_t* device_name,
                                          WORD capability, void* output,
                                          const DEVMODEW* devmode) = 0;
  // Completed by the UI printer object; 0 here.
  virtual std::int32_t DocumentProperties(HWND window, HANDLE printer, const char16_t* device_name,
                                          DEVMODEW* output, const DEVMODEW* input,
                                          DWORD mode) = 0;
  virtual std::int32_t AdvancedDocumentProperties(HWND window, HANDLE printer,
                                                  const char16_t* device_name, DEVMODEW* output,
                                                  const DEVMODEW* input) = 0;
  virtual std::int32_t PrinterProperties(HWND window, HANDLE printer) = 0;
  // The driver data file's name (DRIVER_INFO_2's data file), empty on failure.
  virtual RWWString& GetDriverDataFile(RWWString& out) = 0;

  // --- Capability answers ---------------------------------------------------------------------
  // Tray names into consecutive 24-character entries.
  virtual std::int32_t CapBinNames(char16_t* output) = 0;
  // Tray DEVMODE ids.
  virtual std::int32_t CapBins(WORD* output) = 0;
  virtual std::int32_t CapCopies() = 0;
  virtual std::int32_t CapDriverVersion() = 0;
  virtual std::int32_t CapDuplex() = 0;
  // x and y dpi pairs as two 32-bit values each.
  virtual std::int32_t CapResolutions(std::int32_t* output) = 0;
  virtual std::int32_t CapExtra() = 0;
  virtual std::int32_t CapFields() = 0;
  virtual std::int32_t CapFileDependencies(char16_t* output) = 0;
  // Width in the low and height in the high 16 bits, tenths of a millimetre; 0 when either side
  // reaches 65535.
  virtual std::int32_t CapMaxExtent() = 0;
  virtual std::int32_t CapMinExtent() = 0;
  virtual std::int32_t CapOrientation() = 0;
  // 64-character names.
  virtual std::int32_t CapPaperNames(char16_t* output) = 0;
  virtual std::int32_t CapPapers(WORD* output) = 0;
  // Sizes in tenths of a millimetre.
  virtual std::int32_t CapPaperSizes(POINTL* output) = 0;
  virtual std::int32_t CapSize() = 0;
  virtual std::int32_t CapUnused() = 0;
  virtual std::int32_t CapSpecVersion() = 0;
  virtual std::int32_t CapNotSupported() = 0;
  // The forms offered as papers: the count; each array is filled when given.
  virtual std::int32_t CapEnumPapers(char16_t* names, WORD* ids, POINTL* sizes) = 0;

  // --- Administrator handle, printer data, the printer's record --------------------------------
  // Opens the printer by name with full access: 1 or 0.
  virtual std::int32_t OpenAdminHandle() = 0;
  virtual void CloseAdminHandle() = 0;
  virtual void SetAdminMode(std::int32_t on) = 0;
  // The "RegWriteTest" probe (through the administrator handle when the ordinary one fails).
  virtual std::int32_t CanWritePrinterData() = 0;
  // The settings' record as the printer's default: 1 or 0.
  virtual std::int32_t SetPrinterDefaultDevMode() = 0;

  // --- For the UI session ---------------------------------------------------------------------
  virtual GUIDriverObject& DriverObject() = 0;
  virtual std::int32_t GetMediaClass(std::uint16_t media_id) = 0;
  // The resource module's file name.
  virtual RWWString& GetResourceModuleName(RWWString& out) = 0;
};
