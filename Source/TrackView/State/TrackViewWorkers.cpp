#include "TrackView/State/TrackViewWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace TrackViewWorkers {
namespace {

// A redraw hands out jobs several times a few tenths of a millisecond apart, and waking a
// sleeping thread takes about as long on a busy machine: a helper that ends its jobs, and the
// caller waiting for them, watch for the next change this long before they sleep.
constexpr auto kWatch = std::chrono::microseconds(600);

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Watches until done() holds or the watch ends; true when it holds.
template <typename Done> bool Watch(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (unsigned spins = 1;; ++spins) {
        if (done())
            return true;
        Pause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

// Helpers wait for the next generation, take job indices until none is left, and report idle.
class Pool {
public:
    Pool()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        const int helpers = cores > 1 ? int(std::min(cores - 1, 5u)) : 0;
        for (int i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { Serve(); });
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop.store(true, std::memory_order_relaxed);
        }
        m_start.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Run(int count, const std::function<void(int)>& job, const std::function<void()>* side)
    {
        // While started jobs run, the helpers are theirs: a Run then takes its jobs itself.
        if (count <= 0 || m_threads.empty() || (count == 1 && !side) || m_started) {
            const std::exception_ptr sideError = RunSide(side);
            for (int i = 0; i < count; ++i)
                job(i);
            if (sideError)
                std::rethrow_exception(sideError);
            return;
        }
        Hand(count, job);
        const std::exception_ptr sideError = RunSide(side);
        Join(sideError);
    }

    bool Start(int count, const std::function<void(int)>& job)
    {
        if (count <= 0 || m_threads.empty() || m_started)
            return false;
        m_started = true;
        Hand(count, job);
        return true;
    }

    void Finish()
    {
        if (!m_started)
            return;
        m_started = false;
        Join(nullptr);
    }

    int Helpers() const { return int(m_threads.size()); }

private:
    // Runs the caller's own work, if any, and gives what it threw.
    static std::exception_ptr RunSide(const std::function<void()>* side)
    {
        if (side) {
            try {
                (*side)();
            } catch (...) {
                return std::current_exception();
            }
        }
        return nullptr;
    }

    // Gives the jobs to the helpers and wakes them.
    void Hand(int count, const std::function<void(int)>& job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = &job;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            m_busy.store(int(m_threads.size()), std::memory_order_relaxed);
            m_error = nullptr;
            // Last: a helper that sees the new generation without the lock reads the rest.
            m_generation.fetch_add(1, std::memory_order_release);
        }
        m_start.notify_all();
    }

    // Takes the jobs left, waits for the helpers and rethrows what the side or a job threw.
    void Join(const std::exception_ptr& sideError)
    {
        Work();
        const auto idle = [this] { return m_busy.load(std::memory_order_acquire) == 0; };
        Watch(idle);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, idle);
        m_job = nullptr;
        if (sideError) {
            m_error = nullptr;
            std::rethrow_exception(sideError);
        }
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    void Work()
    {
        for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
             i = m_next.fetch_add(1, std::memory_order_relaxed)) {
            try {
                (*m_job)(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
            }
        }
    }

    void Serve()
    {
        uint64_t seen = 0;
        for (;;) {
            const auto next = [&] {
                return m_stop.load(std::memory_order_relaxed) || m_generation.load(std::memory_order_acquire) != seen;
            };
            if (!Watch(next)) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, next);
            }
            if (m_stop.load(std::memory_order_relaxed))
                return;
            seen = m_generation.load(std::memory_order_acquire);
            Work();
            if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                // Under the lock: the caller either sees the count or is waiting when told.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done.notify_one();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    std::atomic<uint64_t> m_generation { 0 };
    std::atomic<bool> m_stop { false };
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    std::atomic<int> m_next { 0 };
    std::atomic<int> m_busy { 0 };
    std::exception_ptr m_error;
    bool m_started = false; // Start ran, Finish not yet (UI thread only)
};

Pool& Workers()
{
    static Pool pool;
    return pool;
}

} // namespace

void Run(int count, const std::function<void(int)>& job) { Workers().Run(count, job, nullptr); }

int Helpers() { return Workers().Helpers(); }

bool Start(int count, const std::function<void(int)>& job) { return Workers().Start(count, job); }

void Finish() { Workers().Finish(); }

void Run(int count, const std::function<void(int)>& job, const std::function<void()>& side)
{
    Workers().Run(count, job, side ? &side : nullptr);
}

} // namespace TrackViewWorkers
