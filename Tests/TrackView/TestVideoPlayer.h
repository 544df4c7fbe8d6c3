// A video player of the tests, installed through VideoPlayerHooks: thumbnails of a fixed size
// are made on a thread of its own (one solid colour per frame number) and announced to the
// thumbnail target from that thread, as a real player does. The UI thread turns the finished
// images into bitmaps when it asks for them.
#pragma once

#include "Engine/Core/VideoPlayer.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace TrackViewTest {

class TestVideoPlayer : public VideoPlayer {
public:
    static constexpr int kThumbnailWidth = 60;
    static constexpr int kThumbnailHeight = 40;

    explicit TestVideoPlayer(double frameRate = 25.0)
        : m_frameRate(frameRate)
        , m_thread([this] { Run(); })
    {
    }

    ~TestVideoPlayer() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The colour of a frame's thumbnail.
    static wxColour FrameColour(int frame)
    {
        const unsigned n = unsigned(frame);
        return wxColour((n * 53u) % 200 + 30, (n * 97u) % 200 + 30, (n * 29u) % 200 + 30);
    }
    // Frames are numbered at the player's rate, or at 25 per second when it reports none.
    int FrameOf(int timeMs) const
    {
        const double rate = std::isfinite(m_frameRate) && m_frameRate > 1e-3 ? m_frameRate : 25.0;
        return int(std::floor(double(timeMs) * rate / 1000.0));
    }

    bool Open(wxWindow*) override { return true; }
    bool Play(int) override { return true; }
    bool Pause() override { return true; }
    bool Seek(int) override { return true; }
    void SetRate(double) override { }
    int GetTime() const override { return 0; }
    void Sync(int) override { }

    const wxBitmap* GetThumbnail(int fromMs, int, int* frame) override
    {
        const int number = FrameOf(fromMs);
        if (frame)
            *frame = number;
        ++m_requests;
        auto cached = m_bitmaps.find(number);
        if (cached != m_bitmaps.end())
            return &cached->second;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto ready = m_ready.find(number);
        if (ready != m_ready.end()) {
            wxBitmap& bitmap = m_bitmaps[number] = wxBitmap(ready->second);
            m_ready.erase(ready);
            return &bitmap;
        }
        if (m_queued.insert(number).second) {
            m_queue.emplace_back(number, fromMs);
            m_wake.notify_all();
        }
        return nullptr;
    }

    void TrimThumbnails(int fromMs, int toMs) override
    {
        m_trims.emplace_back(fromMs, toMs);
        for (auto it = m_bitmaps.begin(); it != m_bitmaps.end();) {
            const int start = int(it->first * 40.0);
            it = start < fromMs || start > toMs ? m_bitmaps.erase(it) : std::next(it);
        }
    }

    void SetThumbnailTarget(ThumbnailTarget target) override { m_target.store(target); }
    double GetFrameRate() const override { return m_frameRate; }

    size_t CachedCount() const { return m_bitmaps.size(); }
    int Made() const { return m_made.load(); }
    int Requests() const { return m_requests; }
    const std::deque<std::pair<int, int>>& Trims() const { return m_trims; }
    bool HasTarget() const { return m_target.load() != nullptr; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            const auto [number, time] = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            wxImage image(kThumbnailWidth, kThumbnailHeight);
            const wxColour colour = FrameColour(number);
            image.SetRGB(wxRect(0, 0, kThumbnailWidth, kThumbnailHeight), colour.Red(), colour.Green(), colour.Blue());
            lock.lock();
            m_ready[number] = image;
            m_queued.erase(number);
            ++m_made;
            if (ThumbnailTarget target = m_target.load()) {
                lock.unlock();
                target(time);
                lock.lock();
            }
        }
    }

    const double m_frameRate;
    // UI thread only.
    std::map<int, wxBitmap> m_bitmaps;
    std::deque<std::pair<int, int>> m_trims;
    int m_requests = 0;
    // Shared with the thumbnail thread, under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int, int>> m_queue;
    std::set<int> m_queued;
    std::map<int, wxImage> m_ready;
    bool m_stop = false;
    std::atomic<int> m_made { 0 };
    std::atomic<ThumbnailTarget> m_target { nullptr };
    std::thread m_thread;
};

// Installs a player as the process's one for the life of the object.
class InstalledVideoPlayer {
public:
    explicit InstalledVideoPlayer(double frameRate = 25.0)
    {
        s_player = new TestVideoPlayer(frameRate);
        GetVideoPlayerHooks().Get = [](bool) -> VideoPlayer* { return s_player; };
        GetVideoPlayerHooks().Delete = [] {
            delete s_player;
            s_player = nullptr;
        };
    }
    ~InstalledVideoPlayer()
    {
        delete s_player;
        s_player = nullptr;
        GetVideoPlayerHooks() = VideoPlayerHooks();
    }
    TestVideoPlayer* operator->() const { return s_player; }
    TestVideoPlayer* Get() const { return s_player; }

private:
    static inline TestVideoPlayer* s_player = nullptr;
};

} // namespace TrackViewTest
