// The UI module's printer key.
#include "winnt40/GUserModePrinterKey.h"

// The two-name form leaves the driver and port names empty.
GUserModePrinterKey::GUserModePrinterKey(HANDLE printer, const RWWString& printer_name)
    : GPrinterKey(printer_name, RWWString(), RWWString()), printer_(printer) {}

GUserModePrinterKey::GUserModePrinterKey(HANDLE printer, const RWWString& printer_name,
                                         const RWWString& driver_name,
                                         const RWWString& port_name)
    : GPrinterKey(printer_name, driver_name, port_name), printer_(printer) {}

std::int32_t GUserModePrinterKey::IsSamePrinter(const GPrinterKey& other) const {
  // Only another GUserModePrinterKey can match; its handle and all three names must be equal,
  // compared with the strings' ==.
  const auto* key = dynamic_cast<const GUserModePrinterKey*>(&other);
  return key != nullptr && key->printer_ == printer_ && key->PrinterName() == PrinterName() &&
                 key->DriverName() == DriverName() && key->PortName() == PortName()
             ? 1
             : 0;
}

std::int32_t GUserModePrinterKey::IsSameDriver(const GPrinterKey& other) const {
  // Any key type can match here, since only the driver names are compared.
  return other.DriverName() == DriverName() ? 1 : 0;
}
