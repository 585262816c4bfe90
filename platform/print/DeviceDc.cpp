// The drawing stand-in's printer DC of a print-path DC.
#include "platform/print/DeviceDc.h"

#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/gdi/wingdi.h"

namespace vel::platform::print::detail {

// Copies the spec's page size and resolution into a PrinterDevice, passes the escape handler
// through as it is, and wraps the text handler so that each PrinterText is turned into a
// DeviceText before the handler sees it.
void* CreateDeviceDc(const DeviceDcSpec& spec) {
  PrinterDevice device;
  device.horzres = spec.horzres;
  device.vertres = spec.vertres;
  device.logpixelsx = spec.logpixelsx;
  device.logpixelsy = spec.logpixelsy;
  device.escape_handler = spec.escape;
  // The handler is captured by value, so the DC keeps its own std::function after `spec` is gone.
  device.text_handler = [handler = spec.text](const PrinterText& text) -> BOOL {
    DeviceText out;
    out.text = text.text;
    out.x = text.baseline.x;
    out.y = text.baseline.y;
    out.font_file = text.font_file;
    out.em_pixels = text.em_pixels;
    out.escapement = text.escapement;
    out.color = text.color;
    // out.opaque is set only when the source text has an opaque rectangle; otherwise it stays
    // empty.
    if (text.opaque) {
      out.opaque = std::array<std::int32_t, 4>{text.opaque->left, text.opaque->top,
                                               text.opaque->right, text.opaque->bottom};
    }
    out.background = text.background;
    return handler(out);
  };
  return CreatePrinterDc(spec.name, device);
}

void DeleteDeviceDc(void* dc) {
  DeleteDC(static_cast<HDC>(dc));
}

}  // namespace vel::platform::print::detail
