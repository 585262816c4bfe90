// BlockPool: per-thread lists of freed small blocks.
#include "framework/core/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace vel {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kSizes = kLargestKept / kGrain;

// A kept block holds the next one.
struct FreeBlock {
  FreeBlock* next;
};

// One thread's blocks, one list per size (index: rounded size / 16 - 1). `closed`: the thread is
// ending, its blocks are gone and no more are kept.
struct ThreadBlocks {
  FreeBlock* heads[kSizes];
  std::uint16_t counts[kSizes];
  bool armed;
  bool closed;
};
constinit thread_local ThreadBlocks t_kept{};

#if defined(__SANITIZE_ADDRESS__)
#define VEL_BLOCK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_BLOCK_POOL_ASAN 1
#endif
#endif

#if defined(VEL_BLOCK_POOL_ASAN)
extern "C" void __asan_poison_memory_region(void const volatile* address, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, std::size_t size);
// A kept block stays poisoned but for its link, so that a use of a freed object is still caught.
void KeepPoisoned(void* block, std::size_t size) {
  __asan_poison_memory_region(static_cast<char*>(block) + sizeof(FreeBlock),
                              size - sizeof(FreeBlock));
}
void Unpoison(void* block, std::size_t size) {
  __asan_unpoison_memory_region(block, size);
}
#else
void KeepPoisoned(void* /*block*/, std::size_t /*size*/) {}
void Unpoison(void* /*block*/, std::size_t /*size*/) {}
#endif

// Frees the kept blocks when the thread ends.
struct Drain {
  Drain() = default;
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() {
    ThreadBlocks& kept = t_kept;
    kept.closed = true;
    kept.armed = false;
    for (std::size_t i = 0; i < kSizes; ++i) {
      while (FreeBlock* block = kept.heads[i]) {
        Unpoison(block, (i + 1) * kGrain);
        kept.heads[i] = block->next;
        ::operator delete(block);
      }
      kept.counts[i] = 0;
    }
  }
  void Arm() {}
};
thread_local Drain t_drain;

// Pauses in force (see PauseBlockKeeping).
std::atomic<int> g_paused{0};

// A block kept for the size of list `index`, or null.
void* TakeKept(std::size_t index) {
  if (g_paused.load(std::memory_order_relaxed) > 0) {
    return nullptr;
  }
  ThreadBlocks& kept = t_kept;
  FreeBlock* block = kept.heads[index];
  if (block == nullptr) {
    return nullptr;
  }
  Unpoison(block, (index + 1) * kGrain);
  kept.heads[index] = block->next;
  --kept.counts[index];
  return block;
}

// The list of a size, or kSizes for a size that is not kept.
std::size_t SizeIndex(std::size_t size) {
  return size == 0 || size > kLargestKept ? kSizes : (size - 1) / kGrain;
}

}  // namespace

void* TakeBlock(std::size_t size) noexcept {
  const std::size_t index = SizeIndex(size);
  if (index == kSizes) {
    return ::operator new(size, std::nothrow);
  }
  if (void* block = TakeKept(index)) {
    return block;
  }
  return ::operator new((index + 1) * kGrain, std::nothrow);
}

void* TakeBlockOrThrow(std::size_t size) {
  const std::size_t index = SizeIndex(size);
  if (index == kSizes) {
    return ::operator new(size);
  }
  if (void* block = TakeKept(index)) {
    return block;
  }
  return ::operator new((index + 1) * kGrain);
}

void PauseBlockKeeping(bool pause) noexcept {
  g_paused.fetch_add(pause ? 1 : -1, std::memory_order_relaxed);
}

namespace {

// KeepBlock's way for a thread's first block, a full list and an ending thread.
[[gnu::noinline]] void KeepSlowly(void* block, std::size_t index) {
  ThreadBlocks& kept = t_kept;
  if (kept.closed || kept.counts[index] >= kKeptPerSize) {
    ::operator delete(block);
    return;
  }
  if (!kept.armed) {
    t_drain.Arm();  // the thread frees what it keeps when it ends
    kept.armed = true;
  }
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = kept.heads[index];
  kept.heads[index] = free_block;
  ++kept.counts[index];
  KeepPoisoned(block, (index + 1) * kGrain);
}

}  // namespace

void KeepBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) {
    return;
  }
  const std::size_t index = SizeIndex(size);
  if (index == kSizes) {
    ::operator delete(block);
    return;
  }
  if (g_paused.load(std::memory_order_relaxed) > 0) {
    ::operator delete(block);
    return;
  }
  ThreadBlocks& kept = t_kept;
  // `armed` is set once the thread's drain is registered and cleared when it has run.
  if (!kept.armed || kept.counts[index] >= kKeptPerSize) {
    KeepSlowly(block, index);
    return;
  }
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = kept.heads[index];
  kept.heads[index] = free_block;
  ++kept.counts[index];
  KeepPoisoned(block, (index + 1) * kGrain);
}

unsigned KeptBlocks(std::size_t size) noexcept {
  const std::size_t index = SizeIndex(size);
  return index == kSizes ? 0 : t_kept.counts[index];
}

}  // namespace vel
