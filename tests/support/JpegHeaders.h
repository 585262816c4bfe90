// Test support: the markers of a JPEG file up to its frame header, made by hand, for the readers
// that judge a file by its header alone.
#pragma once

#include <cstdint>
#include <vector>

namespace vel::test {

struct JpegHeaderSpec {
  std::uint16_t width = 16;
  std::uint16_t height = 8;
  std::uint8_t components = 3;
  std::uint8_t frame = 0xC0;     // the frame marker's code (C0 baseline, C2 progressive, ...)
  std::uint8_t precision = 8;
  bool jfif = true;              // a JFIF marker first
  int adobe_transform = -1;      // an Adobe marker with this transform (-1: none)
  std::uint8_t first_id = 1;     // the component ids count up from it
};

// SOI, the JFIF and Adobe markers asked for, a frame header, and SOS/EOI behind it.
inline std::vector<std::uint8_t> JpegHeader(const JpegHeaderSpec& s) {
  std::vector<std::uint8_t> f = {0xFF, 0xD8};
  if (s.jfif) {
    f.insert(f.end(), {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  }
  if (s.adobe_transform >= 0) {
    f.insert(f.end(), {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0,
                       static_cast<std::uint8_t>(s.adobe_transform)});
  }
  const auto length = static_cast<std::uint16_t>(8 + 3 * s.components);
  f.insert(f.end(), {0xFF, s.frame, static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length), s.precision,
                     static_cast<std::uint8_t>(s.height >> 8), static_cast<std::uint8_t>(s.height),
                     static_cast<std::uint8_t>(s.width >> 8), static_cast<std::uint8_t>(s.width),
                     s.components});
  for (std::uint8_t i = 0; i < s.components; ++i) {
    f.insert(f.end(), {static_cast<std::uint8_t>(s.first_id + i), 0x11, 0});
  }
  f.insert(f.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
  return f;
}

}  // namespace vel::test
