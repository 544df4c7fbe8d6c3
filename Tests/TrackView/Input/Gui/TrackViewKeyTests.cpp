// The keyboard map of the track view: synthesised key events through the view's handlers, with
// the frame as the main window recording what is forwarded or sent to it; the keys known by their
// place on the keyboard through GTK and the display.
#include "TrackViewKeyFixture.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Clip.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "TrackView/Commands/TrackCommand.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <thread>

// GDK's X11 window id; declared here, as the X11 headers' Region clashes with the session's.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

using namespace TrackViewTest;

namespace {

// Gives the key tests a common session whose edit points lie at 1000, 2500, 4000 and 6000 ms. Many
// expected positions below are simply the next or previous one of these.
class TrackViewKeys : public TrackViewKeyFixture {
protected:
    // Two tracks; A over 1000..4000 ms on track 0, B over 2500..6000 ms on track 1.
    void TwoRegions()
    {
        AddTrack("One");
        AddTrack("Two");
        CreateKeyView();
        a = Add(0, 1000, 3000);
        b = Add(1, 2500, 3500);
        // Regions are added behind the view's back, so its session length is brought up to date
        // here. Keys that go to the session's end expect 6000.
        view->UpdateSessionLength();
    }

    void Locate(int ms) { view->LocateTo(ms, false); }

    // Set anew by each TwoRegions call. The key table calls it once per row after clearing the
    // tracks, so a pointer kept from an earlier row must not be used.
    Region* a = nullptr;
    Region* b = nullptr;
};

// The wait after a Shift release before the next one acts on a typed number.
void WaitShiftGap() { std::this_thread::sleep_for(std::chrono::milliseconds(320)); }

} // namespace

// With one-key editing off, a letter can do nothing, go on to the main window or act in the view.
// The three groups are tested in turn, and the forwarded keys must arrive once each and in order.
TEST_F(TrackViewKeys, WithoutOneKeyEditingLettersReachTheMainWindowAndOnlyTheViewsOwnKeysAct)
{
    TwoRegions();
    ::OneKeyEdit() = false;
    Locate(2000);

    // "A", "B" and "D" do nothing at all.
    for (int key : { 'A', 'B', 'D' })
        Down(key);
    EXPECT_TRUE(recorder->keys.empty());
    EXPECT_TRUE(recorder->commands.empty());
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    // Still one region: "B" did not split A, though the play position at 2000 lies inside it.
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);

    const std::vector<int> letters { 'C', 'F', 'G', 'M', 'Q', 'R', 'S', 'V', 'W', 'X', 'Y', 'Z', ' ' };
    for (int key : letters)
        Down(key);
    EXPECT_EQ(recorder->keys, letters);
    EXPECT_TRUE(recorder->commands.empty());
    // "M" and "S" were forwarded and must not have acted on the track as well.
    EXPECT_FALSE(Session::GetCurrent()->GetTracks()[0]->IsMuted());
    EXPECT_FALSE(Session::GetCurrent()->GetTracks()[0]->IsSoloed());

    // "I", "O" and "H" act.
    Down('I');
    EXPECT_EQ(view->GetMarkIn(), 2000);
    Locate(3000);
    Down('O');
    EXPECT_EQ(view->GetMarkOut(), 3000);
    // "H" zooms to the selection, so something has to be selected before it.
    view->SelectRegion(a, false, false, false);
    const double zoom = view->GetZoom();
    Down('H');
    EXPECT_NE(view->GetZoom(), zoom);
}

// Every key is pressed twice, once with its command enabled and once with it disabled, to show
// that the update event is asked before anything is sent.
TEST_F(TrackViewKeys, OneKeyCommandsGoToTheParentOnlyWhenTheirUpdateLeavesThemEnabled)
{
    TwoRegions();
    // The frame's answers stand in for the view's own update rules of these commands; the view's
    // history still answers Undo and Redo.
    view->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        if (event.GetId() == wxID_UNDO || event.GetId() == wxID_REDO) {
            event.Skip();
            return;
        }
        const auto found = recorder->enabled.find(event.GetId());
        // A command without an entry counts as enabled; only an explicit false disables it.
        event.Enable(found == recorder->enabled.end() || found->second);
    });
    const struct { int key, modifiers, command; } cases[] = {
        { 'C', 0, 5032 }, { 'F', 0, 6128 }, { 'X', 0, 5031 }, { 'Q', 0, 5149 }, { 'W', 0, 6133 },
        { WXK_INSERT, 0, 6125 }, { 'V', 0, 5033 }, { 'V', wxMOD_SHIFT, 5039 }, { WXK_DELETE, 0, 5038 },
        { WXK_BACK, 0, 5038 },
    };
    for (const auto& c : cases) {
        // Forgets the disabled entry of the case before. Delete and Backspace share 5038, so
        // without this the second of them would find it still disabled.
        recorder->enabled.clear();
        recorder->commands.clear();
        Down(c.key, c.modifiers);
        EXPECT_EQ(recorder->commands, std::vector<int> { c.command }) << c.key;
        recorder->enabled[c.command] = false;
        recorder->commands.clear();
        Down(c.key, c.modifiers);
        EXPECT_TRUE(recorder->commands.empty()) << c.key;
    }
    // Undo is answered by the view's own history: with nothing to undo it is not sent.
    recorder->commands.clear();
    Down('Z');
    // The frame would have allowed it, since its map has no entry for Undo, so the refusal comes
    // from the view's empty history.
    EXPECT_TRUE(recorder->commands.empty());
    // With Shift, Copy is the main window's key; with Ctrl every one-key letter is.
    recorder->keys.clear();
    Down('C', wxMOD_SHIFT);
    Down('Q', wxMOD_CONTROL);
    EXPECT_EQ(recorder->keys, (std::vector<int> { 'C', 'Q' }));
    EXPECT_TRUE(recorder->commands.empty());
}

TEST_F(TrackViewKeys, ViewCommandsOfBumpDuckAndGroupingAndTheKeysThatAlwaysForward)
{
    TwoRegions();
    // The view handles them itself.
    std::vector<int> commands;
    // Only listens: Skip lets each command go on to the handler that carries it out.
    view->Bind(wxEVT_MENU, [&commands](wxCommandEvent& event) {
        commands.push_back(event.GetId());
        event.Skip();
    });
    Down('D', wxMOD_SHIFT);
    Down('D', wxMOD_SHIFT | wxMOD_ALT);
    EXPECT_EQ(commands, (std::vector<int> { 6130, 6129 }));

    // "G" groups two selected regions and ungroups a selection holding a group.
    commands.clear();
    // One region is too few for a group, so "G" stays silent. Selecting B with the same flags adds
    // it to the selection, and the next "G" has its two regions.
    view->SelectRegion(a, false, false, false);
    Down('G');
    EXPECT_TRUE(commands.empty());
    view->SelectRegion(b, false, false, false);
    Down('G');
    // The recorded command alone gives the test no group to work with, so one is put into the
    // session by hand, and taken out again once Ctrl+G has found it.
    N::Ref<RegionGroup> group(new RegionGroup);
    group->GetRegions() = { a, b };
    Session::GetCurrent()->GetRegionGroups().push_back(group);
    Down('G', wxMOD_CONTROL);
    Session::GetCurrent()->GetRegionGroups().clear();
    EXPECT_EQ(commands, (std::vector<int> { 6329, 6330 }));
    // None of these commands may reach the main window, as the view handles them itself.
    EXPECT_TRUE(recorder->commands.empty());

    recorder->keys.clear();
    Down(' ');
    Down(' ', wxMOD_SHIFT);
    Down('K');
    EXPECT_EQ(recorder->keys, (std::vector<int> { ' ', ' ', 'K' }));
}

// The key picks which mark to move from where the play position lies, and keeps In before Out.
// Shift forces the In mark and Ctrl the Out mark.
TEST_F(TrackViewKeys, DollarMarksAtThePlayPosition)
{
    TwoRegions();
    // With marks at 3000 and 5000 and the play position at 1000, In becomes 1000, the old In
    // becomes Out and 5000 is dropped. Ctrl gives the same result, because an Out before the In
    // makes the two change places. A position on a mark changes nothing, and -1 stands for no
    // mark.
    const struct { int markIn, markOut, play, modifiers, wantIn, wantOut; } cases[] = {
        { -1, -1, 2000, 0, 2000, -1 },
        { 1000, 3000, 5000, 0, 1000, 5000 },
        { 3000, 5000, 1000, 0, 1000, 3000 },
        { 3000, 5000, 3000, 0, 3000, 5000 },
        { 1000, 3000, 2000, wxMOD_SHIFT, 2000, 3000 },
        { 1000, 3000, 2000, wxMOD_CONTROL, 1000, 2000 },
        { 3000, 5000, 1000, wxMOD_CONTROL, 1000, 3000 },
    };
    for (const auto& c : cases) {
        view->SetMarkIn(c.markIn);
        view->SetMarkOut(c.markOut);
        Locate(c.play);
        Down('$', c.modifiers);
        EXPECT_EQ(view->GetMarkIn(), c.wantIn) << c.markIn << " " << c.markOut << " " << c.play;
        EXPECT_EQ(view->GetMarkOut(), c.wantOut) << c.markIn << " " << c.markOut << " " << c.play;
    }
    EXPECT_TRUE(recorder->keys.empty());
}

TEST_F(TrackViewKeys, DigitsJumpToMarkersAndCtrlDigitsAddOrRemoveThem)
{
    TwoRegions();
    Markers* markers = Markers::Get();
    markers->Add(5000, 5, "Five", false);
    // Starts away from the marker, so the jump to 5000 can be seen.
    Locate(0);
    Down('5');
    EXPECT_EQ(view->GetPlayPosition(), 5000);

    // At the marker's time Ctrl+5 removes it; elsewhere it adds marker 5 at the play position.
    Down('5', wxMOD_CONTROL);
    // The jump above left the play position exactly on the marker, which is what makes Ctrl+5 a
    // removal.
    EXPECT_EQ(markers->FindById(5), nullptr);
    Locate(2000);
    Down('5', wxMOD_CONTROL);
    ASSERT_NE(markers->FindById(5), nullptr);
    EXPECT_EQ(markers->FindById(5)->GetTime(), 2000);
    // "0" is marker 10.
    Down('0', wxMOD_CONTROL);
    // Marker 5 already stands at 2000, and marker 10 is added there all the same: only a marker
    // with the same number counts for the toggle.
    ASSERT_NE(markers->FindById(10), nullptr);
    Locate(0);
    Down('0');
    EXPECT_EQ(view->GetPlayPosition(), 2000);
}

// Digits typed under Shift build up one number, and releasing Shift acts on it: 1 is the In mark,
// 2 the Out mark, and 12 here a marker's number.
TEST_F(TrackViewKeys, ShiftDigitsLocateOnReleaseButNotSoonAfterThePreviousRelease)
{
    TwoRegions();
    view->SetMarkIn(1500);
    view->SetMarkOut(3500);
    Markers::Get()->Add(7000, 12, "Twelve", false);
    // One complete gesture: Shift goes down, the digits follow with Shift held, and the release
    // comes last, as that is what triggers the jump.
    const auto typeWithShift = [&](const std::vector<int>& digits) {
        Down(WXK_SHIFT, wxMOD_SHIFT);
        for (int digit : digits)
            Down(digit, wxMOD_SHIFT);
        Up(WXK_SHIFT);
    };

    // Also needed before the first gesture, so that its release is not taken for one that closely
    // follows another.
    WaitShiftGap();
    typeWithShift({ '1' });
    EXPECT_EQ(view->GetPlayPosition(), 1500);
    WaitShiftGap();
    typeWithShift({ '2' });
    EXPECT_EQ(view->GetPlayPosition(), 3500);
    WaitShiftGap();
    // Each digit multiplies the number by ten and adds itself, 1 * 10 + 2 = 12, so neither mark is
    // used.
    typeWithShift({ '1', '2' });
    EXPECT_EQ(view->GetPlayPosition(), 7000);
    // A jump uses the number up, and the next gesture starts from zero.
    EXPECT_EQ(view->GetTypedNumber(), 0);

    // Straight after the previous release the number is left alone.
    typeWithShift({ '1' });
    EXPECT_EQ(view->GetPlayPosition(), 7000);
    // The digit is kept although nothing moved. The later release, with no further digit typed,
    // then finds the 1 and goes to the In mark.
    EXPECT_EQ(view->GetTypedNumber(), 1);
    WaitShiftGap();
    Up(WXK_SHIFT);
    EXPECT_EQ(view->GetPlayPosition(), 1500);

    // A long number stops growing before it would leave 32 bits.
    Down(WXK_SHIFT, wxMOD_SHIFT);
    for (int n = 0; n < 12; ++n)
        Down('9', wxMOD_SHIFT);
    // Nine of the twelve presses count. A tenth 9 would give 9,999,999,999, more than an int
    // holds, so the last three are ignored.
    EXPECT_EQ(view->GetTypedNumber(), 999999999);
}

// Covers the clip's target track, its place, the name of the step, and the count of used clips,
// which has to follow Undo.
TEST_F(TrackViewKeys, AltDigitInsertsTheNextClipOfTheGroupAsOneUndoableStep)
{
    TwoRegions();
    Clipboard* library = Clipboard::Get();
    library->Reset();
    AudioFile* file = WriteWav("jingle.wav", 2000);
    file->AddRef();
    AudioPool::Get()->AppendFile(file);
    N::Ref<Region> jingle(new Region(0, file, 0));
    jingle->SetName(UString("Jingle"));
    // Groups count from zero while the keys count from one: group 2 here is the one Alt+3 takes
    // from.
    ASSERT_GE(library->Paste(jingle.get(), 2, -1, false), -1);
    Clipboard::Group* group = library->GetGroup(2);
    ASSERT_NE(group, nullptr);

    // The current track is armed and not the last: the clip goes to the track below.
    Session::GetCurrent()->GetTracks()[0]->SetArmed(true);
    // 8000 is past B's end at 6000, so the inserted clip overlaps nothing and B stays as it is.
    Locate(8000);
    Down('3', wxMOD_ALT);
    const Track* below = Session::GetCurrent()->GetTracks()[1];
    ASSERT_EQ(below->size(), 2u);
    const Region* placed = nullptr;
    // The list's order is not relied on; the new region is simply the one that isn't B.
    for (const Region* region : *below)
        if (region != b)
            placed = region;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetStart(), 8000);
    EXPECT_EQ(placed->GetLength(), 2000);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
    EXPECT_EQ(group->GetUsed(), 1);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(static_cast<TrackView::TrackCommand*>(History()->GetCommands().GetFirst()->GetData())->GetStepName(), "Insert Clip");

    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(below->size(), 1u);
    // Undo gives the clip back to its group, so the same clip would be the next one offered again.
    EXPECT_EQ(group->GetUsed(), 0);

    // An empty group gives nothing.
    Down('4', wxMOD_ALT);
    // The undone step stays in the history for Redo, which is why the count is still one. That
    // nothing was inserted shows in the size of the track.
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(below->size(), 1u);
}

TEST_F(TrackViewKeys, CtrlLeftClosesAnEmptyMarkedRangeAndLeavesARangeWithMaterial)
{
    AddTrack("One");
    CreateKeyView();
    Region* first = Add(0, 0, 2000);
    Region* second = Add(0, 5000, 2000);
    view->UpdateSessionLength();
    // The key works on the current track, so one has to be chosen first.
    view->SelectTrack(0, 0, false, false, false, false);

    // The range from 1000 to 5000 takes in the last second of the first region. That is material,
    // so nothing may move.
    view->SetMarkIn(1000);
    view->SetMarkOut(5000);
    Down(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(second->GetStart(), 5000);

    // Now the range starts where the first region ends and holds nothing. Closing its 3000 ms
    // takes the second region from 5000 to 2000.
    view->SetMarkIn(2000);
    Down(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_EQ(first->GetStart(), 0);
    EXPECT_EQ(second->GetStart(), 2000);
    ASSERT_EQ(Steps(), 1u);
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(second->GetStart(), 5000);
    EXPECT_EQ(first->GetLength(), 2000);
}

// Repeats while Ctrl is held are one edit. Releasing the arrow ends only the speeding up, and
// releasing Ctrl stores the step.
TEST_F(TrackViewKeys, HeldCtrlRightNudgesOnePixelPerRepeatFasterFromTheTwentiethAndFortieth)
{
    AddTrack("One");
    CreateKeyView();
    Region* region = Add(0, 10000, 2000);
    view->UpdateSessionLength();
    view->SelectRegion(region, false, false, false);
    // The milliseconds of one pixel, rounded to a whole number, since starts are whole
    // milliseconds.
    const int pixel = int(std::lround(1 / view->GetZoom()));

    int expected = 10000;
    for (int n = 1; n <= 45; ++n) {
        Down(WXK_RIGHT, wxMOD_CONTROL);
        // Over 45 repeats this adds 19 * 1 + 20 * 2 + 6 * 6 = 95 pixels.
        expected += pixel * (n >= 40 ? 6 : n >= 20 ? 2 : 1);
        // Stops at the first wrong repeat, since the starts add up and each later one would be
        // wrong too.
        ASSERT_EQ(region->GetStart(), expected) << "repeat " << n;
    }
    Up(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_EQ(view->GetNudgeCount(), 0);
    Up(WXK_CONTROL);
    // The 45 moves make a single step, so one Undo goes all the way back to 10000.
    ASSERT_EQ(Steps(), 1u);
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(region->GetStart(), 10000);
}

// The first press only selects and leaves the play position alone. Once the region is selected,
// the same key jumps to its end point and Shift+Left to its start.
TEST_F(TrackViewKeys, ShiftRightSelectsTheRegionUnderThePlayPositionThenJumpsToItsEditPoint)
{
    TwoRegions();
    a->SetFadeOut(500);
    view->SelectTrack(0, 0, false, false, false, false);
    Locate(2000);
    Down(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { a });
    EXPECT_EQ(view->GetPlayPosition(), 2000);
    // The end point lies before the fade-out.
    Down(WXK_RIGHT, wxMOD_SHIFT);
    // 4000 less the fade-out of 500.
    EXPECT_EQ(view->GetPlayPosition(), 3500);
    Down(WXK_LEFT, wxMOD_SHIFT);
    // A has no fade-in here, so the point is its plain start.
    EXPECT_EQ(view->GetPlayPosition(), 1000);
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { a });
}

TEST_F(TrackViewKeys, ReturnRenamesTheLastSelectedRegionAndEscapeClearsMarksSelectionAndHover)
{
    TwoRegions();
    view->SetObjectName(a, UString("First"));
    view->SetObjectName(b, UString("Second"));
    // B is selected before A although A comes first in the session, so the editor's text tells
    // selection order from track order.
    view->SelectRegion(b, false, false, false);
    view->SelectRegion(a, false, false, false);
    Down(WXK_RETURN);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), "First");
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kRegionEditor);
    // Closed before Escape is tried, so that the checks below start without an inline edit open.
    Editor()->Close();

    view->SetMarkIn(1000);
    view->SetMarkOut(2000);
    // Gives Escape a hover to clear, as no pointer moves in this test; -1 is the zone for none.
    view->SetHover(0, a, nullptr);
    Down(WXK_ESCAPE);
    EXPECT_EQ(view->GetMarkIn(), -1);
    EXPECT_EQ(view->GetMarkOut(), -1);
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    EXPECT_EQ(view->GetHoverZone(), -1);
    EXPECT_EQ(view->GetHoveredRegion(), nullptr);
}

// All the keys act at the same play position. With no marker there, Ctrl+Return adds one;
// afterwards keypad Enter with Shift switches its chapter state, and without Shift it opens the
// name editor.
TEST_F(TrackViewKeys, CtrlEnterAddsAMarkerAndOnAMarkerRenamesItOrTogglesItsChapter)
{
    TwoRegions();
    Locate(2500);
    Down(WXK_RETURN, wxMOD_CONTROL);
    Marker* marker = Markers::Get()->FindNear(2500, true, 0);
    ASSERT_NE(marker, nullptr);
    // The state before the toggle, so that the next check shows a real change.
    EXPECT_FALSE(marker->IsChapter());
    Down(WXK_NUMPAD_ENTER, wxMOD_SHIFT);
    EXPECT_TRUE(marker->IsChapter());
    Down(WXK_NUMPAD_ENTER);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), marker->GetName().ToWxString());
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kMarkerEditor);
    EXPECT_EQ(view->GetSelectedMarker(), marker);
}

TEST_F(TrackViewKeys, LosingTheFocusClearsTheShiftFlagAndTheHoverAndTheColourTarget)
{
    TwoRegions();
    std::vector<N::Element*> targets;
    // The hook is shared by all views and holds a reference to the local list, so it is set back
    // to null before the list goes away.
    TrackView::ColourTargetHook() = [&](N::Element* element) { targets.push_back(element); };
    Down(WXK_SHIFT, wxMOD_SHIFT);
    EXPECT_TRUE(view->GetShiftFlag());
    view->SetHover(0, a, nullptr);

    wxFocusEvent lost(wxEVT_KILL_FOCUS, view->GetId());
    Send(lost);
    EXPECT_FALSE(view->GetShiftFlag());
    EXPECT_EQ(view->GetHoverZone(), -1);
    // Following the play position is on after the focus has gone.
    EXPECT_TRUE(view->GetFollowPlay());
    wxFocusEvent gained(wxEVT_SET_FOCUS, view->GetId());
    Send(gained);
    TrackView::ColourTargetHook() = nullptr;
    // Losing the focus reports null, and gaining it reports the view's selection, in that order
    // and nothing else.
    EXPECT_EQ(targets, (std::vector<N::Element*> { nullptr, view->GetSelectionCollection() }));

    // A nudge whose Ctrl release goes to another window ends with the focus.
    view->SelectRegion(a, false, false, false);
    Down(WXK_RIGHT, wxMOD_CONTROL);
    // The region has moved, but with Ctrl still down the step is pending and not yet in the
    // history.
    EXPECT_EQ(Steps(), 0u);
    // No release of Ctrl will arrive in this window any more, so the loss of focus must store the
    // pending step and reset the repeat count.
    Send(lost);
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(view->GetPendingCommand(), nullptr);
    EXPECT_EQ(view->GetNudgeCount(), 0);
}

// The other tests hand key events straight to the view's handlers. These go through GTK, where a
// key is known by its place before it becomes a character.
TEST_F(TrackViewKeys, KeysKnownByTheirPlaceActThroughTheToolkit)
{
    TwoRegions();
    Locate(0);
    view->SetFocus();
    // The xdotool key below goes to the focused window, so the focus has to have arrived before
    // any key is sent.
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == view; }));

    // The "]" key shows the markers pane whatever character it gives.
    SyntheticKeys::Tap(frame, GDK_KEY_bracketright);
    // The same bracket given as a character to the view's handler is the previous edit point
    // instead; here its place on the keyboard decides.
    EXPECT_EQ(recorder->commands, std::vector<int> { 6148 });

    // The "=" key from the display jumps to the next edit point.
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle())));
    // The window is focused and the key sent in one xdotool command. --sync makes it wait for the
    // focus, and a result other than 0 ends the test.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(window) + " key equal").c_str()), 0);
    // The key comes back through the display's event queue, so the position changes some time
    // after the command has ended and has to be waited for.
    EXPECT_TRUE(WaitFor([&] { return view->GetPlayPosition() == 1000; }));
    // Keypad "=" as well.
    SyntheticKeys::Tap(frame, GDK_KEY_KP_Equal);
    // The next edit point after 1000 is B's start, although it lies on the other track.
    EXPECT_EQ(view->GetPlayPosition(), 2500);
}

TEST_F(TrackViewKeys, TrackKeysMuteSoloAndMoveBetweenTracks)
{
    TwoRegions();
    Track* one = Session::GetCurrent()->GetTracks()[0];
    view->SelectTrack(0, 0, false, false, false, false);
    Down('M');
    EXPECT_TRUE(one->IsMuted());
    // Shift makes the key switch off instead of on, for mute and solo alike.
    Down('M', wxMOD_SHIFT);
    EXPECT_FALSE(one->IsMuted());
    Down('S');
    EXPECT_TRUE(one->IsSoloed());
    Down('S', wxMOD_SHIFT);
    EXPECT_FALSE(one->IsSoloed());

    // Ctrl+M mutes the selected regions, not the track.
    view->SelectRegion(a, false, false, false);
    Down('M', wxMOD_CONTROL);
    EXPECT_TRUE(a->IsMuted());
    EXPECT_FALSE(one->IsMuted());

    Down(WXK_DOWN);
    EXPECT_EQ(view->GetCurrentTrack(), 1);
    // There is no third track: another press on the last one stays there and doesn't wrap round to
    // the first.
    Down(WXK_DOWN);
    EXPECT_EQ(view->GetCurrentTrack(), 1);
    Down(WXK_UP);
    EXPECT_EQ(view->GetCurrentTrack(), 0);
    // Ctrl+Down takes the selected regions along to the track below.
    Down(WXK_DOWN, wxMOD_CONTROL);
    EXPECT_EQ(a->GetTrack(), 1);
    EXPECT_EQ(view->GetCurrentTrack(), 1);
}

// Releasing the arrow stops the stepping but stores nothing. The presses become one step when Ctrl
// comes up, even with Shift still held.
TEST_F(TrackViewKeys, CtrlShiftUpAndDownStepTheGainUntilCtrlIsReleased)
{
    TwoRegions();
    view->SelectTrack(0, 0, false, false, false, false);
    Locate(2000);
    const double gain = a->GetGain();
    for (int n = 0; n < 4; ++n)
        Down(WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_GT(a->GetGain(), gain);
    // The tip with the gain is there while the edit is open and gone once it is stored.
    EXPECT_NE(view->GetGainTip(), nullptr);
    Up(WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(view->GetGainStop());
    EXPECT_EQ(Steps(), 0u);
    Up(WXK_CONTROL, wxMOD_SHIFT);
    EXPECT_EQ(Steps(), 1u);
    // The gain steps run as a drag inside the view, so the mode has to be back at 0 afterwards.
    EXPECT_EQ(view->GetDragMode(), 0);
    EXPECT_EQ(view->GetGainTip(), nullptr);
    ASSERT_TRUE(History()->Undo());
    // All four presses were one step, so a single Undo restores the first value.
    EXPECT_DOUBLE_EQ(a->GetGain(), gain);
}

// Different edits under one held Ctrl must not flow into each other. Each new kind first stores
// the one before it, so three separately named steps result without any release of Ctrl.
TEST_F(TrackViewKeys, AGainStepANudgeAndAMoveToAnotherTrackUnderOneCtrlAreThreeNamedSteps)
{
    TwoRegions();
    view->SelectTrack(0, 0, false, false, false, false);
    Locate(2000);
    const auto name = [this](size_t index) {
        auto* node = History()->GetCommands().Item(index);
        // An index past the end gives an empty name, so a missing step fails the comparison
        // instead of ending the program.
        return node ? static_cast<wxCommand*>(node->GetData())->GetName() : wxString();
    };
    // Ctrl stays down throughout: each kind of edit still closes the one before it.
    Down(WXK_CONTROL, wxMOD_CONTROL);
    Down(WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT);
    Up(WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT);
    // Kept for the end of the test, where the first gain step must still be in force.
    const double raised = a->GetGain();
    EXPECT_GT(raised, 0) << "the first press changes the gain";
    Down(WXK_RIGHT, wxMOD_CONTROL);
    Up(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_GT(a->GetStart(), 1000);
    Down(WXK_DOWN, wxMOD_CONTROL);
    EXPECT_EQ(a->GetTrack(), 1);
    ASSERT_EQ(Steps(), 3u);
    const wxString region = a->GetName().ToWxString();
    EXPECT_EQ(name(0), "Change gain: " + region);
    EXPECT_EQ(name(1), "Move: " + region);
    // The moved region overlaps B on its new track, which makes room: the step holds both.
    EXPECT_EQ(name(2), "Change track: " + b->GetName().ToWxString() + ", ...");
    // The menu label carries the shortcut after a tab, and only the part before it is compared.
    EXPECT_EQ(History()->GetUndoMenuLabel().BeforeFirst('\t'), "&Undo " + name(2));
    // A later edit never joins the stored move.
    Down(WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT);
    Up(WXK_CONTROL, 0);
    // The fourth step appears only with the release of Ctrl, which ends the gain edit.
    EXPECT_EQ(Steps(), 4u);
    // The first Undo takes back the last gain change and the second the change of track. The nudge
    // and the first gain step stay, so A is on track 0 again with its raised gain.
    ASSERT_TRUE(History()->Undo());
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(a->GetTrack(), 0);
    EXPECT_DOUBLE_EQ(a->GetGain(), raised);
}

// Home and End follow the current track, here B's, while the edit point keys stop at points of
// both tracks: from 0, Tab finds A's start at 1000.
TEST_F(TrackViewKeys, HomeEndAndTheEditPointKeysLocate)
{
    TwoRegions();
    view->SelectTrack(1, 0, false, false, false, false);
    const struct { int key, modifiers, from, to; } cases[] = {
        { WXK_END, 0, 0, 6000 },
        { WXK_HOME, 0, 0, 2500 },
        { WXK_END, wxMOD_CONTROL, 0, 6000 },
        { WXK_HOME, wxMOD_CONTROL, 5000, 0 },
        { WXK_TAB, 0, 0, 1000 },
        { WXK_TAB, wxMOD_SHIFT, 3000, 2500 },
        { '[', 0, 1000, 2500 },
        { ']', 0, 2500, 1000 },
        { WXK_PAGEDOWN, 0, 2500, 4000 },
        { WXK_PAGEUP, 0, 4000, 2500 },
        { '+', 0, 4000, 2500 },
    };
    for (const auto& c : cases) {
        Locate(c.from);
        Down(c.key, c.modifiers);
        EXPECT_EQ(view->GetPlayPosition(), c.to) << c.key << " " << c.modifiers << " from " << c.from;
    }
    // Shift+End selects from the play position on, Shift+Home up to it.
    Locate(3000);
    // Both regions reach past 3000, and Alt takes in every track, so both are selected.
    Down(WXK_END, wxMOD_SHIFT | wxMOD_ALT);
    EXPECT_EQ(view->GetSelectedRegions().size(), 2u);
    view->ClearRegionSelection(false);
    Locate(2000);
    Down(WXK_HOME, wxMOD_SHIFT);
    // Without Alt only the current track counts, and there B starts at 2500, after the play
    // position. With Alt, A on the other track is found.
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    Down(WXK_HOME, wxMOD_SHIFT | wxMOD_ALT);
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { a });
}

// Without marks the key selects regions. With a marked range it switches a flag for all tracks
// instead and selects no region at all.
TEST_F(TrackViewKeys, SelectAllTakesTheCurrentTrackOrEveryTrackAndTogglesAllTracksInARange)
{
    TwoRegions();
    view->SelectTrack(0, 0, false, false, false, false);
    Down('A');
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { a });
    Down('A', wxMOD_ALT);
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { a });
    // Ctrl together with Alt widens the selection to every track; Alt alone stayed on the current
    // one.
    Down('A', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(view->GetSelectedRegions().size(), 2u);
    EXPECT_TRUE(view->GetMarksFollowRegions());
    // The view clip spans the session over all tracks.
    const Clip* clip = view->GetViewClip();
    EXPECT_TRUE(clip->IsBlock());
    EXPECT_EQ(clip->GetStart(), 0);
    EXPECT_EQ(clip->GetLength(), view->GetSessionLength());
    EXPECT_EQ(clip->GetMode(), 1);
    EXPECT_EQ(clip->GetTrack(), 0);

    view->ClearRegionSelection(false);
    view->SetMarkIn(1000);
    view->SetMarkOut(2000);
    // The flag must be off first, as the key toggles it.
    ASSERT_FALSE(view->AreAllTracksSelected());
    Down('A');
    EXPECT_TRUE(view->AreAllTracksSelected());
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    Down('A', wxMOD_CONTROL);
    EXPECT_FALSE(view->AreAllTracksSelected());
}

// Modifier keys change the view's state as they go down and up, without any pointer movement. The
// second argument holds the modifiers in force, so a release is sent without its own.
TEST_F(TrackViewKeys, ModifierKeysSetTheShiftFlagAndTurnARightEdgeIntoAStretch)
{
    TwoRegions();
    Down(WXK_SHIFT, wxMOD_SHIFT);
    EXPECT_TRUE(view->GetShiftFlag());
    EXPECT_EQ(view->GetModifiers(), wxMOD_SHIFT);
    Up(WXK_SHIFT);
    EXPECT_FALSE(view->GetShiftFlag());
    EXPECT_EQ(view->GetModifiers(), 0);
    // Shift sets the flag only on its own; together with Ctrl it leaves it off.
    Down(WXK_SHIFT, wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_FALSE(view->GetShiftFlag());
    Up(WXK_SHIFT);

    view->SetHover(HitTrimEnd, a, nullptr);
    Down(WXK_ALT, wxMOD_ALT);
    // Alt alone leaves the zone as it is. Only with Ctrl added does the hovered right edge turn
    // into zone 14, and letting go of Ctrl takes that back.
    EXPECT_EQ(view->GetHoverZone(), HitTrimEnd);
    Down(WXK_CONTROL, wxMOD_ALT | wxMOD_CONTROL);
    EXPECT_EQ(view->GetModifiers(), wxMOD_ALT | wxMOD_CONTROL);
    EXPECT_EQ(view->GetHoverZone(), 14);
    Up(WXK_CONTROL, wxMOD_ALT);
    EXPECT_EQ(view->GetModifiers(), wxMOD_ALT);
    EXPECT_NE(view->GetHoverZone(), 14);
    Up(WXK_ALT);
    EXPECT_EQ(view->GetModifiers(), 0);
}

// The jump moves the whole selection so that one of its ends meets a point, which is why some
// candidates are reduced by the region's length.
TEST_F(TrackViewKeys, CtrlShiftRightJumpsTheSelectionToTheNextSnapPoint)
{
    TwoRegions();
    Markers::Get()->Add(9000, -1, "Next", false);
    Locate(0);
    view->SelectRegion(a, false, false, false);
    // The nearest of: the marker after the end (less the length), B's end after A's end (less
    // the length), a marker after the start.
    Down(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
    Up(WXK_CONTROL, wxMOD_SHIFT);
    // The candidates are 9000 - 3000 = 6000, B's end at 6000 - 3000 = 3000, and the marker itself
    // at 9000. The nearest is 3000, where A ends together with B.
    EXPECT_EQ(a->GetStart(), 3000);
    EXPECT_EQ(view->GetHoverZone(), -1);
    EXPECT_EQ(Steps(), 1u);
    Down(WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT);
    Up(WXK_CONTROL, wxMOD_SHIFT);
    // Going back from 3000, the nearest point is B's start.
    EXPECT_EQ(a->GetStart(), 2500);
}

// The marks set the distance as well as the range: 1000 - 500 = 500 ms, by which both regions and
// the later marker move.
TEST_F(TrackViewKeys, CtrlRightSlidesEveryTrackWithTheAllTracksFlagAndTheMarkersRipple)
{
    TwoRegions();
    Marker* marker = Markers::Get()->Add(5000, -1, "Later", false);
    view->SetMarkIn(500);
    view->SetMarkOut(1000);
    view->SelectTrack(0, 0, false, false, false, false);
    // With marks set this turns on the flag for all tracks, without which Ctrl+Right would not
    // reach B on track 1.
    Down('A');
    ASSERT_TRUE(view->AreAllTracksSelected());
    Down(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_EQ(a->GetStart(), 1500);
    EXPECT_EQ(b->GetStart(), 3000);
    EXPECT_EQ(marker->GetTime(), 5500);
    // Stored at once, without a release of Ctrl, and the marker belongs to the same step, so one
    // Undo puts it back too.
    ASSERT_EQ(Steps(), 1u);
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(a->GetStart(), 1000);
    EXPECT_EQ(b->GetStart(), 2500);
    EXPECT_EQ(marker->GetTime(), 5000);
}

TEST_F(TrackViewKeys, AltZeroTakesFromTheFavouritesWithoutUsingThemUp)
{
    TwoRegions();
    // With no favourites installed the key does nothing and stores no step.
    Down('0', wxMOD_ALT);
    EXPECT_EQ(Steps(), 0u);

    N::Ref<Clipboard> favourites(new Clipboard(1));
    AudioFile* file = WriteWav("fav.wav", 1000);
    file->AddRef();
    AudioPool::Get()->AppendFile(file);
    N::Ref<Region> item(new Region(0, file, 0));
    ASSERT_GE(favourites->Paste(item.get(), 0, -1, false), -1);
    TrackView::FavoritesHook() = [&] { return favourites.get(); };
    view->SelectTrack(0, 0, false, false, false, false);
    Locate(9000);
    Down('0', wxMOD_ALT);
    // The hook refers to the local favourites, so it is removed as soon as the key has been
    // handled.
    TrackView::FavoritesHook() = nullptr;
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 2u);
    // Unlike a clip from a numbered group, a favourite isn't counted as used and can be taken
    // again.
    EXPECT_EQ(favourites->GetGroup(0)->GetUsed(), 0);
}

// A long clip inserted while playing restarts playback for its first part only. The limit is twice
// the pre-roll: 2 * 3000 = 6000 still plays on undisturbed, 6001 restarts.
TEST_F(TrackViewKeys, AltDigitWhilePlayingALongClipPlaysItsStartFromThePosition)
{
    // The engine gets test streams, so the test needs no sound device. The factory is global and
    // is set back at the end, after the hub has gone.
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    PreRollTime() = 3000;
    TwoRegions();
    hub->OpenAudio(wxString(), false);
    Clipboard* library = Clipboard::Get();
    library->Reset();
    const struct { int length; bool restarts; } cases[] = { { 6000, false }, { 6001, true } };
    int at = 10000;
    view->SelectTrack(0, 0, false, false, false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        AudioFile* file = WriteWav(("item" + std::to_string(c.length) + ".wav").c_str(), c.length);
        file->AddRef();
        AudioPool::Get()->AppendFile(file);
        N::Ref<Region> item(new Region(0, file, 0));
        // Both clips go into group 0. The first has been used by the time the second is added, so
        // Alt+1 takes the new one in each round.
        ASSERT_GE(library->Paste(item.get(), 0, -1, false), -1);
        ASSERT_TRUE(hub->PlayFrom(at, -1, -1));
        ASSERT_EQ(hub->GetState(), CommandCenter::kPlaying);
        Locate(at);
        // Noted before the key, so the short clip's case can show that playback was left as it
        // was.
        const int stopAt = hub->GetStopAt();
        Down('1', wxMOD_ALT);
        EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
        if (c.restarts) {
            // For the second clip, inserted at 30000, playback stops at 33000 and the punch-in
            // lies at its end, 36001.
            EXPECT_EQ(hub->GetStopAt(), at + 3000);
            EXPECT_EQ(hub->GetPunchIn(), at + c.length);
        } else {
            EXPECT_EQ(hub->GetStopAt(), stopAt);
        }
        hub->Stop();
        // Far enough on that the next clip doesn't overlap the one just inserted.
        at += 20000;
    }
    // A and the two inserted clips.
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 3u);
    hub.reset();
    AudioEngine::SetStreamFactory(nullptr);
}

namespace {

// What a key changed in the view and the session, as "name=value" for each field that changed,
// in a fixed order: the play position, the marks, the current track, the zoom and the track
// height (as "+" or "-"), the scroll origin (moved or not), the selected count, the regions of
// the first track, region A's track, start and gain, the first track's mute and solo, a marker
// at the play position (the marks add one), and what reached the main window (keys as "fwd",
// commands as "cmd").
struct KeyState {
    // Plain copies of the values, so a state taken before the key isn't changed by it. A field is
    // compared only if Changes has a line for it.
    int play, in, out, track;
    double zoom;
    int height, origin;
    size_t selected, regions;
    int aTrack, aStart;
    double aGain;
    bool mute, solo, marker;
};

// Builds the text a table row is compared with. Since unchanged fields leave no trace, an
// unexpected side effect makes the text differ as surely as a missing one.
std::string Changes(const KeyState& a, const KeyState& b, const std::vector<int>& keys, const std::vector<int>& commands)
{
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
    // Gives the new value only. A play position going from 2000 to 2500 becomes "play=2500".
    auto num = [&](const char* name, int x, int y) {
        if (x != y)
            add(std::string(name) + "=" + std::to_string(y));
    };
    num("play", a.play, b.play);
    num("in", a.in, b.in);
    num("out", a.out, b.out);
    num("track", a.track, b.track);
    // Exact comparison is right here: a zoom that nobody touched is the very same number. Only the
    // direction is told, so the rows don't depend on the size of a step.
    if (a.zoom != b.zoom)
        add(b.zoom > a.zoom ? "zoom+" : "zoom-");
    if (a.height != b.height)
        add(b.height > a.height ? "height+" : "height-");
    if (a.origin != b.origin)
        add("scrolled");
    num("selected", int(a.selected), int(b.selected));
    num("regions", int(a.regions), int(b.regions));
    num("a.track", a.aTrack, b.aTrack);
    if (a.aStart != b.aStart)
        add(b.aStart > a.aStart ? "a.later" : "a.earlier");
    if (a.aGain != b.aGain)
        add(b.aGain > a.aGain ? "a.louder" : "a.softer");
    if (a.mute != b.mute)
        add(b.mute ? "muted" : "unmuted");
    if (a.solo != b.solo)
        add(b.solo ? "soloed" : "unsoloed");
    if (a.marker != b.marker)
        add("marker");
    // These lists are no differences between the states: they hold what arrived since they were
    // last cleared, so the caller empties them before the key.
    for (int key : keys)
        add("fwd=" + std::to_string(key));
    for (int command : commands)
        add("cmd=" + std::to_string(command));
    // Empty when nothing changed, which is what a row with "" expects.
    return text;
}

} // namespace

// Each row of the keyboard map through the real view's handlers, on a fresh two-track view:
// A over 1000..4000 ms on track 0 (the current track), B over 2500..6000 ms on track 1, one-key
// editing on, the play position and A's selection as the row sets them.
TEST_F(TrackViewKeys, TheKeyTable)
{
    constexpr int none = 0, shift = wxMOD_SHIFT, ctrl = wxMOD_CONTROL, alt = wxMOD_ALT;
    // A row expects the whole text, in the order in which Changes builds it. Muting a region isn't
    // among the fields, so the row for Ctrl+M expects nothing: it shows that the track itself
    // wasn't muted. Setting a mark adds "marker", because a marker then stands at the play
    // position.
    const struct {
        const char* name;
        int key, modifiers, play;
        bool selectA;
        const char* changes;
    } rows[] = {
        { "Backspace: Clear", WXK_BACK, none, 2000, true, "cmd=5038" },
        { "Shift+Backspace: the main window's", WXK_BACK, shift, 2000, false, "fwd=8" },
        { "Delete: Clear", WXK_DELETE, none, 2000, true, "cmd=5038" },
        { "Tab: next edit point", WXK_TAB, none, 2000, false, "play=2500" },
        { "Shift+Tab: previous edit point", WXK_TAB, shift, 2000, false, "play=1000" },
        { "Ctrl+Return: marker at the play position", WXK_RETURN, ctrl, 2000, false, "marker" },
        { "Keypad Enter: marker", WXK_NUMPAD_ENTER, none, 2000, false, "marker" },
        { "Escape: marks and selection cleared", WXK_ESCAPE, none, 2000, true, "selected=0" },
        { "Space: the main window's", WXK_SPACE, none, 2000, false, "fwd=32" },
        { "$: mark in", '$', none, 2000, false, "in=2000 marker" },
        { "Shift+/: zoom to fit", '/', shift, 2000, false, "zoom+" },
        { "/: the Clipboard pane", '/', none, 2000, false, "cmd=6147" },
        { "Ctrl+Shift+=: taller tracks", '=', ctrl | shift, 2000, false, "height+" },
        { "Ctrl+=: zoom in", '=', ctrl, 2000, false, "zoom+ scrolled" },
        { "Ctrl+-: zoom out", '-', ctrl, 2000, false, "zoom-" },
        { "Shift+=: scroll on", '=', shift, 2000, false, "scrolled" },
        { "+: previous edit point", '+', none, 2000, false, "play=1000" },
        { "-: the main window's", '-', none, 2000, false, "fwd=45" },
        { "Ctrl+1: mark in", '1', ctrl, 2000, false, "in=2000 marker" },
        { "Ctrl+2: mark out", '2', ctrl, 2000, false, "out=2000 marker" },
        { ";: the Markers pane", ';', none, 2000, false, "cmd=6148" },
        { "A: select all of the current track", 'A', none, 2000, false, "selected=1" },
        { "Shift+A: nothing", 'A', shift, 2000, false, "" },
        { "B: split at the play position", 'B', none, 2000, false, "selected=1 regions=2" },
        { "D: duplicate", 'D', none, 2000, true, "regions=2" },
        { "H: zoom to the selection", 'H', none, 2000, true, "zoom+ scrolled" },
        { "I: mark in", 'I', none, 2000, false, "in=2000 marker" },
        { "O: mark out", 'O', none, 2000, false, "out=2000 marker" },
        { "Ctrl+M: the selected regions mute", 'M', ctrl, 2000, true, "" },
        { "M: the current track mutes", 'M', none, 2000, false, "muted" },
        { "S: the current track solos", 'S', none, 2000, false, "soloed" },
        { "[: next edit point", '[', none, 2000, false, "play=2500" },
        { "]: previous edit point", ']', none, 2000, false, "play=1000" },
        { "Page Down: next edit point", WXK_PAGEDOWN, none, 2000, false, "play=2500" },
        { "Page Up: previous edit point", WXK_PAGEUP, none, 2000, false, "play=1000" },
        { "End: the current track's end", WXK_END, none, 2000, false, "play=4000" },
        { "Home: the current track's start", WXK_HOME, none, 2000, false, "play=1000" },
        { "Ctrl+End: the session's end", WXK_END, ctrl, 2000, false, "play=6000" },
        { "Down: the next track", WXK_DOWN, none, 2000, false, "track=1" },
        { "Ctrl+Down: A to the next track", WXK_DOWN, ctrl, 2000, true, "track=1 regions=0 a.track=1" },
        { "Ctrl+Shift+Up: louder at once", WXK_UP, ctrl | shift, 2000, true, "a.louder" },
        { "Ctrl+Shift+Down: softer at once", WXK_DOWN, ctrl | shift, 2000, true, "a.softer" },
        { "Ctrl+Right: A one pixel later", WXK_RIGHT, ctrl, 2000, true, "a.later" },
        { "Ctrl+Left: A one pixel earlier", WXK_LEFT, ctrl, 2000, true, "a.earlier" },
        { "Ctrl+Right with nothing selected: nothing", WXK_RIGHT, ctrl, 2000, false, "" },
        { "Shift+Right: selects A under the play position", WXK_RIGHT, shift, 2000, false, "selected=1" },
        { "Shift+Right with A selected: its end", WXK_RIGHT, shift, 2000, true, "play=4000" },
        { "Shift+Left with A selected: its start", WXK_LEFT, shift, 2000, true, "play=1000" },
        { "Right: the main window's", WXK_RIGHT, none, 2000, false, "fwd=316" },
        { "F4: zoom out", WXK_F4, none, 2000, false, "zoom-" },
        { "F5: zoom in", WXK_F5, none, 2000, false, "zoom+ scrolled" },
        { "C: Copy", 'C', none, 2000, true, "cmd=5032" },
        { "Shift+C: the main window's", 'C', shift, 2000, true, "fwd=67" },
        { "Q: Top", 'Q', none, 2000, true, "cmd=5149" },
        { "Ctrl+Q: the main window's", 'Q', ctrl, 2000, true, "fwd=81" },
        { "Alt+Z: the main window's", 'Z', alt, 2000, false, "fwd=90" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The recorder stops being the application's top window before the view is destroyed, and
        // its pointer is cleared before TwoRegions sets everything up again.
        if (wxTheApp->GetTopWindow() == recorder)
            wxTheApp->SetTopWindow(nullptr);
        DestroyView();
        recorder = nullptr;
        ClearSessionTracks();
        // Markers are shared and outlive the view. One left at 2000 by an earlier row would hide
        // the "marker" change or turn an add into a rename.
        Markers::Get()->Clear();
        TwoRegions();
        // Done before the first state is taken, so the row's own setup never counts as a change.
        view->SelectTrack(0, 0, false, false, false, false);
        Locate(row.play);
        if (row.selectA)
            view->SelectRegion(a, true, false, true);
        // The main window's answers enable every command; Undo and Redo stay the view's own.
        recorder->keys.clear();
        // Cleared last, after the setup, so only what the key itself sends is reported.
        recorder->commands.clear();
        const auto state = [this] {
            const Region::List& first = *Session::GetCurrent()->GetTracks()[0];
            return KeyState { view->GetPlayPosition(), view->GetMarkIn(), view->GetMarkOut(), view->GetCurrentTrack(),
                view->GetZoom(), view->GetDefaultTrackHeight(), view->GetScrollOrigin(), view->GetSelectedRegions().size(),
                first.size(), a->GetTrack(), a->GetStart(), a->GetGain(), Session::GetCurrent()->GetTracks()[0]->IsMuted(),
                Session::GetCurrent()->GetTracks()[0]->IsSoloed(),
                Markers::Get()->FindNear(view->GetPlayPosition(), true, 0) != nullptr };
        };
        const KeyState before = state();
        Down(row.key, row.modifiers);
        // Completes the key press, since some keys finish their work only on release.
        Up(row.key, row.modifiers);
        // Nudges and gain steps are stored when Ctrl comes up. The other modifiers of the row are
        // still held at that point.
        if (row.modifiers & ctrl)
            Up(WXK_CONTROL, row.modifiers & ~ctrl);
        EXPECT_EQ(Changes(before, state(), recorder->keys, recorder->commands), row.changes);
    }
}
