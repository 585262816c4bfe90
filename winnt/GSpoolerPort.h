// GSpoolerPort: the output channel through which a job's bytes leave the render module, the
// engine's printer write on one engine printer handle. The job framing is the base's.
//
// One port per job; the engine serialises the calls of a device, so the port takes no lock.
#pragma once

#include <cstdint>

#include "framework/output/GOutputPort.h"
#include "platform/engine/winddi.h"

class GSpoolerPort : public GOutputPort {
 public:
  // `printer` may be null: the port then has nothing to write to.
  GSpoolerPort(HANDLE printer, const RWWString& port_name);

  // EngWritePrinter of the bytes. *written is always set (0 when nothing was written): 0 when
  // the engine took all `count` bytes (a write of 0 bytes included), 5 for a short or failed
  // write (with the part taken), 1 without a printer handle.
  [[nodiscard]] std::uint16_t WriteRaw(const void* bytes,
                                       std::uint32_t count,
                                       std::uint32_t* written) override;
  // True while idle or a job is open.
  bool IsUsable() override;

  HANDLE GetPrinterHandle() const { return printer_; }

 private:
  HANDLE printer_;
};
