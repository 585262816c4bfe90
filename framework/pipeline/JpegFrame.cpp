// JpegFrame: the marker walk up to a JPEG file's frame header.
//
// A file is a run of markers, each 0xFF and a code (fill bytes 0xFF may precede the code). Codes
// D0-D9 and 01 stand alone; the others carry a big-endian 16-bit length that counts itself:
//   FFD8                 start of image
//   FFE0 len "JFIF\0"... JFIF marker
//   FFEE len "Adobe" u16 version, u16 flags0, u16 flags1, u8 transform
//   FFC0-FFCF (not C4, C8, CC)  frame header: u8 precision, u16 height, u16 width, u8 count,
//                        count x (u8 id, u8 sampling, u8 table)
#include "framework/pipeline/JpegFrame.h"

#include <cstring>

namespace vel {
namespace {

std::uint16_t Big16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

bool ReadJpegFrame(const std::uint8_t* data, std::size_t size, JpegFrame& frame) {
  frame = JpegFrame{};
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
    return false;
  }
  bool jfif = false;
  int adobe_transform = -1;
  std::size_t at = 2;
  while (at < size) {
    if (data[at] != 0xFF) {
      return false;  // markers follow one another before the frame header
    }
    while (at < size && data[at] == 0xFF) {
      ++at;
    }
    if (at >= size) {
      return false;
    }
    const std::uint8_t code = data[at++];
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      continue;
    }
    if (code == 0xD9 || code == 0xDA || size - at < 2) {
      return false;  // the image ends, or its data start, without a frame
    }
    const std::uint16_t length = Big16(data + at);
    if (length < 2 || length > size - at) {
      return false;
    }
    const std::uint8_t* body = data + at + 2;
    const std::size_t body_size = length - 2u;
    at += length;
    if (code == 0xE0 && body_size >= 5 && std::memcmp(body, "JFIF\0", 5) == 0) {
      jfif = true;
    } else if (code == 0xEE && body_size >= 12 && std::memcmp(body, "Adobe", 5) == 0) {
      adobe_transform = body[11];
    } else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
      if (body_size < 6) {
        return false;
      }
      const std::uint8_t count = body[5];
      if (count == 0 || body_size < 6 + 3u * count) {
        return false;
      }
      frame.precision = body[0];
      frame.height = Big16(body + 1);
      frame.width = Big16(body + 3);
      frame.components = count;
      frame.baseline = code == 0xC0;
      if (count == 3) {
        const bool ids_123 = body[6] == 1 && body[9] == 2 && body[12] == 3;
        frame.ycc = adobe_transform >= 0 ? adobe_transform == 1 : (jfif || ids_123);
      }
      return frame.width != 0 && frame.height != 0;
    }
  }
  return false;
}

}  // namespace vel
