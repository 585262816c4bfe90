// JPEG images decoded straight into RGB rows, and JPEG files taken as they are.
//
// libjpeg reports errors by a long jump: the frame that sets the jump point holds nothing with a
// destructor, as for MuPDF's own calls.
#include "tools/velpdf/JpegDecoding.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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
  unsigned char* grey_row;  // a row of a one-component image before it is spread to RGB
};

// Where the rows go: RGB rows `stride` bytes apart from `rgb`, of a w x h image of `components`
// components (1 or 3).
struct Target {
  unsigned char* rgb;
  std::ptrdiff_t stride;
  int components;
  int w;
  int h;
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

// Decodes `size` bytes of JPEG data into the target; `transform` is the PDF's ColorTransform
// (-1 when not given). True when every row decoded without a warning. MuPDF's reading is
// followed: three components are YCbCr when the transform is on (by default, or as an Adobe
// marker says), else RGB; one component is grey; all at full scale. An error jumps out to
// DecodeRows.
bool ReadRows(Decoder* d, const unsigned char* data, std::size_t size, int transform,
              const Target& t) {
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  bool ok = jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK &&
            d->info.num_components == t.components &&
            d->info.image_width == static_cast<JDIMENSION>(t.w) &&
            d->info.image_height == static_cast<JDIMENSION>(t.h) && !d->warned;
  if (ok) {
    if (t.components == 3) {
      if (transform == -1) transform = 1;
      if (d->info.saw_Adobe_marker) transform = d->info.Adobe_transform;
      d->info.jpeg_color_space = transform != 0 ? JCS_YCbCr : JCS_RGB;
    }
    d->info.scale_num = 8;
    d->info.scale_denom = 8;
    ok = d->info.out_color_space == (t.components == 3 ? JCS_RGB : JCS_GRAYSCALE) &&
         jpeg_start_decompress(&d->info) != 0 &&
         d->info.output_width == static_cast<JDIMENSION>(t.w) &&
         d->info.output_height == static_cast<JDIMENSION>(t.h) &&
         d->info.output_components == t.components;
  }
  while (ok && d->info.output_scanline < d->info.output_height) {
    unsigned char* out =
        t.rgb + static_cast<std::ptrdiff_t>(d->info.output_scanline) * t.stride;
    JSAMPROW row = t.components == 3 ? out : d->grey_row;
    ok = jpeg_read_scanlines(&d->info, &row, 1) == 1 && !d->warned;
    if (ok && t.components == 1) {
      for (int x = 0; x < t.w; ++x, out += 3) out[0] = out[1] = out[2] = d->grey_row[x];
    }
  }
  return ok;
}

// libjpeg's errors and warnings to the decoder's handlers (the jump point is set by the caller: it
// must be in the frame that stays until libjpeg is done).
void RouteErrors(Decoder* d) {
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = OnError;
  d->errors.emit_message = OnMessage;
  d->info.client_data = d;
  d->warned = false;
}

// ReadRows with the jump point for libjpeg's errors; the decoder is let go without reading on
// to the end of the data, as MuPDF lets it go.
bool DecodeRows(Decoder* d, const unsigned char* data, std::size_t size, int transform,
                const Target& t) {
  RouteErrors(d);
  if (setjmp(d->failed) != 0) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  const bool ok = ReadRows(d, data, size, transform, t);
  jpeg_destroy_decompress(&d->info);
  return ok;
}

// Whether the header reads as an image of w x h and `components`, in sequential or progressive
// coding, without a warning.
bool HeaderFits(Decoder* d, const unsigned char* data, std::size_t size, int components, int w,
                int h) {
  RouteErrors(d);
  if (setjmp(d->failed) != 0) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  const bool ok = jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK && !d->warned &&
                  d->info.num_components == components && d->info.data_precision == 8 &&
                  d->info.image_width == static_cast<JDIMENSION>(w) &&
                  d->info.image_height == static_cast<JDIMENSION>(h);
  jpeg_destroy_decompress(&d->info);
  return ok;
}

// Reads the whole file, to its end marker, into `row` (one output row at a time); true when no
// warning came. The rows are decoded at an eighth of their size, which reads every coded
// coefficient but skips most of the transform. An error jumps out to DecodesWhole.
bool ScanWhole(Decoder* d, const unsigned char* data, std::size_t size,
               std::vector<JSAMPLE>* row) {
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  bool ok = jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK && !d->warned;
  if (ok) {
    d->info.scale_num = 1;
    d->info.scale_denom = 8;
    ok = jpeg_start_decompress(&d->info) != 0;
  }
  if (ok) {
    row->resize(static_cast<std::size_t>(d->info.output_width) *
                static_cast<std::size_t>(d->info.output_components));
  }
  JSAMPROW rows = row->data();
  while (ok && d->info.output_scanline < d->info.output_height) {
    ok = jpeg_read_scanlines(&d->info, &rows, 1) == 1 && !d->warned;
  }
  return ok && jpeg_finish_decompress(&d->info) != 0 && !d->warned;
}

// Whether the whole file decodes, to its end marker, without a warning: a printer reads a JPEG
// file to its end and refuses the job at damage that MuPDF's decoder (which stops at the last
// row) passes over. `row` is the caller's, so that nothing in this frame needs destroying.
bool DecodesWhole(Decoder* d, const unsigned char* data, std::size_t size,
                  std::vector<JSAMPLE>* row) {
  RouteErrors(d);
  if (setjmp(d->failed) != 0) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  const bool ok = ScanWhole(d, data, size, row);
  jpeg_destroy_decompress(&d->info);
  return ok;
}

// What the luma copy needs; every field lives in the caller's frame, so that an error's jump
// leaves nothing to destroy but libjpeg's own objects.
struct Transcoder {
  Decoder source;
  jpeg_compress_struct target;
  bool target_made;
  // The buffer the coded file goes to, the input's size (the luma alone always codes shorter in
  // practice): libjpeg replaces it by one of its own, given back in `out`, when it fills.
  unsigned char* own;
  unsigned char* out;
  unsigned long out_size;
};

// The copy itself; an error jumps out to CopyLuma.
bool WriteLuma(Transcoder* t, const unsigned char* data, std::size_t size) {
  Decoder* d = &t->source;
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK || d->warned ||
      d->info.num_components != 3 || d->info.jpeg_color_space != JCS_YCbCr ||
      d->info.data_precision != 8) {
    return false;
  }
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d->info);
  if (coefficients == nullptr || d->warned) return false;
  t->target.err = d->info.err;
  t->target.client_data = d;
  jpeg_create_compress(&t->target);
  t->target_made = true;
  jpeg_mem_dest(&t->target, &t->out, &t->out_size);
  jpeg_copy_critical_parameters(&d->info, &t->target);
  // One component, the luma, with the quantisation table it was coded with.
  const int table = d->info.comp_info[0].quant_tbl_no;
  jpeg_set_colorspace(&t->target, JCS_GRAYSCALE);
  t->target.comp_info[0].quant_tbl_no = table;
  t->target.optimize_coding = TRUE;
  jpeg_write_coefficients(&t->target, coefficients);
  jpeg_finish_compress(&t->target);
  return jpeg_finish_decompress(&d->info) != 0 && !d->warned;
}

bool CopyLuma(Transcoder* t, const unsigned char* data, std::size_t size) {
  RouteErrors(&t->source);
  if (setjmp(t->source.failed) != 0) {
    if (t->target_made) jpeg_destroy_compress(&t->target);
    jpeg_destroy_decompress(&t->source.info);
    return false;
  }
  const bool ok = WriteLuma(t, data, size);
  if (t->target_made) jpeg_destroy_compress(&t->target);
  jpeg_destroy_decompress(&t->source.info);
  return ok;
}

// The image's JPEG data, from its first byte that is not a line end (MuPDF's filter passes
// stray line ends before the data over); null when the image is not kept as JPEG data.
const unsigned char* JpegData(fz_context* ctx, fz_image* image, std::size_t* size,
                              int* transform) {
  const fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
  if (compressed == nullptr || compressed->params.type != FZ_IMAGE_JPEG ||
      compressed->buffer == nullptr) {
    return nullptr;
  }
  const unsigned char* data = compressed->buffer->data;
  *size = compressed->buffer->len;
  while (*size > 0 && (*data == '\n' || *data == '\r')) {
    ++data;
    --*size;
  }
  *transform = compressed->params.u.jpeg.color_transform;
  return data;
}

}  // namespace

fz_pixmap* DecodeJpegImage(fz_context* ctx, fz_image* image) {
  if (image == nullptr || image->imagemask || image->use_decode || image->use_colorkey ||
      image->mask != nullptr || image->n != 3 || image->bpc != 8 || image->orientation != 0 ||
      image->colorspace != fz_device_rgb(ctx) || image->w <= 0 || image->h <= 0) {
    return nullptr;
  }
  std::size_t size = 0;
  int transform = -1;
  const unsigned char* data = JpegData(ctx, image, &size, &transform);
  if (data == nullptr) return nullptr;
  fz_pixmap* pix = NewPixmap(ctx, image->w, image->h);
  if (pix == nullptr) return nullptr;
  Decoder decoder{};
  const Target target{pix->samples, static_cast<std::ptrdiff_t>(pix->stride), 3, image->w,
                      image->h};
  if (!DecodeRows(&decoder, data, size, transform, target)) {
    fz_drop_pixmap(ctx, pix);
    return nullptr;
  }
  return pix;
}

std::shared_ptr<const std::vector<std::uint8_t>> JpegFileOf(fz_context* ctx, fz_image* image) {
  if (image == nullptr || image->imagemask || image->use_decode || image->use_colorkey ||
      image->mask != nullptr || image->bpc != 8 || image->orientation != 0 || image->w <= 0 ||
      image->h <= 0 ||
      image->colorspace == nullptr ||
      !((image->n == 3 && fz_colorspace_is_rgb(ctx, image->colorspace)) ||
        (image->n == 1 && fz_colorspace_is_gray(ctx, image->colorspace)))) {
    return nullptr;
  }
  std::size_t size = 0;
  int transform = -1;
  const unsigned char* data = JpegData(ctx, image, &size, &transform);
  // Three components without the colour transform are RGB, which a JPEG file does not say.
  if (data == nullptr || (image->n == 3 && transform == 0)) return nullptr;
  Decoder decoder{};
  if (!HeaderFits(&decoder, data, size, image->n, image->w, image->h)) return nullptr;
  Decoder whole{};
  std::vector<JSAMPLE> row;
  if (!DecodesWhole(&whole, data, size, &row)) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
}

std::shared_ptr<const std::vector<std::uint8_t>> GreyJpegFile(
    const std::vector<std::uint8_t>& file) {
  Transcoder t{};
  if (file.empty() || file.size() > 0xFFFFFFFFu) return nullptr;
  t.own = static_cast<unsigned char*>(std::malloc(file.size()));
  if (t.own == nullptr) return nullptr;
  t.out = t.own;
  t.out_size = static_cast<unsigned long>(file.size());
  const bool ok = CopyLuma(&t, file.data(), file.size());
  std::shared_ptr<const std::vector<std::uint8_t>> grey;
  if (ok && t.out != nullptr && t.out_size > 0) {
    try {
      grey = std::make_shared<const std::vector<std::uint8_t>>(t.out, t.out + t.out_size);
    } catch (...) {
      grey = nullptr;
    }
  }
  if (t.out != t.own) std::free(t.out);  // set only once the file was written
  std::free(t.own);
  return grey;
}

bool DecodeJpegPicture(Picture& picture) {
  if (picture.jpeg == nullptr || picture.width <= 0 || picture.height <= 0) return false;
  const std::vector<std::uint8_t>& file = *picture.jpeg;
  const auto w = static_cast<std::size_t>(picture.width);
  std::vector<std::uint8_t> rgb(w * 3 * static_cast<std::size_t>(picture.height));
  std::vector<std::uint8_t> grey_row(w);
  // The components are the header's: the picture was taken for one whose header fits.
  int components = 0;
  {
    Decoder probe{};
    components = HeaderFits(&probe, file.data(), file.size(), 3, picture.width, picture.height)
                     ? 3
                     : HeaderFits(&probe, file.data(), file.size(), 1, picture.width,
                                  picture.height)
                           ? 1
                           : 0;
  }
  if (components == 0) return false;
  Decoder decoder{};
  decoder.grey_row = grey_row.data();
  const Target target{rgb.data(), static_cast<std::ptrdiff_t>(w * 3), components, picture.width,
                      picture.height};
  if (!DecodeRows(&decoder, file.data(), file.size(), -1, target)) return false;
  picture.rgb = std::move(rgb);
  picture.rows = nullptr;
  picture.stride = 0;
  picture.jpeg.reset();
  return true;
}

}  // namespace vel::pdfin
