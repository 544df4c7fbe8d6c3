// VideoFilePlayer: the process's video player, the session's video decoded by FFmpeg and drawn
// into the window it was opened on, muted (the engine plays the sound), clocked by its own
// wall-time clock that the transport corrects (Sync), with a cache of thumbnails for the track
// view's video strip made on a worker thread.
//
// Threads: the UI thread owns the player, makes every bitmap and repaints. A decoding thread of
// the player's own keeps the next frame ready and hands RGB frames over under a mutex; the
// thumbnail worker renders requested thumbnails into the cache, whose every slot is read and
// written under the cache mutex. Destroying the player stops and joins both threads first.
#pragma once

#include "Engine/Core/VideoPlayer.h"
#include "Foundation/Text/UString.h"
#include "Platform/VideoDecoder.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/thread.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class ThumbnailThread;

class VideoFilePlayer : public wxEvtHandler, public VideoPlayer {
public:
    static constexpr int kThumbnailSlots = 1000;
    // Thumbnails fit in this box (logical pixels) keeping the video's aspect.
    static constexpr int kThumbnailWidth = 150;
    static constexpr int kThumbnailHeight = 75;

    // The player's clock in ms (monotonic); tests install a fake one.
    using Clock = int64_t (*)();
    static Clock& ClockHook();
    // Makes VideoPlayer::Get and VideoPlayer::Delete make and delete this player.
    static void Install();

    VideoFilePlayer();
    ~VideoFilePlayer() override;

    bool Open(wxWindow* window) override;
    bool Play(int positionMs) override;
    bool Pause() override;
    bool Seek(int positionMs) override;
    void SetRate(double rate) override;
    int GetTime() const override;
    void Sync(int positionMs) override;
    const wxBitmap* GetThumbnail(int fromMs, int toMs, int* frame) override;
    void TrimThumbnails(int fromMs, int toMs) override;
    void SetThumbnailTarget(ThumbnailTarget target) override;
    double GetFrameRate() const override { return m_frameRate; }

    enum State { kIdle = 0, kPaused = 1, kPlaying = 2 };
    int GetDurationMs() const { return m_durationMs; }
    int GetState() const { return m_state; }
    double GetRate() const { return m_rate; }
    const UString& GetPath() const { return m_path; }
    wxWindow* GetWindow() const { return m_window; }
    // The time of the picture the window shows, -1 before the first.
    int GetShownTime() const { return m_shownMs; }
    // Whether a thumbnail worker runs.
    bool HasThumbnailWorker() const { return m_worker != nullptr; }

private:
    friend class ThumbnailThread;

    struct Slot {
        int time = -1; // ms, -1 free
        uint32_t lastUse = 0; // ms tick, 0 not requested
        uint32_t serial = 0; // changes whenever the slot takes a new request
        wxImage image; // made by the worker, not yet a bitmap
        wxBitmap bitmap; // made on the UI thread
    };

    void Close();
    void StopThumbnails();
    void StartThumbnailWorker();
    // The clock time of a position that started at anchorMs at anchorWall; under the play mutex.
    int64_t ClockTime() const;
    // Sets the clock to positionMs now and asks the decoding thread for its frame.
    void SetClock(int positionMs);
    // Tells the decoding thread the picture size that fits the window.
    void FitToWindow();

    void PlaybackLoop();
    void PublishFrame(VideoFrame& frame);
    void OnFrameReady(wxThreadEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnWindowDestroy(wxWindowDestroyEvent& event);

    // The worker's body; renders one thumbnail.
    void RunThumbnails(ThumbnailThread& thread);
    bool RenderThumbnail(VideoDecoder& decoder, bool& opened, int timeMs, wxImage& image, int& actualMs);

    // UI thread.
    wxWindow* m_window = nullptr;
    UString m_path;
    bool m_open = false;
    int m_durationMs = 0;
    int m_state = kIdle;
    double m_rate = 1.0;
    double m_frameRate = 30.0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    unsigned m_syncCount = 0;
    VideoFrame m_uiFrame;
    wxBitmap m_frameBitmap;
    int m_shownMs = -1;

    // Shared with the decoding thread, under m_playMutex.
    mutable std::mutex m_playMutex;
    std::condition_variable m_playWake;
    bool m_quit = false;
    bool m_playing = false;
    int64_t m_anchorMs = 0;
    int64_t m_anchorWall = 0;
    double m_clockRate = 1.0;
    unsigned m_seekSerial = 0;
    int m_seekMs = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    VideoFrame m_readyFrame;
    bool m_readyQueued = false;
    std::thread m_playThread;

    // Shared with the thumbnail worker, under m_cacheMutex.
    std::mutex m_cacheMutex;
    wxSemaphore m_cacheSignal;
    std::array<Slot, kThumbnailSlots> m_slots;
    ThumbnailTarget m_target = nullptr;
    int m_span = 0;
    // Set before a worker starts, read by it.
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    double m_thumbScale = 1.0;
    ThumbnailThread* m_worker = nullptr; // UI thread only
};
