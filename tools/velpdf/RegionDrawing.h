// Drawing a page's display list up to one of its drawing calls into a pixmap: what a region of
// the page that has no print call looks like with everything below it.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// Runs `list` with `ctm` into `pix` (made white first) through MuPDF's draw device, passing the
// drawing calls up to and including call number `last` (counted from 1 over fill, stroke and
// clip of paths and text, shadings, images, image masks, clip ends, masks and groups, as the
// reader's own device counts them, with tiles expanded); after it only the ends of clips, masks
// and groups begun before pass, so each is finished. False when MuPDF fails.
bool DrawPageUpTo(fz_context* ctx, fz_display_list* list, fz_matrix ctm, long last,
                  fz_pixmap* pix);

}  // namespace vel::pdfin
