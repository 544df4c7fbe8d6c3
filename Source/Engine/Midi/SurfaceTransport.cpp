/*
 * Looks the hub up anew on each call, so nothing here is kept between calls or goes stale.
 */
#include "Engine/Midi/SurfaceTransport.h"

#include "Engine/Transport/CommandCenter.h"
#include "Session/Tracks/Track.h"

namespace MIDI {

int32_t GetTransportPosition()
{
    const CommandCenter* hub = CommandCenter::Get();
    return hub ? hub->GetPosition() : 0;
}

bool GetTransportArmed()
{
    const CommandCenter* hub = CommandCenter::Get();
    return hub && hub->GetState() <= 3 && hub->IsArmed();
}

bool IsTrackArmed(int channel, const Track* track)
{
    // The record flag is enough without a hub; a null track is judged by the hub alone.
    if (track && track->IsRecording())
        return true;
    const CommandCenter* hub = CommandCenter::Get();
    return hub && hub->IsArmed() && hub->GetArmedTrack() == channel;
}

} // namespace MIDI
