#include "Engine/Midi/SurfaceTransport.h"

#include "Engine/Transport/CommandCenter.h"

namespace MIDI {

int32_t GetTransportPosition()
{
    const CommandCenter* hub = CommandCenter::Get();
    return hub ? hub->GetPosition() : 0;
}

bool GetTransportArmed()
{
    const CommandCenter* hub = CommandCenter::Get();
    // The hub keeps no armed flag of its own yet.
    return hub && hub->GetState() <= 3 && false;
}

} // namespace MIDI
