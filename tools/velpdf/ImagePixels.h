// An image's pixels as the sink takes them (RGB without alpha), from MuPDF's decoding or, for a
// large plain JPEG met for the first time, decoded straight (JpegDecoding.h).
#pragma once

#include <algorithm>
#include <iterator>

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// Drops a pixmap held by a unique_ptr.
struct PixmapDrop {
  fz_context* ctx;
  void operator()(fz_pixmap* pix) const { fz_drop_pixmap(ctx, pix); }
};

// The last images decoded straight, each kept by reference so that its address names it alone.
// An image met again is decoded by MuPDF, whose store then keeps its pixels for the next time.
class RecentImages {
 public:
  bool Seen(const fz_image* image) const {
    return std::find(std::begin(images_), std::end(images_), image) != std::end(images_);
  }
  void Add(fz_context* ctx, fz_image* image) {
    fz_drop_image(ctx, images_[next_]);
    images_[next_] = fz_keep_image(ctx, image);
    next_ = (next_ + 1) % kCount;
  }
  void Release(fz_context* ctx) {
    for (fz_image*& image : images_) {
      fz_drop_image(ctx, image);
      image = nullptr;
    }
  }

 private:
  static constexpr int kCount = 8;
  fz_image* images_[kCount] = {};
  int next_ = 0;
};

// The image's pixels as RGB without alpha; null when it cannot be decoded. An image that has
// alpha (*had_alpha) gives its pixels as they are, for the caller to drop.
[[nodiscard]] fz_pixmap* RgbPixmap(fz_context* ctx, fz_image* image, RecentImages* recent,
                                   bool* had_alpha);

}  // namespace vel::pdfin
