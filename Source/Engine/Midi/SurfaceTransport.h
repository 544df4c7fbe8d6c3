// What the control surfaces read of the transport hub: its position, whether a track input is
// armed while it is stopped, and which track is armed. Without a hub, 0 and false.
#pragma once

#include <cstdint>

class Track;

namespace MIDI {

int32_t GetTransportPosition();
// The hub's armed flag when its state is at most 3, else false.
bool GetTransportArmed();
// Whether the track (at that index) is armed: its record flag, or the hub's armed track.
bool IsTrackArmed(int channel, const Track* track);

} // namespace MIDI
