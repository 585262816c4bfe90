// BlockPool: the small blocks a thread frees, kept for its next allocations of the same size.
//
// A drawing call makes a dozen small objects (the bundle, the path and its parts, their child
// arrays) and the command's end frees them all; kept blocks spare the heap that round trip. Each
// thread keeps its own blocks (no lock, nothing shared): sizes are rounded up to 16 bytes, sizes
// up to kLargestKept are kept, at most kKeptPerSize blocks of a size, and what a thread keeps is
// freed when it ends. Every block is a heap block of its rounded size on its own, so a block may
// also be given back to the heap (::operator delete) where its size is not known.
#pragma once

#include <cstddef>

namespace vel {

inline constexpr std::size_t kLargestKept = 256;
inline constexpr unsigned kKeptPerSize = 256;

// A block of at least `size` bytes: one kept by this thread for that size, else one from the heap
// (::operator new, the non-throwing form); null when memory is short.
void* TakeBlock(std::size_t size) noexcept;
// The same, but a block from the heap comes from the throwing ::operator new (std::bad_alloc).
void* TakeBlockOrThrow(std::size_t size);
// Gives back a block that TakeBlock made for `size` (null: nothing).
void KeepBlock(void* block, std::size_t size) noexcept;
// How many blocks this thread keeps for `size` (for tests).
unsigned KeptBlocks(std::size_t size) noexcept;
// While paused (more pauses than resumes), no thread takes a kept block or keeps one: every block
// comes from the heap and goes back to it, so that a failing allocator under test sees every
// allocation.
void PauseBlockKeeping(bool pause) noexcept;

}  // namespace vel
