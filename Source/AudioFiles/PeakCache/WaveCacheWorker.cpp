// WaveCache: the worker thread that computes blocks of one point per millisecond, its reader,
// and the computation of peaks from a file.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "Foundation/Tasks/Threads.h"
#include "Platform/SystemInfo.h"
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr int kIdleWaitsBeforeClosing = 10;
constexpr int kMaxFileWaits = 1000;
constexpr auto kIdleWait = std::chrono::milliseconds(1000);
constexpr auto kFileWait = std::chrono::milliseconds(100);

} // namespace

bool WaveCache::StartWorker()
{
    ExitSignal& exit = GetExitSignal();
    std::lock_guard<std::mutex> lock(exit.mutex);
    if (m_workerRunning)
        return true;
    bool started = StartDetachedThread([this] {
        SetCurrentThreadName(UString("WaveCache"));
        WorkerLoop();
        OnWorkerEnd();
    }, 25);
    if (!started)
        return false;
    m_workerRunning = true;
    return true;
}

void WaveCache::OnWorkerEnd()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_readerMutex);
        DropReader();
    }
    ExitSignal& exit = GetExitSignal();
    {
        std::unique_lock<std::mutex> lock(exit.mutex);
        if (m_abandoned) {
            lock.unlock();
            delete this;
            return;
        }
        m_workerRunning = false;
    }
    // The cache may be gone from here on; the signal is process-wide.
    exit.ended.notify_all();
}

void WaveCache::WorkerLoop()
{
    int idleWaits = 0;
    while (Instance().load(std::memory_order_acquire) == this) {
        std::unique_ptr<PeakRequest> job;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            if (!m_requests.empty()) {
                // A copy: the request stays queued and may be taken out meanwhile.
                const PeakRequest& head = *m_requests.front();
                job = std::make_unique<PeakRequest>(head.start, head.length, head.ratio, head.file, nullptr);
                job->serial = head.serial;
            }
        }
        if (!job) {
            if (!m_wake.try_acquire_for(kIdleWait) && ++idleWaits == kIdleWaitsBeforeClosing) {
                std::lock_guard<std::recursive_mutex> lock(m_readerMutex);
                DropReader();
            }
            continue;
        }
        idleWaits = 0;
        ServeRequest(*job);
    }
}

void WaveCache::ServeRequest(const PeakRequest& request)
{
    AudioFile* file = request.file;
    const int64_t start = request.start;
    const int64_t end = request.End();
    std::vector<PeakBuffer*> near;
    bool covered = false;
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        m_job = Job();
        m_job.file = file;
        for (PeakBuffer* block : m_blocks) {
            if (block->m_file != file || !IsNearRatio(block->m_ratio, kFileBlockRatio))
                continue;
            if (block->m_start <= start && end <= block->GetEnd()) {
                covered = true;
                break;
            }
            if (block->GetEnd() >= start - kMargin && block->m_start <= end + kMargin) {
                block->AddRef();
                near.push_back(block);
            }
        }
    }
    auto releaseNear = [&near] {
        for (PeakBuffer* block : near)
            block->Release();
        near.clear();
    };
    auto endJob = [this] {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        m_job = Job();
    };
    // Cancelling drops a file's requests before it marks the job, so a request taken out
    // before the job was marked is seen to be gone here.
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        for (const auto& r : m_requests)
            if (r->serial == request.serial) {
                pending = r->file == file;
                break;
            }
    }
    if (!pending) {
        releaseNear();
        endJob();
        return;
    }
    if (covered) {
        releaseNear();
        endJob();
        Report(file, start, end);
        return;
    }

    std::unique_lock<std::recursive_mutex> readerLock(m_readerMutex);
    if (!EnsureReader(file, readerLock)) {
        readerLock.unlock();
        releaseNear();
        endJob();
        // Nothing of this file can be read now. Its requests are dropped rather than tried
        // again at once; a view that still wants the peaks asks again when it is drawn.
        DropRequests(file, 0);
        return;
    }

    // From here until the reader mutex is released, cancelling waits for the worker, so the
    // file may be touched.
    int64_t s = 0;
    int64_t e = 0;
    if (near.empty()) {
        s = std::max<int64_t>(start - kMargin, 0);
        e = end + kMargin < file->GetLength() ? end + kMargin : end;
    } else {
        std::sort(near.begin(), near.end(), [](const PeakBuffer* a, const PeakBuffer* b) { return a->m_start < b->m_start; });
        s = near.front()->m_start <= start ? near.front()->m_start : std::max<int64_t>(start - kMargin, 0);
        e = end <= near.back()->GetEnd() ? near.back()->GetEnd() : end + kMargin;
    }
    e = std::min<int64_t>(e, INT32_MAX);
    // A merged block that starts where its first near block starts takes over that block's
    // points instead of copying them, when nothing but the list and this job holds the block
    // (pieces of one long request merge one after another this way). It leaves the list now:
    // its entries are gone from it.
    PeakBuffer* block = nullptr;
    PeakBuffer* taken = nullptr;
    if (!near.empty() && near.front()->m_start == s && near.front()->m_mapped) {
        PeakBuffer* first = near.front();
        {
            std::lock_guard<std::shared_mutex> lock(m_blockMutex);
            auto it = std::find(m_blocks.begin(), m_blocks.end(), first);
            if (it != m_blocks.end() && first->GetCount() == 2) {
                m_blocks.erase(it);
                first->Release();
                taken = first;
            }
        }
        if (taken) {
            block = new PeakBuffer(file, int32_t(s), int32_t(e - s), 0, kFileBlockRatio);
            if (!block->GrowFrom(*taken, uint64_t(e - s))) {
                block->Release();
                block = nullptr;
            }
        }
    }
    if (!block)
        block = new PeakBuffer(file, int32_t(s), int32_t(e - s), PeakBuffer::kOwnsEntries, kFileBlockRatio);
    if (block->m_points == 0) {
        readerLock.unlock();
        block->Release();
        releaseNear();
        endJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DropRequests(file, request.serial);
        return;
    }
    if (near.empty()) {
        ComputePeaks(block, m_reader, 0, 0);
    } else {
        // Near blocks are copied in, and only the gaps between them are read.
        int64_t position = s;
        for (PeakBuffer* other : near) {
            const bool copied = (other == taken && !other->m_entries) || block->CopyFrom(*other);
            if (position < other->m_start)
                ComputePeaks(block, m_reader, int32_t(position), other->m_start);
            if (copied)
                position = std::max(position, other->GetEnd());
        }
        if (position < e)
            ComputePeaks(block, m_reader, int32_t(position), int32_t(e));
    }
    if (!m_reader->IsOK()) {
        MarkFailed(file);
        DropReader();
    }
    readerLock.unlock();
    // Its entries are final from here, before any caller sees the block.
    block->m_final = true;

    bool stored = false;
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        for (PeakBuffer* other : near) {
            auto it = std::find(m_blocks.begin(), m_blocks.end(), other);
            if (it != m_blocks.end()) {
                other->Release();
                m_blocks.erase(it);
            }
        }
        // The file's blocks were dropped while this one was computed: it is thrown away, and
        // a request still pending is served again.
        if (!m_job.stale) {
            m_blocks.insert(m_blocks.begin(), block);
            stored = true;
        }
        m_job = Job();
    }
    releaseNear();
    if (!stored) {
        block->Release();
        return;
    }
    Report(file, s, e);
}

bool WaveCache::EnsureReader(AudioFile* file, std::unique_lock<std::recursive_mutex>& readerLock)
{
    auto cancelled = [this] {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        return m_job.cancelled;
    };
    if (cancelled())
        return false;
    if (m_reader && m_readerPath == file->GetPath())
        return true;
    DropReader();
    if (!MayRead(file))
        return false;
    if (IsBeingWritten(file)) {
        // Waiting holds no reader mutex, so that removing the file never waits for it.
        readerLock.unlock();
        const bool ready = WaitWhileWritten(file);
        readerLock.lock();
        if (!ready || cancelled())
            return false;
    }
    m_reader = OpenReader(file);
    if (m_reader)
        m_readerPath = file->GetPath();
    return m_reader != nullptr;
}

bool WaveCache::WaitWhileWritten(AudioFile* file)
{
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        m_job.awaiting = true;
    }
    bool ready = false;
    for (int waits = 0;; ++waits) {
        {
            std::lock_guard<std::shared_mutex> lock(m_blockMutex);
            if (m_job.cancelled || Instance().load(std::memory_order_acquire) != this)
                break;
            if (!IsBeingWritten(file)) {
                // Written to its end: what is read now is the finished file.
                m_job.stale = false;
                ready = true;
                break;
            }
        }
        // A file that feeds its own peaks meanwhile needs no reading.
        if (IsWrittenFile(file) || waits >= kMaxFileWaits)
            break;
        (void)m_fileWait.try_acquire_for(kFileWait);
    }
    std::lock_guard<std::shared_mutex> lock(m_blockMutex);
    m_job.awaiting = false;
    return ready;
}

void WaveCache::Report(AudioFile* file, int64_t from, int64_t to)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    Notification& last = LastNotification();
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        PeakRequest& r = **it;
        if (r.file != file || r.End() < from || r.start >= to) {
            ++it;
            continue;
        }
        const int64_t a = std::max<int64_t>(r.start, from);
        const int64_t b = std::min<int64_t>(r.End(), to);
        const Notification now { file, a, b, r.cookie };
        if (!(now == last)) {
            last = now;
            if (r.cookie)
                Notify(int32_t(a), int32_t(b - a), r.cookie);
        }
        if (r.start >= a && r.End() <= b)
            it = m_requests.erase(it);
        else
            ++it;
    }
}

void WaveCache::DropRequests(AudioFile* file, uint64_t onlySerial)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.remove_if([file, onlySerial](const std::unique_ptr<PeakRequest>& r) {
        return r->file == file && (onlySerial == 0 || r->serial == onlySerial);
    });
}

// ---------------------------------------------------------------------------------------------
// Readers

bool WaveCache::IsBeingWritten(AudioFile* file)
{
    // Writing marks the file not readable until its end. Files that are not readable for
    // other reasons (they need a conversion) are not open for writing.
    if (file->IsReadable())
        return false;
    std::unique_lock<std::recursive_mutex> lock(file->GetMutex(), std::try_to_lock);
    return !lock.owns_lock() || file->IsWritable();
}

bool WaveCache::MayRead(AudioFile* file)
{
    {
        std::lock_guard<std::shared_mutex> lock(m_blockMutex);
        if (file == m_failed)
            return false;
    }
    const int rate = file->GetSampleRate();
    if (rate > 0 && uint64_t(rate) != GetCurrentSampleRate())
        return false;
    return file->GetStatus() == 0;
}

AudioFile* WaveCache::OpenReader(AudioFile* file)
{
    struct stat info;
    if (::stat(file->GetName().c_str(), &info) != 0) {
        if (file->GetStatus() == 0) {
            file->SetStatus(AudioFile::kStatusMissing);
            OfflineFiles::Add(file);
        }
        return nullptr;
    }
    AudioFile* reader = file->Clone();
    if (reader)
        reader->SetChunkFlags(AudioFile::kSkipMetaChunks);
    return reader;
}

void WaveCache::MarkFailed(AudioFile* file)
{
    std::lock_guard<std::shared_mutex> lock(m_blockMutex);
    m_failed = file;
}

uint64_t WaveCache::ComputePeaks(PeakBuffer* buffer, AudioFile* reader, int32_t from, int32_t to)
{
    if (!buffer->m_entries || !buffer->OwnsEntries())
        return 0;
    AudioFile* own = nullptr;
    if (!reader) {
        AudioFile* file = buffer->m_file;
        if (!file || !MayRead(file) || IsBeingWritten(file) || !(own = OpenReader(file)))
            return 0;
        reader = own;
    }
    const uint64_t rate = GetCurrentSampleRate();
    const double ratio = buffer->m_ratio;
    int64_t spanStart = from;
    int64_t span = int64_t(to) - from;
    if (to == 0) {
        spanStart = buffer->m_start;
        span = buffer->m_length;
    }
    const uint64_t first = spanStart <= buffer->m_start ? 0 : uint64_t(double(spanStart - buffer->m_start) * ratio);
    // The run ends with its span, so that filling a gap never writes over the block after it.
    const double spanEnd = std::ceil(double(spanStart + span - buffer->m_start) * ratio - 1e-9);
    const uint64_t last = spanEnd <= 0 ? 0 : std::min<uint64_t>(buffer->m_points, uint64_t(std::min(spanEnd, 1e18)));
    if (span > 0 && uint64_t(span) * rate >= 1000 && first < last && ratio > 0) {
        PeakScanner::Job job;
        job.entries = buffer->Entry(first);
        job.points = last - first;
        job.position = spanStart * int64_t(rate) / 1000;
        job.frames = uint64_t(span) * rate / 1000;
        job.framesPerPoint = double(rate) / 1000.0 / ratio;
        job.zoomedIn = ratio > 1.0;
        PeakScanner::Run(*reader, job);
    }
    if (own) {
        if (!own->IsOK())
            MarkFailed(buffer->m_file);
        AudioSource::Release(own);
    }
    return buffer->m_points;
}
