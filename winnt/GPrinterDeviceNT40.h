// GPrinterDeviceNT40: the render device the engine gets for a printer, made by the services from
// the render module's printer key. It keeps a copy of the key (the engine printer handle, the
// three names and the engine device handle), asks the engine whether the job was aborted, and
// names the driver data file through the engine.
#pragma once

#include <cstdint>

#include "winnt/GDeviceNT40.h"
#include "winnt/GPrinterHandleRecord.h"

class GPrinterDeviceNT40 : public GDeviceNT40 {
 public:
  // The key's names go into the session; PDEV block, hdev, surface and page surface are none.
  explicit GPrinterDeviceNT40(const GPrinterHandleRecord& key);
  ~GPrinterDeviceNT40() override;

  // The framework's abort flag when set; else the engine's abort flag of the page surface, when
  // one is known; else 0.
  std::int32_t IsAborted() override;
  // A copy of the key it was made with (or reopened for).
  GPrinterKey* GetPrinterKey() override;
  // Rebinds the printer handle, names and hdev to the new key (a GPrinterHandleRecord) and clears
  // the PDEV, surface and page-surface fields.
  void Reopen(const GPrinterKey& key) override;
  // The engine's driver data file name of the key's device (empty when it has none).
  RWWString GetDataFileName() const;

 private:
  GPrinterHandleRecord key_;
};
