// Capturing the selection into the clip library and the favourites with Ctrl+Alt+digit: which
// items a group receives, the pane command the main window gets, the library's undo steps, and
// whether the selection touches a region group.
#include "TrackViewKeyFixture.h"

#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Clip.h"

using namespace TrackViewTest;

namespace {

class TrackViewClipLibrary : public TrackViewKeyFixture {
protected:
    void SetUp() override
    {
        TrackViewKeyFixture::SetUp();
        Clipboard::Get()->Reset();
        favourites = new Clipboard(1);
        favourites->Reset();
        TrackView::FavoritesHook() = [this] { return favourites; };
    }

    void TearDown() override
    {
        TrackView::FavoritesHook() = nullptr;
        TrackViewKeyFixture::TearDown();
        Clipboard::Get()->Reset();
        favourites->Release();
    }

    TrackView* CreateLibraryView()
    {
        CreateKeyView();
        // The pane commands reach the top window with their extra long.
        recorder->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            panes.emplace_back(event.GetId(), event.GetExtraLong());
            event.Skip();
        });
        return view;
    }

    // The items of a group: "R name" for a region, "C name (n)" for a clip of n regions.
    static std::string Items(const Clipboard* library, int group)
    {
        std::string text;
        const Clipboard::Group* g = library->GetGroup(group);
        for (size_t i = 0; g && i < g->GetCount(); ++i) {
            const N::Property* item = g->GetItem(i);
            std::string entry;
            if (const auto* clip = dynamic_cast<const Clip*>(item))
                entry = "C " + Name(clip) + " (" + std::to_string(clip->GetRegions().size()) + ")";
            else if (const auto* region = dynamic_cast<const Region*>(item))
                entry = "R " + Name(region);
            text += (text.empty() ? "" : ", ") + entry;
        }
        return text;
    }
    static std::string Name(const Region* region) { return std::string(region->GetName().ToWxString().utf8_str()); }

    Region* Named(int track, int start, int length, const char* name)
    {
        Region* region = Add(track, start, length);
        view->SetObjectName(region, UString(name));
        return region;
    }

    void Group(std::vector<Region*> regions)
    {
        N::Ref<RegionGroup> group(new RegionGroup);
        group->GetRegions() = std::move(regions);
        Session::GetCurrent()->GetRegionGroups().push_back(group);
    }

    Clipboard* favourites = nullptr;
    std::vector<std::pair<int, long>> panes;
};

} // namespace

TEST_F(TrackViewClipLibrary, AWholeRegionGoesInAsItselfAndACutOneAsAClip)
{
    AddTrack("A");
    CreateLibraryView();
    Region* region = Named(0, 10000, 8000, "Jingle");
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    view->SelectRegion(region, false, false, false);

    Tap('3', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(panes, (std::vector<std::pair<int, long>> { { 6147, 1 } }));
    EXPECT_EQ(Items(Clipboard::Get(), 2), "R Jingle");
    EXPECT_NE(Clipboard::Get()->GetGroup(2)->GetItem(0), region);
    for (int g : { 0, 1, 3 })
        EXPECT_EQ(Items(Clipboard::Get(), g), "") << g;

    // A time selection that cuts the region: a clip of the piece.
    view->SetMarkIn(12000);
    view->SetMarkOut(30000);
    Tap('3', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(Items(Clipboard::Get(), 2), "R Jingle, C Jingle (1)");

    // Ctrl+Alt+0 goes to the favourites' first group.
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    panes.clear();
    Tap('0', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(panes, (std::vector<std::pair<int, long>> { { 6149, 1 } }));
    EXPECT_EQ(Items(favourites, 0), "R Jingle");
}

TEST_F(TrackViewClipLibrary, SeparatelyAGroupBecomesOneClipAndTheSinglesOneUndoStep)
{
    AddTrack("A");
    CreateLibraryView();
    Region* a = Named(0, 0, 5000, "Intro");
    Region* b = Named(0, 10000, 5000, "Talk");
    Region* c = Named(0, 20000, 5000, "Bed");
    Region* d = Named(0, 30000, 5000, "Intro");
    Group({ b, c });
    view->UpdateSessionLength();
    for (Region* region : { a, b, c, d })
        view->SelectRegion(region, false, false, false);
    int count = 0;
    EXPECT_TRUE(view->SelectionHasGroup(&count));
    EXPECT_EQ(count, 4);

    UndoManager* undo = Clipboard::Get()->GetUndoManager();
    const size_t steps = undo->GetStackCount();
    Tap('1', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
    // Names are made unique within the group.
    EXPECT_EQ(Items(Clipboard::Get(), 0), "R Intro, C Talk (2), R Intro 2");
    EXPECT_EQ(undo->GetStackCount(), steps + 1);

    // Without Shift the four go in as one clip.
    Tap('2', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(Items(Clipboard::Get(), 1), "C Intro (4)");
}

TEST_F(TrackViewClipLibrary, AGroupPastTheLastShowsThePaneAndAddsNothing)
{
    AddTrack("A");
    CreateLibraryView();
    Region* region = Named(0, 0, 5000, "Spot");
    view->SelectRegion(region, false, false, false);
    ASSERT_EQ(Clipboard::Get()->GetGroupCount(), 4u);
    Tap('9', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(panes, (std::vector<std::pair<int, long>> { { 6147, 1 } }));
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(Items(Clipboard::Get(), g), "") << g;

    // Nothing selected: the pane shows, nothing is added.
    view->ClearRegionSelection(false);
    Tap('1', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(Items(Clipboard::Get(), 0), "");
}

TEST_F(TrackViewClipLibrary, TheGroupQuestionCountsTheTimeSelectionUpToTheFirstGroupedRegion)
{
    AddTrack("A");
    CreateLibraryView();
    Region* a = Add(0, 0, 5000);
    Add(0, 10000, 5000);
    Region* c = Add(0, 20000, 5000);
    Add(0, 40000, 5000);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(2000);
    view->SetMarkOut(22000);
    int count = 0;
    EXPECT_FALSE(view->SelectionHasGroup(&count));
    EXPECT_EQ(count, 3);

    // The track's regions are counted from the last: the grouped one ends the count.
    Group({ a, c });
    EXPECT_TRUE(view->SelectionHasGroup(&count));
    EXPECT_EQ(count, 1);
}

TEST_F(TrackViewClipLibrary, ItemsAreNamedAfterTheTranscriptOfWhatTheyHoldCutTo80Bytes)
{
    AddTrack("A");
    CreateLibraryView();
    Region* spoken = Named(0, 10000, 8000, "Jingle");
    std::vector<RegionTest::TimedWord> words;
    static const char* const texts[] = { "alpha01", "alpha02", "alpha03", "alpha04", "alpha05", "alpha06",
        "alpha07", "alpha08", "alpha09", "alpha10", "alpha11", "alpha12" };
    for (int i = 0; i < 12; ++i)
        words.push_back({ texts[i], 0.5 * (i + 1), 0.3 });
    Transcribe(spoken, words);
    Region* silent = Named(0, 30000, 4000, "Bed");
    view->SelectRegion(spoken, false, false, false);

    Tap('1', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(Items(Clipboard::Get(), 0),
        "R alpha01 alpha02 alpha03 alpha04 alpha05 alpha06 alpha07 alpha08 alpha09 alpha10 ...");
    EXPECT_EQ(Name(spoken), "Jingle");

    // Without a transcript the item keeps its region's name.
    view->ClearRegionSelection(false);
    view->SelectRegion(silent, false, false, false);
    Tap('2', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(Items(Clipboard::Get(), 1), "R Bed");
}
