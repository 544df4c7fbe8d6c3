// The current session's track list for tests that fill it themselves: emptied (solo cleared,
// tracks released) and grown one track at a time.
#pragma once

#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <cstdint>

inline void ClearSessionTracks()
{
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (Track* track : tracks) {
        track->SetSolo(false);
        track->Release();
    }
    tracks.clear();
}

// A new track at the end of the list, owned by it.
inline Track* AddSessionTrack(const char* name, uint32_t flags = 0)
{
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    auto* track = new Track(UString(name), int32_t(tracks.size()), flags);
    tracks.push_back(track);
    return track;
}
