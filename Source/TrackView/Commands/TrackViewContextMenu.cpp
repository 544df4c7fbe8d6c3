// The view's context menu (a right click, or the context-menu key): any mouse edit in progress
// ends first, then the point decides between the effect-slot menu of the effects panel, the
// track-header menu, the ruler menu of markers and cue points and the region menu. The menus
// are made anew each time; their items are ordinary menu commands of the view's event table,
// and the update-UI handlers set what this file leaves open.
#include "TrackView/State/TrackView.h"

#include "Session/Tracks/VRegion.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "TrackView/Commands/TrackViewMarkerIds.h"

#include <wx/menu.h>

#include <algorithm>

namespace {

// The chosen item's id is all that reaches the handlers, so each value here has to match its entry
// in the view's event table. Undo, cut, copy, paste and similar items use the stock wxID values
// instead.
enum : int {
    kRecordMonitorOff = 6303,
    kRecordMonitorOn = 6304,
    kLinkTracks = 6332,
    kUnlinkTracks = 6333,
    kAddTrack = 6141,
    kAddMasterTrack = 6142,
    kDeleteTrack = 6143,
    kSplit = 6126,
    kRename = 6131,
    kGroup = 6329,
    kUngroup = 6330,
    kMerge = 6135,
    kTranscribe = 6144,
    kShowColours = 6157,
    kImport = 6000,
    kImportMediaItem = 6001,
    kExportSelection = 6006,
    kPlaySelection = 6255,
    kRehearseClip = 6257,
    kInsert = 6125,
};

// The transport state in which the header menu offers no track changes (the header menus' rule).
constexpr int kPlaying = CommandCenter::kRecord;

} // namespace

// An index outside the track list is allowed and leaves just the items for adding tracks. A click
// on the monitor button gets its own two-item menu and returns early. The caller owns the menu and
// must keep it alive while it is shown.
std::unique_ptr<wxMenu> TrackView::CreateHeaderContextMenu(int index, const wxPoint& point)
{
    const Metrics& m = s_metrics;
    auto menu = std::make_unique<wxMenu>();
    const bool onTrack = index >= 0 && index < int(m_tracks->size());
    if (onTrack) {
        const int dy = point.y - GetTrackY(index);
        // The button's square, measured from the row's top. With a buttonWidth of 20 and a
        // headerBlock of 16, x from 6 to 25 and dy from 16 to 36 hit it.
        if (point.x >= 6 && point.x < 6 + m.buttonWidth && dy >= m.headerBlock && dy <= m.headerBlock + m.buttonWidth) {
            if (index != m_time.currentTrack)
                SelectTrack(index, 0, false, false, false, false);
            const bool available = m_commandCenter && m_commandCenter->IsInputAvailable(index);
            menu->AppendRadioItem(kRecordMonitorOff, _("Record &Monitor: &Off"));
            menu->AppendRadioItem(kRecordMonitorOn, _("&Record Monitor: On"));
            // The two radio items are neighbours and so form one group: checking one clears the
            // other. Without a command center, Off is checked.
            menu->Check(available ? kRecordMonitorOn : kRecordMonitorOff, true);
            return menu;
        }
    }

    if (onTrack) {
        // A linked track offers only Unlink. An unlinked one offers Link if it is itself selected
        // along with at least one more: with tracks 0 and 2 selected, a click on 2 offers it and a
        // click on 1 does not. The count is taken before the SelectTrack call further down, so it
        // reflects the selection as the click found it.
        if (GetTrackLink(index)) {
            menu->Append(kUnlinkTracks, _("Un&link Tracks"));
            menu->AppendSeparator();
        } else if (IsTrackSelected(index)) {
            int selected = 0;
            for (int t = 0; t < int(m_tracks->size()); ++t)
                selected += IsTrackSelected(t) ? 1 : 0;
            if (selected > 1) {
                menu->Append(kLinkTracks, _("&Link Tracks"));
                menu->AppendSeparator();
            }
        }
    }
    const bool playing = m_commandCenter && m_commandCenter->GetState() == kPlaying;
    menu->Append(kAddTrack, _("&Add Track"));
    menu->Enable(kAddTrack, !playing);
    // Left out altogether when it can't be used, unlike Add Track, which stays visible but
    // disabled.
    if (!playing && CanAddMasterTrack())
        menu->Append(kAddMasterTrack, _("Add &Master Track"));
    if (onTrack) {
        // The menu items carry no track index, so the clicked track is made current before the
        // menu opens.
        if (index != m_time.currentTrack)
            SelectTrack(index, 0, false, false, false, false);
        menu->Append(kDeleteTrack, _("&Delete Track"));
        // Disabled for the last remaining track, so the menu does not offer to empty the session.
        menu->Enable(kDeleteTrack, !playing && m_tracks->size() >= 2);
    }
    return menu;
}

// Two positions decide the items. The zone under the pointer selects between the cue point and
// marker commands, while the play position on the current track decides what can be added and
// whether the Chapter item appears. The marker clicked and the marker at the play position may
// therefore differ.
std::unique_ptr<wxMenu> TrackView::CreateRulerMenu(int zone) const
{
    auto menu = std::make_unique<wxMenu>();
    const bool onCue = zone == HitCuePoint;
    const bool onMarker = zone == HitMarker;
    Marker* atPlay = m_markers ? m_markers->FindNear(m_time.playPosition, false, 0) : nullptr;

    menu->Append(kCmdAddMarker, _("&Add Marker\tCtrl+Enter"));
    menu->Enable(kCmdAddMarker, !atPlay);
    if (!atPlay)
        menu->Append(kCmdAddChapter, _("Add &Chapter\tCtrl+Shift+Enter"));
    const Region* region = FindRegionAt(m_time.currentTrack, m_time.playPosition, 0, nullptr);
    menu->Append(kCmdAddCuePoint, _("&Add Cue Point\tCtrl+Alt+Enter"));
    // A cue point needs a region of the current track at the play position, and that region must
    // not be a VRegion. Over an existing cue point the item is disabled too.
    menu->Enable(kCmdAddCuePoint, !onCue && region && !dynamic_cast<const VRegion*>(region));
    menu->Append(kCmdAddRadMarker, _("Add &RAD Marker"));
    // The end itself still counts: a play position equal to sessionLength leaves the item enabled.
    menu->Enable(kCmdAddRadMarker, m_time.playPosition <= m_time.sessionLength);
    // Allocated with plain new because AppendSubMenu hands it to the parent menu, which deletes
    // it. Without a marker list the submenu stays empty.
    auto* cart = new wxMenu;
    if (m_markers)
        m_markers->AppendTagMenu(cart, kCmdFirstCartMarker, IsTimeSelectionVisible());
    menu->AppendSubMenu(cart, _("Add Car&t Marker"));

    if (onCue) {
        menu->Append(kCmdRenameCuePoint, _("&Rename"));
        menu->Append(kCmdDeleteCuePoint, _("&Delete Cue Point"));
    } else {
        if (onMarker)
            menu->Append(kCmdRenameMarker, _("&Rename"));
        menu->Append(kCmdDeleteMarker, _("&Delete Marker"));
        menu->Enable(kCmdDeleteMarker, onMarker);
        // Needs a marker under the pointer and one at the play position. The region is looked up
        // at the time of the latter.
        if (onMarker && atPlay) {
            menu->Append(kCmdConvertMarkers, _("Convert Markers to Cue Points"));
            menu->Enable(kCmdConvertMarkers, FindRegionAt(m_time.currentTrack, atPlay->GetTime(), 0, nullptr) != nullptr);
        }
    }
    if (atPlay) {
        menu->AppendSeparator();
        menu->AppendCheckItem(kCmdChapter, _("&Chapter"));
        // A marker with the kRAD flag shows its chapter state but can't have it switched here.
        menu->Enable(kCmdChapter, !(atPlay->GetFlags() & Marker::kRAD));
        menu->Check(kCmdChapter, atPlay->IsChapter());
    }
    return menu;
}

std::unique_ptr<wxMenu> TrackView::CreateRegionMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(wxID_UNDO, _("&Undo\tCtrl+Z"));
    menu->AppendSeparator();
    menu->Append(wxID_CUT, _("Cu&t\tCtrl+X"));
    menu->Append(wxID_COPY, _("&Copy\tCtrl+C"));
    menu->Append(wxID_PASTE, _("&Paste\tCtrl+V"));
    menu->Append(wxID_REPLACE, _("Repl&ace\tCtrl+Shift+V"));
    menu->Append(kInsert, _("&Insert\tCtrl+I "));
    menu->Append(wxID_CLEAR, _("C&lear\tDelete"));
    menu->AppendSeparator();
    menu->Append(kSplit, _("&Split\tCtrl+B"));
    menu->Append(kRename, _("&Rename\tEnter"));
    int count = 0;
    // Group and Ungroup never appear together. The call also reports a count: without a group in
    // the selection, a count of 1 adds neither item and 2 or more adds Group.
    if (SelectionHasGroup(&count)) {
        menu->AppendSeparator();
        menu->Append(kUngroup, _("Un&group\tCtrl+G"));
    } else if (count >= 2) {
        menu->AppendSeparator();
        menu->Append(kGroup, _("&Group\tCtrl+G"));
    }
    menu->Append(kMerge, _("&Merge\tCtrl+Shift+M"));
    menu->Append(kTranscribe, _("&Transcribe...\tCtrl+Shift+T"));
    menu->AppendCheckItem(kShowColours, _("Show/Hide Colours...\tAlt+C"));
    menu->AppendSeparator();
    menu->Append(kImport, _("&Import...\tCtrl+T"));
    // Offered only when a media item folder is set.
    if (!MediaItemFolder().empty())
        menu->Append(kImportMediaItem, _("Import &Media Item..."));
    menu->AppendSeparator();
    menu->Append(kExportSelection, _("Ex&port Selection...\tCtrl+Shift+E"));
    menu->AppendSeparator();
    menu->Append(kPlaySelection, _("Play &Selection\tShift+Space"));
    // Shift and the raw Control key with Space; raw Control is Ctrl here.
    menu->Append(kRehearseClip, _("Re&hearse Clip\tCtrl+Shift+Space"));
    menu->AppendSeparator();
    menu->Append(wxID_PROPERTIES, _("Proper&ties...\tAlt+Enter"));
    return menu;
}

// Runs in a fixed order: end the mouse edit, find the point and track, then test the effects
// panel, the header, the ruler and finally the regions. Each test relies on the earlier ones
// having returned.
void TrackView::OnContextMenu(wxContextMenuEvent& event)
{
    const Metrics& m = s_metrics;
    // wxWidgets gives wxDefaultPosition when the key opened the menu; otherwise the position is in
    // screen coordinates and has to be converted.
    const bool fromKeyboard = event.GetPosition() == wxDefaultPosition;
    wxPoint point = fromKeyboard ? m_gesture.lastPointer : ScreenToClient(event.GetPosition());

    // A drag or a selection in progress ends first.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(this);
    up.SetPosition(point);
    OnLeftUp(up);

    int track = -1;
    if (!fromKeyboard) {
        track = YToTrack(point.y);
    } else if (m_gesture.hoverZone != -1) {
        // Over the hovered item; a hovered region keeps its row, so its track's menu opens.
        const wxRect rect = GetHoverRect();
        // The 10 taken off here is added again below: for a rectangle at x 300 with width 80 this
        // gives 330, then 340, its centre.
        point = wxPoint(rect.x + rect.width / 2 - 10, rect.y + rect.height / 2);
        track = YToTrack(point.y);
    } else {
        track = m_time.currentTrack;
        if (track < 0 || track >= int(m_tracks->size()))
            return;
        point.y = GetTrackY(track) + m_layout.defaultTrackHeight / 2;
        // The menu opens at the start of the time selection, else at the start of the region
        // selected last. The -1 stands for neither and ends up at the left edge of the track area.
        if (HasTimeSelection())
            point.x = TimeToX(m_time.markIn);
        else if (!m_selection.empty())
            point.x = TimeToX(m_selection.back()->GetStart());
        else
            point.x = -1;
    }
    // Keeps a keyboard menu right of the header, so the header branch below is reached by mouse
    // only. With a headerWidth of 200, x -1 or 150 becomes 210 and 500 becomes 510.
    if (fromKeyboard)
        point.x = std::max(m.headerWidth, point.x) + 10;
    // A row past the last track counts as no track, and the ruler branch then returns without a
    // menu.
    if (track >= int(m_tracks->size()))
        track = -1;

    // Tested before the header and the tracks, so the panel wins wherever its rectangle covers
    // them.
    if ((m_panel.effectsTrack != -1 || m_panel.effectsChain) && m_panel.effectsRect.Contains(point)) {
        ShowEffectStackMenu(point.x, point.y, m_panel.effectsTrack, true);
        return;
    }

    if (point.x < m.headerWidth) {
        if (point.y <= GetRulerBottom())
            return;
        // The track commands start from the header click point.
        m_gesture.pressPoint = point;
        std::unique_ptr<wxMenu> menu = CreateHeaderContextMenu(track, point);
        PopupViewMenu(*menu, point);
        return;
    }

    if (track < 0) {
        if (point.y >= GetRulerBottom() || point.x <= m.headerWidth)
            return;
        const int zone = HitTest(point.x, point.y, false, nullptr);
        // The marker commands find their marker at the press point.
        m_gesture.pressPoint = point;
        std::unique_ptr<wxMenu> menu = CreateRulerMenu(zone);
        PopupViewMenu(*menu, point);
        m_gesture.dragMode = 0;
        return;
    }

    // A master track gets no region menu.
    if ((*m_tracks)[size_t(track)]->IsMaster())
        return;
    N::Element* hit = nullptr;
    HitTest(point.x, point.y, false, &hit);
    auto* region = dynamic_cast<Region*>(hit);
    // A click on a region that is already selected keeps the whole selection, so the commands act
    // on all of it. With A and B selected, a click on B keeps both, while a click on C leaves C
    // and the members of its group. A time selection is never disturbed.
    if (region && !HasTimeSelection() && std::find(m_selection.begin(), m_selection.end(), region) == m_selection.end()) {
        ClearRegionSelection(true);
        SelectRegion(region, true, false, true);
    }
    std::unique_ptr<wxMenu> menu = CreateRegionMenu();
    PopupViewMenu(*menu, point);
    m_gesture.dragMode = 0;
}
