// WaveCache: the records, the singleton and its listeners, the caller's side of GetPeaks
// (views, resampling, requests) and the peaks of written data. The worker is in
// WaveCacheWorker.cpp, the drawing of virtual regions in WaveCacheVirtual.cpp.
//
// Locks, outermost first: reader -> request -> listener; reader -> block; request -> exit. The
// block and request mutexes are never held together.
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveRegion.h"
#include "ObjectModel/Elements/Element.h"
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Large entry arrays live in anonymous mappings that start on a huge-page boundary and ask for
// huge pages: their first writes then fault once per 2 MB instead of once per page, and moving
// a grown block keeps them.
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// bytes of address space on a huge-page boundary, cut out of a larger reservation.
void* ReserveAligned(size_t bytes, int protection)
{
    const size_t reserve = bytes + kHugePage;
    void* p = ::mmap(nullptr, reserve, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return p;
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = uintptr_t(p);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (aligned + bytes + page - 1) & ~(page - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (start + reserve > end)
        ::munmap(reinterpret_cast<void*>(end), start + reserve - end);
    return reinterpret_cast<void*>(aligned);
}

void* MapInHugePages(size_t bytes)
{
    void* p = ReserveAligned(bytes, PROT_READ | PROT_WRITE);
    if (p != MAP_FAILED)
        ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

// The mapping grown to newBytes, in place when the address space behind it is free, else moved
// to a huge-page boundary (its pages move, nothing is copied).
void* GrowInHugePages(void* old, size_t oldBytes, size_t newBytes)
{
    void* p = ::mremap(old, oldBytes, newBytes, 0);
    if (p == MAP_FAILED) {
        void* target = ReserveAligned(newBytes, PROT_NONE);
        if (target != MAP_FAILED) {
            p = ::mremap(old, oldBytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (p == MAP_FAILED)
                ::munmap(target, newBytes);
        }
    }
    if (p == MAP_FAILED)
        p = ::mremap(old, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (p != MAP_FAILED)
        ::madvise(p, newBytes, MADV_HUGEPAGE);
    return p;
}

constexpr float kSilence = PeakScanner::kSilence;

// More points than this are never asked of memory: they would not fit anyway, and their
// size would not fit into 64 bits.
constexpr double kMaxPoints = double(uint64_t(1) << 36);

int ToInt(uint64_t points)
{
    return int(std::min<uint64_t>(points, INT_MAX));
}

int32_t ClampMs(int64_t ms)
{
    return int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

} // namespace

std::atomic<WaveCache*>& WaveCache::Instance()
{
    static std::atomic<WaveCache*> instance { nullptr };
    return instance;
}

std::mutex& WaveCache::ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

WaveCache::ExitSignal& WaveCache::GetExitSignal()
{
    static ExitSignal signal;
    return signal;
}

WaveCache::Notification& WaveCache::LastNotification()
{
    static Notification last;
    return last;
}

bool WaveCache::IsNearRatio(double ratio, double target)
{
    return ratio > 0.99 * target && ratio < 1.01 * target;
}

// ---------------------------------------------------------------------------------------------
// PeakBuffer

WaveCache::PeakBuffer::PeakBuffer(AudioFile* file, int32_t start, int32_t length, uint32_t flags, double ratio)
    : m_file(file), m_start(start), m_length(length), m_ratio(ratio), m_flags(flags)
{
    if (flags == 0)
        return;
    const double wanted = double(length) * ratio + 0.5;
    if (!(wanted >= 1.0))
        return;
    const uint64_t points = wanted < kMaxPoints ? uint64_t(wanted) : 0;
    if (AllocateEntries(points, 0, kSilence))
        return;
    WaveCache::FreeMemory();
    AllocateEntries(points, 120, kSilence);
}

WaveCache::PeakBuffer::~PeakBuffer()
{
    if (m_flags & kOwnsEntries)
        FreeEntries();
    else
        SetParent(nullptr);
    m_entries = nullptr;
}

void WaveCache::PeakBuffer::AddRef()
{
    uint32_t count = m_count.load(std::memory_order_relaxed);
    while (count != kDying && !m_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
        ;
}

void WaveCache::PeakBuffer::Release()
{
    uint32_t count = m_count.load(std::memory_order_relaxed);
    do {
        if (count == kDying || count == 0)
            return;
    } while (!m_count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count == 1) {
        m_count.store(kDying, std::memory_order_relaxed);
        delete this;
    }
}

bool WaveCache::PeakBuffer::AllocateEntries(uint64_t points, size_t extraBytes, float value)
{
    if (points == 0)
        return false;
    const size_t bytes = size_t(points) * 3 * sizeof(float) + extraBytes;
    float* entries = nullptr;
    size_t mapped = 0;
    if (bytes >= kMappedEntries) {
        // Large arrays get a mapping of their own, which a merged block can grow in place.
        void* p = MapInHugePages(bytes);
        if (p != MAP_FAILED) {
            entries = static_cast<float*>(p);
            mapped = bytes;
        }
    } else {
        entries = static_cast<float*>(std::malloc(bytes));
    }
    if (!entries)
        return false;
    std::fill(entries, entries + 3 * points, value);
    if (m_flags & kOwnsEntries)
        FreeEntries();
    m_entries = entries;
    m_mapped = mapped;
    m_points = points;
    m_flags |= kOwnsEntries;
    return true;
}

void WaveCache::PeakBuffer::FreeEntries()
{
    m_levels.Clear();
    if (m_mapped)
        ::munmap(m_entries, m_mapped);
    else
        std::free(m_entries);
    m_entries = nullptr;
    m_mapped = 0;
}

bool WaveCache::PeakBuffer::GrowFrom(PeakBuffer& block, uint64_t points)
{
    if (m_entries || !(block.m_flags & kOwnsEntries) || !block.m_mapped || block.m_points > points
        || block.m_start != m_start || block.m_ratio != m_ratio)
        return false;
    const size_t bytes = size_t(points) * 3 * sizeof(float);
    void* p = GrowInHugePages(block.m_entries, block.m_mapped, std::max(bytes, block.m_mapped));
    if (p == MAP_FAILED)
        return false;
    m_entries = static_cast<float*>(p);
    m_mapped = std::max(bytes, block.m_mapped);
    m_points = points;
    m_flags |= kOwnsEntries;
    std::fill(m_entries + 3 * block.m_points, m_entries + 3 * points, kSilence);
    block.m_levels.Clear();
    block.m_entries = nullptr;
    block.m_mapped = 0;
    block.m_points = 0;
    block.m_flags &= ~kOwnsEntries;
    return true;
}

bool WaveCache::PeakBuffer::Allocate(float value)
{
    SetParent(nullptr);
    if (!(m_flags & kOwnsEntries))
        m_entries = nullptr;
    const double wanted = double(m_length) * m_ratio + 0.9;
    const uint64_t points = wanted < 1.0 ? 1 : wanted < kMaxPoints ? uint64_t(wanted) : 0;
    if (AllocateEntries(points, 0, value))
        return true;
    Free();
    return false;
}

void WaveCache::PeakBuffer::Free()
{
    if (m_flags & kOwnsEntries)
        FreeEntries();
    m_flags &= ~kOwnsEntries;
    m_points = 0;
    m_entries = nullptr;
    SetParent(nullptr);
}

void WaveCache::PeakBuffer::SetParent(PeakBuffer* parent)
{
    if (parent)
        parent->AddRef();
    PeakBuffer* old = m_parent;
    m_parent = parent;
    if (old)
        old->Release();
}

bool WaveCache::PeakBuffer::Contains(const PeakBuffer& block) const
{
    return block.m_file == m_file && block.m_ratio > 0.99 * m_ratio && block.m_ratio < 1.01 * m_ratio
        && m_start >= block.m_start && GetEnd() < block.GetEnd();
}

bool WaveCache::PeakBuffer::CopyFrom(const PeakBuffer& block)
{
    if (!m_entries || !block.m_entries || block.m_file != m_file || !(m_flags & kOwnsEntries))
        return false;
    const double at = double(int64_t(block.m_start) - m_start) * m_ratio;
    if (at < 0)
        return false;
    const uint64_t index = uint64_t(at);
    if (index + block.m_points > m_points)
        return false;
    std::copy(block.m_entries, block.m_entries + 3 * block.m_points, m_entries + 3 * index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PeakRequest and Listener

WaveCache::PeakRequest::PeakRequest(int32_t start_, int32_t length_, double ratio_, AudioFile* file_, N::Element* cookie_)
    : start(start_), length(length_), ratio(ratio_), file(file_), cookie(cookie_)
{
    if (cookie)
        cookie->AddRef();
}

WaveCache::PeakRequest::~PeakRequest()
{
    if (cookie)
        cookie->Release();
}

WaveCache::Listener::Listener()
{
    WaveCache* cache = WaveCache::Get();
    std::lock_guard<std::mutex> lock(ListenerMutex());
    cache->m_listeners.push_back(this);
}

WaveCache::Listener::~Listener() { StopListening(); }

void WaveCache::Listener::StopListening()
{
    std::lock_guard<std::mutex> lock(ListenerMutex());
    if (WaveCache* cache = Instance().load(std::memory_order_acquire)) {
        auto& list = cache->m_listeners;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void WaveCache::Listener::OnFileChanged(AudioFile*)
{
}

void WaveCache::Notify(int32_t start, int32_t length, N::Element* cookie)
{
    std::lock_guard<std::mutex> lock(ListenerMutex());
    for (Listener* listener : m_listeners)
        listener->OnPeaksReady(start, length, cookie);
}

void WaveCache::NotifyFileChanged(AudioFile* replacement)
{
    std::lock_guard<std::mutex> lock(ListenerMutex());
    for (Listener* listener : m_listeners)
        listener->OnFileChanged(replacement);
}

// ---------------------------------------------------------------------------------------------
// The singleton

WaveCache* WaveCache::Get()
{
    WaveCache* cache = Instance().load(std::memory_order_acquire);
    if (cache)
        return cache;
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    cache = Instance().load(std::memory_order_acquire);
    if (!cache) {
        cache = new WaveCache;
        Instance().store(cache, std::memory_order_release);
    }
    return cache;
}

void WaveCache::Destroy()
{
    // The worker's loop and its waits watch the pointer: clearing it first ends them.
    WaveCache* cache = Instance().exchange(nullptr, std::memory_order_acq_rel);
    if (!cache)
        return;
    {
        std::lock_guard<std::mutex> listeners(ListenerMutex());
        std::lock_guard<std::recursive_mutex> reader(cache->m_readerMutex);
        cache->m_wake.release();
        cache->m_fileWait.release();
    }
    {
        ExitSignal& exit = GetExitSignal();
        std::unique_lock<std::mutex> lock(exit.mutex);
        exit.ended.wait_for(lock, std::chrono::milliseconds(2000), [cache] { return !cache->m_workerRunning; });
        if (cache->m_workerRunning) {
            // Still busy: the worker deletes the cache when it ends.
            cache->m_abandoned = true;
            return;
        }
    }
    delete cache;
}

WaveCache::WaveCache()
{
    GetAudioFileHooks().AddWrittenData = &WaveCache::OnWrittenData;
    GetOfflineFilesHooks().RemoveWaveCacheFile = &WaveCache::OnFileBack;
}

WaveCache::~WaveCache()
{
    Clear();
    std::lock_guard<std::recursive_mutex> lock(m_readerMutex);
    DropReader();
}

void WaveCache::OnWrittenData(const void* data, uint64_t frames, int channels, int64_t position, AudioFile* file,
                              void* cookie, int format)
{
    if (WaveCache* cache = Instance().load(std::memory_order_acquire))
        cache->AddWrittenData(data, frames, uint32_t(std::max(channels, 0)), uint64_t(std::max<int64_t>(position, 0)),
                              file, static_cast<N::Element*>(cookie), uint32_t(std::max(format, 0)));
}

// A file that came back from the offline list is read afresh.
void WaveCache::OnFileBack(AudioFile* file, bool wait)
{
    if (WaveCache* cache = Instance().load(std::memory_order_acquire))
        cache->RemoveFile(file, wait);
}

// ---------------------------------------------------------------------------------------------
// Clearing, removing and replacing files

void WaveCache::ReleaseCurrent()
{
    WaveCache* cache = Instance().load(std::memory_order_acquire);
    if (!cache)
        return;
    {
        std::lock_guard<std::shared_mutex> lock(cache->m_blockMutex);
        cache->CancelJobOf(cache->m_job.file);
    }
    cache->CloseAnyReader();
}

void WaveCache::CancelJobOf(AudioFile* file)
{
    if (file && m_job.file == file) {
        m_job.stale = true;
        m_job.cancelled = true;
    }
}

void WaveCache::WaitForWorkerReads()
{
    // The worker touches a request's file only while it holds the reader mutex (or the block
    // mutex), having checked that its job was not cancelled.
    std::lock_guard<std::recursive_mutex> lock(m_readerMutex);
}

void WaveCache::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_requests.clear();
        LastNotification() = Notification();
    }
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        for (PeakBuffer* block : m_blocks)
            block->Release();
        m_blocks.clear();
        CancelJobOf(m_job.file);
    }
    WaitForWorkerReads();
}

void WaveCache::FreeMemory()
{
    if (WaveCache* cache = Instance().load(std::memory_order_acquire))
        cache->Clear();
}

bool WaveCache::RemoveFile(AudioFile* file, bool cancel)
{
    if (!file)
        return true;
    // Requests first, then the job: the worker marks its job first and then checks that its
    // request is still pending, so it either sees the mark or misses the request.
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_written.erase(std::remove(m_written.begin(), m_written.end(), file), m_written.end());
        m_writtenCount.store(m_written.size(), std::memory_order_release);
        // A going file's requests would reach it after it is gone.
        if (cancel)
            m_requests.remove_if([file](const std::unique_ptr<PeakRequest>& r) { return r->file == file; });
        LastNotification() = Notification();
    }
    bool awaiting = false;
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        auto keep = std::remove_if(m_blocks.begin(), m_blocks.end(), [file](PeakBuffer* block) {
            if (block->m_file != file)
                return false;
            block->Release();
            return true;
        });
        m_blocks.erase(keep, m_blocks.end());
        if (m_job.file == file) {
            m_job.stale = true;
            if (cancel) {
                m_job.cancelled = true;
                awaiting = m_job.awaiting;
            }
        }
        // A file that comes back (from the offline list) is read again.
        if (m_failed == file)
            m_failed = nullptr;
    }
    if (awaiting) {
        m_fileWait.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CloseReader(file->GetPath());
    return true;
}

void WaveCache::ReplaceFile(AudioFile* old, AudioFile* replacement)
{
    if (!old || old == replacement)
        return;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        for (auto& request : m_requests)
            if (request->file == old)
                request->file = replacement;
        LastNotification() = Notification();
    }
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        auto keep = std::remove_if(m_blocks.begin(), m_blocks.end(), [old](PeakBuffer* block) {
            if (block->m_file != old)
                return false;
            block->Release();
            return true;
        });
        m_blocks.erase(keep, m_blocks.end());
        CancelJobOf(old);
    }
    // A reader of the old path may read what is no longer the pool's file there.
    CloseReader(old->GetPath());
}

bool WaveCache::CloseReader(const UString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_readerMutex);
    if (!m_reader || (!path.IsEmpty() && path != m_readerPath))
        return false;
    DropReader();
    return true;
}

void WaveCache::DropReader()
{
    AudioSource::Release(m_reader);
    m_reader = nullptr;
    m_readerPath = UString();
}

// ---------------------------------------------------------------------------------------------
// Peaks for a caller

bool WaveCache::IsWrittenFile(AudioFile* file)
{
    // Without a recording there is no list to search: the many peak requests of a redraw, on
    // several threads at once, do not queue for the lock then.
    if (m_writtenCount.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_requestMutex);
    return std::find(m_written.begin(), m_written.end(), file) != m_written.end();
}

int WaveCache::GetPeaks(PeakBuffer* buffer, N::Element* cookie, bool* requested)
{
    PeakBuffer* fold = nullptr;
    const int result = BeginPeaks(buffer, cookie, fold, requested);
    if (fold)
        FoldPeaks(buffer, fold);
    return result;
}

void WaveCache::FoldPeaks(PeakBuffer* buffer, PeakBuffer* fold)
{
    ResamplePeaks(buffer, fold);
    fold->Release();
}

int WaveCache::BeginPeaks(PeakBuffer* buffer, N::Element* cookie, PeakBuffer*& fold, bool* requested)
{
    fold = nullptr;
    if (requested)
        *requested = false;
    if (!buffer || buffer->m_length <= 0)
        return 0;
    if (auto* region = dynamic_cast<WaveRegion*>(cookie); region && region->IsVirtualWave())
        return GetVirtualPeaks(buffer, region, requested);
    AudioFile* file = buffer->m_file;
    if (!file || !file->IsOK())
        return 0;
    const int rate = file->GetSampleRate();
    if (rate > 0 && uint64_t(rate) != GetCurrentSampleRate())
        return 0;
    const double ratio = buffer->m_ratio;
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 0;
    const int64_t start = buffer->m_start;
    const int64_t end = buffer->GetEnd();

    PeakBuffer* overlap = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(m_blockMutex);
        for (PeakBuffer* block : m_blocks) {
            if (buffer->Contains(*block)) {
                // A view: the record points into the block and keeps it alive.
                const int64_t index = int64_t(double(start - block->m_start) * ratio + 0.5);
                if (index >= 0 && uint64_t(index) < block->m_points) {
                    buffer->SetParent(block);
                    if (buffer->m_flags & PeakBuffer::kOwnsEntries)
                        buffer->FreeEntries();
                    buffer->m_flags &= ~PeakBuffer::kOwnsEntries;
                    buffer->m_entries = block->Entry(uint64_t(index));
                    buffer->m_points = block->m_points - uint64_t(index);
                    return ToInt(buffer->m_points);
                }
            }
            if (ratio <= kZoomedInLimit && block->m_file == file && block->m_start < end && block->GetEnd() > start) {
                overlap = block;
                overlap->AddRef();
                break;
            }
        }
    }

    // Entries written here must be the record's own, never a block it viewed before.
    auto ownEntries = [buffer] { return buffer->OwnsEntries() || buffer->Allocate(kSilence); };
    if (!overlap) {
        if (ratio > kZoomedInLimit && !IsBeingWritten(file)) {
            if (!ownEntries())
                return 0;
            return ToInt(ComputePeaks(buffer, nullptr, 0, 0));
        }
        if (!IsWrittenFile(file)) {
            Request(std::make_unique<PeakRequest>(buffer->m_start, buffer->m_length, ratio, file, cookie));
            if (requested)
                *requested = true;
        }
        return 0;
    }
    // The fold's count is known before it runs: every point of the record's own entries.
    if (!ownEntries()) {
        overlap->Release();
        return 0;
    }
    const int result = ToInt(buffer->m_points);
    if (!IsWrittenFile(file)) {
        if (overlap->m_start > start)
            Request(std::make_unique<PeakRequest>(ClampMs(start), ClampMs(overlap->m_start - start), ratio, file, cookie));
        if (overlap->GetEnd() < end)
            Request(std::make_unique<PeakRequest>(ClampMs(overlap->GetEnd()), ClampMs(end - overlap->GetEnd()), ratio,
                                                  file, cookie));
        if (requested)
            *requested = overlap->m_start > start || overlap->GetEnd() < end;
    }
    fold = overlap;
    return result;
}

uint64_t WaveCache::ResamplePeaks(PeakBuffer* buffer, PeakBuffer* block)
{
    if (!buffer->m_entries || !buffer->OwnsEntries())
        return 0;
    // A wide fold of a final block reads its levels, built by the first such fold; any other
    // fold reads the points, never levels another thread may be building, so that a fold's
    // lows do not depend on which folds ran first.
    static const PeakLevels none;
    const bool wide = block->m_final && block->m_ratio >= 2.0 * PeakLevels::kFactor * buffer->m_ratio;
    if (wide)
        std::call_once(block->m_levelsBuilt, [block] { block->m_levels.Build(block->m_entries, block->m_points); });
    const PeakLevels& levels = wide ? block->m_levels : none;
    PeakScanner::Stepper stepper(block->m_ratio / buffer->m_ratio);
    uint64_t source = 0;
    uint64_t point = 0;
    if (buffer->m_start >= block->m_start)
        source = uint64_t(double(buffer->m_start - block->m_start) * block->m_ratio);
    else
        point = uint64_t(double(block->m_start - buffer->m_start) * buffer->m_ratio);
    for (; point < buffer->m_points && source < block->m_points; ++point) {
        const uint64_t take = stepper.Next();
        float* out = buffer->Entry(point);
        const float* in = block->m_entries + 3 * source;
        if (take == 0) {
            // Finer than the block: the point repeats the block's point.
            std::copy(in, in + 3, out);
            continue;
        }
        const uint64_t n = std::min(take, block->m_points - source);
        PeakLevels::Fold fold { out[0], out[1], 0.0 };
        levels.Add(block->m_entries, source, source + n, fold);
        out[0] = fold.peak;
        out[1] = fold.mean;
        out[2] = float(fold.lows / double(n));
        source += n;
    }
    return buffer->m_points;
}

// ---------------------------------------------------------------------------------------------
// Requests

void WaveCache::Request(std::unique_ptr<PeakRequest> request)
{
    const int64_t start = request->start;
    const int64_t end = request->End();
    {
        // One lock for all the pieces: a redraw asks from several threads at once.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        bool queued = false;
        if (start / kPieceLength == end / kPieceLength) {
            queued = QueueRequest(std::move(request));
        } else {
            // Pieces aligned on the timeline, so that one long region does not hold the worker
            // for minutes and neighbouring requests share blocks.
            for (int64_t k = start / kPieceLength; k * kPieceLength < end; ++k) {
                const int64_t pieceStart = k * kPieceLength;
                const int64_t pieceEnd = std::min<int64_t>(end, pieceStart + kPieceLength);
                queued |= QueueRequest(std::make_unique<PeakRequest>(ClampMs(pieceStart),
                    ClampMs(pieceEnd - pieceStart), request->ratio, request->file, request->cookie));
            }
        }
        if (queued)
            StartWorker();
    }
    m_wake.release();
}

bool WaveCache::QueueRequest(std::unique_ptr<PeakRequest> request)
{
    for (const auto& pending : m_requests)
        if (pending->file == request->file && pending->cookie == request->cookie && pending->start <= request->start
            && pending->End() >= request->End())
            return false;
    request->serial = m_nextSerial++;
    m_requests.push_back(std::move(request));
    return true;
}

std::vector<WaveCache::Span> WaveCache::GetPendingRequests() const
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    std::vector<Span> spans;
    for (const auto& r : m_requests)
        spans.push_back({ r->file, r->start, r->length, r->ratio, 0 });
    return spans;
}

std::vector<WaveCache::Span> WaveCache::GetBlocks() const
{
    std::lock_guard<std::shared_mutex> lock(m_blockMutex);
    std::vector<Span> spans;
    for (const PeakBuffer* b : m_blocks)
        spans.push_back({ b->m_file, b->m_start, b->m_length, b->m_ratio, b->m_points });
    return spans;
}

// ---------------------------------------------------------------------------------------------
// Written data

void WaveCache::AddWrittenData(const void* samples, uint64_t frames, uint32_t channels, uint64_t startFrame,
                               AudioFile* file, N::Element* cookie, uint32_t width)
{
    const uint64_t rate = GetCurrentSampleRate();
    if (!samples || !file || frames == 0 || rate == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        if (std::find(m_written.begin(), m_written.end(), file) == m_written.end()) {
            m_written.push_back(file);
            m_writtenCount.store(m_written.size(), std::memory_order_release);
            m_requests.remove_if([file](const std::unique_ptr<PeakRequest>& r) { return r->file == file; });
        }
    }

    PeakBuffer* block = nullptr;
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        for (auto it = m_blocks.begin(); it != m_blocks.end();) {
            PeakBuffer* b = *it;
            if (b->m_file != file || !IsNearRatio(b->m_ratio, kWrittenRatio)) {
                ++it;
            } else if (b->m_start == 0 && b->m_entries) {
                block = b;
                block->AddRef();
                break;
            } else {
                b->Release();
                it = m_blocks.erase(it);
            }
        }
    }

    const int64_t ms = int64_t(startFrame * 1000 / rate);
    const int64_t count = int64_t(frames * 1000 / rate);
    // New blocks are made outside the block mutex: a failed allocation frees the cache's memory.
    // The first block holds 100 s; a block that the chunk reaches past grows 100 s beyond it.
    int64_t length = block ? block->m_length : kWrittenGrowth;
    if (length <= ms + count)
        length = ms + count + kWrittenGrowth;
    if (!block || length != block->m_length) {
        auto* grown = new PeakBuffer(file, 0, ClampMs(length), PeakBuffer::kOwnsEntries, kWrittenRatio);
        if (grown->m_points == 0) {
            grown->Release();
        } else {
            if (block)
                grown->CopyFrom(*block);
            std::lock_guard<std::shared_mutex> lock(m_blockMutex);
            auto it = block ? std::find(m_blocks.begin(), m_blocks.end(), block) : m_blocks.end();
            if (it != m_blocks.end()) {
                (*it)->Release();
                m_blocks.erase(it);
            }
            grown->AddRef();
            m_blocks.insert(m_blocks.begin(), grown);
            if (block)
                block->Release();
            block = grown;
        }
    }
    if (!block)
        return;

    PeakScanner::Stepper stepper(double(rate) / 1000.0 / block->m_ratio);
    uint64_t point = uint64_t(double(startFrame) / stepper.GetStep());
    if (point < block->m_points) {
        const bool stereo = channels == 2;
        const size_t sampleBytes = width == 4 ? 4 : width == 3 ? 3 : 2;
        const size_t frameBytes = sampleBytes * std::max<uint32_t>(channels, 1);
        const auto* bytes = static_cast<const uint8_t*>(samples);
        auto sample = [width](const uint8_t* p) -> double {
            if (width == 4) {
                float v;
                std::memcpy(&v, p, 4);
                return v;
            }
            if (width == 3)
                return double(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388607.0;
            int16_t v;
            std::memcpy(&v, p, 2);
            return v / 32767.0;
        };
        auto write = [block](uint64_t at, double x, double sumLeft, double sumRight, uint64_t n) {
            const double linear[2] = { x, std::max(sumLeft, sumRight) / double(n) };
            float* out = block->Entry(at);
            PeakScanner::ToDecibels(linear, out, 2);
            out[2] = std::max(out[1] - 3.0f, kSilence);
        };
        uint64_t need = stepper.Next();
        double x = 0;
        double sumLeft = 0;
        double sumRight = 0;
        uint64_t n = 0;
        // Points are counted from the chunk's first frame; one left incomplete at the end is
        // written as it is and computed again from the next chunk.
        for (uint64_t i = 0; i < frames && point < block->m_points; ++i) {
            const uint8_t* frame = bytes + i * frameBytes;
            const double left = std::fabs(sample(frame));
            const double right = stereo ? std::fabs(sample(frame + sampleBytes)) : 0.0;
            x = std::max(x, std::max(left, right));
            sumLeft += left;
            sumRight += right;
            if (++n >= need) {
                write(point++, x, sumLeft, sumRight, n);
                x = sumLeft = sumRight = 0;
                n = 0;
                need = stepper.Next();
            }
        }
        if (n > 0 && point < block->m_points)
            write(point, x, sumLeft, sumRight, n);
        Notify(ClampMs(ms), ClampMs(count), cookie);
    }
    block->Release();
}
