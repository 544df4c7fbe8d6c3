// The clipboard commands on a view in a frame, each test on a display of its own (so on a
// clipboard of its own): the rows, markers and view clip after Cut, Copy, Clear and Paste, the
// session saved before, after and after undo, and the desktop clipboard as another program
// (xclip) sees it and fills it.
#include "TrackViewEditFixture.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Platform/ClipboardChangeCount.h"
#include "Support/LogCapture.h"
#include "TrackView/Import/MusicItemText.h"
#include "TrackView/Commands/TrackCommand.h"
#include "UI/Visuals/Input/DataObject.h"

#include <wx/utils.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace TrackViewTest;

namespace {

// Runs each command as a menu event on the view and reads the result back as short text rows.
// Outside programs are played by xclip processes, and the change count tells when a copy of theirs
// has arrived.
class TrackViewClipboard : public TrackViewEditFixture {
protected:
    void SetUp() override
    {
        TrackViewEditFixture::SetUp();
        // The change count starts listening; its first notices take a round of the loop.
        ClipboardChangeCount::Get();
        // The condition never holds, so the loop runs for the whole wait. A first notice that came
        // only later would change the count and let OutsideCopy return before its own copy
        // arrived.
        WaitFor([] { return false; }, 200);
    }

    void TearDown() override
    {
        // The hook outlives the test, while the function a test puts there refers to that test's
        // local variables. Clearing it here also covers a test that ends early on a failed ASSERT.
        TrackView::PromptSampleRateHook() = nullptr;
        TrackViewEditFixture::TearDown();
    }

    // The regions of a clip: "track:start+length/fadeIn/fadeOut@offset", in clip order.
    static std::string ClipRows(const Clip* clip)
    {
        std::ostringstream out;
        for (const Region* r : clip->GetRegions())
            out << (out.tellp() > 0 ? " " : "") << r->GetTrack() << ":" << r->GetStart() << "+" << r->GetLength()
                << "/" << r->GetFadeIn() << "/" << r->GetFadeOut() << "@" << r->GetOffset();
        return out.str();
    }

    // Another program puts the bytes on the clipboard as the type.
    bool OutsideCopy(const std::string& bytes, const char* type)
    {
        const std::string path = dir.File("outside " + std::to_string(++outside));
        // The temporary wxFFile closes at the end of this statement, so the bytes are in the file
        // before xclip opens it.
        wxFFile(wxString::FromUTF8(path.c_str()), "wb").Write(bytes.data(), bytes.size());
        // Read before xclip starts: taken afterwards, it could already include the change, and the
        // wait below would run out.
        const uint64_t before = ClipboardChangeCount::Get();
        const wxString argv0("xclip"), a1("-selection"), a2("clipboard"), a3("-t"), a4(type), a5("-i"),
            a6(wxString::FromUTF8(path.c_str()));
        const wchar_t* argv[] = { argv0.wc_str(), a1.wc_str(), a2.wc_str(), a3.wc_str(), a4.wc_str(), a5.wc_str(),
            a6.wc_str(), nullptr };
        // wxEXEC_SYNC waits for xclip to exit, which it does after leaving a background copy of
        // itself to serve the clipboard. With wxEXEC_NOEVENTS no events are handled meanwhile, so
        // the notice is picked up in the wait below.
        if (wxExecute(const_cast<wchar_t**>(argv), wxEXEC_SYNC | wxEXEC_NOEVENTS) != 0)
            return false;
        return WaitFor([&] { return ClipboardChangeCount::Get() != before; }, 5000);
    }

    // What another program reads from the clipboard as text; the view's process answers it
    // from the event loop meanwhile.
    std::string OutsidePaste()
    {
        std::string text;
        std::atomic<bool> done { false };
        // The read has to be on another thread: xclip waits for the owner of the clipboard to
        // answer, and when that is this process, the answer comes from the loop that WaitFor runs.
        // text needs no lock, as it is read only after the join.
        std::thread reader([&] {
            if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
                char buffer[512];
                for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                    text.append(buffer, n);
                pclose(pipe);
            }
            done = true;
        });
        WaitFor([&] { return done.load(); }, 10000);
        reader.join();
        return text;
    }

    // Clicks the track, then sets the marks; with allTracks a click on the first track and a
    // shift-click on the last widen the selection afterwards. The ASSERT ends only this helper, so
    // the calling test goes on after a failure.
    void SelectRange(int track, int in, int out, bool allTracks = false)
    {
        view->SelectTrack(track, 0, false, false, false, false);
        view->SetMarkIn(in);
        view->SetMarkOut(out);
        if (allTracks) {
            view->SelectTrack(0, 0, false, false, false, false);
            view->SelectTrack(int(Session::GetCurrent()->GetTracks().size()) - 1, wxMOD_SHIFT, false, false, true,
                false);
            ASSERT_TRUE(view->AreAllTracksSelected());
        }
    }

    // Asks the view as the toolkit does for a menu item. A new wxUpdateUIEvent counts as disabled,
    // so the answer is true only when a handler enables the command.
    bool Enabled(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.GetEnabled();
    }

    // A uri-list ends each line with CR LF. The path goes in as it is, without percent-encoding.
    bool OfferFile(const std::string& path) { return OutsideCopy("file://" + path + "\r\n", "text/uri-list"); }

    // Takes the part of the newest command's name before the first colon, or the whole name
    // without one. The history must hold a command, as GetLast has no node to give on an empty
    // list.
    wxString LastStepName()
    {
        const auto* step = static_cast<const wxCommand*>(History()->GetCommands().GetLast()->GetData());
        return step->GetName().BeforeFirst(':');
    }

    int outside = 0;
};

// ---------------------------------------------------------------------------------------------
// Copy

TEST_F(TrackViewClipboard, CopyTakesTheRegionsOverlappingTheSelectionTrimmedToIt)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 2000);              // ends exactly at mark in: not taken
    Cut(0, 2000, 30000, 3000, 500, 400); // crosses mark in
    Cut(0, 6000, 30000, 1000, 100, 100); // inside
    Cut(0, 7500, 30000, 4000, 300, 300); // crosses mark out
    Cut(0, 10000, 30000, 1000);          // starts exactly at mark out: not taken
    Cut(1, 5000, 30000, 1000);           // another track, not selected
    CreateView(wxSize(1000, 300));
    SelectRange(0, 4000, 10000);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    Clip* clip = view->GetViewClip();
    // The region from 2000 to 5000 gives its last 1000: the copy starts at 4000, reads from 2000
    // further into the file and loses its fade-in to the cut edge, but keeps the fade-out of 400.
    // The one from 7500 to 11500 ends at 10000 and loses its fade-out instead.
    EXPECT_EQ(ClipRows(clip), "0:4000+1000/0/400@2000 0:6000+1000/100/100@0 0:7500+2500/300/0@0");
    EXPECT_TRUE(clip->IsBlock());
    EXPECT_EQ(clip->GetStart(), 4000);
    EXPECT_EQ(clip->GetLength(), 6000);
    EXPECT_EQ(view->GetMarkIn(), 4000);
    EXPECT_FALSE(view->IsTimeSelectionChanged());

    // Without keeping the span, the clip covers its copies only.
    N::Ref<Clip> dragged(new Clip);
    view->SetMarkIn(3000);
    view->SetMarkOut(12000);
    view->CopySelectionToClip(dragged.get(), false);
    EXPECT_EQ(dragged->GetStart(), 3000);
    view->SetMarkIn(5500);
    N::Ref<Clip> later(new Clip);
    view->CopySelectionToClip(later.get(), false);
    EXPECT_EQ(later->GetStart(), 6000);
    EXPECT_EQ(later->GetLength(), 5500);

    // All tracks: both rows, the clip anchored at the lowest track.
    SelectRange(0, 4500, 5500, true);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(ClipRows(view->GetViewClip()), "0:4500+500/0/400@2500 1:5000+500/0/0@0");
    EXPECT_EQ(view->GetViewClip()->GetTrack(), 0);
}

TEST_F(TrackViewClipboard, CopyOfSelectedRegionsRebuildsTheirGroupsInsideTheClip)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Cut(0, 0, 30000, 1000);
    Region* b = Cut(0, 2000, 30000, 1000);
    Region* c = Cut(1, 4000, 30000, 1000);
    Region* d = Cut(1, 6000, 30000, 1000); // in the group, not selected
    N::Ref<RegionGroup> group(new RegionGroup);
    group->GetRegions() = { a, c, d };
    Session::GetCurrent()->GetRegionGroups().push_back(group);
    CreateView(wxSize(1000, 300));
    // Selected in the reverse of their start order, so that the expected row, with c pulled
    // forward next to a, follows neither the order of selection nor that of time.
    view->AddToSelection(c);
    view->AddToSelection(b);
    view->AddToSelection(a);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    Clip* clip = view->GetViewClip();
    // The group's members come together, in the group's order, where the first of them is met.
    EXPECT_EQ(ClipRows(clip), "0:0+1000/0/0@0 1:4000+1000/0/0@0 0:2000+1000/0/0@0");
    EXPECT_TRUE(clip->IsGrouped());
    ASSERT_EQ(clip->GetGroups().size(), 1u);
    const Region::List& members = clip->GetGroups().front()->GetRegions();
    // d is in the session's group but not selected, so the rebuilt group has two members, and
    // these are the clip's own regions, not those of the session.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], clip->GetRegions()[0]);
    EXPECT_EQ(members[1], clip->GetRegions()[1]);
    // The span starts unset and widens to the copies.
    EXPECT_EQ(clip->GetStart(), 0);
    EXPECT_EQ(clip->GetLength(), 5000);
}

TEST_F(TrackViewClipboard, ACopyOnALinkedTrackKeepsTheCurrentTrackAsItsAnchor)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 5000);
    Cut(1, 0, 30000, 5000);
    Session::GetCurrent()->GetTrackLinks().push_back(std::make_unique<Track::List>(
        Session::GetCurrent()->GetTracks().begin(), Session::GetCurrent()->GetTracks().end()));
    CreateView(wxSize(1000, 300));
    // Only track 1 is clicked; the link brings track 0 into the copy. The anchor stays 1 all the
    // same, unlike the copy of all tracks, which anchors at 0.
    SelectRange(1, 1000, 2000);
    ASSERT_TRUE(view->HasTrackFlags());
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(ClipRows(view->GetViewClip()), "0:1000+1000/0/0@1000 1:1000+1000/0/0@1000");
    EXPECT_EQ(view->GetViewClip()->GetTrack(), 1);
    EXPECT_EQ(view->GetViewClip()->GetTrackFlags(), (std::vector<uint8_t> { 1, 1 }));
}

TEST_F(TrackViewClipboard, CopyPublishesTheTranscriptAndAnEmptyCopyLeavesTheClipboardAlone)
{
    AddTrack("A");
    AddTrack("B");
    Region* spoken = Cut(0, 0, 30000, 10000);
    Transcribe(spoken, { { "good", 1.0, 0.3 }, { "morning", 1.5, 0.3 }, { "listeners", 2.2, 0.3 } });
    CreateView(wxSize(1000, 300));
    // A known text from outside goes on first: if the empty copy published anything, the paste
    // below would read something else.
    ASSERT_TRUE(OutsideCopy("kept from elsewhere", "UTF8_STRING"));
    EXPECT_TRUE(SendMenu(wxID_COPY)); // nothing selected
    EXPECT_TRUE(view->GetViewClip()->IsEmpty());
    EXPECT_EQ(OutsidePaste(), "kept from elsewhere");

    view->AddToSelection(spoken);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(OutsidePaste(), "good morning listeners");
    ASSERT_NE(DataObject::GetClipboard(), nullptr);
    EXPECT_EQ(DataObject::GetClipboard()->GetValue(), view->GetViewClip());

    // Paste on the other track gives the same region there.
    view->ClearRegionSelection(false);
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(0, false);
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(Row(1), Row(0));
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[1]->size(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->front()->GetFile(), spoken->GetFile());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cut and Clear

namespace {

class TrackViewCut : public TrackViewClipboard {
protected:
    // One track "A" with regions before, across mark in (4000), inside, across mark out (10000)
    // and after the selection; an empty track "B"; markers before, inside and after.
    void Build()
    {
        // Build runs once for each case, so what the case before left in the session and in the
        // shared markers has to go first.
        ClearSessionTracks();
        Markers::Get()->Clear();
        AddTrack("A");
        AddTrack("B");
        Cut(0, 0, 30000, 2000);
        Cut(0, 2000, 30000, 3000, 500, 400);
        Cut(0, 6000, 30000, 1000);
        Cut(0, 7500, 30000, 4000, 300, 300);
        Cut(0, 12000, 30000, 1000);
        Markers::Get()->Add(1000, -1, "before", false);
        Markers::Get()->Add(5000, -1, "inside", false);
        Markers::Get()->Add(11000, -1, "after", false);
    }
};

} // namespace

// Each form takes out 4000 to 10000 and puts the same pieces in the clip, latest first. 5031 moves
// the later regions 6000 earlier, so 12000 becomes 6000. 6139 moves only the rest of the region
// cut at mark out, from 10000 to 4000, and leaves the one at 12000 alone. 6140 moves the earlier
// material 6000 later, so 0 becomes 6000, and keeps the later material in place.
TEST_F(TrackViewCut, EachFormOfATimeSelectionCutMovesWhatItsFormMovesAndKeepsThePiecesInTheClip)
{
    struct Case {
        int id;
        bool allTracks;
        const char* row;
        const char* markers;
        int position;
    };
    const char* pieces = "0:7500+2500/300/0@0 0:6000+1000/0/0@0 0:4000+1000/0/400@2000";
    // With one track selected the markers stay. With all of them, the 5000 in "1000 5000" is the
    // marker from 11000 moved by 6000, as the one inside is gone; 6140 turns 1000 into 7000
    // instead and leaves 11000. The position ends at the joint: 4000, or 10000 where the later
    // material stayed.
    const Case cases[] = {
        { 5031, false, "0+2000/0/0 2000+2000/500/0 4000+1500/0/300 6000+1000/0/0", "1000 5000 11000", 4000 },
        { 5031, true, "0+2000/0/0 2000+2000/500/0 4000+1500/0/300 6000+1000/0/0", "1000 5000", 4000 },
        { 6139, true, "0+2000/0/0 2000+2000/500/0 4000+1500/0/300 12000+1000/0/0", "1000 5000", 4000 },
        { 6140, true, "6000+2000/0/0 8000+2000/500/0 10000+1500/0/300 12000+1000/0/0", "7000 11000", 10000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.allTracks ? " all tracks" : ""));
        DestroyView();
        Build();
        CreateView(wxSize(1000, 300));
        SelectRange(0, 4000, 10000, c.allTracks);
        const std::string before = Saved();
        const size_t steps = Steps();
        EXPECT_TRUE(SendMenu(c.id));
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(Row(1), "");
        EXPECT_EQ(MarkerTimes(), c.markers);
        EXPECT_EQ(ClipRows(view->GetViewClip()), pieces);
        EXPECT_EQ(view->GetViewClip()->GetStart(), 4000);
        EXPECT_EQ(view->GetViewClip()->GetLength(), 6000);
        EXPECT_EQ(view->GetPlayPosition(), c.position);
        // -1 stands for a mark that is not set. The cut clears both marks, and the undo below
        // brings them back with the regions.
        EXPECT_EQ(view->GetMarkIn(), -1);
        EXPECT_EQ(view->GetMarkOut(), -1);
        ASSERT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStepName(), "Cut");
        ExpectUndoRedo(before, steps);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(view->GetMarkIn(), 4000);
        EXPECT_EQ(view->GetMarkOut(), 10000);
    }
}

// The rest of the split region, 5000 to 10000, moves to 3000 in both forms and ends at 8000. 5031
// brings the next region from 10000 to 8000 as well; 6139 leaves it, which opens a gap of 2000,
// the length cut.
TEST_F(TrackViewCut, ACutInsideOneRegionSplitsItAndTheKeepingFormLeavesAGapOfTheSelection)
{
    const struct { int id; const char* row; } cases[] = {
        { 5031, "0+3000/0/0 3000+5000/0/0 8000+2000/0/0" },
        { 6139, "0+3000/0/0 3000+5000/0/0 10000+2000/0/0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        Cut(0, 0, 30000, 10000);
        Cut(0, 10000, 30000, 2000);
        CreateView(wxSize(1000, 300));
        SelectRange(0, 3000, 5000);
        EXPECT_TRUE(SendMenu(c.id));
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(ClipRows(view->GetViewClip()), "0:3000+2000/0/0@3000");
    }
}

TEST_F(TrackViewCut, ACutOfAnEmptySelectionStillGivesAClipOfItsSpanThatInsertOpensAsAGap)
{
    AddTrack("A");
    Cut(0, 0, 30000, 1000);
    Cut(0, 8000, 30000, 1000);
    CreateView(wxSize(1000, 300));
    SelectRange(0, 2000, 5000);
    EXPECT_TRUE(SendMenu(wxID_CUT));
    EXPECT_EQ(Row(0), "0+1000/0/0 5000+1000/0/0");
    // No region lies in the selection, yet the clip counts as filled, as it has kept the span of
    // 3000 from 2000 to 5000.
    EXPECT_FALSE(view->GetViewClip()->IsEmpty());
    view->LocateTo(500, false);
    // Inserted at 500, the clip splits the first region there and moves all that follows by 3000:
    // the second half goes from 500 to 3500, and the region at 5000 back to 8000.
    EXPECT_TRUE(SendMenu(6125));
    EXPECT_EQ(Row(0), "0+500/0/0 3500+500/0/0 8000+1000/0/0");
}

TEST_F(TrackViewCut, ARegionModeCutClosesTheGapKeepingTheCrossfadesItFinds)
{
    struct Case {
        int id;
        int position;
        const char* row;
        int after;
    };
    // A overlaps B by 10 ms; C starts at B's end with a fade-in of 20 ms; D comes later.
    const Case cases[] = {
        { 5031, 3000, "0+2010/0/0 2000+3000/20/0 6000+1000/0/0", 2000 },
        { 5031, 2000, "0+2010/0/0 2000+3000/20/0 6000+1000/0/0", 2000 },
        { 6139, 3000, "0+2010/0/0 2000+3000/20/0 9000+1000/0/0", 2000 },
        // The earlier material moves later by B's length: A still overlaps C by 10 ms.
        { 6140, 3000, "3000+2010/0/0 5000+3000/20/0 9000+1000/0/0", 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.position);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        Region* a = Cut(0, 0, 30000, 2010);
        Region* b = Cut(0, 2000, 30000, 3000);
        Cut(0, 5000, 30000, 3000, 20, 0);
        Cut(0, 9000, 30000, 1000);
        // Only b of this group gets selected, and the clip still has to count as grouped with that
        // single member.
        N::Ref<RegionGroup> group(new RegionGroup);
        group->GetRegions() = { a, b };
        Session::GetCurrent()->GetRegionGroups().push_back(group);
        CreateView(wxSize(1000, 300));
        view->AddToSelection(b);
        view->LocateTo(c.position, false);
        const std::string before = Saved();
        EXPECT_TRUE(SendMenu(c.id));
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(ClipRows(view->GetViewClip()), "0:2000+3000/0/0@0");
        EXPECT_TRUE(view->GetViewClip()->IsGrouped());
        EXPECT_EQ(view->GetPlayPosition(), c.position == 2000 ? 2000 : c.after);
        EXPECT_TRUE(view->GetSelectedRegions().empty());
        ExpectUndoRedo(before, 0);
        Session::GetCurrent()->GetRegionGroups().clear();
    }
}

// Clear takes the material out and closes no gap. On B the region from 3000 to 12000 becomes two,
// 3000 to 4000 and 10000 to 12000, each keeping only its outer fade. On A the region from 7000 to
// 13000 keeps 10000 to 13000, where it still overlaps the one that starts at 10000.
TEST_F(TrackViewCut, ClearRemovesTheSelectionsMaterialAndMovesNothing)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 4000, 0, 300);        // ends exactly at mark in: its fade-out goes
    Cut(0, 5000, 30000, 1000);             // inside: removed
    Cut(0, 7000, 30000, 6000, 200, 200);   // across mark out
    Cut(0, 10000, 30000, 1000);            // starts at mark out: untouched (overlaps the one before)
    Cut(1, 3000, 30000, 9000, 100, 100);   // across both on the other track
    CreateView(wxSize(1000, 300));
    SelectRange(0, 4000, 10000, true);
    view->LocateTo(6000, false);
    // All tracks are selected and the marker lies in the range, which makes a cut drop it; Clear
    // leaves it at 8000.
    Markers::Get()->Add(8000, -1, "inside", false);
    const std::string before = Saved();
    EXPECT_TRUE(SendMenu(wxID_DELETE));
    EXPECT_EQ(Row(0), "0+4000/0/0 10000+3000/0/200 10000+1000/0/0");
    EXPECT_EQ(Row(1), "3000+1000/100/0 10000+2000/0/100");
    EXPECT_EQ(MarkerTimes(), "8000");
    EXPECT_EQ(view->GetMarkIn(), 4000);
    EXPECT_EQ(view->GetMarkOut(), 10000);
    EXPECT_EQ(view->GetPlayPosition(), 6000);
    EXPECT_EQ(LastStepName(), "Clear");
    ExpectUndoRedo(before, 0);

    // Region mode: the selected regions go.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    view->AddToSelection(Session::GetCurrent()->GetTracks()[1]->front());
    EXPECT_TRUE(SendMenu(wxID_DELETE));
    EXPECT_EQ(Row(1), "");
    EXPECT_TRUE(view->GetSelectedRegions().empty());
}

// ---------------------------------------------------------------------------------------------
// Files from the desktop clipboard and the update rules

TEST_F(TrackViewClipboard, AFileOnTheClipboardPastesAsOneRegionNamedAfterItsTitle)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(1000, 300));
    const std::string path = WriteTitledWav("news.wav", 44100, 2, "Morning News");
    ASSERT_TRUE(OfferFile(path));
    EXPECT_TRUE(Enabled(wxID_PASTE));
    EXPECT_TRUE(Enabled(6125));
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(3000, false);
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "3000+2000/0/0");
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[1]->size(), 1u);
    const Region* pasted = Session::GetCurrent()->GetTracks()[1]->front();
    // The title may arrive only after the paste has returned, so the name is waited for. Taking it
    // over must not add a step, as the count after it is still 1.
    EXPECT_TRUE(WaitFor([&] { return pasted->GetName() == UString("Morning News"); })) << pasted->GetName().c_str();
    EXPECT_TRUE(view->GetLevelOnPaste());
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewClipboard, AFileThatFailedIsNotTriedAgainUntilTheClipboardNamesAnother)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    const std::string broken = dir.File("broken.wav");
    wxFFile(wxString::FromUTF8(broken.c_str()), "wb").Write(wxString("not audio at all"));
    ASSERT_TRUE(OfferFile(broken));
    // One capture serves the whole test, so the counts below add up over all the pastes: the
    // second try of the broken file and the good file add no error to the first.
    LogCapture log;
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    const char* message = "Could not import the file \"broken.wav\". The file is probably not of a supported type.";
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string> { message });
    EXPECT_EQ(view->GetLastFailedClipboardPath(), UString(broken.c_str()));
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Steps(), 0u);

    ASSERT_TRUE(OfferFile(WriteTitledWav("good.wav", 44100, 1)));
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(Row(0), "0+1000/0/0");
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u);
}

TEST_F(TrackViewClipboard, AFileOfAnotherRateInAnEmptySessionAsksAndCancelImportsNothing)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    std::vector<int> asked;
    int answer = wxCANCEL;
    // The hook refers to asked and answer, so setting answer later changes what the next paste is
    // told.
    TrackView::PromptSampleRateHook() = [&](int rate) {
        asked.push_back(rate);
        return answer;
    };
    // A cancelled question leaves nothing behind: no region, no step, and GetAskSampleRate still
    // true, so the next file asks again.
    ASSERT_TRUE(OfferFile(WriteTitledWav("first.wav", 48000, 1)));
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(asked, std::vector<int> { 48000 });
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(view->GetViewClip()->IsEmpty());
    EXPECT_TRUE(view->GetAskSampleRate());

    // No: the file comes in converted, and the session is not asked again.
    answer = wxNO;
    // After No the session keeps its 44100, and the file of one second at 48000 still comes out
    // 1000 long. The third file has the other rate as well, and asked stays at two entries.
    ASSERT_TRUE(OfferFile(WriteTitledWav("second.wav", 48000, 1)));
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(asked, (std::vector<int> { 48000, 48000 }));
    EXPECT_FALSE(view->GetAskSampleRate());
    EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 44100);
    EXPECT_EQ(Row(0), "0+1000/0/0");
    view->LocateTo(5000, false);
    ASSERT_TRUE(OfferFile(WriteTitledWav("third.wav", 48000, 1)));
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Row(0), "0+1000/0/0 5000+1000/0/0");
}

TEST_F(TrackViewClipboard, PasteNeedsContentAndATrackThatIsNotTheMaster)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    Session::GetCurrent()->GetTracks().push_back(new Track(UString("Master"), 1, 0x100));
    Region* region = Cut(0, 0, 30000, 1000);
    CreateView(wxSize(1000, 300));
    ASSERT_TRUE(OutsideCopy("plain words", "UTF8_STRING"));
    EXPECT_FALSE(Enabled(wxID_PASTE));
    EXPECT_FALSE(Enabled(wxID_COPY));
    ASSERT_TRUE(OfferFile(WriteTitledWav("news.wav", 44100, 1)));
    EXPECT_TRUE(Enabled(wxID_PASTE));
    view->SelectTrack(1, 0, false, false, false, false);
    EXPECT_FALSE(Enabled(wxID_PASTE));
    EXPECT_FALSE(Enabled(6125));

    // The view's own clip.
    view->SelectTrack(0, 0, false, false, false, false);
    view->AddToSelection(region);
    EXPECT_TRUE(Enabled(wxID_COPY));
    EXPECT_TRUE(Enabled(wxID_CUT));
    // The outside text replaces the file offered above. With the view's clip still empty nothing
    // can be pasted, so it is the Copy below alone that enables Paste again.
    ASSERT_TRUE(OutsideCopy("plain words", "UTF8_STRING"));
    ASSERT_TRUE(view->GetViewClip()->IsEmpty());
    EXPECT_FALSE(Enabled(wxID_PASTE));
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_TRUE(Enabled(wxID_PASTE));
}

TEST_F(TrackViewClipboard, ReplaceNeedsThePlayPositionWithin100MsOfTheChangedSelectionOrTheSelectedRegion)
{
    AddTrack("A");
    AddTrack("B");
    Region* selected = Cut(0, 5000, 30000, 3000);
    Region* other = Cut(1, 0, 30000, 1000);
    CreateView(wxSize(1000, 300));
    view->AddToSelection(other);
    // The clip is filled first, so that an empty one cannot be the reason when Replace is off
    // below.
    EXPECT_TRUE(SendMenu(wxID_COPY));
    view->ClearRegionSelection(false);
    view->AddToSelection(selected);
    // The region runs from 5000 to 8000, and both limits count: 4900 and 8100 are 100 away and
    // enabled, 4899 and 8101 are 101 away and not.
    const struct { int position; bool enabled; } byRegion[] = {
        { 4900, true }, { 4899, false }, { 8100, true }, { 8101, false }, { 6000, true },
    };
    for (const auto& c : byRegion) {
        view->LocateTo(c.position, false);
        EXPECT_EQ(Enabled(wxID_REPLACE), c.enabled) << c.position;
    }
    // The region must lie on the current track.
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(6000, false);
    EXPECT_FALSE(Enabled(wxID_REPLACE));

    // A changed time selection, far from the region.
    view->SelectTrack(0, 0, false, false, false, false);
    // The region is still selected, but its reach ends at 8100, so from here on only the time
    // range of 20000 to 22000 can enable Replace.
    view->SetMarkIn(20000);
    view->SetMarkOut(22000);
    ASSERT_TRUE(view->IsTimeSelectionChanged());
    const struct { int position; bool enabled; } byRange[] = {
        { 19900, true }, { 19899, false }, { 22100, true }, { 22101, false },
    };
    for (const auto& c : byRange) {
        view->LocateTo(c.position, false);
        EXPECT_EQ(Enabled(wxID_REPLACE), c.enabled) << c.position;
    }
    // Copy clears the changed flag: the range no longer counts.
    EXPECT_TRUE(SendMenu(wxID_COPY));
    view->LocateTo(21000, false);
    EXPECT_FALSE(Enabled(wxID_REPLACE));
}

TEST_F(TrackViewClipboard, PasteClipPlacesOnTheNextTrackWhenTheCurrentOneIsArmed)
{
    AddTrack("A");
    AddTrack("B");
    Region* loose = Cut(0, 0, 30000, 2000);
    CreateView(wxSize(1000, 300));
    // The copy is made before the original is released below and stays alive in this reference for
    // both commands, which are given only a raw pointer to it.
    N::Ref<Region> item(loose->Clone(false));
    {
        // The library clip is not on a track.
        Track* a = Session::GetCurrent()->GetTracks()[0];
        a->erase(a->begin());
        loose->Release();
    }
    Session::GetCurrent()->GetTracks()[0]->SetArmed(true);
    view->LocateTo(1000, false);
    wxCommandEvent paste(wxEVT_MENU, 6499);
    paste.SetClientData(item.get());
    paste.SetExtraLong(-1);
    EXPECT_TRUE(Send(paste));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "1000+2000/0/0");
    EXPECT_EQ(LastStepName(), "Paste Clip");

    // On the last track the armed current track is passed on, and the placement goes there.
    Session::GetCurrent()->GetTracks()[0]->SetArmed(false);
    Session::GetCurrent()->GetTracks()[1]->SetArmed(true);
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(5000, false);
    wxCommandEvent insert(wxEVT_MENU, 6500);
    insert.SetClientData(item.get());
    EXPECT_TRUE(Send(insert));
    EXPECT_EQ(Row(1), "1000+2000/0/0 5000+2000/0/0");
    EXPECT_EQ(LastStepName(), "Insert Clip");
}

TEST_F(TrackViewClipboard, PasteClipWhilePlayingALongClipPlaysItsStartFromThePosition)
{
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    PreRollTime() = 3000;
    AddTrack("A");
    AddTrack("B");
    Cut(1, 0, 60000, 30000);
    CreateView(wxSize(1000, 300));
    hub->OpenAudio(wxString(), false);
    // The two lengths lie on either side of the limit, and 6000 is twice the pre-roll of 3000 set
    // above: at that length playback goes on as it was, and one more restarts it.
    const struct { int length; bool restarts; } cases[] = { { 6000, false }, { 6001, true } };
    int at = 10000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        N::Ref<Region> item(new Region(0, WriteWav(("item" + std::to_string(c.length) + ".wav").c_str(), c.length), 0));
        ASSERT_TRUE(hub->PlayFrom(at, -1, -1));
        ASSERT_EQ(hub->GetState(), CommandCenter::kPlaying);
        view->LocateTo(at, false);
        const int stopAt = hub->GetStopAt();
        wxCommandEvent paste(wxEVT_MENU, 6499);
        paste.SetClientData(item.get());
        EXPECT_TRUE(Send(paste));
        EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
        if (c.restarts) {
            // With the second item placed at 30000, playback stops at 33000, after the pre-roll
            // time, and the punch-in lies at the end of the item, 36001.
            EXPECT_EQ(hub->GetStopAt(), at + 3000);
            EXPECT_EQ(hub->GetPunchIn(), at + c.length);
        } else {
            EXPECT_EQ(hub->GetStopAt(), stopAt);
        }
        hub->Stop();
        at += 20000;
    }
    EXPECT_EQ(Row(0), "10000+6000/0/0 30000+6001/0/0");
    // The hub opened its audio while the test factory was set, so it goes before that factory
    // does; putting null back keeps the factory from the tests that follow.
    hub.reset();
    AudioEngine::SetStreamFactory(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The music app's items

namespace {

// A text, whether an item is found in it, and the location and name found.
struct MusicItemCase {
    const char* name;
    std::string text;
    bool found;
    const char* location;
    const char* itemName;
};

// Takes the finder as an argument, so that Find and FindDropped run through the same checks.
// location and name are new for each case, so a finder that reports nothing has to leave both
// empty.
template <size_t N>
void ExpectMusicItems(bool (*find)(std::string_view, UString&, UString&), const MusicItemCase (&cases)[N])
{
    for (const MusicItemCase& c : cases) {
        UString location, name;
        EXPECT_EQ(find(c.text, location, name), c.found) << c.name;
        EXPECT_EQ(location, UString(c.location)) << c.name;
        EXPECT_EQ(name, UString(c.itemName)) << c.name;
    }
}

} // namespace

TEST(MusicItemText, FindsTheLocationAndANearbyNameAndDecodesBoth)
{
    const std::string before750(800, ' ');
    // The entities are decoded first: &#37; is a percent sign, so /a&#37;41 becomes /a%41 and then
    // /aA. An escape without two hex digits, such as %zz or a %4 at the end, stays as written. A
    // name of three bytes is ignored, and a name may also follow its location.
    const MusicItemCase cases[] = {
        { "plain", "<key>Name</key><string>Morning &amp; Evening</string><key>Location</key><string>"
                   "file://localhost/home/u/Morning%20%26%20Evening.m4a</string>",
            true, "/home/u/Morning & Evening.m4a", "Morning & Evening" },
        { "file:// only", "<key>Location</key><string>file:///tmp/a.wav</string>", true, "/tmp/a.wav", "" },
        { "bad escapes stay", "<key>Location</key><string>/a%zz%4</string>", true, "/a%zz%4", "" },
        { "entity then escape", "<key>Location</key><string>/a&#37;41</string>", true, "/aA", "" },
        { "a short name is no name", "<key>Name</key><string>abc</string><key>Location</key><string>/x</string>",
            true, "/x", "" },
        { "a name after the location", "<key>Location</key><string>/x</string><key>Name</key><string>Late one</string>",
            true, "/x", "Late one" },
        { "a name too far before", "<key>Name</key><string>Far away</string>" + before750
                + "<key>Location</key><string>/x</string>",
            true, "/x", "" },
        { "no closing tag", "<key>Location</key><string>/x", false, "", "" },
        { "no location", "<key>Name</key><string>Only a name</string>", false, "", "" },
    };
    ExpectMusicItems(&MusicItemText::Find, cases);
    // Only the text given is read: a location cut off by the length is not closed.
    const std::string longer = "<key>Location</key><string>/x</string>";
    UString location, name;
    // The view leaves out the last character, so the closing tag lacks its bracket. The string
    // still holds it just behind the view, where a finder reading on past the length would find
    // it.
    EXPECT_FALSE(MusicItemText::Find(std::string_view(longer).substr(0, longer.size() - 1), location, name));
}

// A drop reads the item with the escapes decoded before the entities, and a name needs 5 bytes.
TEST(MusicItemText, ADropDecodesEscapesBeforeEntitiesAndWantsALongerName)
{
    // Here %26amp; becomes &amp; and then a plain ampersand, while &#37;41 ends as %41, because
    // the escapes have already been read when the entity turns into a percent sign. The four and
    // five byte names stand on either side of the limit.
    const MusicItemCase cases[] = {
        { "plain", "<key>Name</key><string>Dusk &amp; Dawn</string><key>Location</key><string>"
                   "file://localhost/home/u/Dusk%20%26%20Dawn.m4a</string>",
            true, "/home/u/Dusk & Dawn.m4a", "Dusk & Dawn" },
        // An escape that makes an entity is read as that entity; an entity that makes an escape stays.
        { "escape then entity", "<key>Location</key><string>/a%26amp;b</string>", true, "/a&b", "" },
        { "entity then escape", "<key>Location</key><string>/a&#37;41</string>", true, "/a%41", "" },
        { "four bytes are no name", "<key>Name</key><string>abcd</string><key>Location</key><string>/x</string>",
            true, "/x", "" },
        { "five bytes are a name", "<key>Name</key><string>abcde</string><key>Location</key><string>/x</string>",
            true, "/x", "abcde" },
        { "bad escapes stay", "<key>Location</key><string>file:///a%zz%4</string>", true, "/a%zz%4", "" },
        { "no closing tag", "<key>Location</key><string>/x", false, "", "" },
    };
    ExpectMusicItems(&MusicItemText::FindDropped, cases);
}
