// MuPDF's heap for one document, held to a budget (see HeapBudget.h).
#include "tools/velpdf/HeapBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vel::pdfin {
namespace {

// Each block carries its size in a header of 16 bytes (which keeps the block aligned for any
// type).
constexpr std::size_t kBlockHeader = 16;

void* BudgetMalloc(void* user, std::size_t size) {
  auto* budget = static_cast<HeapBudget*>(user);
  // Checked as size against what is left, not used plus size against the budget, so a huge request
  // cannot overflow: with 100 bytes left, 200 is refused and refused is set. A refusal by malloc
  // itself leaves refused unset.
  if (size > kHeapBudget - budget->used) {
    budget->refused = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) return nullptr;
  // The header records the size asked for, which free and realloc subtract exactly.
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kBlockHeader;
}

void BudgetFree(void* user, void* ptr) {
  if (ptr == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  auto* budget = static_cast<HeapBudget*>(user);
  budget->used -= size;
  // Every drop in used lowers store_floor, the base KeepStoreSmall measures growth from.
  budget->store_floor = std::min(budget->store_floor, budget->used);
  std::free(block);
}

void* BudgetRealloc(void* user, void* ptr, std::size_t size) {
  if (ptr == nullptr) return BudgetMalloc(user, size);
  if (size == 0) {
    BudgetFree(user, ptr);
    return nullptr;
  }
  auto* budget = static_cast<HeapBudget*>(user);
  unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  // Only growth is checked against the budget; a failed realloc leaves the old block and its count
  // as they were.
  if (size > old && size - old > kHeapBudget - budget->used) {
    budget->refused = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  budget->used = budget->used - old + size;
  budget->store_floor = std::min(budget->store_floor, budget->used);
  return grown + kBlockHeader;
}

}  // namespace

fz_alloc_context BudgetAllocator(HeapBudget* budget) {
  return fz_alloc_context{budget, BudgetMalloc, BudgetRealloc, BudgetFree};
}

void KeepStoreSmall(fz_context* ctx) {
  auto* budget = static_cast<HeapBudget*>(fz_user_context(ctx));
  // With store_floor 100 MiB the store is emptied once used passes 116 MiB; the floor then
  // restarts at what remains.
  if (budget == nullptr || budget->used <= budget->store_floor + kStoreBytes) return;
  fz_empty_store(ctx);
  budget->store_floor = budget->used;
}

}  // namespace vel::pdfin
