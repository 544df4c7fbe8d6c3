// The control surfaces as a transport listener: the surfaces the settings name, ticked on every
// listener tick, their lamps following the transport's announcements and their time displays its
// position. StartControlSurfaces makes them once the hub exists (App at start-up) and installs
// the host that applies their channel controls to the session. UI thread.
#pragma once

#include "Engine/Midi/SurfaceSet.h"
#include "Engine/Transport/CommandCenter.h"

namespace MIDI {

class SurfaceListener : public CommandCenter::Listener {
public:
    // The set is not owned and outlives the listener.
    explicit SurfaceListener(SurfaceSet* surfaces);

    void OnCommand(int code, int key, bool flag) override;
    void OnTime(int ms) override;
    void OnTimer() override;

    // The lamp (menu id) of a transport announcement, or -1.
    static int LampForCommand(int code);

private:
    SurfaceSet* m_surfaces;
};

// Makes the surfaces of the settings element "ControlSurfaces", connects them, listens to the
// hub and installs the session host; nothing when the settings name none. Returns how many.
size_t StartControlSurfaces();
// Removes the host, the listener and the surfaces.
void StopControlSurfaces();
// The running set, or null.
SurfaceSet* GetControlSurfaces();

} // namespace MIDI
