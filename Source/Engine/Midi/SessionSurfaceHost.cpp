/*
 * Turns what a surface reports into changes of the session's tracks and sends the result back to
 * the surfaces. A channel value is matched to a track, applied under the engine's lock or through
 * the transport, and then read back from the track for the answer. Selection, jog and pots bypass
 * the tracks and go straight to the installed hooks.
 */
#include "Engine/Midi/SessionSurfaceHost.h"

#include "Engine/Midi/SurfaceSet.h"
#include "Engine/Midi/SurfaceTransport.h"
#include "Engine/Transport/CommandCenter.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"

#include <algorithm>

namespace MIDI {
namespace {

// Channel -1 finds the master by its flag, wherever it stands; other numbers are indices into the
// session's tracks, and one out of range gives null.
Track* FindTrack(int channel)
{
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    if (channel == -1) {
        for (Track* track : tracks)
            if (track->IsMaster())
                return track;
        return nullptr;
    }
    return channel >= 0 && size_t(channel) < tracks.size() ? tracks[size_t(channel)] : nullptr;
}

// Changes that the mixer reads are made under the engine's lock (when an engine runs).
template <class Change> void Locked(Change change)
{
    // The result tells whether the lock was taken, and only then is it given back.
    const bool locked = LockAudioEngine(true);
    change();
    if (locked)
        LockAudioEngine(false);
}

} // namespace

SurfaceTrackViewHooks& GetSurfaceTrackViewHooks()
{
    static SurfaceTrackViewHooks hooks;
    return hooks;
}

SessionSurfaceHost::SessionSurfaceHost(SurfaceSet* surfaces)
    : m_surfaces(surfaces)
{
}

void SessionSurfaceHost::OnChannelValue(int channel, int param, const N::Property& value)
{
    // Handled before the track is looked up, so the hook also hears of channels without a track,
    // and no answer follows.
    if (param == kParamSelect) {
        if (GetSurfaceTrackViewHooks().OnSelect)
            GetSurfaceTrackViewHooks().OnSelect(channel, N::Property::ToBool(&value));
        return;
    }
    Track* track = FindTrack(channel);
    if (!track)
        return;
    const bool pressed = N::Property::ToBool(&value);
    switch (param) {
    case kParamVolume: {
        const double dB = N::Property::ToDouble(&value);
        Locked([&] { track->SetVolume(dB); });
        break;
    }
    case kParamPan: {
        const double pan = std::clamp(N::Property::ToDouble(&value), -1.0, 1.0);
        Locked([&] { track->SetPan(pan); });
        break;
    }
    case kParamMute:
        // A release arrives as false; acting on it would undo the toggle made by the press.
        if (!pressed)
            return;
        Locked([&] { track->SetMute(!track->IsMuted()); });
        break;
    case kParamSolo:
        if (!pressed || track->IsMaster())
            return;
        Locked([&] { track->SetSolo(!track->IsSoloed()); });
        break;
    case kParamRecord:
        if (!pressed || channel < 0)
            return;
        ArmTrack(channel, track);
        break;
    default:
        return;
    }
    // Reached only after a change was tried; ignored releases and unknown parameters return
    // earlier.
    Answer(channel, track);
}

void SessionSurfaceHost::ArmTrack(int channel, Track* track)
{
    // Toggles what the record lamp shows, which counts the track's own record flag too.
    if (CommandCenter* hub = CommandCenter::Get())
        hub->ArmTrack(channel, !IsTrackArmed(channel, track));
}

void SessionSurfaceHost::Answer(int channel, Track* track)
{
    if (!m_surfaces)
        return;
    m_surfaces->SetChannelValue(channel, kParamVolume, N::Property(track->GetVolume()));
    m_surfaces->SetChannelValue(channel, kParamPan, N::Property(track->GetPan()));
    m_surfaces->SetChannelValue(channel, kParamMute, *(track->IsMuted() ? N::GetTrue() : N::GetFalse()));
    // A suspended solo (2) wins over the track's own solo (1).
    const int solo = track->HasFlag(Track::kSoloSuspended) ? 2 : track->IsSoloed() ? 1 : 0;
    m_surfaces->SetChannelValue(channel, kParamSolo, N::Property(solo));
    m_surfaces->SetChannelValue(channel, kParamRecord, *(IsTrackArmed(channel, track) ? N::GetTrue() : N::GetFalse()));
}

void SessionSurfaceHost::OnJog(int delta, bool scrub, bool shuttle)
{
    if (GetSurfaceTrackViewHooks().OnJog)
        GetSurfaceTrackViewHooks().OnJog(delta, scrub, shuttle);
}

void SessionSurfaceHost::OnPot(int channel, int direction, bool push)
{
    if (GetSurfaceTrackViewHooks().OnPot)
        GetSurfaceTrackViewHooks().OnPot(channel, direction, push);
}

} // namespace MIDI
