#include "ObjectModel/Values/SmallBlockPool.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QS_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define QS_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define QS_POISON(block, size) ((void)(block), (void)(size))
#define QS_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace N {

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = SmallBlockPool::kLargest / kGrain;
constexpr size_t kKeptBytes = size_t(4) << 20; // kept per size and thread

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so that blocks freed by static destructors after the thread's own
// destructors ran still find it (closed by then: they go to the heap).
struct Lists {
    FreeBlock* head[kClasses];
    uint32_t count[kClasses];
    bool closed;
};
thread_local Lists t_lists;

// Returns the kept blocks to the heap when the thread ends.
struct Drain {
    bool armed = false;
    ~Drain()
    {
        Lists& lists = t_lists;
        lists.closed = true;
        for (size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* block = lists.head[c]) {
                QS_UNPOISON(block, (c + 1) * kGrain);
                lists.head[c] = block->next;
                ::operator delete(block);
            }
            lists.count[c] = 0;
        }
    }
};
thread_local Drain t_drain;

} // namespace

void* SmallBlockPool::Allocate(size_t size)
{
    if (size == 0 || size > kLargest)
        return ::operator new(size);
    const size_t c = (size - 1) / kGrain;
    Lists& lists = t_lists;
    if (FreeBlock* block = lists.head[c]) {
        QS_UNPOISON(block, (c + 1) * kGrain);
        lists.head[c] = block->next;
        --lists.count[c];
        return block;
    }
    // The whole size class, so that the block serves any size of it later.
    return ::operator new((c + 1) * kGrain);
}

void SmallBlockPool::Free(void* block, size_t size) noexcept
{
    if (!block)
        return;
    Lists& lists = t_lists;
    const size_t c = (size - 1) / kGrain;
    if (size == 0 || size > kLargest || lists.closed || lists.count[c] >= kKeptBytes / ((c + 1) * kGrain)) {
        ::operator delete(block);
        return;
    }
    t_drain.armed = true; // the first use registers the drain of this thread's lists
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.head[c];
    lists.head[c] = free;
    ++lists.count[c];
    QS_POISON(block, (c + 1) * kGrain);
}

} // namespace N
