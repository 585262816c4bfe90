// GSpoolerPort.
#include "winnt/GSpoolerPort.h"

GSpoolerPort::GSpoolerPort(HANDLE printer, const RWWString& port_name)
    : GOutputPort(port_name), printer_(printer) {}

std::uint16_t GSpoolerPort::WriteRaw(const void* bytes,
                                     std::uint32_t count,
                                     std::uint32_t* written) {
  DWORD taken = 0;
  std::uint16_t status = kOutputOk;
  if (printer_ == nullptr) {
    status = kOutputWrongState;
  } else if (!EngWritePrinter(printer_, const_cast<void*>(bytes), count, &taken) ||
             taken != count) {
    status = kOutputWriteFailed;
  }
  // written may be null when the caller does not want the count.
  if (written != nullptr) {
    *written = taken;
  }
  return status;
}

bool GSpoolerPort::IsUsable() {
  const State state = GetState();
  // Any other state of the base's job framing makes the port unusable.
  return state == State::kIdle || state == State::kJobOpen;
}
