// Pictures and rasters made PDFs with MuPDF's PDF writer; rasters read with the print system's
// raster reader, which takes PWG Raster and URF alike.
#include "tools/printerapp/DocumentPdf.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::printerapp {
namespace {

// Each page of a picture document run onto the writer's page of the same size.
int WritePictures(fz_context* ctx,
                  const char* input,
                  const char* magic,
                  const char* output,
                  int* pages) {
  fz_document* doc = nullptr;
  fz_document_writer* writer = nullptr;
  fz_page* page = nullptr;
  int failed = 0;
  // fz_var keeps doc, writer and page valid across the setjmp-based fz_try, so the fz_always block
  // drops whatever was assigned before a throw.
  fz_var(doc);
  fz_var(writer);
  fz_var(page);
  fz_try(ctx) {
    fz_stream* stream = fz_open_file(ctx, input);
    // The stream is dropped here whether or not the document opens; the rethrow passes an open
    // failure to the outer catch, which sets failed.
    fz_try(ctx) {
      doc = fz_open_document_with_stream(ctx, magic, stream);
    }
    fz_always(ctx) {
      fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
      fz_rethrow(ctx);
    }
    writer = fz_new_pdf_writer(ctx, output, "compress");
    const int count = fz_count_pages(ctx, doc);
    // Each page is run at the identity matrix onto a writer page with its own bounds, so the
    // picture keeps its size in points.
    for (int k = 0; k < count; ++k) {
      page = fz_load_page(ctx, doc, k);
      const fz_rect bounds = fz_bound_page(ctx, page);
      fz_device* device = fz_begin_page(ctx, writer, bounds);
      fz_run_page(ctx, page, device, fz_identity, nullptr);
      fz_end_page(ctx, writer);
      fz_drop_page(ctx, page);
      // Cleared after the drop so fz_always does not drop it again; a throw partway through a page
      // leaves it set for fz_always to release.
      page = nullptr;
      // This counts pages as they are written, adding to the caller's value; DocumentToPdf starts
      // it at 0 and needs it above 0.
      ++*pages;
    }
    fz_close_document_writer(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    fz_drop_document_writer(ctx, writer);
    fz_drop_document(ctx, doc);
  }
  fz_catch(ctx) {
    failed = 1;
  }
  return failed;
}

// One raster page's pixels (grey or RGB, 8 bits) as a PDF page `width` by `height` points.
int WriteRasterPage(fz_context* ctx,
                    fz_document_writer* writer,
                    const unsigned char* pixels,
                    int columns,
                    int rows,
                    int components,
                    float width,
                    float height) {
  fz_pixmap* pixmap = nullptr;
  fz_image* image = nullptr;
  int failed = 0;
  fz_var(pixmap);
  fz_var(image);
  fz_try(ctx) {
    // WriteRaster passes only 1 or 3, so 1 is grey and 3 is RGB.
    fz_colorspace* space = components == 1 ? fz_device_gray(ctx) : fz_device_rgb(ctx);
    pixmap = fz_new_pixmap(ctx, space, columns, rows, nullptr, 0);
    // This is one packed source row, for example 2550 RGB columns giving 7650 bytes; rows are
    // copied one at a time so the pixmap's stride is respected.
    const std::size_t line = static_cast<std::size_t>(columns) * components;
    for (int y = 0; y < rows; ++y) {
      std::memcpy(pixmap->samples + static_cast<std::size_t>(y) * pixmap->stride, pixels + y * line,
                  line);
    }
    image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
    // The image matrix scales the image's unit square to width by height, so the pixels cover the
    // whole page.
    fz_device* device = fz_begin_page(ctx, writer, fz_make_rect(0, 0, width, height));
    fz_fill_image(ctx, device, image, fz_make_matrix(width, 0, 0, height, 0, 0), 1.0f,
                  fz_default_color_params);
    fz_end_page(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_image(ctx, image);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) {
    failed = 1;
  }
  return failed;
}

// This turns the throwing writer constructor into a return code for WriteRaster, which runs
// outside fz_try; on failure *writer is not assigned.
int NewWriter(fz_context* ctx, const char* output, fz_document_writer** writer) {
  int failed = 0;
  fz_try(ctx) {
    *writer = fz_new_pdf_writer(ctx, output, "compress");
  }
  fz_catch(ctx) {
    failed = 1;
  }
  return failed;
}

// The writer is dropped even when closing it throws.
int CloseWriter(fz_context* ctx, fz_document_writer* writer) {
  int failed = 0;
  fz_try(ctx) {
    fz_close_document_writer(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_document_writer(ctx, writer);
  }
  fz_catch(ctx) {
    failed = 1;
  }
  return failed;
}

// The raster's pages, each checked before its pixels are read: 8 bits a colour, one colour
// (grey, or black that is inverted) or three (RGB), a resolution, a size within the bound.
bool WriteRaster(fz_context* ctx, int descriptor, const char* output, std::string* why) {
  // The descriptor stays the caller's; DocumentToPdf closes it after this returns.
  cups_raster_t* raster = cupsRasterOpen(descriptor, CUPS_RASTER_READ);
  if (raster == nullptr) {
    *why = "the raster does not read";
    return false;
  }
  fz_document_writer* writer = nullptr;
  if (NewWriter(ctx, output, &writer) != 0) {
    cupsRasterClose(raster);
    *why = "cannot write the job's PDF";
    return false;
  }
  int pages = 0;
  bool ok = true;
  cups_page_header2_t header;
  std::vector<unsigned char> pixels;
  while (ok && cupsRasterReadHeader2(raster, &header) != 0) {
    const unsigned components = header.cupsNumColors;
    const bool black = header.cupsColorSpace == CUPS_CSPACE_K;
    // A packed line of width × components bytes is what WriteRasterPage copies. A zero resolution
    // would divide by zero when the page size is worked out.
    if (header.cupsBitsPerColor != 8 || (components != 1 && components != 3) ||
        header.cupsBitsPerPixel != 8 * components || header.HWResolution[0] == 0 ||
        header.HWResolution[1] == 0 || header.cupsWidth == 0 || header.cupsHeight == 0 ||
        header.cupsBytesPerLine != header.cupsWidth * components) {
      *why = "raster page " + std::to_string(pages + 1) +
             " is not 8-bit grey or RGB (the colours the printer advertises)";
      ok = false;
      break;
    }
    // The product is computed in long long so a large page cannot wrap. For example, 5100 × 8400
    // RGB is 15300 × 8400 = 128,520,000 bytes, which is under the 268,435,456-byte bound.
    const long long bytes =
        static_cast<long long>(header.cupsBytesPerLine) * static_cast<long long>(header.cupsHeight);
    if (bytes > kMaxRasterPageBytes) {
      *why = "raster page " + std::to_string(pages + 1) + " is larger than the printer takes";
      ok = false;
      break;
    }
    // The buffer is reused page after page and resized to this page's bytes.
    pixels.assign(static_cast<std::size_t>(bytes), 0);
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      if (cupsRasterReadPixels(
              raster, pixels.data() + static_cast<std::size_t>(y) * header.cupsBytesPerLine,
              header.cupsBytesPerLine) != header.cupsBytesPerLine) {
        *why = "raster page " + std::to_string(pages + 1) + " ends early";
        ok = false;
        break;
      }
    }
    // The inner break left only the row loop; this one ends the page loop.
    if (!ok)
      break;
    // In K space, 0 means no ink. Inverting makes 255 white in the grey space, so ink 200 becomes
    // 55.
    if (black) {
      for (unsigned char& value : pixels)
        value = static_cast<unsigned char>(255 - value);
    }
    // Points are 72 per inch, so 5100 pixels at 600 dpi give 612 points (8.5 inches).
    const float width = 72.0f * header.cupsWidth / header.HWResolution[0];
    const float height = 72.0f * header.cupsHeight / header.HWResolution[1];
    if (WriteRasterPage(ctx, writer, pixels.data(), static_cast<int>(header.cupsWidth),
                        static_cast<int>(header.cupsHeight), static_cast<int>(components), width,
                        height) != 0) {
      *why = "cannot write the job's PDF";
      ok = false;
      break;
    }
    ++pages;
  }
  // The raster and writer are closed on every path. A close failure is reported only when nothing
  // failed earlier, so the first reason stands.
  cupsRasterClose(raster);
  if (CloseWriter(ctx, writer) != 0 && ok) {
    *why = "cannot write the job's PDF";
    ok = false;
  }
  // A raster with no page header at all ends here.
  if (ok && pages == 0) {
    *why = "the raster holds no page";
    ok = false;
  }
  return ok;
}

}  // namespace

bool DocumentToPdf(const std::string& input,
                   const std::string& format,
                   const std::string& output,
                   std::string* why) {
  // Each call has its own context, which is dropped before the function returns.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) {
    *why = "out of memory";
    return false;
  }
  // The handlers let fz_open_document_with_stream pick the image reader from the magic type.
  fz_register_document_handlers(ctx);
  bool ok = false;
  // Rasters are read through a descriptor. Any other format is treated as a picture, and every
  // format but PNG gets the JPEG type.
  if (format == kPwgRaster || format == kUrf) {
    const int descriptor = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      *why = "cannot read the document (" + std::string(std::strerror(errno)) + ")";
    } else {
      ok = WriteRaster(ctx, descriptor, output.c_str(), why);
      close(descriptor);
    }
  } else {
    int pages = 0;
    const char* magic = format == kPng ? "image/png" : "image/jpeg";
    // Success needs both a run with no throw and at least one page written.
    ok = WritePictures(ctx, input.c_str(), magic, output.c_str(), &pages) == 0 && pages > 0;
    if (!ok)
      *why = std::string("the ") + (format == kPng ? "PNG" : "JPEG") + " picture does not read";
  }
  fz_drop_context(ctx);
  return ok;
}

}  // namespace vel::printerapp
