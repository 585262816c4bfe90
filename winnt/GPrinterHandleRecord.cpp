// GPrinterHandleRecord.
#include "winnt/GPrinterHandleRecord.h"

#include "winnt/KernelRuntime.h"

namespace {

RWWString NameOrEmpty(LPCWSTR name) {
  return name != nullptr ? RWWString(name) : RWWString();
}

}  // namespace

GPrinterHandleRecord::GPrinterHandleRecord(HANDLE printer, const RWWString& device_name, HDEV hdev)
    : printer_(printer), hdev_(hdev) {
  // Names are set before any engine call, so each early return leaves the given name with empty
  // driver and port names.
  SetNames(device_name, RWWString(), RWWString());
  if (printer == nullptr) {
    return;
  }
  DWORD needed = 0;
  // The probe with no buffer must fail for lack of room; a success, another error, or a size too
  // small for PRINTER_INFO_2W ends here, so the cast below always has a whole structure.
  if (EngGetPrinter(printer, 2, nullptr, 0, &needed) ||
      EngGetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_2W)) {
    return;
  }
  auto* buffer = static_cast<BYTE*>(KernelAllocate(needed));
  if (buffer == nullptr) {
    return;
  }
  // If the second call fails, the names from the first SetNames stay.
  if (EngGetPrinter(printer, 2, buffer, needed, &needed)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
    SetNames(device_name.Length() != 0 ? device_name : NameOrEmpty(info->pPrinterName),
             NameOrEmpty(info->pDriverName), NameOrEmpty(info->pPortName));
  }
  KernelFree(buffer);
}

std::int32_t GPrinterHandleRecord::IsSamePrinter(const GPrinterKey& other) const {
  const auto* record = dynamic_cast<const GPrinterHandleRecord*>(&other);
  // The printer handle is not compared, only the device handle and the three names.
  return record != nullptr && record->hdev_ == hdev_ && PrinterName() == other.PrinterName() &&
                 DriverName() == other.DriverName() && PortName() == other.PortName()
             ? 1
             : 0;
}

std::int32_t GPrinterHandleRecord::IsSameDriver(const GPrinterKey& other) const {
  // Works for a key of any kind, since only the base's driver name is read.
  return DriverName() == other.DriverName() ? 1 : 0;
}
