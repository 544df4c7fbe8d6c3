// VideoPlayer: the video view that follows the transport. The side views install a player
// through the hook; without one Get answers null and the engine's video calls do nothing.
#pragma once

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual void Play(int positionMs) = 0;
    virtual void Pause() = 0;
    virtual void Seek(int positionMs) = 0;
    virtual void SetPlaybackRate(double rate) = 0;
    // While playing, keeps the player in step with the transport position (ms).
    virtual void SetRate(int positionMs) = 0;

    // The installed player; create asks the hook to make one when none is installed.
    static VideoPlayer* Get(bool create);
};

struct VideoPlayerHooks {
    VideoPlayer* (*Get)(bool create) = nullptr;
};
VideoPlayerHooks& GetVideoPlayerHooks();
