// GPrinterHandleRecord: the render module's printer key. It carries the engine printer handle and
// the engine device handle of one printer, with the printer, driver and port names that the
// engine reports for the handle.
//
// The printer-data, temporary-directory, driver-data-file and output-port operations of the
// render module's services find the printer through the key a device session hands out.
#pragma once

#include <cstdint>

#include "framework/core/GPrinterKey.h"
#include "platform/engine/winddi.h"

class GPrinterHandleRecord : public GPrinterKey {
 public:
  // No printer: handles 0, empty names.
  GPrinterHandleRecord() = default;
  // Keeps `device_name` as the printer name unless it is empty. With a printer handle, asks the
  // engine for the printer's level-2 information (a size probe first; only a probe that fails for
  // a short buffer goes on) and takes the driver and port names from it, and the printer name when
  // `device_name` is empty. When the engine cannot answer, the key keeps only the given name.
  GPrinterHandleRecord(HANDLE printer, const RWWString& device_name, HDEV hdev);
  GPrinterHandleRecord(const GPrinterHandleRecord& other) = default;
  GPrinterHandleRecord& operator=(const GPrinterHandleRecord& other) = default;
  ~GPrinterHandleRecord() override = default;

  // The other key is a GPrinterHandleRecord of the same device handle, with equal printer, driver
  // and port names.
  std::int32_t IsSamePrinter(const GPrinterKey& other) const override;
  // Equal driver names.
  std::int32_t IsSameDriver(const GPrinterKey& other) const override;

  HANDLE GetPrinterHandle() const { return printer_; }
  HDEV GetHdev() const { return hdev_; }

 private:
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
};
