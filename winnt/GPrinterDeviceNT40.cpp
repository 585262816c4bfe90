// GPrinterDeviceNT40.
#include "winnt/GPrinterDeviceNT40.h"

#include <new>

GPrinterDeviceNT40::GPrinterDeviceNT40(const GPrinterHandleRecord& key)
    : GDeviceSession(key.PrinterName(), key.DriverName(), key.PortName()),
      GDeviceNT40(key.GetPrinterHandle()),
      key_(key) {}

GPrinterDeviceNT40::~GPrinterDeviceNT40() = default;

std::int32_t GPrinterDeviceNT40::IsAborted() {
  // The framework's own flag is checked first, so a set flag answers without an engine call.
  if (const std::int32_t aborted = GRenderDevice::IsAborted(); aborted != 0) {
    return aborted;
  }
  SURFOBJ* surface = GetPageSurface();
  // Until a page surface is known there is nothing to ask the engine about, and the job counts as
  // not aborted.
  return surface != nullptr ? EngCheckAbort(surface) : 0;
}

GPrinterKey* GPrinterDeviceNT40::GetPrinterKey() {
  // A fresh copy on each call; null when memory is short, which HandlesOf treats like a key of
  // another kind.
  return new (std::nothrow) GPrinterHandleRecord(key_);
}

void GPrinterDeviceNT40::Reopen(const GPrinterKey& key) {
  // For a key of another kind key_ stays as it was, and the handle is set again from that old key
  // before the base reopens.
  if (const auto* record = dynamic_cast<const GPrinterHandleRecord*>(&key)) {
    key_ = *record;
  }
  SetPrinterHandle(key_.GetPrinterHandle());
  GDeviceNT40::Reopen(key);
}

RWWString GPrinterDeviceNT40::GetDataFileName() const {
  const LPWSTR name = EngGetPrinterDataFileName(key_.GetHdev());
  return name != nullptr ? RWWString(name) : RWWString();
}
