// The track view's life, view settings, reset, track and time selection, history and repaints.
#include "TrackViewFixture.h"

#include "ObjectModel/Elements/Collection.h"

#include <wx/cmdproc.h>
#include <wx/ffile.h>
#include <wx/filename.h>

using namespace TrackViewTest;

namespace {

// Reads the tracks from the current session, not from the view, and turns each name into a
// std::string so that gtest can compare the whole list and print it when the test fails.
std::vector<std::string> TrackNames()
{
    std::vector<std::string> names;
    for (const Track* track : Session::GetCurrent()->GetTracks())
        names.push_back(track->GetName().ToWxString().ToStdString());
    return names;
}

// Stands in for a real edit and changes nothing but two counters owned by the test. Passing true
// to wxCommand marks it as undoable; without that CanUndo() would stay false after Store().
class CountingCommand : public wxCommand {
public:
    CountingCommand(int& done, int& undone)
        : wxCommand(true, "Edit")
        , m_done(done)
        , m_undone(undone)
    {
    }
    // The increment comes first, so a counter that starts at 0 gives 1 > 0 and the command reports
    // success. wxCommandProcessor takes false as a failed command and would not move its place in
    // the history.
    bool Do() override { return ++m_done > 0; }
    bool Undo() override { return ++m_undone > 0; }

private:
    // References to locals of the test, so the counters must outlive each call of Do() or Undo().
    // The command itself belongs to the processor once it is stored.
    int& m_done;
    int& m_undone;
};

} // namespace

using TrackViewCore = TrackViewFixture;

// No track is added before CreateView(), which is what makes the view fill the session with its
// named tracks. Tests that call AddTrack() first keep their own tracks instead.
TEST_F(TrackViewCore, FirstViewOfATracklessSessionHasTheFourNamedTracks)
{
    CreateView();
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Speak", "Interview", "Ambience", "Music" }));
    // Track numbers count from 0 and match the position in the session's list.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Session::GetCurrent()->GetTracks()[size_t(i)]->GetNumber(), i);
    EXPECT_EQ(TrackView::Get(), view);
    EXPECT_EQ(view->GetName(), "TrackView");
    EXPECT_EQ(PaneView::GetSharedCommandProcessor(), view->GetCommandProcessor(false));
    EXPECT_EQ(view->GetCurrentTrack(), 0);
    EXPECT_TRUE(view->IsLayoutReady());
    EXPECT_EQ(view->GetVerticalBar()->GetId(), 4 + 4);
    EXPECT_EQ(view->GetHorizontalBar()->GetId(), 4);
    DestroyView();
    // The static pointer must be cleared with the view, or later callers of Get() would reach a
    // destroyed window.
    EXPECT_EQ(TrackView::Get(), nullptr);
}

// Runs both kinds of reset on one view. The keeping reset comes first, because the other one wipes
// the state that the first half compares.
TEST_F(TrackViewCore, ResetWithoutKeepStartsOverAndWithKeepKeepsHistorySelectionAndMarks)
{
    CreateView();
    int done = 0, undone = 0;
    // Track 1 exists here because CreateView() has just made the named tracks, so the region has
    // to be added after it.
    Region* region = AddRegion(1, 1000, 500);
    view->AddToSelection(region);
    view->SetMarkIn(2000);
    view->SetMarkOut(3000);
    // Store() records the command without running it, which is enough to make CanUndo() true.
    view->GetCommandProcessor()->Store(new CountingCommand(done, undone));

    view->ResetView(true);
    EXPECT_EQ(view->GetSelectedRegions().size(), 1u);
    EXPECT_EQ(view->GetSelectionCollection()->GetCount(), 1u);
    EXPECT_EQ(view->GetMarkIn(), 2000);
    EXPECT_EQ(view->GetMarkOut(), 3000);
    EXPECT_TRUE(view->GetCommandProcessor()->CanUndo());

    // With the session emptied, the reset has to supply a track again. It makes a single "Track
    // 1", not the four named tracks of a first view.
    ClearSessionTracks();
    view->ResetView(false);
    EXPECT_EQ(TrackNames(), std::vector<std::string> { "Track 1" });
    EXPECT_FALSE(view->GetCommandProcessor()->CanUndo());
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    EXPECT_EQ(view->GetSelectionCollection()->GetCount(), 0u);
    EXPECT_EQ(view->GetMarkIn(), -1);
    EXPECT_EQ(view->GetMarkOut(), -1);
    // The marks are held in the view, in the hub and as markers 1 and 2 of the marker list. A
    // reset must clear all three, with -1 meaning no mark in the first two and a missing entry in
    // the list.
    EXPECT_EQ(hub->GetMarkIn(), -1);
    EXPECT_EQ(hub->GetMarkOut(), -1);
    EXPECT_EQ(Markers::Get()->FindById(1), nullptr);
    EXPECT_EQ(Markers::Get()->FindById(2), nullptr);
    EXPECT_EQ(view->GetCurrentTrack(), 0);
}

// Covers both directions: a view created from a prepared file, then a file saved by that view. The
// values written are carried through to the last reads, so 0, 1 and 120 must come back unchanged.
TEST_F(TrackViewCore, TheSixSettingsRoundTripThroughAFileConfigInTheTestHome)
{
    const wxString path = wxFileName::GetHomeDir() + "/trackview-settings.ini";
    {
        // The explicit path with wxCONFIG_USE_LOCAL_FILE alone keeps wxFileConfig from reading a
        // global file. The inner scope closes this object before the same path is opened again
        // below.
        wxFileConfig config(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        config.Write("Waveforms", 0L);
        config.Write("Waveforms Peak Only", 1L);
        config.Write("AutoHScroll", 0L);
        config.Write("Grid On", 0L);
        config.Write("Grid Fine", 1L);
        config.Write("Track Height", 120L);
        config.Flush();
    }
    wxFileConfig config(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
    CreateView(wxSize(800, 600), &config);
    EXPECT_FALSE(view->GetWaveformsShown());
    EXPECT_TRUE(WaveformsPeakOnly());
    EXPECT_FALSE(view->GetAutoHScroll());
    EXPECT_FALSE(view->GetGridShown());
    EXPECT_TRUE(view->GetGridFine());
    EXPECT_EQ(view->GetDefaultTrackHeight(), 120);

    const wxString savedPath = wxFileName::GetHomeDir() + "/trackview-saved.ini";
    // wxFileConfig loads an existing file and updates its keys in place, so entries from an
    // earlier run would decide the order that is checked below.
    if (wxFileExists(savedPath))
        wxRemoveFile(savedPath);
    {
        wxFileConfig saved(wxString(), wxString(), savedPath, wxString(), wxCONFIG_USE_LOCAL_FILE);
        view->SaveViewSettings(&saved);
        saved.Flush();
    }
    {
        // The file keeps the order of writing.
        std::vector<std::string> keys;
        wxFFile file(savedPath, "r");
        wxString text;
        ASSERT_TRUE(file.ReadAll(&text));
        for (const wxString& line : wxSplit(text, '\n'))
            if (line.Contains("="))
            {
                wxString key = line.BeforeFirst('=').Trim();
                key.Replace("\\ ", " ");
                keys.push_back(key.ToStdString());
            }
        EXPECT_EQ(keys, (std::vector<std::string> { "Waveforms", "Waveforms Peak Only", "Track Height", "AutoHScroll",
                            "Grid On", "Grid Fine" }));
    }
    wxFileConfig reread(wxString(), wxString(), savedPath, wxString(), wxCONFIG_USE_LOCAL_FILE);
    // The fallback of -1 tells a missing key from a stored 0, which is the expected value of three
    // of these settings.
    EXPECT_EQ(reread.ReadLong("Waveforms", -1), 0);
    EXPECT_EQ(reread.ReadLong("Waveforms Peak Only", -1), 1);
    EXPECT_EQ(reread.ReadLong("Track Height", -1), 120);
    EXPECT_EQ(reread.ReadLong("AutoHScroll", -1), 0);
    EXPECT_EQ(reread.ReadLong("Grid On", -1), 0);
    EXPECT_EQ(reread.ReadLong("Grid Fine", -1), 1);

    // A track height at the minimum or below leaves the default.
    wxFileConfig low(wxString(), wxString(), savedPath, wxString(), wxCONFIG_USE_LOCAL_FILE);
    // The file still holds 120 from the save above, so writing 28 replaces it in memory and the
    // view reads that value from this same object. The result is 90, neither 28 nor 120.
    low.Write("Track Height", 28L);
    // The settings are handed over at creation, so the old view has to go before another can read
    // the changed config.
    DestroyView();
    CreateView(wxSize(800, 600), &low);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 90);
}

TEST_F(TrackViewCore, LocateWithExtendStretchesTheSelectionAsThePartsExamplesSay)
{
    AddTrack("A");
    AddSpan(0, 0, 60000);
    CreateView();
    // The third row shows the old marks being dropped: play position 20000 lies outside 8000 to
    // 12000, so the new span runs from the target 4000 to 20000. The earlier of the two times
    // becomes the mark in, whichever way the locate goes.
    const struct { int play, in, out, to, wantIn, wantOut; } cases[] = {
        { 10000, 8000, 12000, 4000, 4000, 12000 },   // inside, after the target: mark in moves
        { 10000, 8000, 12000, 15000, 8000, 15000 },  // inside, before the target: mark out moves
        { 20000, 8000, 12000, 4000, 4000, 20000 },   // outside: the span from the play position
        { 5000, -1, -1, 9000, 5000, 9000 },          // no selection yet
    };
    for (const auto& c : cases) {
        // Clears what the previous row left, then moves the play position without extending, and
        // sets the row's marks last. Only the final LocateTo() may stretch, and it starts from
        // c.play.
        view->SetMarkIn(-1);
        view->SetMarkOut(-1);
        view->LocateTo(c.play, false);
        view->SetMarkIn(c.in);
        view->SetMarkOut(c.out);
        view->LocateTo(c.to, true);
        EXPECT_EQ(view->GetMarkIn(), c.wantIn) << c.play << " to " << c.to;
        EXPECT_EQ(view->GetMarkOut(), c.wantOut) << c.play << " to " << c.to;
        EXPECT_EQ(hub->GetPosition(), c.to);
        EXPECT_EQ(hub->GetMarkIn(), c.wantIn);
        EXPECT_EQ(hub->GetMarkOut(), c.wantOut);
    }
    // The marks are the range markers of the list, named "In" and "Out".
    ASSERT_NE(Markers::Get()->FindById(1), nullptr);
    // These times are left over from the last row of the table, 5000 to 9000, so changing the
    // order of the rows changes what is expected here.
    EXPECT_EQ(Markers::Get()->FindById(1)->GetTime(), 5000);
    EXPECT_EQ(Markers::Get()->FindById(2)->GetTime(), 9000);
    EXPECT_EQ(Markers::Get()->FindById(1)->GetName(), UString("In"));
}

// One run of clicks in which each step builds on the selection before it. The count goes 4, 3, 4,
// 4 and ends with a single track.
TEST_F(TrackViewCore, ShiftSelectsTheRangeAndCommandToggles)
{
    for (const char* name : { "A", "B", "C", "D", "E", "F" })
        AddTrack(name);
    CreateView();
    view->SetMarkIn(1000);
    view->SetMarkOut(5000);
    // The plain click on track 1 sets the anchor. The Shift click on track 4 then selects 1 to 4
    // with both ends included and makes 4 the current track.
    view->SelectTrack(1, 0, false, false, false, false);
    view->SelectTrack(4, wxMOD_SHIFT, false, false, true, false);
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(view->IsTrackSelected(t), t >= 1 && t <= 4) << t;
    EXPECT_EQ(view->GetSelectedTrackCount(), 4);
    EXPECT_EQ(view->GetCurrentTrack(), 4);

    // Command on a selected track takes just that track out of the range, leaving 1, 3 and 4. The
    // same click further down puts it back.
    view->SelectTrack(2, wxMOD_CONTROL, false, false, true, false);
    EXPECT_FALSE(view->IsTrackSelected(2));
    EXPECT_EQ(view->GetSelectedTrackCount(), 3);

    // Clicking the current track again without modifiers: deferred by a press that may drag,
    // then carried out.
    view->SelectTrack(2, wxMOD_CONTROL, false, false, true, false);
    EXPECT_TRUE(view->IsTrackSelected(2));
    view->SelectTrack(2, 0, false, true, false, false);
    // The press only notes track 2 as pending, so the other three stay selected and could still be
    // dragged along. The next call, without the deferring argument, reduces the selection to track
    // 2.
    EXPECT_EQ(view->GetPendingDeselect(), 2);
    EXPECT_EQ(view->GetSelectedTrackCount(), 4);
    view->SelectTrack(2, 0, false, false, false, false);
    // No track flags remain although IsTrackSelected(2) is still true, so a lone selected track
    // does not depend on flags.
    EXPECT_FALSE(view->HasTrackFlags());
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(view->IsTrackSelected(t), t == 2) << t;
}

// Selects tracks 0 to 2 within a time span, then removes the end of that span. The selection falls
// back to track 2, which the Shift click made current, and not to track 0, where the range began.
TEST_F(TrackViewCore, RemovingMarkOutWhileAllTracksAreSelectedLeavesTheCurrentTrack)
{
    for (const char* name : { "A", "B", "C" })
        AddTrack(name);
    CreateView();
    view->SetMarkIn(1000);
    view->SetMarkOut(5000);
    view->SelectTrack(0, 0, false, false, false, false);
    view->SelectTrack(2, wxMOD_SHIFT, false, false, true, false);
    EXPECT_TRUE(view->AreAllTracksSelected());
    view->SetMarkOut(-1);
    EXPECT_FALSE(view->AreAllTracksSelected());
    EXPECT_EQ(view->GetSelectedTrackCount(), 1);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(view->IsTrackSelected(t), t == 2) << t;
    // Removing the mark has to reach the marker list and the hub as well as the view.
    EXPECT_EQ(Markers::Get()->FindById(2), nullptr);
    EXPECT_EQ(hub->GetMarkOut(), -1);
}

// Links tracks 0 and 2 and leaves 1 between them unlinked, so a selection that treated the link as
// a range would be noticed.
TEST_F(TrackViewCore, LinkedTracksAreSelectedTogether)
{
    for (const char* name : { "A", "B", "C" })
        AddTrack(name);
    Session* session = Session::GetCurrent();
    auto link = std::make_unique<Track::List>();
    link->push_back(session->GetTracks()[0]);
    link->push_back(session->GetTracks()[2]);
    // The list is filled before the move, since the session owns it afterwards and the local
    // pointer is empty.
    session->GetTrackLinks().push_back(std::move(link));
    CreateView();
    view->SelectTrack(2, 0, false, false, false, false);
    EXPECT_TRUE(view->IsTrackSelected(0));
    EXPECT_FALSE(view->IsTrackSelected(1));
    EXPECT_TRUE(view->IsTrackSelected(2));
    // The lookup returns the session's own list, not a copy. An unlinked track gives null, and so
    // does index 7, which is past the three tracks here.
    EXPECT_EQ(view->GetTrackLink(0), session->GetTrackLinks()[0].get());
    EXPECT_EQ(view->GetTrackLink(1), nullptr);
    EXPECT_EQ(view->GetTrackLink(7), nullptr);
    // The link refers to tracks of this session, so it is dropped before the tracks are torn down.
    session->GetTrackLinks().clear();
}

// The regions span 1000 to 1400 and 3000 to 3600. Forgetting the first leaves the marks around the
// second, 3000 to 3000 + 600, and forgetting the second removes them.
TEST_F(TrackViewCore, ForgettingASelectedRegionLetsTheMarksFollowTheSelection)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = AddRegion(0, 1000, 400);
    Region* b = AddRegion(1, 3000, 600);
    CreateView();
    view->AddToSelection(a);
    view->AddToSelection(b);
    EXPECT_TRUE(view->ForgetRegion(a));
    // A second call for the same region returns false, because it is no longer in the selection.
    EXPECT_FALSE(view->ForgetRegion(a));
    EXPECT_TRUE(view->GetMarksFollowRegions());
    EXPECT_EQ(hub->GetMarkIn(), 3000);
    EXPECT_EQ(hub->GetMarkOut(), 3600);
    EXPECT_TRUE(view->ForgetRegion(b));
    EXPECT_EQ(hub->GetMarkIn(), -1);
    EXPECT_EQ(hub->GetMarkOut(), -1);
    // False reports that there was nothing left to clear.
    EXPECT_FALSE(view->ClearRegionSelection(true));
}

// Since Store() does not run the command, done is still 0 at first. Undo comes next, and Redo then
// makes the first call of Do(), which is why both counters end at 1.
TEST_F(TrackViewCore, AStoredCommandIsUndoneAndRedoneThroughTheMenuIds)
{
    CreateView();
    int done = 0, undone = 0;
    view->GetCommandProcessor()->Store(new CountingCommand(done, undone));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(view->GetCommandProcessor()->CanUndo());
}

TEST_F(TrackViewCore, RefreshesBelowTheWindowPaintNothingAndWorkersPost)
{
    AddTrack("A");
    CreateView(wxSize(600, 400));
    int paints = 0;
    // Counts paints ahead of the view's own handler. Skip() passes the event on, without which the
    // view would not paint and the area could stay invalid.
    view->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    view->Refresh();
    ASSERT_TRUE(WaitFor([&] { return paints > 0; })) << view->IsShownOnScreen() << " " << frame->IsShownOnScreen();
    // The condition never holds, so this simply runs events for the full 100 ms. Late paints from
    // showing the window are used up before the counter goes back to 0.
    WaitFor([] { return false; }, 100);
    paints = 0;

    // The window is 400 pixels high, so a rectangle from y = 500 lies wholly outside it. The one
    // from y = 100 further down is the counter-check that a visible rectangle does paint.
    const wxRect below(10, 500, 50, 50);
    view->Refresh(false, &below);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(paints, 0);

    const wxRect inside(10, 100, 50, 50);
    view->Refresh(false, &inside);
    EXPECT_TRUE(WaitFor([&] { return paints > 0; }));

    // A worker merges into the dirty rectangle and posts; the UI thread repaints it.
    paints = 0;
    std::thread worker([this] { view->RefreshRect(200, 120, 30, 20); });
    // Joining first means the merge is complete when the dirty rectangle is read. No events have
    // run since, so the posted repaint cannot have emptied it yet.
    worker.join();
    EXPECT_TRUE(view->GetDirtyRect().Contains(wxRect(200, 120, 30, 20)));
    // An expose of the toolkit's own may paint first: wait for the posted repaint itself.
    EXPECT_TRUE(WaitFor([&] { return paints > 0 && view->GetDirtyRect().IsEmpty(); }));
}

TEST_F(TrackViewCore, DrawFillsTheThemeColoursAndThePlayCursor)
{
    AddTrack("A");
    AddSpan(0, 0, 100000);
    CreateView(wxSize(600, 300));
    view->LocateTo(20000, false);
    const int x = view->TimeToX(20000);
    // 20000 ms at 0.005 pixels per ms are 100 pixels, right of the 134-pixel track header.
    EXPECT_EQ(x, 134 + 100);
    wxImage image = DrawView();
    const int y = view->GetTrackY(0) + 10;
    EXPECT_EQ(At(image, x, y).GetRGB(), wxColour(255, 255, 255).GetRGB());
    // The region's title bar and the ruler's marker strip.
    EXPECT_EQ(At(image, x + 5, y).GetRGB(), TrackView::RegionColour(220, 4).GetRGB());
    EXPECT_EQ(At(image, x, 17).GetRGB(), wxColour(15, 15, 15).GetRGB());

    SetDarkTheme(false);
    // The view has to take up the changed theme before it draws again. Keeping its state leaves
    // the cursor at the same x, so the same pixels can be compared: the cursor turns from white to
    // black while the region colour stays.
    view->ResetView(true);
    image = DrawView();
    EXPECT_EQ(At(image, x, y).GetRGB(), wxColour(0, 0, 0).GetRGB());
    EXPECT_EQ(At(image, x + 5, y).GetRGB(), TrackView::RegionColour(220, 4).GetRGB());
    // Puts back the dark theme that the first half relies on.
    SetDarkTheme(true);
}

TEST(TrackViewColours, TheLightThemeMapTurnsTheHeaderGreys)
{
    // The match is exact: 0xFF666667 is mapped, but 0xFF666666, one less in a single channel,
    // passes through unchanged. Alpha is carried over, as the 0x80 row shows.
    const struct { uint32_t in, out; } cases[] = {
        { 0xFF666667, 0xFFCCCCCC }, { 0xFF676666, 0xFFCCCCCC }, { 0xFFA2A1A0, 0xFFFCFCFC }, { 0xFFA0A1A2, 0xFFFCFCFC },
        { 0xFFBCBCBB, 0xFF535353 }, { 0xFFB9B9BA, 0xFF535353 }, { 0x80666667, 0x80CCCCCC }, { 0xFF666666, 0xFF666666 },
        { 0xFF123456, 0xFF123456 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackView::LightThemeColours(c.in), c.out) << std::hex << c.in;
}

TEST(TrackViewCursors, TheOwnCursorsAreMade)
{
    // These are static factories, so no view is created. IsOk() is false for a cursor that
    // wxWidgets could not build.
    for (const wxCursor& cursor : { TrackView::MakeIBeamCursor(), TrackView::MakeStretchCursor(),
             TrackView::MakeHandCursor(false), TrackView::MakeHandCursor(true) })
        EXPECT_TRUE(cursor.IsOk());
}
