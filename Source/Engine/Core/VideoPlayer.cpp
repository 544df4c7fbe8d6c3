#include "Engine/Core/VideoPlayer.h"

VideoPlayerHooks& GetVideoPlayerHooks()
{
    static VideoPlayerHooks hooks;
    return hooks;
}

VideoPlayer* VideoPlayer::Get(bool create)
{
    auto* get = GetVideoPlayerHooks().Get;
    return get ? get(create) : nullptr;
}

void VideoPlayer::Delete()
{
    if (auto* remove = GetVideoPlayerHooks().Delete)
        remove();
}
