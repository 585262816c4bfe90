// GUserModePrinterKey: the UI module's printer key: the caller's printer handle beside the
// printer, driver and port names.
#pragma once

#include <cstdint>

#include "framework/core/GPrinterKey.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GUserModePrinterKey : public GPrinterKey {
 public:
  // A null handle and three empty names.
  GUserModePrinterKey() = default;
  GUserModePrinterKey(HANDLE printer, const RWWString& printer_name);
  GUserModePrinterKey(HANDLE printer, const RWWString& printer_name, const RWWString& driver_name,
                      const RWWString& port_name);

  // The same handle and the three names equal character for character (case counts).
  std::int32_t IsSamePrinter(const GPrinterKey& other) const override;
  // The same driver name.
  std::int32_t IsSameDriver(const GPrinterKey& other) const override;

  HANDLE GetPrinterHandle() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
};
