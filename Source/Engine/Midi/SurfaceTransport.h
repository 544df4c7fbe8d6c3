// What the control surfaces read of the transport hub: its position and whether a track input is
// armed while it is stopped. Without a hub, 0 and false.
#pragma once

#include <cstdint>

namespace MIDI {

int32_t GetTransportPosition();
// The hub's armed flag when its state is at most 3, else false.
bool GetTransportArmed();

} // namespace MIDI
