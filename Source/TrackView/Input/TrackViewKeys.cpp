// The track view's keyboard map. Keys the view does not use go to the main window (the top
// window), whose accelerators then apply; keys it uses act on the view directly or send a menu
// command through the normal routing. The modifier keys also feed the pointer gestures (the
// modifiers field, the Shift flag, the stretch cursor over a right edge).
//
// Modifiers are the toolkit's: Alt is Option (1), Ctrl is Command (2), Shift 4; Super (Meta) is
// ignored. Where the map tells Command from the raw Control key, both are Ctrl here.
#include "TrackView/State/TrackView.h"

#include "Engine/Transport/TransportGlobals.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Clip.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <wx/app.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kOption = wxMOD_ALT;
constexpr int kCommand = wxMOD_CONTROL;
constexpr int kShift = wxMOD_SHIFT;
// The event's modifiers pass through this mask before exact tests such as mods == 0 or mods ==
// kShift, so a held Meta key cannot make them fail.
constexpr int kModifierMask = kOption | kCommand | kShift;

// Hardware keycodes (X keycodes of the evdev rules) of keys by their place on a US layout: the
// "=" key and keypad "=" jump to the next edit point, the "]" key shows the markers pane.
constexpr unsigned kRawEqual = 21;
constexpr unsigned kRawKeypadEqual = 125;
constexpr unsigned kRawRightBracket = 35;

// Menu commands the keys send.
enum : int {
    kCmdUndo = 5007,
    kCmdRedo = 5008,
    kCmdCut = 5031,
    kCmdCopy = 5032,
    kCmdPaste = 5033,
    kCmdClear = 5038,
    kCmdReplace = 5039,
    kCmdTop = 5149,
    kCmdInsert = 6125,
    kCmdFade = 6128,
    kCmdDuck = 6129,
    kCmdBump = 6130,
    kCmdTail = 6133,
    kCmdClipboardPane = 6147,
    kCmdMarkersPane = 6148,
    kCmdGroup = 6329,
    kCmdUngroup = 6330,
    kCmdAddCuePoint = 6374,
};

// The key code Option+A gives on some layouts; it selects like "A".
constexpr int kOptionA = 170;

// The kinds of key edit that hold the pending step while Ctrl is down.
enum KeyEdit : int { kNoKeyEdit, kGainKeyEdit, kMoveKeyEdit };

// The Shift release that acts on the typed number must come this long after the previous one.
constexpr long kShiftReleaseGap = 300;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the conversion
// because turning an out-of-range double into an int is undefined; a quotient by a very small zoom
// can be that large.
int RoundAway(double v) { return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX))); }

// Saturates instead of wrapping. It helps only if the sum was already made in 64 bits, so callers
// widen the first operand before they add.
int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// A key handed on to the main window is handled there or nowhere; a window that hands it back
// to the view is not asked again.
bool g_forwarding = false;

} // namespace

// The static inside is built on first use and handed out by reference, so other code can assign
// the hook. It is empty until then; InsertLibraryClip tests both the hook and the pointer it
// returns.
std::function<Clipboard*()>& TrackView::FavoritesHook()
{
    static std::function<Clipboard*()> hook;
    return hook;
}

// Offers the key to the top window and skips the event if nobody takes it, so the toolkit carries
// on with it. A nested call, made when the top window hands the key back, finds g_forwarding set
// and just skips; without that the two windows could pass the key to each other without end.
void TrackView::ForwardKey(wxKeyEvent& event)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top || g_forwarding) {
        event.Skip();
        return;
    }
    g_forwarding = true;
    // A key the main window does not take (or passes on) keeps its character event.
    const bool taken = top->GetEventHandler()->ProcessEvent(event);
    g_forwarding = false;
    if (!taken)
        event.Skip();
}

// Asks through an update event first and sends only if a handler explicitly enabled the command;
// when nobody answers, GetSetEnabled is false and nothing is sent. The question starts at the
// view's own handler, the command at the parent's. True means the command was sent, not that
// something handled it.
bool TrackView::SendCommandIfEnabled(int id)
{
    wxUpdateUIEvent update(id);
    update.SetEventObject(this);
    GetEventHandler()->ProcessEvent(update);
    if (!update.GetSetEnabled() || !update.GetEnabled() || !GetParent())
        return false;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(command);
    return true;
}

// Sends without asking whether the command is enabled, so the caller checks what it needs first,
// as the "G" key does with the selection. The event starts at the view and, being a command event,
// climbs to the parents if the view leaves it.
void TrackView::ViewCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}

// Goes straight to the top window, past the view and the windows in between. Used for the commands
// that show panes.
void TrackView::FrameCommand(int id)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top)
        return;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    top->GetEventHandler()->ProcessEvent(command);
}

// A key press moves no mouse, so the toolkit does not ask for a new cursor. This puts the question
// by hand at the last known pointer place. With reset the present cursor is dropped first, so the
// default stays if OnSetCursor names none; without it the present one stays.
void TrackView::UpdateCursorAtPointer(bool reset)
{
    if (reset)
        SetCursor(wxNullCursor);
    wxSetCursorEvent cursor(m_gesture.lastPointer.x, m_gesture.lastPointer.y);
    cursor.SetEventObject(this);
    OnSetCursor(cursor);
    if (cursor.HasCursor())
        SetCursor(cursor.GetCursor());
}

// Works in three stages, and the first that knows the key ends the search. A plain return uses the
// key up, Skip leaves it to the toolkit, and ForwardKey offers it to the main window. Several
// letters are used up even when their modifiers select no action.
void TrackView::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int mods = event.GetModifiers() & kModifierMask;
    const bool command = (mods & kCommand) != 0;
    const bool option = (mods & kOption) != 0;
    const bool shift = (mods & kShift) != 0;
    const bool oneKey = ::OneKeyEdit();
    const int play = m_time.playPosition;

    // 1. Keys known by their place on the keyboard.
    if (mods == 0 && key != '-') {
        // These tests come before the key codes, so a plain "=" in its US place never reaches the
        // '=' case below. A '-' is kept out of this stage and goes to the switch wherever it lies
        // on the keyboard.
        const unsigned raw = unsigned(event.GetRawKeyFlags());
        if (raw == kRawEqual || raw == kRawKeypadEqual) {
            LocateToEdge(play, false, -1);
            return;
        }
        if (raw == kRawRightBracket) {
            FrameCommand(kCmdMarkersPane);
            return;
        }
    }

    // 2. The key code.
    switch (key) {
    case WXK_MENU:
    case WXK_WINDOWS_MENU:
        // Left to the toolkit, which makes it the view's context-menu event.
        event.Skip();
        return;
    // Backspace clears only without modifiers and is otherwise handed on; Delete clears whatever
    // modifiers are held.
    case WXK_BACK:
        if (mods == 0)
            SendCommandIfEnabled(kCmdClear);
        else
            ForwardKey(event);
        return;
    case WXK_DELETE:
        SendCommandIfEnabled(kCmdClear);
        return;
    case WXK_TAB:
        if (command)
            event.Skip();
        else
            LocateToEdge(play, shift, -1);
        return;
    case WXK_RETURN:
        if (mods == 0)
            BeginRegionRename();
        else if (command)
            MarkerAtPlayPosition(mods);
        else
            event.Skip();
        return;
    case WXK_NUMPAD_ENTER:
        MarkerAtPlayPosition(mods);
        return;
    // Returns to a bare state: -1 is the value of a mark that is not set, the region selection
    // goes, and the current track is selected again by itself.
    case WXK_ESCAPE:
        SetMarkIn(-1);
        SetMarkOut(-1);
        ClearRegionSelection(true);
        SelectTrack(m_time.currentTrack, 0, false, false, false, true);
        ClearHover(true);
        PaneView::Refresh(false, nullptr);
        return;
    case WXK_SPACE:
        ForwardKey(event);
        return;
    case '$':
        MarksAtPlayPosition(mods);
        return;
    case '\'':
    case '/':
    case WXK_NUMPAD_MULTIPLY:
        if (command && !shift)
            CentrePlayPosition();
        else if (shift)
            Zoom(true, true, false, -1);
        else
            FrameCommand(kCmdClipboardPane);
        return;
    // Ctrl+Shift grows the tracks, Ctrl zooms in, Shift scrolls by one minor step. The bare '+'
    // test serves layouts that give '+' without Shift. The scroll sum is made in 64 bits, so an
    // origin near the int limit saturates.
    case '+':
    case '=':
    case WXK_NUMPAD_ADD:
        if (command && shift)
            StepTrackHeight(true);
        else if (command)
            Zoom(true, false, false, -1);
        else if (shift)
            SetScrollOrigin(ClampToInt(int64_t(m_time.scrollOrigin) + m_layout.minorStep));
        else if (mods == 0 && key == '+')
            LocateToEdge(play, true, -1);
        else
            ForwardKey(event);
        return;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
        if (command && shift)
            StepTrackHeight(false);
        else if (command)
            Zoom(false, false, false, -1);
        else if (shift)
            SetScrollOrigin(m_time.scrollOrigin - m_layout.minorStep);
        else
            ForwardKey(event);
        return;
    case ';':
        if (mods == 0)
            FrameCommand(kCmdMarkersPane);
        else
            ForwardKey(event);
        return;
    // Ctrl+A works in both modes, a bare A only in one-key mode. Alt matters only together with
    // Ctrl and is passed on to widen the selection to more tracks.
    case 'A':
    case kOptionA:
        if (!shift && (command || (mods == 0 && oneKey)))
            SelectAllKey(option);
        return;
    case 'B':
        if (command || oneKey)
            Split(option, shift, nullptr);
        return;
    // The Shift chords are compared exactly, so Ctrl+Shift+D does nothing. Without Shift, Ctrl or
    // one-key mode duplicates.
    case 'D':
        if (!shift && (command || oneKey))
            Duplicate();
        else if (mods == kShift)
            ViewCommand(kCmdBump);
        else if (mods == (kShift | kOption))
            ViewCommand(kCmdDuck);
        return;
    // One key serves both ways: a selection holding any grouped region is ungrouped, otherwise two
    // or more regions are grouped. With fewer than two ungrouped regions the key is used up
    // without effect.
    case 'G':
        if (command || (oneKey && !shift && !option)) {
            if (SelectionHoldsGroup())
                ViewCommand(kCmdUngroup);
            else if (m_selection.size() >= 2)
                ViewCommand(kCmdGroup);
        } else {
            ForwardKey(event);
        }
        return;
    case 'H':
        if (command)
            event.Skip();
        else
            Zoom(false, false, true, -1);
        return;
    case 'I':
    case 'O':
        if (mods != 0)
            event.Skip();
        else if (key == 'I')
            SetMarkIn(play);
        else
            SetMarkOut(play);
        return;
    // Ctrl+M calls ToggleMute, while Shift+M, or M in one-key mode, flips the mute of the current
    // track alone.
    case 'M':
        if (mods == kCommand) {
            ToggleMute();
        } else if (!command && (shift || oneKey)) {
            if (Track* track = CurrentTrack()) {
                track->SetMute(!track->IsMuted());
                PaneView::Refresh(false, nullptr);
            }
        } else {
            ForwardKey(event);
        }
        return;
    // While the transport is in a playing state the record switch stays as it is, but the key
    // still counts as used and is not handed on.
    case 'R':
        if (!command && (shift || oneKey)) {
            if (!m_commandCenter || !CommandCenter::IsPlayingState(m_commandCenter->GetState()))
                RecEnable(m_time.currentTrack);
        } else {
            ForwardKey(event);
        }
        return;
    case 'S':
        if (mods == kShift || (mods == 0 && oneKey)) {
            if (Track* track = CurrentTrack()) {
                track->SetSolo(!track->IsSoloed());
                PaneView::Refresh(false, nullptr);
            }
        } else {
            ForwardKey(event);
        }
        return;
    case '[':
    case WXK_PAGEDOWN:
        LocateToEdge(play, false, -1);
        return;
    // An unmodified "]" in its US place was already taken by the raw keycode test and showed the
    // markers pane, so it arrives here with a modifier or from another place on the keyboard.
    case ']':
    case WXK_PAGEUP:
        LocateToEdge(play, true, -1);
        return;
    case WXK_NUMPAD_EQUAL:
    case WXK_NUMPAD_DIVIDE:
        if (mods != 0)
            event.Skip();
        else if (key == WXK_NUMPAD_EQUAL)
            SetMarkIn(play);
        else
            SetMarkOut(play);
        return;
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
        ModifierKeyDown(event, key);
        return;
    case WXK_END:
    case WXK_HOME:
        EndOrHomeKey(key == WXK_END, mods);
        return;
    case WXK_LEFT:
    case WXK_RIGHT:
        LeftOrRightKey(event, key == WXK_RIGHT, mods);
        return;
    case WXK_UP:
    case WXK_DOWN:
        UpOrDownKey(key == WXK_UP, mods);
        return;
    case WXK_NUMPAD2:
    case WXK_NUMPAD5:
    case WXK_NUMPAD8:
        return;
    case WXK_F2:
        if (mods == 0 || mods == kShift)
            BeginRegionRename();
        else
            event.Skip();
        return;
    case WXK_F3:
        Zoom(false, false, true, -1);
        return;
    case WXK_F4:
    case WXK_F5:
        if (command && shift)
            StepTrackHeight(key == WXK_F5);
        else if (!command && !option)
            Zoom(key == WXK_F5, false, false, -1);
        return;
    case WXK_F6:
        if (command)
            Zoom(true, true, false, -1);
        else if (!option)
            CentrePlayPosition();
        return;
    default:
        break;
    }
    // Ctrl+1 and Ctrl+2 set the In and Out marks, so the marker branch of DigitKey sees Ctrl only
    // with 0 and 3 to 9.
    if (key >= '0' && key <= '9') {
        if (command && !shift && !option && (key == '1' || key == '2')) {
            if (key == '1')
                SetMarkIn(play);
            else
                SetMarkOut(play);
        } else {
            DigitKey(key - '0', mods);
        }
        return;
    }

    // 3. The one-key map.
    if (command || option || !oneKey) {
        // Ctrl and Alt chords not used above, and bare letters outside one-key mode, are left to
        // the main window's accelerators.
        ForwardKey(event);
        return;
    }
    switch (key) {
    case 'C':
    case 'F':
    case 'X':
    case 'Y':
        if (shift)
            ForwardKey(event);
        else
            SendCommandIfEnabled(key == 'C' ? kCmdCopy : key == 'F' ? kCmdFade : key == 'X' ? kCmdCut : kCmdRedo);
        return;
    case 'Q':
        SendCommandIfEnabled(kCmdTop);
        return;
    case 'W':
        SendCommandIfEnabled(kCmdTail);
        return;
    case WXK_INSERT:
        SendCommandIfEnabled(kCmdInsert);
        return;
    case 'V':
        SendCommandIfEnabled(shift ? kCmdReplace : kCmdPaste);
        return;
    case 'Z':
        SendCommandIfEnabled(shift ? kCmdRedo : kCmdUndo);
        return;
    default:
        ForwardKey(event);
        return;
    }
}

// Null when the index is outside the list, as with -1 or an empty session, so callers test the
// result before use.
Track* TrackView::CurrentTrack() const
{
    if (m_time.currentTrack < 0 || m_time.currentTrack >= int(m_tracks->size()))
        return nullptr;
    return (*m_tracks)[size_t(m_time.currentTrack)];
}

bool TrackView::SelectionHoldsGroup() const
{
    for (const auto& group : *m_regionGroups)
        for (const Region* region : m_selection)
            if (group->Contains(region))
                return true;
    return false;
}

// Moves the default height in steps of 10 and tests the limits before the step. With a minimum of
// 20, growing stops once the height has reached 320 and shrinking once it is 20 or less.
void TrackView::StepTrackHeight(bool up)
{
    const int minimum = s_metrics.minTrackHeight;
    if (up && m_layout.defaultTrackHeight < 16 * minimum)
        SetTrackHeight(m_layout.defaultTrackHeight + 10, false);
    else if (!up && m_layout.defaultTrackHeight > minimum)
        SetTrackHeight(m_layout.defaultTrackHeight - 10, false);
}

// Keeps m_modifiers up to date for the pointer code. Shift and a lone Alt return early; Ctrl, and
// Alt pressed while Ctrl is recorded, go on to the stretch test, so the chord works whichever key
// comes first.
void TrackView::ModifierKeyDown(wxKeyEvent& event, int key)
{
    const int mods = event.GetModifiers() & kModifierMask;
    if (key == WXK_SHIFT) {
        m_modifiers |= kShift;
        // Left off while Ctrl is down, because Ctrl+Shift with the arrows changes gain or jumps
        // regions; UpOrDownKey clears the flag for the same chord.
        m_hit.shiftFlag = (mods & kCommand) == 0;
        UpdateCursorAtPointer(true);
        event.Skip();
        return;
    }
    if (key == WXK_ALT) {
        const bool hadCommand = (m_modifiers & kCommand) != 0;
        m_modifiers |= kOption;
        if (!hadCommand)
            return;
    }
    m_modifiers |= kCommand;
    // Alt may have gone down while another window had the focus, so the event and the keyboard
    // state are both asked.
    if ((mods & kOption) || wxGetKeyState(WXK_ALT))
        m_modifiers |= kOption;
    // The comparison is exact, so a held Shift prevents the stretch, and no gesture may be
    // running. 14 is the stretch form of the right edge; OnKeyUp turns it back into HitTrimEnd
    // when either key is released.
    if (m_gesture.dragMode == 0 && m_modifiers == (kOption | kCommand) && m_gesture.hoverZone == HitTrimEnd) {
        m_gesture.hoverZone = 14;
        SetCursor(m_cursors.stretch);
        UpdateCursorAtPointer(false);
    }
}

// Ctrl+Alt adds a cue point. Otherwise the marker at the play position decides: with none there,
// one is added, as a chapter if Shift is held; with one there, Shift flips its chapter flag and no
// Shift starts renaming it.
void TrackView::MarkerAtPlayPosition(int mods)
{
    if (mods == (kOption | kCommand)) {
        ViewCommand(kCmdAddCuePoint);
        return;
    }
    if (!m_markers)
        return;
    const int play = m_time.playPosition;
    Marker* marker = m_markers->FindNear(play, true, 0);
    if (!marker) {
        m_markers->Add(play, -1, wxString(), (mods & kShift) != 0);
    } else if (mods & kShift) {
        marker->SetFlags(marker->GetFlags() ^ Marker::kChapter);
        m_markers->Move(marker, marker->GetTime());
    } else {
        BeginMarkerRename(marker);
    }
}

void TrackView::MarksAtPlayPosition(int mods)
{
    // Copied first, because SetMarkIn changes the stored mark while its old value is still needed
    // for the Out mark.
    const int p = m_time.playPosition, mi = m_time.markIn, mo = m_time.markOut;
    if (mods & kShift) {
        if (!(mods & kCommand))
            SetMarkIn(p);
    } else if (mods & kCommand) {
        // With In at 100 and Out at 200, Ctrl at 150 moves Out to 150, while at 50 it sets In to
        // 50 and Out to 100, the former In.
        if (p >= mi) {
            SetMarkOut(p);
        } else {
            SetMarkIn(p);
            SetMarkOut(mi);
        }
    } else if (mi < 0 || mo < 0) {
        SetMarkIn(p);
        SetMarkOut(-1);
    } else if (p > mi) {
        SetMarkOut(p);
    } else if (p < mi) {
        SetMarkIn(p);
        SetMarkOut(mi);
    }
}

void TrackView::CentrePlayPosition()
{
    // The scroll origin counts from the time origin.
    const int64_t target = int64_t(m_time.playPosition) - m_time.timeOrigin - m_time.visibleLength / 2;
    if (target == m_time.scrollOrigin)
        return;
    // Rounds the origin down to a whole minor step. With play at 10000, time origin 0, 3000
    // visible and a step of 200, the target 8500 becomes 8400. The lower bound of 1 keeps the
    // remainder from dividing by zero, and a negative target ends at 0.
    const int64_t step = std::max(1, m_layout.minorStep);
    m_time.scrollOrigin = ClampToInt(std::max<int64_t>(0, target - target % step));
    Layout();
    RefreshTimeline();
}

void TrackView::DigitKey(int digit, int mods)
{
    const bool command = (mods & kCommand) != 0;
    const bool option = (mods & kOption) != 0;
    const bool shift = (mods & kShift) != 0;
    const int play = m_time.playPosition;
    // Ctrl+Alt+digit captures the selection into a group of the clip library, "0" into the
    // favourites; with Shift, region groups and single regions become items of their own.
    if (option && command) {
        // Digits 1 to 9 mean groups 0 to 8; 0 is passed as -1 for the favourites.
        AddSelectionToClipLibrary(digit == 0 ? -1 : digit - 1, shift);
        return;
    }
    if (option) {
        InsertLibraryClip(digit, shift);
        return;
    }
    // Shift+1 then Shift+2 builds 1 and then 12. Nothing happens until Shift is released, when
    // OnKeyUp reads and clears the number.
    if (shift) {
        // Digits stop counting before the number would leave 32 bits.
        if (m_keys.typedNumber <= (INT32_MAX - digit) / 10)
            m_keys.typedNumber = m_keys.typedNumber * 10 + digit;
        return;
    }
    if (!m_markers)
        return;
    // The 0 key stands for the marker with id 10, since it comes after 9 on the keyboard.
    const int id = digit == 0 ? 10 : digit;
    Marker* marker = m_markers->FindById(id);
    // Ctrl+digit removes the marker if it stands exactly at the play position, and otherwise asks
    // for one with that id there.
    if (command) {
        if (marker && marker->GetTime() == play)
            m_markers->Remove(marker);
        else
            m_markers->Add(play, id, wxString(), false);
    } else if (marker) {
        const int time = marker->GetTime();
        ScrollToTime(time, false, true);
        LocateTo(time, false);
    }
}

// Plain digits take a clip from the group, Shift and the favourites leave it there. The next clip
// is first only looked at, and the checks on clip and track run before the second MarkUsed call
// takes it, so a refused insert leaves the library as it was.
void TrackView::InsertLibraryClip(int digit, bool shift)
{
    const bool favourites = digit == 0;
    Clipboard* library = favourites ? (FavoritesHook() ? FavoritesHook()() : nullptr) : Clipboard::Get();
    const int group = favourites ? 0 : digit - 1;
    if (!library)
        return;
    int track = m_time.currentTrack;
    const Track* current = CurrentTrack();
    // A recording track is not inserted into; the clip goes to the track below if there is one.
    if (current && current->IsRecording() && track + 1 < int(m_tracks->size()))
        ++track;
    // A clip that could not be placed is not taken from its group: the track must take it.
    const auto* next = dynamic_cast<const Region*>(library->MarkUsed(group, -1, true));
    if (!next || next->GetLength() == 0 || track < 0 || track >= int(m_tracks->size())
        || (*m_tracks)[size_t(track)]->IsMaster())
        return;
    auto* clip = dynamic_cast<Region*>(library->MarkUsed(group, -1, shift || favourites));
    if (!clip)
        return;
    // Placing may drop the library's reference; the clip stays alive until it is placed.
    N::Ref<Region> held = N::Ref<Region>::Share(clip);
    auto* step = new TrackCommand(this, _("Insert Clip"));
    if (!favourites && !shift)
        step->SetClip(group, clip);
    const int play = m_time.playPosition;
    PlaceClip(step, track, play, clip, true, false);
    // Scrolls to a point past the play position that lies further off as the view zooms out: at a
    // zoom of 0.05 it is 2000 later.
    ScrollToTime(ClampToInt(int64_t(play) + RoundAway(100 / m_layout.zoom)), true, false);
    // Playback restarts at the new clip if the clip is longer than twice the pre-roll. With a
    // pre-roll of 3000, a clip of 10000 placed at 5000 gives PlayFrom(5000, 8000, 15000); one of
    // 6000 or shorter leaves the transport alone.
    if (m_commandCenter && CommandCenter::IsPlayingState(m_commandCenter->GetState())
        && int64_t(clip->GetLength()) > 2 * int64_t(PreRollTime())) {
        m_commandCenter->Stop();
        m_commandCenter->PlayFrom(play, ClampToInt(int64_t(play) + PreRollTime()),
            ClampToInt(int64_t(play) + clip->GetLength()));
    }
}

void TrackView::SelectAllKey(bool option)
{
    if (HasTimeSelection()) {
        // Read before DropTrackFlags, which may change the flag. Pressing the key again therefore
        // turns the all-tracks state off.
        const bool all = !m_time.allSelected;
        DropTrackFlags();
        m_time.allSelected = all;
        m_time.allSelected2 = false;
        m_time.selectedCount = 1;
        PaneView::Refresh(false, nullptr);
        return;
    }
    ClearRegionSelection(true);
    // A link of the current track decides before Alt does: if there is one, just the linked tracks
    // are visited. Without a link Alt takes in every track, and otherwise the current one alone is
    // used.
    const Track::List* link = GetTrackLink(m_time.currentTrack);
    for (int t = 0; t < int(m_tracks->size()); ++t) {
        Track* track = (*m_tracks)[size_t(t)];
        bool visit = t == m_time.currentTrack;
        if (link)
            visit = std::find(link->begin(), link->end(), track) != link->end();
        else if (option)
            visit = true;
        if (!visit)
            continue;
        // A copy, so the loop holds even if selecting a region changes the track's own list.
        const Region::List regions(track->begin(), track->end());
        for (Region* region : regions)
            SelectRegion(region, true, false, false);
    }
    m_time.marksFollowRegions = true;
    MarksFromSelection();
    if (option && m_time.sessionLength >= 1) {
        SelectTrack(0, 0, false, false, false, true);
        // The view clip spans the whole session over all tracks.
        m_clipState.viewClip->SetSpan(0, m_time.sessionLength, 0, 1);
    }
    PaneView::Refresh(false, nullptr);
}

void TrackView::EndOrHomeKey(bool end, int mods)
{
    const bool option = (mods & kOption) != 0;
    // The range runs from the start of the region selected last, or from the play position if none
    // is. This block does not return, so Ctrl+Shift both selects and then moves the play position.
    if (mods & kShift) {
        const int track = option ? -1 : m_time.currentTrack;
        const Region* last = m_selection.empty() ? nullptr : m_selection.back();
        const int from = last ? last->GetStart() : m_time.playPosition;
        if (end)
            SelectRegionsInRange(track, from, INT_MAX, last == nullptr);
        else
            SelectRegionsInRange(track, 0, from, true);
    }
    if (mods & kCommand) {
        LocateTo(end ? m_time.sessionLength : 0, false);
    } else if (mods == 0) {
        // Without modifiers the keys go to the ends of the current track; with no current track
        // both go to 0. Alt alone does nothing.
        const Track* track = CurrentTrack();
        LocateTo(track ? ClampToInt(end ? track->GetEnd() : track->GetStart()) : 0, false);
    }
}

void TrackView::UpOrDownKey(bool up, int mods)
{
    const bool command = (mods & kCommand) != 0;
    const bool shift = (mods & kShift) != 0;
    if (command && shift) {
        m_hit.shiftFlag = false;
        // Closes an open nudge step first, so gain changes and moves are stored as separate steps.
        BeginKeyEdit(kGainKeyEdit);
        const double step = up ? m_layout.gainScale[0] : -m_layout.gainScale[0];
        // The first press picks the region (that call changes no gain) and changes it at once.
        if (m_gesture.dragMode == 0 && !DragGain(m_time.playPosition, step))
            return;
        DragGain(m_time.playPosition, step);
        return;
    }
    if (command) {
        // A move to another track is a step of its own, never part of a gain or nudge step
        // that is still open, and it is stored at once; only a mouse drag's step takes it in.
        EndKeyEdit();
        // After EndKeyEdit an open step can only belong to a mouse drag, and that one must stay
        // open until the drag ends.
        const bool ownStep = m_dragStep == nullptr;
        ChangeTrack(up);
        if (ownStep)
            EndEdit();
    }
    // Ctrl without Shift gets here too, so the track selection steps along after the regions have
    // moved. A target beyond the first or last track is dropped; the selection does not wrap
    // round.
    const int count = int(m_tracks->size());
    const int target = up ? m_time.currentTrack - 1 : m_time.currentTrack + 1;
    if (target >= 0 && target < count)
        SelectTrack(target, mods == kShift ? 4 : 0, false, false, false, true);
}

// The order decides: a time selection comes before selected regions, and Ctrl+Shift with no region
// selected falls through to a nudge. Arrows without Ctrl or Shift go to the main window.
void TrackView::LeftOrRightKey(wxKeyEvent& event, bool right, int mods)
{
    const bool command = (mods & kCommand) != 0;
    const bool shift = (mods & kShift) != 0;
    if (command && HasTimeSelection())
        SlideKey(right, shift);
    else if (command && shift && !m_selection.empty())
        SnapJumpKey(right);
    else if (command)
        NudgeKey(right);
    else if (shift)
        EditPointKey(right, (mods & kOption) != 0);
    else
        ForwardKey(event);
}

// Slides the selected span by its own length. With marks at 1000 and 1500 the step is 500 either
// way.
void TrackView::SlideKey(bool right, bool shift)
{
    const int mi = m_time.markIn, mo = m_time.markOut;
    const int length = mo - mi;
    int delta = length;
    if (!right) {
        // Going left is refused if the current track has a region inside the span. For marks 1000
        // and 1500 the search starts at 1001 with length 498, one short of each mark, so regions
        // that merely touch a mark do not block.
        if (FindRegionAt(m_time.currentTrack, mi + 1, length - 2, nullptr))
            return;
        delta = -length;
    }
    auto* step = new TrackCommand(this, _("Slide"));
    for (int t = int(m_tracks->size()) - 1; t >= 0; --t) {
        if (!IsTrackSelected(t))
            continue;
        // With Shift, tracks other than the current one are edited from the Out mark instead of
        // the In mark.
        const int time = t != m_time.currentTrack && shift ? mo : mi;
        EditSpan(step, t, time, length, delta, true, false);
    }
    // Markers follow only when all tracks are selected. Going left takes out markers, which are
    // kept in the step; the arguments of SetRipple record the direction.
    if (m_time.allSelected && m_markers) {
        if (delta < 0) {
            m_markers->Ripple(mi, mo, true, false, step->GetRemovedMarkers());
            step->SetRipple(mo, mi, false);
        } else {
            m_markers->Ripple(mi, mo, false, false, nullptr);
            step->SetRipple(mi, mo, false);
        }
    }
    PaneView::Refresh(false, nullptr);
    // Store takes over the step; one that changed nothing is deleted here and leaves no entry to
    // undo.
    if (step->HasChanged())
        GetCommandProcessor(true)->Store(step);
    else
        delete step;
}

// Finds the new start of the whole selection, which must not be empty; LeftOrRightKey checks that.
// The sort works on a copy because m_selection keeps the order of selecting, which EndOrHomeKey
// relies on.
void TrackView::SnapJumpKey(bool right)
{
    Region::List sorted(m_selection);
    SortRegionsByStart(sorted);
    const int64_t s = sorted.front()->GetStart();
    const int64_t e = sorted.back()->GetEnd();
    const int64_t length = e - s;
    const int si = ClampToInt(s), ei = ClampToInt(e);
    // A candidate for the end is turned into a start by taking off the length. For a selection
    // from 1000 to 1400, a marker at 2000 and an edge at 1800, going right compares 1600, 2000 and
    // 1400; the nearest, 1400, gives a move of 400.
    int64_t target;
    if (right)
        target = std::min({ int64_t(FindNextMarkerTime(ei, false)) - length, int64_t(FindNextMarkerTime(si, false)),
            int64_t(FindNextEdge(-1, ei, false)) - length });
    else
        target = std::max({ int64_t(FindNextMarkerTime(si, true)), int64_t(FindNextMarkerTime(ei, true)) - length,
            int64_t(FindNextEdge(-1, si, true)) });
    // A search that yields INT_MAX leaves INT_MAX less the length, which fails this test, so
    // nothing moves. A target below 0 is held at 0.
    if (target < int64_t(INT_MAX) - length) {
        int delta = ClampToInt(std::max<int64_t>(target, 0) - s);
        BeginKeyEdit(kMoveKeyEdit);
        DragEdit(HitRegion, delta);
    }
    m_gesture.hoverZone = -1;
}

// Speeds up while the arrow is held. At a zoom of 0.05 the step starts at 20, becomes 40 on the
// 20th press and 120 on the 40th. OnKeyUp sets the count back to 0, and the lower bound of 1 keeps
// a nudge from vanishing at high zoom.
void TrackView::NudgeKey(bool right)
{
    ++m_keys.nudgeCount;
    if (m_keys.nudgeCount == 1) {
        m_keys.nudgeStep = std::max(1, RoundAway(1 / m_layout.zoom));
        ResetSnap();
    } else if (m_keys.nudgeCount == 20) {
        m_keys.nudgeStep *= 2;
    } else if (m_keys.nudgeCount == 40) {
        m_keys.nudgeStep *= 3;
    }
    int delta = right ? m_keys.nudgeStep : -m_keys.nudgeStep;
    BeginKeyEdit(kMoveKeyEdit);
    DragEdit(HitRegion, delta);
}

void TrackView::EditPointKey(bool right, bool option)
{
    const Track* track = CurrentTrack();
    if (!track)
        return;
    int64_t t = m_time.playPosition;
    // In transport states from kCueForward on, the search to the left begins 500 earlier. With
    // play at 10200 a point at 10000 is passed over, so repeated presses are not caught by the
    // point just left.
    if (!right && m_commandCenter && m_commandCenter->GetState() >= CommandCenter::kCueForward)
        t -= 500;
    // If A ends at 1000, without a fade-out, and B starts there, going right picks A and going
    // left picks B, whichever comes first in the track.
    int64_t best = right ? INT64_MAX : INT64_MIN;
    Region* bestRegion = nullptr;
    Region* covering = nullptr;
    for (Region* region : *track) {
        const int64_t start = region->GetStart();
        // The end point is where the fade-out begins: a region from 0 to 1000 with a fade of 300
        // gives 700. A fade as long as the region would fall on its start, so the real end is
        // used.
        const int64_t end = region->GetFadeOut() == region->GetLength() ? region->GetEnd()
                                                                        : region->GetEnd() - region->GetFadeOut();
        // Going right a start takes an equal best only from a later candidate when smaller, an
        // end point when smaller or equal; going left the reverse.
        if (right ? (start > t && start < best) : (start < t && start >= best)) {
            best = start;
            bestRegion = region;
        }
        if (right ? (end > t && end <= best) : (end < t && end > best)) {
            best = end;
            bestRegion = region;
        }
        if (!covering && start < t && end > t)
            covering = region;
    }
    if (!bestRegion)
        return;
    const int candidate = ClampToInt(best);
    const bool coveringSelected
        = covering && std::find(m_selection.begin(), m_selection.end(), covering) != m_selection.end();
    // The first press selects the region under the play position without moving; once it is
    // selected, the next press goes to the edit point.
    if (candidate != m_time.playPosition && covering && !coveringSelected) {
        if (!option)
            ClearRegionSelection(true);
        SelectRegion(covering, true, false, true);
        return;
    }
    if (!option)
        ClearRegionSelection(true);
    SelectRegion(bestRegion, true, false, true);
    ScrollToTime(candidate, false, true);
    LocateTo(candidate, false);
}

// Repeated keys of one kind share a single undo step, which stays open until Ctrl is released. A
// key of the other kind closes it first.
void TrackView::BeginKeyEdit(int kind)
{
    if (m_keys.keyEdit != kind)
        EndKeyEdit();
    m_keys.keyEdit = kind;
}

void TrackView::EndKeyEdit()
{
    // Cleared before EndEdit runs, so a nested call finds nothing to end. With no key edit open it
    // returns before EndEdit, which leaves a mouse drag's step alone.
    const int kind = std::exchange(m_keys.keyEdit, int(kNoKeyEdit));
    if (kind == kNoKeyEdit)
        return;
    EndEdit();
    // A gain key's set-up leaves its mode behind; no gesture runs while a key edits. The next
    // gain key starts afresh, as after Ctrl is released.
    if (kind == kGainKeyEdit) {
        m_gesture.dragMode = 0;
        m_gesture.firstGainStep = true;
    }
}

void TrackView::OnKeyUp(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_SHIFT: {
        m_modifiers &= ~kShift;
        m_hit.shiftFlag = false;
        const wxLongLong now = wxGetLocalTimeMillis();
        // Acts on the number typed with Shift held: 1 goes to the In mark, 2 to the Out mark, and
        // a higher number to the marker with that id. A release sooner than the gap keeps the
        // number for a later one; once acted on, it is cleared even if no such marker exists.
        if (now - m_keys.lastShiftRelease >= kShiftReleaseGap && m_keys.typedNumber > 0) {
            const int typed = std::exchange(m_keys.typedNumber, 0);
            if (typed <= 2) {
                const int mark = typed == 1 ? m_time.markIn : m_time.markOut;
                if (mark >= 0)
                    LocateTo(mark, false);
                m_keys.lastShiftRelease = now;
                return;
            }
            if (Marker* marker = m_markers ? m_markers->FindById(typed) : nullptr)
                LocateTo(marker->GetTime(), false);
        }
        m_keys.lastShiftRelease = now;
        UpdateCursorAtPointer(false);
        event.Skip();
        return;
    }
    case WXK_ALT:
        if (m_gesture.hoverZone == 14 || (m_modifiers & kOption)) {
            m_modifiers &= ~kOption;
            m_gesture.hoverZone = HitTrimEnd;
            UpdateCursorAtPointer(true);
        }
        return;
    case WXK_CONTROL:
        if (m_gesture.hoverZone == 14 || (m_modifiers & kCommand)) {
            m_modifiers &= ~kCommand;
            m_gesture.hoverZone = HitTrimEnd;
            UpdateCursorAtPointer(true);
        }
        // Letting go of Ctrl closes the step that the repeated arrow keys have been filling. The
        // test below also resets a gain set-up that was left without an open key edit.
        EndKeyEdit();
        if (!m_gesture.firstGainStep) {
            m_gesture.firstGainStep = true;
            m_gesture.dragMode = 0;
        }
        FadeOutGainTip();
        event.Skip();
        return;
    case WXK_UP:
    case WXK_DOWN:
        m_gesture.gainStop = false;
        [[fallthrough]];
    case WXK_LEFT:
    case WXK_RIGHT:
        // Ends the speeding up, so the next press starts again with the small step. The layout is
        // brought up to date once here, at the end of the run.
        if (m_keys.nudgeCount != 0) {
            m_keys.nudgeCount = 0;
            Layout();
        }
        ForwardKey(event);
        return;
    default:
        ForwardKey(event);
        return;
    }
}

