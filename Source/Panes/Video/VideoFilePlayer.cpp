/*
 * Plays one video through two independent paths. Playback calls re-anchor a clock or raise a seek
 * serial under the play mutex; PlaybackLoop decodes the frame that fits, PublishFrame swaps it
 * into a shared buffer and queues one event, and OnFrameReady turns it into the bitmap that
 * OnPaint draws. For thumbnails, GetThumbnail files a request in a cache slot and posts a
 * semaphore, RunThumbnails fills the slot and calls the target, and a later GetThumbnail converts
 * the image and returns it. Open has to succeed before playback and thumbnail calls have effect,
 * and it joins both threads before changing what they read.
 */
#include "Panes/Video/VideoFilePlayer.h"

#include "Engine/Core/AudioEngine.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Session/Document/Session.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/filename.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

// The thumbnail worker: renders the cache's pending requests while it runs and a target is set.
class ThumbnailThread : public wxThread {
public:
    // Joinable, so the player can wait for the end of the thread and then delete the object
    // itself; the thread reads its own running flag until it returns.
    explicit ThumbnailThread(VideoFilePlayer& player)
        : wxThread(wxTHREAD_JOINABLE)
        , m_player(player)
    {
    }

    bool running = true; // under the player's cache mutex

protected:
    ExitCode Entry() override
    {
        m_player.RunThumbnails(*this);
        return nullptr;
    }

private:
    VideoFilePlayer& m_player;
};

namespace {

VideoFilePlayer* g_player = nullptr;

wxDEFINE_EVENT(EVT_VIDEO_FRAME_READY, wxThreadEvent);

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The last-use tick of the thumbnail cache; never 0, which marks an unrequested slot.
uint32_t UseTick()
{
    // The cast keeps the low 32 bits of the clock, so a wrap can give exactly 0, which is moved to
    // 1.
    const uint32_t tick = uint32_t(SteadyMs());
    return tick == 0 ? 1 : tick;
}

// The largest size of aspect width:height inside box, at least 1 x 1.
wxSize FitInside(int width, int height, wxSize box)
{
    if (width <= 0 || height <= 0 || box.x <= 0 || box.y <= 0)
        return wxSize(0, 0);
    // The tighter side decides: 1920 x 1080 in 150 x 75 gives min(0.078, 0.069), so the result is
    // 133 x 75.
    const double scale = std::min(double(box.x) / width, double(box.y) / height);
    return wxSize(
        std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

} // namespace

// Returns a reference to the one stored function pointer, so assigning to it replaces the clock
// for every later reading. An anchor taken from one clock means nothing to another, so replace it
// before a position is anchored.
VideoFilePlayer::Clock& VideoFilePlayer::ClockHook()
{
    static Clock clock = &SteadyMs;
    return clock;
}

void VideoFilePlayer::Install()
{
    // With create false this only looks, and may return null. The constructor and destructor
    // maintain g_player, so neither hook assigns it.
    GetVideoPlayerHooks().Get = [](bool create) -> VideoPlayer* {
        if (!g_player && create)
            new VideoFilePlayer; // becomes the singleton
        return g_player;
    };
    GetVideoPlayerHooks().Delete = [] { delete g_player; };
}

VideoFilePlayer::VideoFilePlayer()
    : m_cacheSignal(0, 0)
{
    g_player = this;
    if (AudioEngine* engine = AudioEngine::Get())
        engine->SetVideoPlayer(this);
    Bind(EVT_VIDEO_FRAME_READY, &VideoFilePlayer::OnFrameReady, this);
}

// The global pointer and the engine's pointer are withdrawn first, and only if they still name
// this object. Both threads are then joined while the members they use still exist.
VideoFilePlayer::~VideoFilePlayer()
{
    if (g_player == this)
        g_player = nullptr;
    if (AudioEngine* engine = AudioEngine::Get(); engine && engine->GetVideoPlayer() == this)
        engine->SetVideoPlayer(nullptr);
    StopThumbnails();
    Close();
}

// Ends the decoding thread and lets go of the window; harmless when nothing is open, so Open and
// the destructor both call it unconditionally.
void VideoFilePlayer::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        // Set under the mutex, so the loop cannot test m_quit, miss the notification and then
        // sleep with nobody left to wake it.
        m_quit = true;
    }
    m_playWake.notify_all();
    if (m_playThread.joinable())
        m_playThread.join();
    // Null if the window was destroyed first, since OnWindowDestroy clears it; otherwise the
    // handlers must go before the player does.
    if (m_window) {
        m_window->Unbind(wxEVT_PAINT, &VideoFilePlayer::OnPaint, this);
        m_window->Unbind(wxEVT_SIZE, &VideoFilePlayer::OnSize, this);
        m_window->Unbind(wxEVT_DESTROY, &VideoFilePlayer::OnWindowDestroy, this);
        m_window->Refresh();
        m_window = nullptr;
    }
    m_open = false;
    m_frameBitmap = wxBitmap();
    m_shownMs = -1;
}

// Returns false with the player closed if the session has no video or the file cannot be opened.
// The path and thumbnail size are written without a lock, which works only because both threads
// were joined just before.
bool VideoFilePlayer::Open(wxWindow* window)
{
    StopThumbnails();
    Close();
    m_durationMs = 0;
    m_frameRate = 30.0;
    m_path = Session::GetCurrent()->GetVideoPath();
    if (m_path.IsEmpty())
        return false;
    VideoDecoder probe;
    if (!probe.Open(m_path)) {
        wxLogDebug("The video cannot be opened: %s", probe.GetError().c_str());
        return false;
    }
    m_durationMs = probe.GetDurationMs();
    if (probe.GetFrameRate() > 0)
        m_frameRate = probe.GetFrameRate();
    m_videoWidth = probe.GetWidth();
    m_videoHeight = probe.GetHeight();
    const double scale = std::max(1.0, GetDisplayScale());
    // The box grows with the display scale: at 1.5 it is 225 x 112, and a 1920 x 1080 video gets
    // 199 x 112 pixels.
    const wxSize thumb = FitInside(
        m_videoWidth, m_videoHeight, wxSize(int(kThumbnailWidth * scale), int(kThumbnailHeight * scale)));
    m_thumbWidth = thumb.x;
    m_thumbHeight = thumb.y;
    m_thumbScale = scale;

    m_open = true;
    m_state = kIdle;
    m_rate = 1.0;
    m_syncCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        // Must be cleared before the thread starts, or PlaybackLoop would leave at its first test.
        m_quit = false;
        m_playing = false;
        m_anchorMs = 0;
        m_anchorWall = ClockHook()();
        m_clockRate = 1.0;
        m_readyQueued = false;
    }
    m_window = window;
    if (m_window) {
        m_window->Bind(wxEVT_PAINT, &VideoFilePlayer::OnPaint, this);
        m_window->Bind(wxEVT_SIZE, &VideoFilePlayer::OnSize, this);
        m_window->Bind(wxEVT_DESTROY, &VideoFilePlayer::OnWindowDestroy, this);
    }
    m_playThread = std::thread([this] { PlaybackLoop(); });
    FitToWindow();
    // m_seekMs may still hold a position from the previous video; this sets it to 0 and raises the
    // serial, so the first picture is the start of this one.
    SetClock(0);
    return true;
}

// While playing, the position is the anchor plus the scaled time since: anchored at 5000, 500 ms
// later at rate 1.5 it is 5750. When stopped, the anchor itself is the position.
int64_t VideoFilePlayer::ClockTime() const
{
    if (!m_playing)
        return m_anchorMs;
    const double elapsed = double(ClockHook()() - m_anchorWall) * m_clockRate;
    return m_anchorMs + int64_t(std::trunc(elapsed));
}

// Anchor and seek request change under one lock, so the loop never sees one without the other. The
// raised serial makes it discard frames decoded for the old position, and it works while paused
// too, so a seek then still updates the picture.
void VideoFilePlayer::SetClock(int positionMs)
{
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        m_anchorMs = positionMs;
        m_anchorWall = ClockHook()();
        m_seekMs = positionMs;
        ++m_seekSerial;
    }
    m_playWake.notify_all();
}

void VideoFilePlayer::FitToWindow()
{
    wxSize size(0, 0);
    // Measured in physical pixels, so frames are decoded at the resolution shown. Without a window
    // the size stays 0 x 0, and the loop then decodes nothing.
    if (m_window)
        size = FitInside(
            m_videoWidth, m_videoHeight, m_window->GetClientSize() * m_window->GetContentScaleFactor());
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        changed = size.x != m_frameWidth || size.y != m_frameHeight;
        m_frameWidth = size.x;
        m_frameHeight = size.y;
        if (changed) {
            // The picture shown is made again at the new size.
            m_seekMs = int(std::clamp<int64_t>(ClockTime(), INT_MIN, INT_MAX));
            ++m_seekSerial;
        }
    }
    if (changed)
        m_playWake.notify_all();
}

// Starts the clock at positionMs. If it is already playing, the position is ignored and true is
// returned; moving is left to Seek and Sync.
bool VideoFilePlayer::Play(int positionMs)
{
    if (!m_open)
        return false;
    if (m_state != kPlaying) {
        m_state = kPlaying;
        {
            std::lock_guard<std::mutex> lock(m_playMutex);
            m_playing = true;
        }
        SetClock(positionMs);
    }
    return true;
}

bool VideoFilePlayer::Seek(int positionMs)
{
    if (!m_open)
        return false;
    SetClock(positionMs);
    return true;
}

// Freezes the clock where it stands and resets the rate to 1, dropping any correction Sync had
// set.
bool VideoFilePlayer::Pause()
{
    if (!m_open)
        return false;
    m_state = kPaused;
    m_rate = 1.0;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        // Read before m_playing is cleared, because afterwards ClockTime would return the old
        // anchor and the position would jump back.
        m_anchorMs = ClockTime();
        m_anchorWall = ClockHook()();
        m_playing = false;
        m_clockRate = 1.0;
    }
    m_playWake.notify_all();
    return true;
}

void VideoFilePlayer::SetRate(double rate)
{
    if (!m_open)
        return;
    m_rate = rate;
    {
        // The clock goes on from where it is at the new rate.
        std::lock_guard<std::mutex> lock(m_playMutex);
        // Re-anchored before the rate changes, since ClockTime applies one rate to all time since
        // the anchor. After 1000 ms at rate 1, switching to 2 would otherwise turn position 1000
        // into 2000.
        m_anchorMs = ClockTime();
        m_anchorWall = ClockHook()();
        m_clockRate = rate;
    }
    m_playWake.notify_all();
}

int VideoFilePlayer::GetTime() const
{
    if (!m_open)
        return -1;
    std::lock_guard<std::mutex> lock(m_playMutex);
    return int(std::clamp<int64_t>(ClockTime(), INT_MIN, INT_MAX));
}

// Steers the clock towards the given position by the size of the gap: small gaps end a correction,
// medium ones bend the rate, and large ones seek. Between 21 and 80 ms the current rate stays, so
// a running correction continues until the gap is at most 20 ms.
void VideoFilePlayer::Sync(int positionMs)
{
    if (!m_open || m_state != kPlaying)
        return;
    // Widened to 64 bits so the difference of two extreme int positions cannot overflow.
    const int64_t d = int64_t(positionMs) - GetTime();
    const int64_t a = d < 0 ? -d : d;
    if (a <= 20) {
        if (m_rate != 1.0)
            SetRate(1.0);
    } else if (a <= 80) {
        // Close enough: left alone.
    } else if (a <= 300) {
        // One in 20 calls landing in this band sets the rate. A clock 200 ms behind runs at 1.2
        // and gains 200 ms in a second; one 200 ms ahead runs at 0.8.
        if (m_syncCount++ % 20 == 0)
            SetRate(1.0 + double(d) / 1000.0);
    } else {
        Seek(positionMs);
    }
}

// At most one event is outstanding: until OnFrameReady clears the flag, newer frames just replace
// the waiting one, so a slow UI thread skips pictures instead of queueing them.
void VideoFilePlayer::PublishFrame(VideoFrame& frame)
{
    // Under the play mutex: the buffers swap, so the decoding thread reuses the older one.
    std::swap(m_readyFrame, frame);
    if (!m_readyQueued) {
        m_readyQueued = true;
        QueueEvent(new wxThreadEvent(EVT_VIDEO_FRAME_READY));
    }
}

// Each turn does the first thing that applies: answer a seek, sleep, wind back, read one frame
// ahead, publish it, or wait for its time. The mutex is released only while decoding or waiting,
// so after each decode the serial is compared again to drop a frame that a seek has made stale.
void VideoFilePlayer::PlaybackLoop()
{
    VideoDecoder decoder;
    UString path;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        path = m_path;
    }
    const bool opened = decoder.Open(path);
    VideoFrame pending;
    bool havePending = false;
    bool atEnd = false;
    unsigned serial = 0;
    bool first = true;
    int width = 0;
    int height = 0;
    std::unique_lock<std::mutex> lock(m_playMutex);
    while (!m_quit) {
        // The first turn counts as a seek even if the serial is still 0. The size is copied here
        // too, so a resize reaches the decoder only through a raised serial.
        if (first || serial != m_seekSerial) {
            first = false;
            serial = m_seekSerial;
            const int at = m_seekMs;
            width = m_frameWidth;
            height = m_frameHeight;
            lock.unlock();
            havePending = false;
            atEnd = false;
            // The frame within 10 ms of the time, else the one before.
            const bool made
                = opened && width > 0 && height > 0 && decoder.FrameAt(at, 10, pending, width, height);
            lock.lock();
            if (made && serial == m_seekSerial)
                PublishFrame(pending);
            continue;
        }
        // Nothing to do until notified: no decoder, stopped, no visible size, or past the last
        // frame going forward. At the end a rate of 0 or below still gets through, as it seeks
        // instead of reading on.
        if (!opened || !m_playing || (atEnd && m_clockRate > 0) || width <= 0 || height <= 0) {
            m_playWake.wait(lock);
            continue;
        }
        if (m_clockRate <= 0) {
            // Winding back (or standing): frames cannot be read backwards, so the frame of the
            // clock's time is sought a few times a second.
            const int at = int(std::clamp<int64_t>(ClockTime(), 0, INT_MAX));
            lock.unlock();
            havePending = false;
            const bool made = decoder.FrameAt(at, 10, pending, width, height);
            lock.lock();
            if (made && serial == m_seekSerial)
                PublishFrame(pending);
            m_playWake.wait_for(lock, std::chrono::milliseconds(80));
            continue;
        }
        if (!havePending) {
            lock.unlock();
            const bool made = decoder.ReadFrame(pending, width, height);
            lock.lock();
            if (!made) {
                atEnd = true;
                continue;
            }
            // havePending is still false here, so the frame is forgotten and the next turn answers
            // the seek.
            if (serial != m_seekSerial)
                continue;
            havePending = true;
        }
        const int64_t now = ClockTime();
        // A late frame is published without waiting, so after a delay the loop runs through the
        // overdue frames until one lies ahead of the clock.
        if (pending.timeMs <= now) {
            PublishFrame(pending);
            havePending = false;
            continue;
        }
        // Wakes for the frame's time, and now and then to follow a clock that is not the wall's.
        const double rate = m_clockRate > 0.01 ? m_clockRate : 0.01;
        // A frame 30 ms ahead at rate 2 waits 15 ms; one 100 ms ahead at rate 1 waits the 20 ms
        // limit and is checked again. The lower limit of 1 prevents a busy loop.
        const int64_t wait = std::clamp<int64_t>(int64_t(double(pending.timeMs - now) / rate), 1, 20);
        m_playWake.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

// Runs on the UI thread, where bitmaps may be made. Only the swap is done under the mutex, so the
// conversion does not hold up decoding.
void VideoFilePlayer::OnFrameReady(wxThreadEvent&)
{
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        m_readyQueued = false;
        std::swap(m_uiFrame, m_readyFrame);
    }
    // wxImage will read width * height * 3 bytes, 691200 for 640 x 360, so a buffer of another
    // size is ignored and the old picture stays.
    if (m_uiFrame.width <= 0
        || m_uiFrame.rgb.size() != size_t(m_uiFrame.width) * size_t(m_uiFrame.height) * 3)
        return;
    // The last argument makes the image borrow the buffer without copying or freeing it; m_uiFrame
    // must stay unchanged until the bitmap is made.
    wxImage image(m_uiFrame.width, m_uiFrame.height, m_uiFrame.rgb.data(), true);
    m_frameBitmap = wxBitmap(image);
    m_shownMs = m_uiFrame.timeMs;
    if (m_window)
        m_window->Refresh(false);
}

void VideoFilePlayer::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_window);
    dc.SetBackground(wxBrush(m_window->GetBackgroundColour()));
    dc.Clear();
    if (!m_frameBitmap.IsOk())
        return;
    const wxSize client = m_window->GetClientSize();
    const wxSize fit = FitInside(m_videoWidth, m_videoHeight, client);
    if (fit.x <= 0)
        return;
    // Centres the picture: 1920 x 1080 in an 800 x 600 window is 800 x 450, drawn at (0, 75).
    const wxPoint at((client.x - fit.x) / 2, (client.y - fit.y) / 2);
    const double factor = m_window->GetContentScaleFactor();
    if (m_frameBitmap.GetWidth() == int(std::lround(fit.x * factor)) && factor == 1.0) {
        dc.DrawBitmap(m_frameBitmap, at);
        return;
    }
    // A frame of the size before a resize is stretched until its successor comes.
    wxGCDC gdc(dc);
    if (wxGraphicsContext* gc = gdc.GetGraphicsContext())
        gc->DrawBitmap(m_frameBitmap, at.x, at.y, fit.x, fit.y);
}

void VideoFilePlayer::OnSize(wxSizeEvent& event)
{
    FitToWindow();
    if (m_window)
        m_window->Refresh(false);
    event.Skip();
}

void VideoFilePlayer::OnWindowDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events also propagate up from child windows, so only the window's own one clears the
    // pointer. Close then leaves the dead window alone.
    if (event.GetEventObject() == m_window)
        m_window = nullptr;
    event.Skip();
}

// Returns the cached bitmap for the span, or null after making sure it is requested; the target
// tells the caller when to ask again. The pointer leads into the cache and is good only until its
// slot is reused or cleared.
const wxBitmap* VideoFilePlayer::GetThumbnail(int fromMs, int toMs, int* frame)
{
    if (!m_open || fromMs > m_durationMs)
        return nullptr;
    bool pendingHit = false;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        int use = -1;
        int oldest = 0;
        for (int i = 0; i < kThumbnailSlots; ++i) {
            Slot& slot = m_slots[size_t(i)];
            if (slot.lastUse == 0) {
                use = i;
                break;
            }
            // For 1000 to 1200 this accepts 995 to 1199. The 5 ms below match the lowest time
            // RunThumbnails stores for a request.
            if (slot.time >= fromMs - 5 && slot.time <= toMs - 1) {
                slot.lastUse = UseTick();
                if (frame)
                    *frame = slot.time;
                if (!slot.bitmap.IsOk() && slot.image.IsOk()) {
                    // Converted on first use, because the worker may only make images. The image
                    // is then released, so the pixels are not kept twice.
                    slot.bitmap = wxBitmap(slot.image, -1, m_thumbScale);
                    slot.image = wxImage();
                }
                if (slot.bitmap.IsOk())
                    return &slot.bitmap;
                // Still pending: a worker that ended meanwhile (its target was cleared) is
                // started again, or the request would wait for a miss.
                pendingHit = true;
                break;
            }
            if (slot.lastUse < m_slots[size_t(oldest)].lastUse)
                oldest = i;
        }
        if (!pendingHit) {
            // Takes the unused slot where the scan stopped, else the least recently used one. The
            // new serial tells a worker still rendering the slot's former request to drop its
            // result.
            Slot& slot = m_slots[size_t(use >= 0 ? use : oldest)];
            m_span = toMs - fromMs;
            slot.time = fromMs;
            slot.lastUse = UseTick();
            ++slot.serial;
            slot.image = wxImage();
            slot.bitmap = wxBitmap();
        }
    }
    if (!pendingHit)
        m_cacheSignal.Post();
    if (!m_worker)
        StartThumbnailWorker();
    return nullptr;
}

void VideoFilePlayer::StartThumbnailWorker()
{
    auto* worker = new ThumbnailThread(*this);
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        delete worker;
        return;
    }
    m_worker = worker;
    // An earlier worker may have consumed the posts for requests still in the cache, so the new
    // one gets a post of its own to look through them.
    m_cacheSignal.Post();
}

// Cancels requests outside the range that are not rendered yet; finished thumbnails stay. If the
// worker is on one of them, it sees lastUse at 0 afterwards and discards the result.
void VideoFilePlayer::TrimThumbnails(int fromMs, int toMs)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    for (Slot& slot : m_slots)
        if (!slot.bitmap.IsOk() && !slot.image.IsOk() && (slot.time < fromMs - 5 || slot.time > toMs))
            slot.lastUse = 0;
}

// Clearing the target joins the worker, so the old target is not called once this has returned.
void VideoFilePlayer::SetThumbnailTarget(ThumbnailTarget target)
{
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_target = target;
    }
    if (!target && m_worker) {
        // The worker leaves its loop on seeing no target; it is joined, so none is left behind.
        m_cacheSignal.Post();
        m_worker->Wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

// Empties the cache and ends the worker. Slots are cleared and serials raised under the lock
// first, so a thumbnail being rendered cannot land in the emptied cache.
void VideoFilePlayer::StopThumbnails()
{
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        for (Slot& slot : m_slots) {
            slot.time = -1;
            slot.lastUse = 0;
            ++slot.serial;
            slot.image = wxImage();
            slot.bitmap = wxBitmap();
        }
        if (m_worker)
            m_worker->running = false;
    }
    if (m_worker) {
        // The worker may be asleep on the semaphore, where it would not notice the flag.
        m_cacheSignal.Post();
        m_worker->Wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

bool VideoFilePlayer::RenderThumbnail(
    VideoDecoder& decoder, bool& opened, int timeMs, wxImage& image, int& actualMs)
{
    UString path;
    int span = 0;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        path = m_path;
        span = m_span;
    }
    // The worker keeps decoder and flag across calls, so the file is opened once; a failed open is
    // tried again with the next request.
    if (!opened) {
        if (!decoder.Open(path))
            return false;
        opened = true;
    }
    // From 25 ms before the time: the first frame there or after, and no later than the
    // request's span after the time (a frame beyond it belongs to the next cell).
    VideoFrame frame;
    // For a request at 1000 with span 200, reading starts from 975 and a frame later than 1200 is
    // refused. Near the start the seek is held at 0.
    if (!decoder.SeekTo(std::max(timeMs - 25, 0)) || !decoder.ReadFrame(frame, m_thumbWidth, m_thumbHeight))
        return false;
    if (span > 0 && frame.timeMs > int64_t(timeMs) + span)
        return false;
    image.Create(frame.width, frame.height, false);
    std::memcpy(image.GetData(), frame.rgb.data(), frame.rgb.size());
    actualMs = frame.timeMs;
    return true;
}

// Each post starts passes over the slots that repeat until one renders nothing, so one post can
// serve many requests and a surplus post costs one idle pass. The stop conditions are tested under
// the lock at each slot, and returning releases it.
void VideoFilePlayer::RunThumbnails(ThumbnailThread& thread)
{
    VideoDecoder decoder;
    bool opened = false;
    while (m_cacheSignal.Wait() == wxSEMA_NO_ERROR) {
        for (;;) {
            bool rendered = false;
            std::unique_lock<std::mutex> lock(m_cacheMutex);
            for (Slot& slot : m_slots) {
                if (!thread.running || !m_target)
                    return;
                if (slot.time == -1)
                    break;
                if (slot.lastUse == 0 || slot.image.IsOk() || slot.bitmap.IsOk())
                    continue;
                const int time = slot.time;
                // Remembered before unlocking, as the UI thread may reassign the slot during the
                // render. The slot reference itself stays valid because the array never moves.
                const uint32_t serial = slot.serial;
                lock.unlock();
                wxImage image;
                int actual = 0;
                const bool made = RenderThumbnail(decoder, opened, time, image, actual);
                lock.lock();
                if (slot.serial != serial || slot.lastUse == 0)
                    continue; // taken for another request or cancelled meanwhile
                if (!made) {
                    // Freed; a later request tries again.
                    slot.time = -1;
                    slot.lastUse = 0;
                    break;
                }
                slot.image = image;
                image = wxImage(); // the image's count changes under the mutex only
                // Kept within 5 ms below the request so that GetThumbnail finds it again: for
                // 1000, a frame at 978 is stored as 995 and one at 1010 as 1010.
                slot.time = std::max(time - 5, actual);
                // Copied under the lock but called without it, so a target that calls back into
                // the cache does not block on the mutex this thread would hold.
                const ThumbnailTarget target = m_target;
                lock.unlock();
                if (target)
                    target(time);
                lock.lock();
                // Requests may have arrived in slots this pass had already gone by, so another
                // pass follows.
                rendered = true;
            }
            if (!rendered)
                break;
        }
    }
}
