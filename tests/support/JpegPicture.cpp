// Decoding a JPEG picture with libjpeg.
#include "tests/support/JpegPicture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vel::test {
namespace {

// libjpeg ends a fatal error by a long jump back to the decoding call.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void NoOutput(j_common_ptr /*info*/) {}

// Decodes into `picture` (sized by the caller from the header read here); false on an error,
// whose text is in errors.message. Holds nothing with a destructor across the jump.
bool Decode(const std::uint8_t* data, unsigned long size, JpegPicture* picture,
            ErrorManager* errors, std::vector<std::uint8_t>* samples) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors->base);
  errors->base.error_exit = ErrorExit;
  errors->base.output_message = NoOutput;
  if (setjmp(errors->jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  (void)jpeg_read_header(&info, TRUE);
  (void)jpeg_start_decompress(&info);
  picture->width = info.output_width;
  picture->height = info.output_height;
  picture->components = info.output_components;
  const std::size_t row = static_cast<std::size_t>(info.output_width) * info.output_components;
  samples->resize(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW target = samples->data() + row * info.output_scanline;
    (void)jpeg_read_scanlines(&info, &target, 1);
  }
  (void)jpeg_finish_decompress(&info);
  picture->warnings = errors->base.num_warnings;
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<JpegPicture> DecodeJpeg(std::span<const std::uint8_t> data, std::string* why) {
  JpegPicture picture;
  ErrorManager errors{};
  std::vector<std::uint8_t> samples;
  if (!Decode(data.data(), static_cast<unsigned long>(data.size()), &picture, &errors, &samples)) {
    if (why != nullptr) *why = errors.message;
    return std::nullopt;
  }
  picture.samples = std::move(samples);
  return picture;
}

}  // namespace vel::test
