// SmallBlockPool: the memory of the object model's small objects (values, elements, their
// property maps and child lists). A document read makes and releases tens of thousands of them;
// each thread keeps the blocks freed on it in lists by size, up to a bound per size, and hands
// them out again before asking the heap, so building and releasing a tree costs a list push and
// pop per object instead of the allocator's bookkeeping. The blocks a thread keeps are returned
// to the heap when it ends. Under AddressSanitizer a kept block stays poisoned until handed out.
//
//     void* block = N::SmallBlockPool::Allocate(sizeof(Thing));
//     N::SmallBlockPool::Free(block, sizeof(Thing)); // the same size
#pragma once

#include <cstddef>

namespace N {

class SmallBlockPool {
public:
    // Blocks up to this size are kept; larger ones go straight to the heap.
    static constexpr size_t kLargest = 512;

    // A block of at least `size` bytes, aligned for any object of that size.
    static void* Allocate(size_t size);
    // Takes back a block from Allocate with the same size (on any thread).
    static void Free(void* block, size_t size) noexcept;
};

} // namespace N
