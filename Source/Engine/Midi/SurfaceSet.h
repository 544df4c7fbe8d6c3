// MIDI::SurfaceSet: the control surfaces the user configured, made and connected from the
// settings element "ControlSurfaces", whose children name a surface type each
// ("HUIController", "MCUController", "MMCController", "PunchLightController") with "Input" and
// "Output" values. The set passes ticks, lamps, positions and channel values to every surface
// and refreshes them when the session's tracks were replaced. UI thread.
#pragma once

#include "Engine/Midi/ControlSurface.h"

#include <vector>

class Track;

namespace MIDI {

class SurfaceSet {
public:
    SurfaceSet();
    ~SurfaceSet();
    SurfaceSet(const SurfaceSet&) = delete;
    SurfaceSet& operator=(const SurfaceSet&) = delete;

    // The "ControlSurfaces" element of the user settings, or null.
    static N::Element* FindSettings();
    // Makes and connects a surface for every child of the settings element whose type is a
    // surface type; others are passed over. Returns how many were made.
    size_t Load(const N::Element* settings);

    ControlSurfaces* GetSurfaces() const { return m_surfaces; }
    bool IsEmpty() const { return m_surfaces->IsEmpty(); }

    // Every surface's tick; first a refresh when the session's tracks are not the ones shown.
    void OnTick();
    void OnCommand(int id, bool on);
    void SetTime(int ms);
    void SetChannelValue(int channel, int param, const N::Property& value);
    void Refresh();

private:
    bool TracksChanged();

    ControlSurfaces* m_surfaces;
    std::vector<const Track*> m_tracks;
};

} // namespace MIDI
