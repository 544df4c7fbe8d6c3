// VideoPlayer: the video view that follows the transport. The side views install a player
// through the hook; without one Get answers null and the engine's video calls do nothing.
//
// Beside playback the player keeps a cache of thumbnails for the track view's video strip.
// Thumbnails are made on the player's own thread; the thumbnail calls below are made on the
// UI thread, except the thumbnail target, which the player's thread calls.
#pragma once

class wxBitmap;
class wxWindow;

class VideoPlayer {
public:
    // Called on the player's thread with the time (ms) of a thumbnail that became ready.
    using ThumbnailTarget = void (*)(int timeMs);

    virtual ~VideoPlayer() = default;
    // Opens the session's video, shown in window; false when there is nothing to show.
    virtual bool Open(wxWindow* window) = 0;
    // These answer whether a video is open.
    virtual bool Play(int positionMs) = 0;
    virtual bool Pause() = 0;
    virtual bool Seek(int positionMs) = 0;
    virtual void SetRate(double rate) = 0;
    // The time (ms) of the picture shown, -1 without an open video.
    virtual int GetTime() const = 0;
    // While playing, keeps the player in step with the transport position (ms).
    virtual void Sync(int positionMs) = 0;

    // The cached thumbnail of the video frame shown over the span from..to (ms) and, in frame,
    // that frame's time (ms); null while it is still being made (the call queues it). The
    // bitmap stays valid until the next thumbnail call.
    virtual const wxBitmap* GetThumbnail(int fromMs, int toMs, int* frame) = 0;
    // Drops the cached thumbnails outside from..to (ms) that are not still being made; (0, 0)
    // drops them all.
    virtual void TrimThumbnails(int fromMs, int toMs) = 0;
    // The function told about ready thumbnails, or null for none.
    virtual void SetThumbnailTarget(ThumbnailTarget target) = 0;
    // Frames per second of the video.
    virtual double GetFrameRate() const = 0;

    // The installed player; create asks the hook to make one when none is installed.
    static VideoPlayer* Get(bool create);
    // Deletes the installed player, when there is one.
    static void Delete();
};

struct VideoPlayerHooks {
    VideoPlayer* (*Get)(bool create) = nullptr;
    // Deletes the installed player; Get(false) answers null afterwards.
    void (*Delete)() = nullptr;
};
VideoPlayerHooks& GetVideoPlayerHooks();
