// An image's pixels as the sink takes them (see ImagePixels.h).
#include "tools/velpdf/ImagePixels.h"

#include <cstdint>

#include "tools/velpdf/JpegDecoding.h"

namespace vel::pdfin {
namespace {

// Images of at least this many decoded bytes may be decoded straight (see RgbPixmap).
constexpr std::int64_t kDirectJpegBytes = std::int64_t{1} << 20;

}  // namespace

fz_pixmap* RgbPixmap(fz_context* ctx, fz_image* image, RecentImages* recent, bool* had_alpha) {
  // A large plain RGB JPEG met for the first time is decoded straight into its pixmap (MuPDF's
  // filter hands the decoded bytes on one at a time).
  if (static_cast<std::int64_t>(image->w) * image->h * 3 >= kDirectJpegBytes &&
      !recent->Seen(image)) {
    if (fz_pixmap* direct = DecodeJpegImage(ctx, image)) {
      recent->Add(ctx, image);
      *had_alpha = false;
      return direct;
    }
  }
  fz_pixmap* decoded = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(decoded);
  fz_var(rgb);
  fz_try(ctx) {
    decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    *had_alpha = decoded->alpha != 0;
    // An image with alpha (a colour key makes some) is drawn as a region, from the image itself:
    // its pixels are not needed here (and MuPDF does not drop alpha in a conversion).
    if (decoded->alpha != 0) {
      rgb = fz_keep_pixmap(ctx, decoded);
    } else if (decoded->colorspace != fz_device_rgb(ctx) || decoded->n != 3) {
      rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr,
                              fz_default_color_params, 0);
    } else {
      rgb = fz_keep_pixmap(ctx, decoded);
    }
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, decoded); }
  fz_catch(ctx) { rgb = nullptr; }
  return rgb;
}

}  // namespace vel::pdfin
