// The program's surface host: the surfaces' faders, pans and buttons applied to the session's
// tracks (channel -1 is the master track), each change answered to every surface so their
// lamps and faders show what the track now has. Mute, solo and record buttons toggle on press.
// Selection, the jog wheel and the pots belong to the track view, which installs
// SurfaceTrackViewHooks; until it does they do nothing. UI thread.
#pragma once

#include "Engine/Midi/ControlSurface.h"

class Track;

namespace MIDI {

class SurfaceSet;

struct SurfaceTrackViewHooks {
    void (*OnSelect)(int channel, bool pressed) = nullptr;
    void (*OnJog)(int delta, bool scrub, bool shuttle) = nullptr;
    void (*OnPot)(int channel, int direction, bool push) = nullptr;
};
SurfaceTrackViewHooks& GetSurfaceTrackViewHooks();

class SessionSurfaceHost : public SurfaceHost {
public:
    // The surfaces that hear the answers (not owned; may be null).
    explicit SessionSurfaceHost(SurfaceSet* surfaces);

    void OnChannelValue(int channel, int param, const N::Property& value) override;
    void OnJog(int delta, bool scrub, bool shuttle) override;
    void OnPot(int channel, int direction, bool push) override;

private:
    void Answer(int channel, Track* track);
    // Arms or disarms the track's input through the transport.
    void ArmTrack(int channel, Track* track);

    SurfaceSet* m_surfaces;
};

} // namespace MIDI
