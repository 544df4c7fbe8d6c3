// Fills the session's item mixer entry when this library is linked (it is linked whole), so that
// consolidating a library item needs no running engine.
#include "Engine/Mixer/AudioMixer.h"
#include "Session/EngineHooks.h"

namespace {
AudioSource* MakeMixer(Object* item, int channels)
{
    return new AudioMixer(item, channels);
}

const bool s_installed = [] {
    GetEngineHooks().MakeItemMixer = MakeMixer;
    return true;
}();
} // namespace
