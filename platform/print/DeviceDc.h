// The drawing stand-in's side of a print-path DC, in types that both the drawing stand-in's and
// the engine's headers can meet (the two declare some names alike and are never included
// together).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vel::platform::print::detail {

// The text the configuration module drew on the DC (PrinterText of the drawing stand-in).
struct DeviceText {
  std::u16string text;
  std::int32_t x = 0;  // the first glyph's origin on the baseline, device units
  std::int32_t y = 0;
  std::string font_file;
  int em_pixels = 13;
  double escapement = 0;
  std::uint32_t color = 0;  // 0x00BBGGRR
  std::optional<std::array<std::int32_t, 4>> opaque;  // left, top, right, bottom
  std::uint32_t background = 0xFFFFFF;
};

struct DeviceDcSpec {
  std::u16string name;
  int horzres = 0;
  int vertres = 0;
  int logpixelsx = 0;
  int logpixelsy = 0;
  std::function<int(int escape, const std::vector<std::uint8_t>& input)> escape;
  std::function<int(const DeviceText& text)> text;
};

// A printer DC of the drawing stand-in whose escapes and text go to the handlers; DeleteDC.
void* CreateDeviceDc(const DeviceDcSpec& spec);
void DeleteDeviceDc(void* dc);

}  // namespace vel::platform::print::detail
