// The JPEG header reader with arbitrary bytes: it must never read outside them, and a frame it
// accepts has a size and components.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/pipeline/JpegFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vel::JpegFrame frame;
  if (vel::ReadJpegFrame(data, size, frame) &&
      (frame.width == 0 || frame.height == 0 || frame.components == 0)) {
    std::abort();
  }
  return 0;
}
