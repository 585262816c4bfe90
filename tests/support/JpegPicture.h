// Decoding a JPEG picture with libjpeg, the independent decoder that the tests judge JPEG data
// by.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vel::test {

struct JpegPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;                 // 1 grey, 3 RGB
  std::vector<std::uint8_t> samples;  // rows from the top, width x components bytes each
  long warnings = 0;                  // what libjpeg found wrong but decoded anyway
};

// The picture, or nothing with `why` set when libjpeg refuses the data.
std::optional<JpegPicture> DecodeJpeg(std::span<const std::uint8_t> data, std::string* why);

}  // namespace vel::test
