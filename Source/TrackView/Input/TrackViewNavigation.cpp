// Edit points of the track view: the region of a track at a time, the nearest region edge or
// ruler item before or after a time (which the view then shows as its keyboard hover), the
// nearest marker time, the transport jump between edit points, and renaming an element.
//
// Region ends are computed in 64 bits: a start near the largest time plus a length would wrap.
#include "TrackView/State/TrackView.h"

#include "ObjectModel/Elements/Collection.h"

#include <algorithm>
#include <climits>

namespace {

// Whether a candidate time lies beyond the search time and nearer than the best so far (or, with
// orEqual, as near), in the search direction.
bool Nearer(int64_t candidate, int64_t time, int64_t best, bool backwards, bool orEqual)
{
    if (backwards)
        return candidate < time && (candidate > best || (orEqual && candidate == best));
    return candidate > time && (candidate < best || (orEqual && candidate == best));
}

} // namespace

Region* TrackView::FindRegionAt(int track, int ms, int tolerance, const Region* skip) const
{
    if (track < 0 || track >= int(m_tracks->size()))
        return nullptr;
    for (Region* region : *(*m_tracks)[size_t(track)]) {
        if (region == skip)
            continue;
        if (region->GetStart() <= int64_t(ms) + tolerance && ms <= region->GetEnd())
            return region;
    }
    return nullptr;
}

int TrackView::FindNextEdge(int track, int ms, bool backwards)
{
    int64_t best = backwards ? -1 : INT_MAX;
    int64_t time = ms;
    // While the transport moves, a backward jump skips the point it just passed.
    if (backwards && m_commandCenter && m_commandCenter->GetState() >= CommandCenter::kCueForward)
        time -= 500;

    Region* foundRegion = nullptr;
    const int count = int(m_tracks->size());
    for (int t = 0; t < count; ++t) {
        if (track >= 0 && t != track)
            continue;
        for (Region* region : *(*m_tracks)[size_t(t)]) {
            const int64_t start = region->GetStart();
            if (Nearer(start, time, best, backwards, true)) {
                best = start;
                foundRegion = region;
            }
            const int64_t end = region->GetEnd();
            if (Nearer(end, time, best, backwards, false)) {
                best = end;
                foundRegion = region;
            }
        }
    }

    UpdateRulerItems();
    Marker* foundMarker = nullptr;
    for (size_t k = m_rulerItems->GetCount(); k-- > 0;) {
        auto* marker = static_cast<Marker*>(m_rulerItems->Item(k));
        if (!marker)
            continue;
        if (marker->GetType() != GetCuePointType()
            && ((marker->GetId() == 2 && m_time.markOut < 0) || (marker->GetId() == 1 && m_time.markIn < 0)))
            continue;
        if (Nearer(marker->GetTime(), time, best, backwards, false)) {
            best = marker->GetTime();
            foundMarker = marker;
        }
    }

    ClearHover(false);
    if (foundMarker) {
        m_gesture.pressedMarker = foundMarker;
        m_gesture.hoverZone = 1;
    } else if (foundRegion) {
        m_gesture.pressedRegion = foundRegion;
        m_gesture.hoverZone = 0;
    }
    if (foundMarker || foundRegion)
        m_gesture.hoverTime = int(best);
    m_gesture.hoverActive = false;
    ClearHover(false);
    return int(best);
}

int TrackView::FindNextMarkerTime(int ms, bool backwards)
{
    int64_t best = backwards ? -1 : INT_MAX;
    if (Nearer(m_time.playPosition, ms, best, backwards, false))
        best = m_time.playPosition;
    UpdateRulerItems();
    for (size_t k = 0; k < m_rulerItems->GetCount(); ++k)
        if (const auto* marker = static_cast<const Marker*>(m_rulerItems->Item(k)))
            if (Nearer(marker->GetTime(), ms, best, backwards, false))
                best = marker->GetTime();
    return int(best);
}

bool TrackView::LocateToEdge(int ms, bool backwards, int limit)
{
    int target = FindNextEdge(-1, ms, backwards);
    if (!backwards && ms < limit)
        target = std::min(target, limit);
    else if (backwards && ms > limit)
        target = std::max(target, limit);

    if (target == INT_MAX)
        return false;
    if (target == -1)
        target = 0;
    else
        ScrollToTime(target, false, true);
    LocateTo(target, false);
    return true;
}

bool TrackView::SetObjectName(N::Element* element, const UString& name)
{
    if (!element)
        return false;
    const UString trimmed = name.Trimmed(2);
    auto* object = dynamic_cast<Object*>(element);
    if (!object) {
        N::Property text(trimmed);
        return element->SetValue(N::Names::Name(), &text);
    }
    // An object keeps its name as a field too; the field is set first so that listeners of
    // "Name" read the new one from it.
    const UString before = N::Property::ToString(element->GetValue(N::Names::Name()));
    object->SetName(trimmed);
    return !(N::Property::ToString(element->GetValue(N::Names::Name())) == before);
}
