// The commands that add, change and remove the session's markers (plain markers, chapters, RAD
// and cart markers) and the cue points of the regions' audio files. None is an undo step: the
// marker list tells its listeners (the view repaints through them), and cue points change in
// their file's cue list, which is then marked as changed so that the session file keeps it, and
// the session is marked modified.
//
// A region shows its file's cue points through a list derived from the file's (placed by its
// start, offset, length and ratio), so a change of the file's list is shown by placing the
// derived lists of the file's regions again.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackViewMarkerIds.h"
#include "UI/Controls/Widgets/InlineEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool Spans(const Region* region, int64_t time) { return region->GetStart() <= time && time <= region->GetEnd(); }

// A region that can take cue points from the ruler: one on an audio file, not a virtual one.
bool TakesCuePoints(const Region* region)
{
    return region && region->GetFile() && !dynamic_cast<const VRegion*>(region);
}

} // namespace

bool TrackView::IsTimeSelectionVisible() const
{
    if (!HasTimeSelection())
        return false;
    const auto visible = [this](int mark) {
        const int64_t rel = int64_t(mark) - m_time.timeOrigin;
        return rel >= m_time.scrollOrigin && rel <= int64_t(m_time.scrollOrigin) + m_time.visibleLength;
    };
    return visible(m_time.markIn) || visible(m_time.markOut);
}

Marker* TrackView::MarkerAtPressPoint()
{
    N::Element* hit = nullptr;
    if (HitTest(m_gesture.pressPoint.x, m_gesture.pressPoint.y, false, &hit) != HitMarker)
        return nullptr;
    return dynamic_cast<Marker*>(hit);
}

int TrackView::FileTimeAt(const Region* region, int64_t time)
{
    const double t = std::trunc(region->GetFileTime(time));
    return int(std::clamp(t, double(INT_MIN), double(INT_MAX)));
}

CuePoints* TrackView::ChangedCuePoints(AudioFile* file)
{
    auto* cues = dynamic_cast<CuePoints*>(file->GetCuePoints());
    if (!cues) {
        N::Ref<CuePoints> made(new CuePoints);
        file->SetCuePoints(made.get());
        cues = made.get();
    }
    // A changed list is kept in the session file; the audio file itself is never rewritten.
    cues->SetSessionMark(true);
    return cues;
}

void TrackView::ForgetCuePointsOf(const Region* region)
{
    const CuePoints* shown = region->GetCuePoints();
    if (!shown)
        return;
    const Marker::List& list = shown->GetList();
    const auto holds = [&list](const Marker* marker) {
        return marker && std::find(list.begin(), list.end(), marker) != list.end();
    };
    if (holds(m_gesture.pressedMarker)) {
        if (m_gesture.hoverZone == 1)
            ClearHover(true);
        m_gesture.pressedMarker = nullptr;
    }
    if (holds(m_time.selectedMarker))
        m_time.selectedMarker = nullptr;
}

void TrackView::PlaceCuePointsAgain(Region* region, CuePoints* cues)
{
    // The ruler rebuilds its items from the new lists; the old entries go with the old list.
    RegionChanged(region);
    ForgetCuePointsOf(region);
    region->SetCuePoints(cues, false);
    RegionChanged(region);
}

void TrackView::ShowFileCuePoints(AudioFile* file, CuePoints* cues)
{
    for (Track* track : *m_tracks)
        for (Region* region : *track)
            if (region->GetFile() == file && !dynamic_cast<VRegion*>(region))
                PlaceCuePointsAgain(region, cues);
    Session::GetCurrent()->SetModified(true);
}

void TrackView::OnMarkerCommand(wxCommandEvent& event)
{
    if (!m_markers)
        return;
    const int id = event.GetId();
    if (id == kCmdAddMarker || id == kCmdAddChapter) {
        m_markers->Add(XToTime(m_gesture.pressPoint.x), -1, wxString(), id == kCmdAddChapter);
        return;
    }
    Marker* marker = MarkerAtPressPoint();
    if (!marker)
        return;
    if (id == kCmdChapter) {
        const uint32_t flags = marker->GetFlags();
        marker->SetFlags(marker->IsChapter() ? flags & ~(Marker::kChapter | Marker::kChapterOld) : flags | Marker::kChapter);
        m_markers->Move(marker, marker->GetTime());
    } else if (id == kCmdDeleteMarker) {
        // The In and Out marks go as the view's marks, which takes their markers with them.
        if (marker->GetId() == 1)
            SetMarkIn(-1);
        else if (marker->GetId() == 2)
            SetMarkOut(-1);
        else
            m_markers->Remove(marker);
    }
}

void TrackView::OnRenameMarker(wxCommandEvent&)
{
    if (Marker* marker = MarkerAtPressPoint())
        BeginMarkerRename(marker);
}

void TrackView::OnAddRadMarker(wxCommandEvent&)
{
    if (!m_markers)
        return;
    const int t = XToTime(m_gesture.pressPoint.x);
    const int64_t length = m_time.sessionLength < 1001 ? 1000 : m_time.sessionLength;
    // In 64 bits: t x 100 leaves 32 bits after about six hours, which broadcast sessions reach.
    const int64_t percent = int64_t(t) * 100 / length;
    Marker* marker = m_markers->Add(t, -1, wxString::Format(_("RAD %d%%"), int(percent)), false);
    if (marker)
        marker->SetFlags(marker->GetFlags() | Marker::kRAD);
}

void TrackView::OnAddCartMarker(wxCommandEvent& event)
{
    if (!m_markers)
        return;
    const int index = event.GetId() - kCmdFirstCartMarker;
    if (IsTimeSelectionVisible())
        m_markers->SetTagPair(index, m_time.markIn, m_time.markOut);
    else
        m_markers->SetTagPair(index, m_time.playPosition, -1);
}

void TrackView::OnAddCuePoint(wxCommandEvent&)
{
    Region* region = FindRegionAt(m_time.currentTrack, m_time.playPosition, 0, nullptr);
    if (!TakesCuePoints(region))
        return;
    AudioFile* file = region->GetFile();
    CuePoints* cues = ChangedCuePoints(file);
    cues->Add(UString(), FileTimeAt(region, m_time.playPosition));
    ShowFileCuePoints(file, cues);
}

void TrackView::OnRenameCuePoint(wxCommandEvent& event)
{
    const int t = event.GetInt() >= 1 ? event.GetInt() : m_time.playPosition;
    for (Track* track : *m_tracks)
        for (auto it = track->rbegin(); it != track->rend(); ++it) {
            const Region* region = *it;
            const CuePoints* shown = region->GetCuePoints();
            if (!shown || shown->GetCount() == 0 || !Spans(region, t))
                continue;
            Marker* cue = shown->FindNear(FileTimeAt(region, t));
            if (!cue)
                continue;
            m_editedCuePoint = N::Ref<Marker>::Share(cue);
            m_cuePointTime = t;
            OpenInlineEditor(kCuePointEditor, TimeToX(t) + 2, s_metrics.labelStrip - 5, cue->GetName().ToWxString());
            return;
        }
}

void TrackView::FinishCuePointRename(const UString& text)
{
    N::Ref<Marker> cue = std::move(m_editedCuePoint);
    if (!cue)
        return;
    cue->SetName(text);
    UpdateCuePointAt(m_cuePointTime, cue.get());
}

void TrackView::OnDeleteCuePoint(wxCommandEvent&)
{
    UpdateCuePointAt(m_time.playPosition, nullptr);
}

void TrackView::UpdateCuePointAt(int time, Marker* cue)
{
    for (Track* track : *m_tracks)
        for (auto it = track->rbegin(); it != track->rend(); ++it) {
            Region* region = *it;
            CuePoints* shown = region->GetCuePoints();
            if (!shown || !Spans(region, time))
                continue;
            Marker* found = shown->FindNear(FileTimeAt(region, time));
            if (!found || (cue && found != cue))
                continue;
            CuePoints* cues = shown->GetSource() ? shown->GetSource() : shown;
            if (!cue) {
                cues->Remove(found);
                cues->SetSessionMark(true);
            }
            // Every region of the file shows the file's list, also where it shows the changed
            // cue point at another time.
            if (AudioFile* file = region->GetFile()) {
                ShowFileCuePoints(file, cues);
            } else {
                PlaceCuePointsAgain(region, cues);
                Session::GetCurrent()->SetModified(true);
            }
            return;
        }
}

void TrackView::OnConvertMarkersToCuePoints(wxCommandEvent&)
{
    if (!m_markers)
        return;
    const Marker::List markers = m_markers->GetList();
    for (Marker* marker : markers) {
        if (marker->GetId() < 3 || marker->IsChapter())
            continue;
        Region* region = FindRegionAt(m_time.currentTrack, marker->GetTime(), 0, nullptr);
        if (!TakesCuePoints(region))
            continue;
        AudioFile* file = region->GetFile();
        CuePoints* cues = ChangedCuePoints(file);
        cues->Add(marker->GetName(), FileTimeAt(region, marker->GetTime()));
        ShowFileCuePoints(file, cues);
        // Through the list's own removal, so that the marker views let the marker go too.
        m_markers->Remove(marker);
    }
}
