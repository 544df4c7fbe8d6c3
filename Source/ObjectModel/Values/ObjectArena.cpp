#include "ObjectModel/Values/ObjectArena.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <sys/mman.h>

#ifdef QS_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace N::ObjectArena {

namespace Detail {
std::atomic<uintptr_t> g_base { 0 };
std::atomic<uint32_t> g_live[kChunks];
constinit thread_local Scope::Cursor t_cursor {};
} // namespace Detail

using Detail::g_base;
using Detail::g_live;
using Detail::kChunks; // a reserved region of 1 GiB; past it blocks come from the heap
using Detail::kChunkShift;
using Detail::kRegionBytes;
using Detail::t_cursor;

namespace {

constexpr size_t kChunkBytes = size_t(1) << kChunkShift; // 64 KiB
// Chunks made usable at a time: one huge page of 2 MiB. The region starts on a huge page and
// asks for huge pages, so that the tree of a large document spans a few pages, not thousands:
// releasing a tree walks it in parse order but touches every object, and with small pages
// most of those touches also miss the page table cache.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kCommitStep = kHugePage / kChunkBytes;
// Free chunks kept ready beyond this many (64 MiB) give their pages back to the system first.
// A document read again and again then finds its chunks with their pages still in place:
// fresh pages cost a fault each, and a document of 20,000 elements fills some 300 chunks.
constexpr size_t kKeepFree = 1024;
// A chunk's count while a scope hands blocks out of it: the blocks given are settled when the
// scope leaves the chunk, so giving a block touches no shared counter.
constexpr uint32_t kOpen = uint32_t(1) << 31;

#ifdef QS_ARENA_ASAN
// Each block is followed by poisoned bytes, so that a write past its end is caught.
constexpr size_t kRedzone = 16;
#define QS_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
constexpr size_t kRedzone = 0;
#define QS_POISON(p, n) ((void)(p), (void)(n))
#define QS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

struct Chunks {
    std::mutex lock;
    size_t made = 0; // chunks handed out at least once, from the region's start
    size_t committed = 0; // chunks readable and writable
    std::deque<uint32_t> free; // the most recently freed at the back
};

Chunks& GetChunks()
{
    static Chunks* chunks = new Chunks; // never destroyed: blocks may be freed at exit
    return *chunks;
}

char* ChunkStart(uint32_t chunk) { return reinterpret_cast<char*>(g_base.load(std::memory_order_relaxed)) + size_t(chunk) * kChunkBytes; }

bool ReserveRegion()
{
    static const bool reserved = [] {
        // Reserved with a huge page to spare, and cut to the huge page boundaries.
        void* reserved = mmap(nullptr, kRegionBytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED)
            return false;
        const auto start = reinterpret_cast<uintptr_t>(reserved);
        const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        if (aligned > start)
            munmap(reserved, aligned - start);
        if (aligned + kRegionBytes < start + kRegionBytes + kHugePage)
            munmap(reinterpret_cast<void*>(aligned + kRegionBytes), start + kHugePage - aligned);
        void* region = reinterpret_cast<void*>(aligned);
        // Only a hint: without transparent huge pages the chunks are made of small pages.
        madvise(region, kRegionBytes, MADV_HUGEPAGE);
#ifdef QS_ARENA_ASAN
        // The leak checker looks for pointers in the chunks as it does in heap blocks.
        __lsan_register_root_region(region, kRegionBytes);
#endif
        g_base.store(reinterpret_cast<uintptr_t>(region), std::memory_order_release);
        return true;
    }();
    return reserved;
}

} // namespace

void Detail::Recycle(uint32_t chunk)
{
    char* start = ChunkStart(chunk);
#ifdef QS_ARENA_ASAN
    // No stale pointer in a free chunk keeps a leaked object looking reachable.
    QS_UNPOISON(start, kChunkBytes);
    std::memset(start, 0, kChunkBytes);
    QS_POISON(start, kChunkBytes);
#endif
    Chunks& chunks = GetChunks();
    std::lock_guard<std::mutex> hold(chunks.lock);
    if (chunks.free.size() >= kKeepFree) {
        madvise(start, kChunkBytes, MADV_DONTNEED);
        chunks.free.push_front(chunk); // taken last: its pages come back only when touched
    } else {
        chunks.free.push_back(chunk);
    }
}

namespace {

// Settles the blocks given from the cursor's chunk and gives up the scope's hold on it.
void LeaveChunk(Scope::Cursor& cursor)
{
    if (!cursor.hasChunk)
        return;
    cursor.hasChunk = false;
    const uint32_t drop = kOpen - cursor.given;
    if (g_live[cursor.chunk].fetch_sub(drop, std::memory_order_acq_rel) == drop)
        Detail::Recycle(cursor.chunk);
}

bool EnterNewChunk(Scope::Cursor& cursor)
{
    LeaveChunk(cursor);
    Chunks& chunks = GetChunks();
    uint32_t chunk;
    {
        std::lock_guard<std::mutex> hold(chunks.lock);
        if (!chunks.free.empty()) {
            chunk = chunks.free.back();
            chunks.free.pop_back();
        } else {
            if (chunks.made >= kChunks)
                return false;
            if (chunks.made == chunks.committed) {
                const size_t step = std::min(kCommitStep, kChunks - chunks.committed);
                if (mprotect(ChunkStart(uint32_t(chunks.committed)), step * kChunkBytes, PROT_READ | PROT_WRITE) != 0)
                    return false;
                QS_POISON(ChunkStart(uint32_t(chunks.committed)), step * kChunkBytes);
                chunks.committed += step;
            }
            chunk = uint32_t(chunks.made++);
        }
    }
    g_live[chunk].store(kOpen, std::memory_order_relaxed);
    cursor.chunk = chunk;
    cursor.next = ChunkStart(chunk);
    cursor.end = cursor.next + kChunkBytes;
    cursor.given = 0;
    cursor.hasChunk = true;
    return true;
}

size_t RoundUp(size_t size) { return (std::max<size_t>(size, 1) + 15) & ~size_t(15); }

} // namespace

void* Detail::AllocateSlow(size_t size)
{
    Scope::Cursor& cursor = t_cursor;
    if (cursor.open && size <= kLargest) {
        const size_t need = RoundUp(size) + kRedzone;
        if ((cursor.hasChunk && size_t(cursor.end - cursor.next) >= need) || EnterNewChunk(cursor)) {
            char* block = cursor.next;
            cursor.next += need;
            ++cursor.given;
            QS_UNPOISON(block, size);
            return block;
        }
    }
    return ::operator new(size);
}

bool Contains(const void* block)
{
    const uintptr_t base = g_base.load(std::memory_order_relaxed);
    return base && reinterpret_cast<uintptr_t>(block) - base < kRegionBytes;
}

void Detail::FreeSlow(void* block, size_t size)
{
    if (!block)
        return;
    if (!Contains(block)) {
        ::operator delete(block);
        return;
    }
    QS_POISON(block, RoundUp(size));
    (void)size;
    const auto chunk = uint32_t((reinterpret_cast<uintptr_t>(block) - g_base.load(std::memory_order_relaxed)) >> kChunkShift);
    if (g_live[chunk].fetch_sub(1, std::memory_order_acq_rel) == 1)
        Detail::Recycle(chunk);
}

void* Reallocate(void* block, size_t oldSize, size_t newSize)
{
    void* fresh = Allocate(newSize);
    if (block) {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        Free(block, oldSize);
    }
    return fresh;
}

Scope::Scope()
    : m_previous(t_cursor)
{
    t_cursor = Cursor {};
    t_cursor.open = ReserveRegion();
}

Scope::~Scope()
{
    LeaveChunk(t_cursor);
    t_cursor = m_previous;
}

size_t GetChunksInUse()
{
    Chunks& chunks = GetChunks();
    std::lock_guard<std::mutex> hold(chunks.lock);
    return chunks.made - chunks.free.size();
}

size_t GetChunksFree()
{
    Chunks& chunks = GetChunks();
    std::lock_guard<std::mutex> hold(chunks.lock);
    return chunks.free.size();
}

} // namespace N::ObjectArena
