// The blocks a thread frees, kept for its next allocations of the same size: reuse by size, the
// bound per size, the sizes that are never kept, and framework objects that come and go through it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "framework/core/BlockPool.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"

namespace {

// Each case on a thread of its own, so that it starts with nothing kept.
template <typename Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(BlockPoolTest, AFreedBlockServesTheNextRequestOfItsRoundedSize) {
  OnNewThread([] {
    void* block = vel::TakeBlock(40);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 48);  // the whole rounded size is the block's
    vel::KeepBlock(block, 40);
    EXPECT_EQ(vel::KeptBlocks(40), 1u);
    EXPECT_EQ(vel::KeptBlocks(48), 1u) << "40 and 48 bytes are one size";
    EXPECT_EQ(vel::KeptBlocks(32), 0u);
    void* other_size = vel::TakeBlock(32);
    EXPECT_NE(other_size, block);
    EXPECT_EQ(vel::TakeBlock(33), block);
    EXPECT_EQ(vel::KeptBlocks(40), 0u);
    vel::KeepBlock(other_size, 32);
    vel::KeepBlock(block, 33);
    vel::KeepBlock(nullptr, 40);
    EXPECT_EQ(vel::KeptBlocks(40), 1u);
  });
}

TEST(BlockPoolTest, ASizeKeepsABoundedNumberAndLargeOrEmptySizesNone) {
  OnNewThread([] {
    std::vector<void*> blocks;
    for (unsigned i = 0; i < vel::kKeptPerSize + 10; ++i) {
      blocks.push_back(vel::TakeBlock(vel::kLargestKept));
    }
    for (void* block : blocks) {
      vel::KeepBlock(block, vel::kLargestKept);
    }
    EXPECT_EQ(vel::KeptBlocks(vel::kLargestKept), vel::kKeptPerSize);
    for (std::size_t size : {std::size_t{0}, vel::kLargestKept + 1, std::size_t{4096}}) {
      SCOPED_TRACE(size);
      void* block = vel::TakeBlock(size);
      ASSERT_NE(block, nullptr);
      vel::KeepBlock(block, size);
      EXPECT_EQ(vel::KeptBlocks(size), 0u);
    }
    // What the thread keeps is freed when it ends (the leak checker of the sanitised build would
    // report it otherwise).
  });
}

// While keeping is paused (a failing allocator under test), blocks come from the heap and go back.
TEST(BlockPoolTest, APausedPoolNeitherKeepsNorHandsOutKeptBlocks) {
  OnNewThread([] {
    void* kept = vel::TakeBlock(64);
    vel::KeepBlock(kept, 64);
    vel::PauseBlockKeeping(true);
    void* fresh = vel::TakeBlock(64);
    EXPECT_NE(fresh, kept);
    vel::KeepBlock(fresh, 64);
    EXPECT_EQ(vel::KeptBlocks(64), 1u);
    vel::PauseBlockKeeping(false);
    EXPECT_EQ(vel::TakeBlock(64), kept);
    vel::KeepBlock(kept, 64);
  });
}

// Objects freed on one thread serve that thread's next objects of their size, whichever thread
// made them; an object made again there holds its own fields.
TEST(BlockPoolTest, FrameworkObjectsReuseTheBlocksTheirThreadFreed) {
  std::vector<GValueAttribute*> made;
  OnNewThread([&made] {
    for (std::uint16_t i = 0; i < 100; ++i) {
      made.push_back(new GValueAttribute(i, i));
    }
  });
  OnNewThread([&made] {
    GValueAttribute* last = made.back();
    for (GValueAttribute* attribute : made) {
      delete attribute;
    }
    made.clear();
    auto* again = new (std::nothrow) GValueAttribute(7, 9);
    EXPECT_EQ(again, last) << "the last block freed comes first";
    EXPECT_EQ(again->GetValue(), 7);
    EXPECT_EQ(again->GetKey(), 9u);
    EXPECT_EQ(again->References(), -1);
    auto* group = new MPersistentComposite(5);
    group->Add(again);
    EXPECT_EQ(group->Count(), 1u);
    delete group;
  });
}

}  // namespace
