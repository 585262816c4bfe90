// JpegFrame: what a JPEG file's header says of its picture (size, components, coding, colour
// transform), read without decoding, so that a picture can be judged and passed on as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel {

struct JpegFrame {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t components = 0;
  std::uint8_t precision = 0;  // bits a sample
  bool baseline = false;       // sequential Huffman coding of 8-bit samples (frame marker C0)
  // Three components read as YCbCr by a decoder that follows the file's markers: a JFIF marker, an
  // Adobe marker with transform 1, or (with neither) the component ids 1, 2, 3.
  bool ycc = false;
};

// Reads the markers from the start of the file up to the first frame header. False for data that
// do not start a JPEG file, end or run out of bounds before a frame header, or whose frame header
// is malformed (no component, a size of 0).
[[nodiscard]] bool ReadJpegFrame(const std::uint8_t* data, std::size_t size, JpegFrame& frame);

// A frame that a printer decodes as the picture it shows: baseline, grey or YCbCr colour.
inline bool IsPrintableJpeg(const JpegFrame& frame) {
  return frame.baseline && frame.precision == 8 &&
         (frame.components == 1 || (frame.components == 3 && frame.ycc));
}

}  // namespace vel
