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
  // The least `used` since MuPDF's store was last emptied: what the store grows from.
  std::size_t store_floor = 0;
};

// The allocator for MuPDF's context of one document, counting against `budget` (which outlives
// the context).
[[nodiscard]] fz_alloc_context BudgetAllocator(HeapBudget* budget);

// MuPDF's store (its cache of decoded images, loaded fonts and the like) is bounded here, not by
// MuPDF: a store made with a bound walks, for every item it takes once full, past every item
// still in use, and a page's display list holds every image of the page in use, so a page of
// thousands of images took time in their square. The store is made without a bound, and emptied
// (of what nothing else holds, which is then freed; what is held stays with its holders) when
// MuPDF's heap has grown by kStoreBytes over the least it held since the store was last emptied:
// one walk of the store for that many bytes. Called between MuPDF's calls, with the context's user pointer the budget.
inline constexpr std::size_t kStoreBytes = std::size_t{16} << 20;
void KeepStoreSmall(fz_context* ctx);

}  // namespace vel::pdfin
