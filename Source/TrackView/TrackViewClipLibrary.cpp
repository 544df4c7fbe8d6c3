// Capturing the selection into the clip library or the favourites with one key stroke, and the
// question whether the selection touches a region group, which the region menu and the capture
// ask.
#include "TrackView/TrackView.h"

#include "Session/Tracks/Region.h"

#include <algorithm>

namespace {

bool IsGrouped(const RegionGroup::List& groups, const Region* region)
{
    return std::any_of(groups.begin(), groups.end(), [region](const auto& group) { return group->Contains(region); });
}

} // namespace

bool TrackView::SelectionHasGroup(int* count) const
{
    int counted = 0;
    bool grouped = false;
    if (HasTimeSelection()) {
        for (int t = 0; t < int(m_tracks->size()) && !grouped; ++t) {
            if (!IsTrackSelected(t))
                continue;
            const Track* track = (*m_tracks)[size_t(t)];
            for (auto it = track->rbegin(); it != track->rend() && !grouped; ++it)
                if ((*it)->GetStart() < m_markOut && (*it)->GetEnd() > m_markIn) {
                    ++counted;
                    grouped = IsGrouped(*m_regionGroups, *it);
                }
        }
    } else {
        counted = int(m_selection.size());
        grouped = std::any_of(m_selection.begin(), m_selection.end(),
            [this](const Region* region) { return IsGrouped(*m_regionGroups, region); });
    }
    if (count)
        *count = counted;
    return grouped;
}
