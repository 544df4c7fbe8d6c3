#include "ObjectModel/Values/SmallBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using N::SmallBlockPool;

// A freed block comes back for any size of its class on the same thread, aligned and whole; the
// sizes of other classes and blocks beyond the largest kept size get blocks of their own.
TEST(SmallBlockPool, ReusesBlocksBySize)
{
    for (const size_t size : { size_t(1), size_t(16), size_t(24), size_t(200), SmallBlockPool::kLargest }) {
        void* block = SmallBlockPool::Allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        std::memset(block, 0xA5, size);
        SmallBlockPool::Free(block, size);
        // The same class (sizes rounded up to 16 bytes) takes the block back first.
        const size_t same = (size + 15) / 16 * 16;
        void* again = SmallBlockPool::Allocate(same);
        EXPECT_EQ(again, block) << size;
        std::memset(again, 0x5A, same);
        SmallBlockPool::Free(again, same);
    }

    void* small = SmallBlockPool::Allocate(32);
    SmallBlockPool::Free(small, 32);
    void* other = SmallBlockPool::Allocate(48);
    EXPECT_NE(other, small);
    SmallBlockPool::Free(other, 48);
    SmallBlockPool::Free(SmallBlockPool::Allocate(32), 32);

    void* large = SmallBlockPool::Allocate(SmallBlockPool::kLargest + 1);
    std::memset(large, 1, SmallBlockPool::kLargest + 1);
    SmallBlockPool::Free(large, SmallBlockPool::kLargest + 1);
    SmallBlockPool::Free(nullptr, 64); // nothing to take back
}

// Blocks made on one thread and freed on another are kept by the freeing thread, and returned to
// the heap when it ends (the leak checker of the test build sees any left).
TEST(SmallBlockPool, BlocksMayCrossThreads)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(SmallBlockPool::Allocate(64));
    std::thread other([&blocks] {
        for (void* block : blocks)
            SmallBlockPool::Free(block, 64);
        // Handed out again on this thread, in the reverse order of freeing.
        void* again = SmallBlockPool::Allocate(64);
        EXPECT_EQ(again, blocks.back());
        SmallBlockPool::Free(again, 64);
    });
    other.join();
}
