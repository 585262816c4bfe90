// Large baseline RGB JPEG images decoded straight into a pixmap, row by row, without MuPDF's
// filter stream (which hands the decoded bytes on one at a time): the same decoder with the same
// settings, so the same pixels.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// The image's pixels as an RGB pixmap without alpha, when it is an 8-bit, three-component JPEG in
// device RGB with no decode array, colour key or mask, and its data decode without a warning.
// Null otherwise (the caller then asks MuPDF, which reports what is wrong with the data).
fz_pixmap* DecodeJpegImage(fz_context* ctx, fz_image* image);

}  // namespace vel::pdfin
