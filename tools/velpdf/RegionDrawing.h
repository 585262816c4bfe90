// Drawing a page's display list up to one of its drawing calls into rows of pixels: what a region
// of the page that has no print call looks like with everything below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// Runs `list` with `ctm` into `rows` (`width` x `height` RGB pixels from the top, `stride` bytes
// a row, made white first) through MuPDF's draw device, passing the drawing calls up to and
// including call number `last` (counted from 1 over the calls of DeviceCalls.h, as the sink
// device counts them, with tiles expanded); after it only the ends of clips, masks and groups
// begun before pass, so each is finished.
//
// A large region is drawn in bands of rows, the list run once a band into a pixmap of that band
// only: what MuPDF makes to draw a call (a shading's own layers, a group's or a mask's) is then
// the band's size, not the region's. A pixel comes out as it would drawn whole (a shading's
// steps may fall a level or two apart). False when MuPDF fails.
[[nodiscard]] bool DrawPageUpTo(fz_context* ctx, fz_display_list* list, fz_matrix ctm, long last,
                  std::uint8_t* rows, int width, int height, std::size_t stride);

// The rows of one band (at least one) for a region `width` pixels wide.
[[nodiscard]] int BandRows(int width);

// Rows of `bytes` for a region, held by its pictures; null when there is no memory. Large rows
// are pages of their own from the system, given back whole when the last picture lets them go.
// A region's rows are made on a drawing thread and let go on the printing one, page after page:
// from the heap, each would leave a hole in the drawing thread's heap that smaller blocks then
// split, and the process would grow with the job.
[[nodiscard]] std::shared_ptr<std::uint8_t> NewRegionRows(std::size_t bytes);

}  // namespace vel::pdfin
