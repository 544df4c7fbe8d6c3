/*
 * Turns transport announcements into lamp, time and tick calls on one set of control surfaces.
 * StartControlSurfaces builds the set, the listener and the session host into one process-wide
 * record, and StopControlSurfaces takes them down in reverse. Listener and host are both given a
 * raw pointer to the set, so the set has to be made first and go last.
 */
#include "Engine/Transport/SurfaceListener.h"

#include "Engine/Midi/SessionSurfaceHost.h"

#include <memory>

namespace MIDI {
namespace {

struct Running {
    std::unique_ptr<SurfaceSet> surfaces;
    std::unique_ptr<SurfaceListener> listener;
    std::unique_ptr<SessionSurfaceHost> host;
};

Running& GetRunning()
{
    static Running running;
    return running;
}

} // namespace

SurfaceListener::SurfaceListener(SurfaceSet* surfaces)
    : m_surfaces(surfaces)
{
}

int SurfaceListener::LampForCommand(int code)
{
    switch (code) {
    case 32:
    case 288:
    case 416:
    case 544:
        return 6249;
    case 2:
        return 6251;
    case 15:
        return 6253;
    case 16:
        return 6258;
    case 17:
        return 6259;
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
        return 6260;
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
        return 6261;
    default:
        return -1;
    }
}

void SurfaceListener::OnCommand(int code, int, bool flag)
{
    const int lamp = LampForCommand(code);
    if (lamp >= 0)
        m_surfaces->OnCommand(lamp, flag);
}

void SurfaceListener::OnTime(int ms)
{
    m_surfaces->SetTime(ms);
}

void SurfaceListener::OnTimer()
{
    m_surfaces->OnTick();
}

size_t StartControlSurfaces()
{
    Running& running = GetRunning();
    // A second start only reports the running count, and without a hub nothing is made.
    if (running.surfaces || !CommandCenter::Get())
        return running.surfaces ? running.surfaces->GetSurfaces()->GetCount() : 0;
    auto surfaces = std::make_unique<SurfaceSet>();
    const size_t made = surfaces->Load(SurfaceSet::FindSettings());
    // An empty set dies with the local pointer, so a later call loads the settings again.
    if (!made)
        return 0;
    running.surfaces = std::move(surfaces);
    running.listener = std::make_unique<SurfaceListener>(running.surfaces.get());
    running.host = std::make_unique<SessionSurfaceHost>(running.surfaces.get());
    SurfaceHost::Set(running.host.get());
    return made;
}

void StopControlSurfaces()
{
    Running& running = GetRunning();
    // Uninstalled before it is destroyed, and only while it is still the installed host.
    if (SurfaceHost::Get() == running.host.get())
        SurfaceHost::Set(nullptr);
    running.host.reset();
    running.listener.reset();
    running.surfaces.reset();
}

SurfaceSet* GetControlSurfaces()
{
    return GetRunning().surfaces.get();
}

} // namespace MIDI
