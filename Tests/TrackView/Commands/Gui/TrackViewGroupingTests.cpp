// Group, Ungroup and Merge/Unmerge sent as menu commands to a view in a frame: the session's
// groups and the virtual regions after each, their steps undone and redone to the same session
// file, and what a save and reopen keeps of them.
#include "TrackViewEditFixture.h"

#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"

using namespace TrackViewTest;

namespace {

// Builds one or two tracks of named regions, sends menu ids 6329 (group), 6330 (ungroup) and 6135
// (merge or unmerge) to a view, and compares the session with text snapshots. Groups() and
// Content() flatten the session into strings, so one comparison covers names, positions and
// nesting. Tests fill the tracks first, then call Show(), then Select() before a command that acts
// on the selection. Step counts and the saved session text show that undo returns to the earlier
// state.
class TrackViewGrouping : public TrackViewEditFixture {
protected:
    Region* Named(int track, const char* name, int start, int length)
    {
        Region* region = Cut(track, start, 20000, length);
        region->SetName(UString(name));
        return region;
    }

    // The session's groups by their members' names: "{A B} {C D}".
    static std::string Groups()
    {
        std::string out;
        for (const auto& group : Session::GetCurrent()->GetRegionGroups()) {
            std::vector<std::string> names;
            for (const Region* r : group->GetRegions())
                names.push_back(std::string(r->GetName().c_str()));
            // Sorted so that the text doesn't depend on the order in which a group holds its
            // regions.
            std::sort(names.begin(), names.end());
            std::string text;
            for (const std::string& n : names)
                text += (text.empty() ? "" : " ") + n;
            // The groups themselves stay in the session's order, so an expected "{A B} {C D}" also
            // fixes which comes first. No groups gives an empty string.
            out += (out.empty() ? "{" : " {") + text + "}";
        }
        return out;
    }

    // A track's regions by start: "name@start+length" and, for a virtual region, its colour,
    // offset and its sub-regions "[name@start+length ...]".
    static std::string Content(int track)
    {
        const Track* t = Session::GetCurrent()->GetTracks()[size_t(track)];
        // A copy of the list, so that sorting leaves the track's own order alone.
        Region::List regions(t->begin(), t->end());
        SortRegionsByStart(regions);
        std::string out;
        for (const Region* r : regions) {
            out += std::string(out.empty() ? "" : " ") + r->GetName().c_str() + "@" + std::to_string(r->GetStart()) + "+"
                + std::to_string(r->GetLength());
            if (r->GetOffset() != 0)
                out += "~" + std::to_string(r->GetOffset());
            // Only a virtual region prints a colour and brackets, so the snapshot also tells the
            // type. The colour of a plain region is not compared.
            if (const auto* v = dynamic_cast<const VRegion*>(r)) {
                out += " c" + std::to_string(v->GetColour()) + " [";
                // Sub-regions appear in their stored order, unsorted, and their offsets are not
                // printed.
                for (size_t i = 0; i < v->GetRegions().size(); ++i) {
                    const Region* s = v->GetRegions()[i];
                    out += std::string(i ? " " : "") + s->GetName().c_str() + "@" + std::to_string(s->GetStart()) + "+"
                        + std::to_string(s->GetLength());
                }
                out += "]";
            }
        }
        return out;
    }

    // Needs at least one track, since it selects track 0.
    void Show()
    {
        CreateView(wxSize(1200, 400));
        view->SelectTrack(0, 0, false, false, false, false);
    }
    // Drops the old selection first, then selects in the order given, which lets a test pick
    // regions out of track order.
    void Select(std::initializer_list<Region*> regions)
    {
        view->ClearRegionSelection(false);
        for (Region* r : regions)
            view->SelectRegion(r, false, false, false);
    }
};

TEST_F(TrackViewGrouping, GroupMakesOneGroupOfTheSelectionOrTheRangeAndSurvivesAReopen)
{
    AddTrack("One");
    AddTrack("Two");
    Region* a = Named(0, "A", 0, 2000);
    Region* b = Named(0, "B", 3000, 2000);
    Region* c = Named(1, "C", 1000, 2000);
    Named(1, "D", 8000, 1000);
    Show();

    Select({ a, c });
    EXPECT_TRUE(SendMenu(6329));
    EXPECT_EQ(Groups(), "{A C}");
    EXPECT_EQ(Steps(), 1u);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Groups(), "");
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Groups(), "{A C}");

    // A grouped region is not grouped again: no step.
    Select({ b, c });
    // C already belongs to {A C}, which leaves B as the only candidate. The step count of 1 below
    // is still that of the first grouping.
    SendMenu(6329);
    EXPECT_EQ(Groups(), "{A C}");
    EXPECT_EQ(Steps(), 1u);

    // With a range over both tracks, the regions that overlap it.
    EXPECT_TRUE(SendMenu(6330));
    EXPECT_EQ(Groups(), "");
    view->SelectTrack(1, wxMOD_SHIFT, false, false, true, false);
    ASSERT_TRUE(view->AreAllTracksSelected());
    // The range 2500 to 8500 misses A, which ends at 2000. It holds B whole (3000 to 5000) and
    // cuts into C (1000 to 3000) and D (8000 to 9000), so partial overlap is enough.
    view->SetMarkIn(2500);
    view->SetMarkOut(8500);
    SendMenu(6329);
    EXPECT_EQ(Groups(), "{B C D}");

    ASSERT_TRUE(SaveAndOpen());
    EXPECT_EQ(Groups(), "{B C D}");
}

TEST_F(TrackViewGrouping, UngroupTakesEveryGroupOfTheCandidatesInOneStep)
{
    AddTrack("One");
    Region* a = Named(0, "A", 0, 1000);
    Region* b = Named(0, "B", 2000, 1000);
    Region* c = Named(0, "C", 4000, 1000);
    Region* d = Named(0, "D", 6000, 1000);
    Region* e = Named(0, "E", 8000, 1000);
    Show();
    Select({ a, b });
    SendMenu(6329);
    Select({ c, d });
    SendMenu(6329);
    ASSERT_EQ(Groups(), "{A B} {C D}");
    // Read here because the two groupings above have already added steps.
    const size_t steps = Steps();

    // A region of no group changes nothing.
    Select({ e });
    SendMenu(6330);
    EXPECT_EQ(Steps(), steps);

    // One member stands for its whole group: A brings {A B} and D brings {C D}, while E belongs to
    // none and must not get in the way.
    Select({ a, d, e });
    const std::string before = Saved();
    EXPECT_TRUE(SendMenu(6330));
    EXPECT_EQ(Groups(), "");
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Groups(), "{A B} {C D}");
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Groups(), "");
}

TEST_F(TrackViewGrouping, MergeMakesOneVirtualRegionPerRunOfAdjacentSelectedRegions)
{
    const struct {
        const char* name;
        bool selectMiddle;
        // Expected Content(0) after the merge. With B selected, 0 to 1000, 1000 to 2500 and 2500
        // to 4000 touch and make one region of length 4000. Without B, A and C are separate runs,
        // and even a run of one becomes a virtual region.
        const char* content;
    } cases[] = {
        { "three adjacent", true, "A@0+4000 c200 [A@0+1000 B@1000+1500 C@2500+1500] E@5000+1000" },
        { "an unselected one between", false, "A@0+1000 c200 [A@0+1000] B@1000+1500 C@2500+1500 c0 [C@0+1500] E@5000+1000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's view goes before the regions it shows are cleared; Show() makes a
        // new one once the track is filled.
        DestroyView();
        ClearSessionTracks();
        AddTrack("One");
        Region* a = Named(0, "A", 0, 1000);
        Region* b = Named(0, "B", 1000, 1500);
        Region* r3 = Named(0, "C", 2500, 1500);
        Named(0, "E", 5000, 1000);
        // Only A is coloured. The c200 in both results shows that a run takes the colour of its
        // first region by time, although C is selected first; C alone gives c0.
        a->SetColour(200);
        Show();
        if (c.selectMiddle)
            Select({ r3, a, b });
        else
            Select({ r3, a });
        wxUpdateUIEvent update(6135);
        Send(update);
        EXPECT_TRUE(update.GetEnabled());
        EXPECT_EQ(update.GetText(), _("&Merge\tCtrl+Shift+M"));

        const std::string before = Saved();
        EXPECT_TRUE(SendMenu(6135));
        EXPECT_EQ(Content(0), c.content);
        const size_t merged = c.selectMiddle ? 1 : 2;
        ASSERT_EQ(view->GetSelectedRegions().size(), merged);
        for (const Region* r : view->GetSelectedRegions())
            EXPECT_TRUE(dynamic_cast<const VRegion*>(r));
        // The marks span from the first merged start to the last merged end, so they are 0 and
        // 4000 even when B between them was not selected.
        EXPECT_EQ(hub->GetMarkIn(), 0);
        EXPECT_EQ(hub->GetMarkOut(), 4000);
        // The same id serves both directions: with virtual regions selected, its menu text turns
        // to Unmerge.
        wxUpdateUIEvent again(6135);
        Send(again);
        EXPECT_EQ(again.GetText(), _("&Unmerge\tCtrl+Shift+M"));
        ExpectUndoRedo(before, 0);

        // Taken after the undo and redo round, so the reopened session is compared with the state
        // that round leaves.
        const std::string after = Content(0);
        ASSERT_TRUE(SaveAndOpen());
        EXPECT_EQ(Content(0), after);
    }
}

TEST_F(TrackViewGrouping, UnmergeGivesRegionsCutToTheWindowTheVirtualRegionShows)
{
    AddTrack("One");
    Region* a = Named(0, "A", 0, 3000);
    Region* b = Named(0, "", 3000, 3000);
    Region* c = Named(0, "C", 6000, 3000);
    Show();
    Select({ a, b, c });
    SendMenu(6135);
    ASSERT_EQ(view->GetSelectedRegions().size(), 1u);
    Region* v = view->GetSelectedRegions().front();
    // The virtual region shows 2 s to 7 s of its content, from 2 s on the track.
    v->SetOffset(2000, false);
    // Start 2000 less offset 2000 puts the content's zero at track time 0, so the pieces come out
    // at the positions they had before the merge.
    v->SetStart(2000);
    v->SetLength(5000);
    ASSERT_EQ(Content(0), "A@2000+5000~2000 c0 [A@0+3000 @3000+3000 C@6000+3000]");

    const std::string before = Saved();
    const size_t steps = Steps();
    // The window covers content 2000 to 7000. A keeps its last 1000 and gains an offset of 2000,
    // the middle region fits whole at 3000 to 6000, and C keeps only its first 1000.
    EXPECT_TRUE(SendMenu(6135));
    // The unnamed one takes the virtual region's name; the first reads its audio from 2 s on.
    EXPECT_EQ(Content(0), "A@2000+1000~2000 A@3000+3000 C@6000+1000");
    EXPECT_EQ(view->GetSelectedRegions().size(), 3u);
    EXPECT_EQ(hub->GetMarkIn(), 2000);
    EXPECT_EQ(hub->GetMarkOut(), 7000);
    ExpectUndoRedo(before, steps);
}

} // namespace
