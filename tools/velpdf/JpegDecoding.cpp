// Baseline RGB JPEG images decoded straight into a pixmap.
//
// libjpeg reports errors by a long jump: the frame that sets the jump point holds nothing with a
// destructor, as for MuPDF's own calls.
#include "tools/velpdf/JpegDecoding.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace vel::pdfin {
namespace {

struct Decoder {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  std::jmp_buf failed;
  bool warned;
};

void OnError(j_common_ptr info) {
  std::longjmp(static_cast<Decoder*>(info->client_data)->failed, 1);
}

// A warning (level -1: data that are not quite right) gives the image back to MuPDF, which
// reports it; trace messages (level 0 and up) are not looked at.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) static_cast<Decoder*>(info->client_data)->warned = true;
}

fz_pixmap* NewPixmap(fz_context* ctx, int w, int h) {
  fz_pixmap* pix = nullptr;
  fz_var(pix);
  fz_try(ctx) { pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0); }
  fz_catch(ctx) { pix = nullptr; }
  return pix;
}

// Decodes `size` bytes of JPEG data of a w x h three-component image into `pix`; `transform` is
// the PDF's ColorTransform (-1 when not given). True when every row decoded without a warning.
// MuPDF's reading is followed: the components are YCbCr when the transform is on (by default for
// three components, or as an Adobe marker says), else RGB, at full scale. An error jumps out to
// DecodeRows.
bool ReadRows(Decoder* d, const unsigned char* data, std::size_t size, int transform, int w, int h,
              fz_pixmap* pix) {
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  bool ok = jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK && d->info.num_components == 3 &&
            d->info.image_width == static_cast<JDIMENSION>(w) &&
            d->info.image_height == static_cast<JDIMENSION>(h) && !d->warned;
  if (ok) {
    if (transform == -1) transform = 1;
    if (d->info.saw_Adobe_marker) transform = d->info.Adobe_transform;
    d->info.jpeg_color_space = transform != 0 ? JCS_YCbCr : JCS_RGB;
    d->info.scale_num = 8;
    d->info.scale_denom = 8;
    ok = d->info.out_color_space == JCS_RGB && jpeg_start_decompress(&d->info) != 0 &&
         d->info.output_width == static_cast<JDIMENSION>(w) &&
         d->info.output_height == static_cast<JDIMENSION>(h) && d->info.output_components == 3;
  }
  while (ok && d->info.output_scanline < d->info.output_height) {
    JSAMPROW row =
        pix->samples + static_cast<std::ptrdiff_t>(d->info.output_scanline) * pix->stride;
    ok = jpeg_read_scanlines(&d->info, &row, 1) == 1 && !d->warned;
  }
  return ok;
}

// ReadRows with the jump point for libjpeg's errors; the decoder is let go without reading on
// to the end of the data, as MuPDF lets it go.
bool DecodeRows(Decoder* d, const unsigned char* data, std::size_t size, int transform, int w,
                int h, fz_pixmap* pix) {
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = OnError;
  d->errors.emit_message = OnMessage;
  d->info.client_data = d;
  d->warned = false;
  if (setjmp(d->failed) != 0) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  const bool ok = ReadRows(d, data, size, transform, w, h, pix);
  jpeg_destroy_decompress(&d->info);
  return ok;
}

}  // namespace

fz_pixmap* DecodeJpegImage(fz_context* ctx, fz_image* image) {
  if (image == nullptr || image->imagemask || image->use_decode || image->use_colorkey ||
      image->mask != nullptr || image->n != 3 || image->bpc != 8 || image->orientation != 0 ||
      image->colorspace != fz_device_rgb(ctx) || image->w <= 0 || image->h <= 0) {
    return nullptr;
  }
  const fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
  if (compressed == nullptr || compressed->params.type != FZ_IMAGE_JPEG ||
      compressed->buffer == nullptr) {
    return nullptr;
  }
  const unsigned char* data = compressed->buffer->data;
  std::size_t size = compressed->buffer->len;
  // Stray line ends before the data are passed over, as MuPDF's filter passes them.
  while (size > 0 && (*data == '\n' || *data == '\r')) {
    ++data;
    --size;
  }
  fz_pixmap* pix = NewPixmap(ctx, image->w, image->h);
  if (pix == nullptr) return nullptr;
  Decoder decoder{};
  if (!DecodeRows(&decoder, data, size, compressed->params.u.jpeg.color_transform, image->w,
                  image->h, pix)) {
    fz_drop_pixmap(ctx, pix);
    return nullptr;
  }
  return pix;
}

}  // namespace vel::pdfin
