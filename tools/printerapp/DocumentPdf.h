// Documents that are not PDFs made PDFs for the driver: a JPEG or PNG picture (a page the
// picture's size at its resolution) and the driverless rasters, PWG Raster and Apple's URF (a
// page a raster page, its pixels covering it). It runs in the job's own process: a hostile
// document ends that process only.
#pragma once

#include <string>

namespace vel::printerapp {

// The formats read.
inline constexpr const char* kJpeg = "image/jpeg";
inline constexpr const char* kPng = "image/png";
inline constexpr const char* kPwgRaster = "image/pwg-raster";
inline constexpr const char* kUrf = "image/urf";

// The largest raster page read, in bytes of its pixels (a Legal page at 600 dpi in colour is
// some 110 MB).
inline constexpr long long kMaxRasterPageBytes = 256LL << 20;

// Writes the document `input` of `format` (one of the above) as a PDF at `output`. False with
// *why (a sentence for the job's message) when it does not read or cannot be written.
[[nodiscard]] bool DocumentToPdf(const std::string& input,
                                 const std::string& format,
                                 const std::string& output,
                                 std::string* why);

}  // namespace vel::printerapp
