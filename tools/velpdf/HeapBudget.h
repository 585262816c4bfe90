// MuPDF's heap for one document, held to a budget of 1 GiB: a damaged document (Type 3 glyphs
// drawn inside themselves, each in a layer of the page's size) could otherwise take all the
// memory of the machine. A refused allocation is an error MuPDF reports, and the page fails soft.
#pragma once

#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

inline constexpr std::size_t kHeapBudget = std::size_t{1} << 30;

struct HeapBudget {
  std::size_t used = 0;  // the document is read on one thread
  bool refused = false;  // an allocation was refused (over the budget) since this was cleared
};

// The allocator for MuPDF's context of one document, counting against `budget` (which outlives
// the context).
[[nodiscard]] fz_alloc_context BudgetAllocator(HeapBudget* budget);

}  // namespace vel::pdfin
