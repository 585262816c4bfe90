// How deep a page's resources nest: forms (and tiling patterns) drawn inside each other, and
// colour functions made of other functions. A reader follows such nesting only so far; a page
// that nests deeper fails in the reader's own words ("exception stack overflow!"), and the depth
// measured here says what happened in the user's.
#pragma once

// MuPDF's context and document, declared without its headers (which the document's users need
// not see).
struct fz_context;
struct fz_document;

namespace vel::pdfin {

struct Nesting {
  int forms = 0;      // forms and tiling patterns inside each other on the page (one form: 1)
  int functions = 0;  // colour functions inside each other (stitching), a plain function 1
};

// The deepest nesting under page `index` of a PDF document (zeros for another kind of document,
// or a page that cannot be found). The walk is bounded (a shared form is measured once, a form
// inside itself is not followed again, and at most kMaxNestingVisits objects are looked at), so
// a hostile document cannot make it long.
inline constexpr int kMaxNestingVisits = 100000;
Nesting MeasureNesting(fz_context* ctx, fz_document* doc, int index);

}  // namespace vel::pdfin
