// Renaming in place: the in-place editor opened over the last selected region or a marker. The
// editor reports a changed text to the view with InlineEditDoneEvent; the kind of item being
// renamed stays in the view until the next editor opens.
#include "TrackView/State/TrackView.h"

#include "UI/Controls/Widgets/InlineEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

InlineEdit* TrackView::OpenInlineEditor(int kind, int x, int y, const wxString& text)
{
    m_inlineEditKind = kind;
    return new InlineEdit(this, wxPoint(x, y), wxDefaultSize, text);
}

void TrackView::BeginRegionRename()
{
    if (m_selection.empty())
        return;
    Region* region = m_selection.back();
    const int start = int(std::min<int64_t>(int64_t(region->GetStart()) + region->GetFadeIn(), INT_MAX));
    ScrollToTime(start, false, false);
    const int x = TimeToX(start) + 5;
    const int y = GetTrackY(region->GetTrack()) + m_layout.defaultTrackHeight - 21;
    OpenInlineEditor(kRegionEditor, x, y, region->GetName().ToWxString());
}

void TrackView::BeginMarkerRename(Marker* marker)
{
    if (!marker)
        return;
    m_time.selectedMarker = marker;
    const int x = TimeToX(marker->GetTime()) + 2;
    const int y = s_metrics.labelStrip - 5;
    OpenInlineEditor(kMarkerEditor, x, y, marker->GetName().ToWxString());
}
