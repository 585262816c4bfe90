// Fuzz target: JPEG images decoded straight into a pixmap. Any bytes MuPDF takes as a JPEG image
// either decode to a pixmap of the image's size, equal to MuPDF's own, or are left to MuPDF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tools/velpdf/JpegDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) return 0;
  fz_buffer* buffer = nullptr;
  fz_image* image = nullptr;
  fz_pixmap* theirs = nullptr;
  fz_var(buffer);
  fz_var(image);
  fz_var(theirs);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, data, size);
    image = fz_new_image_from_buffer(ctx, buffer);
  }
  fz_catch(ctx) { image = nullptr; }
  // Images of a few megapixels at most: the decoder is what is fuzzed, not the allocator.
  if (image != nullptr && static_cast<std::int64_t>(image->w) * image->h <= (1 << 22)) {
    fz_pixmap* mine = vel::pdfin::DecodeJpegImage(ctx, image);
    if (mine != nullptr) {
      if (mine->w != image->w || mine->h != image->h || mine->n != 3 || mine->alpha != 0) {
        std::abort();
      }
      fz_try(ctx) {
        theirs = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      }
      fz_catch(ctx) { theirs = nullptr; }
      if (theirs == nullptr || theirs->n != 3 || theirs->stride != mine->stride ||
          std::memcmp(theirs->samples, mine->samples,
                      static_cast<std::size_t>(mine->stride) * mine->h) != 0) {
        std::abort();
      }
      fz_drop_pixmap(ctx, mine);
    }
  }
  fz_drop_pixmap(ctx, theirs);
  fz_drop_image(ctx, image);
  fz_drop_buffer(ctx, buffer);
  fz_drop_context(ctx);
  return 0;
}
