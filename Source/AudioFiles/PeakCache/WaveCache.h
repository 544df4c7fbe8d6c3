// WaveCache: the one waveform peak cache that every drawn waveform reads. A peak point sums up
// a run of frames of an audio file as three levels in dB (peak, mean, low). The cache keeps
// computed runs (blocks) in memory only, hands out views into them without copying when they
// fit, resamples them for other zoom levels, reads the file at once for views finer than a
// millisecond, and otherwise queues the request for its worker thread, whose listeners hear when
// the peaks have arrived. Files being recorded or rendered feed their peaks while they are
// written, so they are drawn as they grow.
#pragma once

#include "AudioFiles/PeakCache/PeakLevels.h"
#include "AudioFiles/PeakCache/PeakScanner.h"
#include "Foundation/Text/UString.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <semaphore>
#include <vector>

class AudioFile;
class WaveRegion;
namespace N {
class Element;
}

class WaveCache {
public:
    static constexpr double kFileBlockRatio = 1.0;
    // Written-data blocks keep one point per 10 ms, as a single-precision ratio.
    static constexpr double kWrittenRatio = double(0.1f);
    // Views finer than this are computed at once from the file.
    static constexpr double kZoomedInLimit = 1.001;
    static constexpr int32_t kPieceLength = 300000;
    static constexpr int32_t kMargin = 500;
    static constexpr int32_t kWrittenGrowth = 100000;

    // A counted run of points of one file: either a block with entries of its own, or a
    // caller's record that views a block (its parent) or holds entries computed for it.
    // Entries are points x 3 floats: peak, mean, low.
    class PeakBuffer {
    public:
        static constexpr uint32_t kOwnsEntries = 1;
        // The count of a record being destroyed; references taken or dropped then change nothing.
        static constexpr uint32_t kDying = 0xBAADF00D;

        // With flags other than 0 the record gets (length x ratio + 0.5) points at -144 dB; a
        // failed allocation frees the cache's memory and is tried once more, else the record
        // has no points. With flags 0 it gets entries only from GetPeaks.
        PeakBuffer(AudioFile* file, int32_t start, int32_t length, uint32_t flags, double ratio);
        ~PeakBuffer();
        PeakBuffer(const PeakBuffer&) = delete;
        PeakBuffer& operator=(const PeakBuffer&) = delete;

        // For records made with new: the last Release destroys the record.
        void AddRef();
        void Release();

        // Own entries of (length x ratio + 0.9) points, at least 1, every level set to value;
        // the parent is dropped. False (and no points) when the memory is not there.
        bool Allocate(float value);
        // Frees own entries, drops the parent; no points.
        void Free();
        // Takes a reference to the new parent (may be null) and drops the old one.
        void SetParent(PeakBuffer* parent);
        // True when the block holds this record's span at nearly the same ratio (1 %), ending
        // strictly after it.
        bool Contains(const PeakBuffer& block) const;
        // Copies the block's points in at the block's position when they fit; true when copied.
        bool CopyFrom(const PeakBuffer& block);

        AudioFile* GetFile() const { return m_file; }
        int32_t GetStart() const { return m_start; }
        int32_t GetLength() const { return m_length; }
        int64_t GetEnd() const { return int64_t(m_start) + m_length; }
        double GetRatio() const { return m_ratio; }
        uint64_t GetPoints() const { return m_points; }
        const float* GetEntries() const { return m_entries; }
        // The entries for writing, when they are the record's own (null otherwise).
        float* GetOwnEntries() { return OwnsEntries() ? m_entries : nullptr; }
        PeakBuffer* GetParent() const { return m_parent; }
        uint32_t GetFlags() const { return m_flags; }
        bool OwnsEntries() const { return (m_flags & kOwnsEntries) && m_entries; }
        uint32_t GetCount() const { return m_count.load(std::memory_order_relaxed); }

    private:
        friend class WaveCache;
        // Entries arrays from this size on are mappings of their own.
        static constexpr size_t kMappedEntries = size_t(1) << 20;
        bool AllocateEntries(uint64_t points, size_t extraBytes, float value);
        void FreeEntries();
        // Takes over the block's entries (same start and ratio) and grows them to points, the
        // new points at -144 dB; the block is left without entries. False when the block's
        // entries are not a mapping of their own or cannot grow.
        bool GrowFrom(PeakBuffer& block, uint64_t points);
        float* Entry(uint64_t point) { return m_entries + 3 * point; }

        // Atomic: blocks are shared by the worker, writing threads and the UI thread's views.
        // The count changes on every thread that folds from the block, so the fields after
        // it, which every fold reads, lie on other cache lines whatever the record's address.
        std::atomic<uint32_t> m_count { 1 };
        char m_countLine[64 - sizeof(std::atomic<uint32_t>)] {};
        AudioFile* m_file;
        PeakBuffer* m_parent = nullptr;
        int32_t m_start;
        int32_t m_length;
        double m_ratio;
        uint64_t m_points = 0;
        float* m_entries = nullptr;
        uint32_t m_flags;
        size_t m_mapped = 0; // bytes of the entries' own mapping, 0 when they are allocated
        // Coarser levels over the entries, built on the first wide fold of a block whose
        // entries no longer change (final, set before the block is published).
        bool m_final = false;
        std::once_flag m_levelsBuilt;
        PeakLevels m_levels;
    };

    // One pending request: a span of a file, the ratio it was asked at (blocks are always
    // computed at 1.0) and the cookie handed back to the listeners (counted).
    struct PeakRequest {
        PeakRequest(int32_t start, int32_t length, double ratio, AudioFile* file, N::Element* cookie);
        ~PeakRequest();
        PeakRequest(const PeakRequest&) = delete;
        PeakRequest& operator=(const PeakRequest&) = delete;
        int64_t End() const { return int64_t(start) + length; }

        int32_t start;
        int32_t length;
        double ratio;
        AudioFile* file;
        N::Element* cookie;
        uint64_t serial = 0; // tells a request from a later one at the same address
    };

    // Everything that wants to hear from the cache. The calls come from the worker thread or a
    // writing thread while the listener mutex is held: a listener hands the work to the UI
    // thread and neither registers listeners nor calls into the cache inside the call.
    class Listener {
    public:
        // Registers with the cache, creating it.
        Listener();
        // Unregisters, if the cache still exists.
        virtual ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        // Peaks of the span (file milliseconds) that was asked for with this cookie arrived.
        virtual void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) = 0;
        // The file replaced another one; views of the old file draw this one now.
        virtual void OnFileChanged(AudioFile* replacement);

    protected:
        // Unregisters at once (again later does nothing). A derived listener that the worker
        // may still be calling runs it first in its own destructor, so that no call reaches the
        // object while its derived part is gone.
        void StopListening();
    };

    using ListenerList = std::vector<Listener*>;
    using BlockList = std::vector<PeakBuffer*>; // newest first, one reference each
    using RequestList = std::list<std::unique_ptr<PeakRequest>>; // oldest first

    // A span the cache holds or waits for; for diagnostics and tests.
    struct Span {
        AudioFile* file;
        int32_t start;
        int32_t length;
        double ratio;
        uint64_t points;
    };

    // The cache, made on first use. Destroy ends it (main window teardown).
    static WaveCache* Get();
    static void Destroy();
    // When the cache exists: the worker gives up the file it is reading now (its result is
    // thrown away) and lets go of its reader, so that the file is free before the pool releases
    // it (main window teardown).
    static void ReleaseCurrent();

    // Drops every pending request and every block (another session became current).
    void Clear();
    // Clear, when the cache exists; called when an entries array cannot be allocated.
    static void FreeMemory();

    // The caller fills a record with file, start, length and ratio (flags 0) and gets the
    // points now available in its entries: 0 means none yet, and a listener will hear
    // OnPeaksReady with this cookie (a region, or a virtual region that is then drawn from
    // its sub-regions; may be null), after which the caller asks again. When requested is
    // given it tells whether a listener will hear of this call (the rest was asked of the
    // worker): the cookie's reference count cannot tell, as the worker may already have served
    // and released it when the call returns.
    int GetPeaks(PeakBuffer* buffer, N::Element* cookie, bool* requested = nullptr);
    // GetPeaks in two steps, for a caller that folds many records side by side: all of it but
    // the fold of a block's points into the record's entries, which is left to FoldPeaks when
    // fold is set (a counted reference to the block). The count is GetPeaks's.
    int BeginPeaks(PeakBuffer* buffer, N::Element* cookie, PeakBuffer*& fold, bool* requested = nullptr);
    // The fold BeginPeaks left, on any thread, once; releases the block.
    static void FoldPeaks(PeakBuffer* buffer, PeakBuffer* fold);
    // Drops the file's blocks and stops feeding it from written data. With cancel the file is
    // going: its pending requests are dropped too, the worker stops waiting for it, and once
    // the call returns the cache no longer touches it. Returns true.
    bool RemoveFile(AudioFile* file, bool cancel);
    // Pending requests of old are pointed at the replacement and the blocks of old dropped.
    void ReplaceFile(AudioFile* old, AudioFile* replacement);
    void NotifyFileChanged(AudioFile* replacement);
    // Drops the worker's reader when it reads the path (any path when empty); true when it did.
    bool CloseReader(const UString& path);
    bool CloseAnyReader() { return CloseReader(UString()); }
    // Peaks of frames just written to a file, on the writing thread: samples in the file's own
    // format (width 4 float, 3 packed 24-bit, otherwise 16-bit), one or two channels.
    void AddWrittenData(const void* samples, uint64_t frames, uint32_t channels, uint64_t startFrame,
                        AudioFile* file, N::Element* cookie, uint32_t width);

    std::vector<Span> GetPendingRequests() const;
    std::vector<Span> GetBlocks() const;

private:
    WaveCache();
    ~WaveCache();

    // The job the worker has in hand; guarded by the block mutex.
    struct Job {
        AudioFile* file = nullptr;
        bool stale = false; // the file's blocks were dropped meanwhile: throw the result away
        bool cancelled = false; // the file is going: stop, and touch it no more
        bool awaiting = false; // waiting for the file's writing to end
    };

    // Process-wide beside the cache: the singleton pointer, the mutex of the listener list and
    // of every call to a listener, the worker's end, and the last notification the worker sent.
    struct ExitSignal {
        std::mutex mutex;
        std::condition_variable ended;
    };
    struct Notification {
        AudioFile* file = nullptr;
        int64_t start = 0;
        int64_t end = 0;
        N::Element* cookie = nullptr;
        bool operator==(const Notification&) const = default;
    };
    static std::atomic<WaveCache*>& Instance();
    static std::mutex& ListenerMutex();
    static ExitSignal& GetExitSignal();
    static Notification& LastNotification(); // under the request mutex
    static bool IsNearRatio(double ratio, double target); // within 1 %

    int GetVirtualPeaks(PeakBuffer* buffer, WaveRegion* region, bool* requested);
    static uint64_t ResamplePeaks(PeakBuffer* buffer, PeakBuffer* block);
    uint64_t ComputePeaks(PeakBuffer* buffer, AudioFile* reader, int32_t from, int32_t to);
    void Request(std::unique_ptr<PeakRequest> request);
    // Adds the request unless a pending one of the cookie covers it; the request mutex held.
    bool QueueRequest(std::unique_ptr<PeakRequest> request);
    bool IsWrittenFile(AudioFile* file); // takes the request mutex
    void CancelJobOf(AudioFile* file); // the block mutex held
    void WaitForWorkerReads();
    void Notify(int32_t start, int32_t length, N::Element* cookie);

    // Worker.
    void WorkerLoop();
    void ServeRequest(const PeakRequest& request);
    PeakBuffer* BuildBlock(AudioFile* file, int64_t start, int64_t end, std::vector<PeakBuffer*>& near);
    bool EnsureReader(AudioFile* file, std::unique_lock<std::recursive_mutex>& readerLock);
    bool WaitWhileWritten(AudioFile* file);
    void Report(AudioFile* file, int64_t from, int64_t to);
    void DropRequests(AudioFile* file, uint64_t onlySerial);
    void DropReader();
    void OnWorkerEnd();
    bool StartWorker();

    // Readers.
    bool MayRead(AudioFile* file);
    AudioFile* OpenReader(AudioFile* file);
    void MarkFailed(AudioFile* file);
    static bool IsBeingWritten(AudioFile* file);

    static void OnWrittenData(const void* data, uint64_t frames, int channels, int64_t position,
                              AudioFile* file, void* cookie, int format);
    static void OnFileBack(AudioFile* file, bool wait);

    ListenerList m_listeners; // under the process-wide listener mutex

    // Shared while peaks are looked up (the helpers of a redraw look up side by side), whole
    // while the blocks change.
    mutable std::shared_mutex m_blockMutex;
    BlockList m_blocks;
    Job m_job;
    AudioFile* m_failed = nullptr; // never read again (until it leaves the cache)

    mutable std::mutex m_requestMutex;
    RequestList m_requests;
    uint64_t m_nextSerial = 1;
    std::vector<AudioFile*> m_written; // fed by AddWrittenData; no requests are queued for them
    std::atomic<size_t> m_writtenCount { 0 }; // its size, read without the lock

    std::counting_semaphore<1 << 30> m_wake { 0 };
    std::counting_semaphore<1 << 30> m_fileWait { 0 };

    // The worker's private reader (a clone of the file it reads) and the path it was opened
    // for. Recursive: freeing memory from inside the worker's reads waits for those reads.
    std::recursive_mutex m_readerMutex;
    AudioFile* m_reader = nullptr;
    UString m_readerPath;

    // Under the process-wide exit mutex: the worker runs; the cache was left to the worker to
    // delete when it ends, because it did not end in time.
    bool m_workerRunning = false;
    bool m_abandoned = false;
};
