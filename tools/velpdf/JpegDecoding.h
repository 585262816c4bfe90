// JPEG images of a PDF: large baseline RGB ones decoded straight into a pixmap, row by row,
// without MuPDF's filter stream (which hands the decoded bytes on one at a time), and plain grey
// or RGB ones taken as their JPEG file, for a print path that passes the file on or decodes it
// later. The same decoder with the same settings as MuPDF's, so the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// The image's pixels as an RGB pixmap without alpha, when it is an 8-bit, three-component JPEG in
// device RGB with no decode array, colour key or mask, and its data decode without a warning.
// Null otherwise (the caller then asks MuPDF, which reports what is wrong with the data).
fz_pixmap* DecodeJpegImage(fz_context* ctx, fz_image* image);

// The image's JPEG file, when the image is nothing but that file: 8 bits a component in a grey or
// RGB space (a calibrated one too: its profile is left to the printer, as a printer of device
// colours reads it), three components read as YCbCr (the file's markers and the PDF's default
// colour transform agree), no decode array, colour key, mask or turn, and a header of the image's
// size and components. Null otherwise.
std::shared_ptr<const std::vector<std::uint8_t>> JpegFileOf(fz_context* ctx, fz_image* image);

// The luma of a YCbCr JPEG file as a grey JPEG file of its own: the first component's coded
// coefficients copied as they stand (nothing decoded, nothing lost), Huffman-coded anew as one
// baseline scan. Null when the file is not three-component YCbCr or does not read without a
// warning. The grey is the luma of the colour the file decodes to, 0.299 R + 0.587 G + 0.114 B, a
// level or so from a print path's own grey of the decoded pixels.
std::shared_ptr<const std::vector<std::uint8_t>> GreyJpegFile(const std::vector<std::uint8_t>& file);

// Decodes the picture's JPEG file into its `rgb` rows (grey replicated) and lets the file go.
// False, with the picture left as it was, when the file is not of the picture's size or does not
// decode without a warning.
bool DecodeJpegPicture(Picture& picture);

}  // namespace vel::pdfin
