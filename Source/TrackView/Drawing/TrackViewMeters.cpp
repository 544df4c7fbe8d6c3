// The per-track level meters: one PeakMeter per track at the right edge of its header, placed by
// LayoutMeters, and the transport tick that feeds them.
#include "TrackView/State/TrackView.h"

#include <algorithm>

#include "AudioFiles/Markers/OfflineFiles.h"
#include "Foundation/Files/Resources.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Controls/Widgets/PeakMeter.h"

namespace {

// Resource type of the track meters' pictures (vertical, drawn at the meter's size).
constexpr int kTrackMeterImage = 30;

} // namespace

// Only adds the meters that are missing; those left over when tracks go away are parked by
// LayoutMeters. At scale 1 a meter is 9 wide and starts 12 left of the header's right edge.
void TrackView::CreateMeters()
{
    const Metrics& m = s_metrics;
    const int x = m.headerWidth - int(11 * m.scale) - 1;
    const int width = int(11 * m.scale - 2);
    while (m_meters.size() < m_tracks->size())
        m_meters.push_back(new PeakMeter(this, x, PeakMeter::kParkedX, kTrackMeterImage, width,
            std::max(width + 1, m_layout.defaultTrackHeight - 3)));
}

// The list owns its meters; clearing it keeps later ticks from reaching deleted ones.
void TrackView::DeleteMeters()
{
    for (PeakMeter* meter : m_meters)
        delete meter;
    m_meters.clear();
}

void TrackView::LayoutMeters()
{
    const Metrics& m = s_metrics;
    const int x = m.headerWidth - int(11 * m.scale) - 1;
    const int width = int(11 * m.scale - 2);
    const int count = int(m_tracks->size());
    for (int i = 0; i < int(m_meters.size()); ++i) {
        PeakMeter* meter = m_meters[size_t(i)];
        // Both ends are included: with first track 2 and 5 visible, tracks 2 to 8 are placed.
        if (i < count && i >= m_time.firstVisibleTrack && i <= m_time.firstVisibleTrack + m_time.visibleTrackCount + 1) {
            const int top = GetTrackY(i);
            // Tops at 100 and 160 give a height of 57 from 101, leaving one row free above and two
            // below.
            const int height = GetTrackY(i + 1) - top - 3;
            if (height > 0)
                meter->Resize(width, height);
            meter->SetPosition(wxPoint(x, top + 1));
        } else {
            // Only x changes, so the meter keeps its row while parked.
            meter->SetPosition(wxPoint(PeakMeter::kParkedX, meter->GetRect().y));
        }
    }
}

void TrackView::OnTimer()
{
    // The two lists may differ in length until CreateMeters runs.
    const size_t count = std::min(m_meters.size(), m_tracks->size());
    for (size_t i = 0; i < count; ++i) {
        double* levels = (*m_tracks)[i]->GetMeterValues();
        m_meters[i]->SetLevels(levels[0], levels[1], levels[0], levels[1]);
        // Cleared once shown, so a track that writes no new levels reads zero at the next tick.
        levels[0] = levels[1] = 0.0;
    }
    if (OfflineFiles::TakeChanged())
        PaneView::Refresh(false, nullptr);
    if (RedrawOnNextTick()) {
        // Reset before the refresh, so one request repaints once.
        RedrawOnNextTick() = false;
        PaneView::Refresh(false, nullptr);
    }
}
