// The marker and cue-point commands: sent as menu commands at a press point in the ruler (the
// marker commands) or at the play position (the cue-point commands), with the session's marker
// list, the files' cue lists and the regions' placed cue points checked after each, and the
// session saved and opened again.
#include "TrackViewKeyFixture.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Foundation/Events/ProgramEvents.h"

#include <wx/menu.h>

using namespace TrackViewTest;

namespace {

// Counts the marker list's notices of removed markers (a changed notice without a marker).
class RemovalCounter : public Markers::Listener {
public:
    void OnMarkerChanging(int, Marker*) override {}
    void OnMarkerChanged(int time, Marker* marker) override
    {
        if (!marker && time != -1)
            removedAt.push_back(time);
    }
    std::vector<int> removedAt;
};

class TrackViewMarkerCommands : public TrackViewKeyFixture {
protected:
    // The press point in the ruler at a time; the view's own conversion must give the time back.
    void PressAt(int ms)
    {
        const int x = view->TimeToX(ms);
        ASSERT_EQ(view->XToTime(x), ms);
        view->SetPressPoint(wxPoint(x, RulerY()));
    }

    bool SendCommand(int id, int integer = 0)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(integer);
        return Send(event);
    }

    // "name@time" of every marker of id 3 and up, in list order, with "c" for chapters and "r"
    // for RAD markers.
    static std::string MarkerList()
    {
        std::string text;
        for (const Marker* marker : Markers::Get()->GetList()) {
            if (marker->GetId() < 3)
                continue;
            text += (text.empty() ? "" : " ") + std::string(marker->GetName().ToWxString().utf8_str()) + "@"
                + std::to_string(marker->GetTime()) + (marker->IsChapter() ? "c" : "")
                + ((marker->GetFlags() & Marker::kRAD) ? "r" : "");
        }
        return text;
    }

    // "name@time" of a cue list's entries.
    static std::string CueList(const CuePoints* cues)
    {
        if (!cues)
            return "<none>";
        std::string text;
        for (const Marker* cue : cues->GetList())
            text += (text.empty() ? "" : " ") + std::string(cue->GetName().ToWxString().utf8_str()) + "@"
                + std::to_string(cue->GetTime());
        return text;
    }
    static std::string FileCues(const Region* region)
    {
        return CueList(dynamic_cast<const CuePoints*>(region->GetFile()->GetCuePoints()));
    }

    // Gives the file of the region the cue points, which the regions on it show.
    static void SetFileCues(const std::vector<Region*>& regions, const std::vector<std::pair<const char*, int>>& cues)
    {
        N::Ref<CuePoints> list(new CuePoints);
        for (const auto& [name, time] : cues)
            list->Add(UString(name), time);
        regions.front()->GetFile()->SetCuePoints(list.get());
        for (Region* region : regions)
            region->SetCuePoints(list.get(), false);
    }

    // A second region on the file of the given one.
    Region* Share(const Region* source, int track, int start)
    {
        auto* region = new Region(track, source->GetFile(), start);
        Session::GetCurrent()->GetTracks()[size_t(track)]->push_back(region);
        return region;
    }

    void Locate(int ms)
    {
        view->LocateTo(ms, false);
        ASSERT_EQ(view->GetPlayPosition(), ms);
    }
};

} // namespace

TEST_F(TrackViewMarkerCommands, RadMarkersNameThePercentOfTheSessionLengthAlsoPastSixHours)
{
    const struct {
        int length, at;
        const char* name;
    } cases[] = {
        { 120000, 30000, "RAD 25%@30000r" },
        // Below 1001 ms the length counts as 1000 ms.
        { 500, 400, "RAD 40%@400r" },
        // Eight hours: t x 100 is past 32 bits.
        { 28800000, 21600000, "RAD 75%@21600000r" },
    };
    AddTrack("A");
    CreateKeyView();
    for (const auto& c : cases) {
        ClearSessionTracks();
        AddTrack("A");
        AddSpan(0, 0, c.length);
        view->ResetView(true);
        view->UpdateSessionLength();
        ASSERT_EQ(view->GetSessionLength(), c.length);
        Markers::Get()->Clear();
        PressAt(c.at);
        EXPECT_TRUE(SendCommand(6377));
        EXPECT_EQ(MarkerList(), c.name) << c.length;
    }
}

TEST_F(TrackViewMarkerCommands, MarkerCommandsAddAtThePressPointOrActOnTheMarkerThere)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateKeyView();
    view->UpdateSessionLength();

    PressAt(20000);
    SendCommand(6343);
    PressAt(40000);
    SendCommand(6344);
    EXPECT_EQ(MarkerList(), "Marker 3@20000 Marker 4@40000c");

    // The chapter check item turns the marker under the press point into a chapter and back.
    PressAt(20000);
    SendCommand(6345);
    EXPECT_EQ(MarkerList(), "Marker 3@20000c Marker 4@40000c");
    SendCommand(6345);
    EXPECT_EQ(MarkerList(), "Marker 3@20000 Marker 4@40000c");

    // Rename opens the editor over the marker's label.
    SendCommand(6350);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), "Marker 3");
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kMarkerEditor);
    Editor()->Close();

    RemovalCounter listener;
    PressAt(40000);
    SendCommand(6351);
    EXPECT_EQ(MarkerList(), "Marker 3@20000");
    EXPECT_EQ(listener.removedAt, std::vector<int>({ 40000 }));

    // Where no marker lies the three do nothing.
    PressAt(60000);
    for (int id : { 6345, 6350, 6351 })
        SendCommand(id);
    EXPECT_EQ(MarkerList(), "Marker 3@20000");
    EXPECT_EQ(Editor(), nullptr);

    // Deleting the In mark clears the view's mark with its marker.
    view->SetMarkIn(80000);
    view->SetMarkOut(90000);
    PressAt(80000);
    SendCommand(6351);
    EXPECT_EQ(view->GetMarkIn(), -1);
    EXPECT_EQ(Markers::Get()->FindById(1), nullptr);
    EXPECT_NE(Markers::Get()->FindById(2), nullptr);
}

TEST_F(TrackViewMarkerCommands, ACuePointUnderAStretchedRegionLandsAtItsFileTime)
{
    AddTrack("A");
    CreateKeyView();
    Region* region = Add(0, 10000, 10000);
    region->SetOffset(500, false);
    region->SetRatio(false, 2.0);
    Region* other = Share(region, 0, 30000);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    Session::GetCurrent()->SetModified(false);

    Locate(12000);
    EXPECT_TRUE(SendCommand(6374));
    EXPECT_EQ(FileCues(region), "@1250");
    EXPECT_TRUE(Session::GetCurrent()->IsModified());
    EXPECT_EQ(CueList(region->GetCuePoints()), "@12000");
    // The other region of the file shows the file's list too.
    EXPECT_EQ(CueList(other->GetCuePoints()), "@31250");

    // Without a region at the play position nothing happens.
    Session::GetCurrent()->SetModified(false);
    Locate(25000);
    SendCommand(6374);
    EXPECT_EQ(FileCues(region), "@1250");
    EXPECT_FALSE(Session::GetCurrent()->IsModified());
}

TEST_F(TrackViewMarkerCommands, CartTagsGoToTheVisibleTimeSelectionElseToThePlayPosition)
{
    AddTrack("A");
    AddSpan(0, 0, 900000);
    CreateKeyView();
    view->UpdateSessionLength();
    const struct {
        int scrollOrigin;
        const char* item;
        const char* markers;
    } cases[] = {
        // Both ends of 10000..20000 off screen: one tag at the play position.
        { 200000, "AUDs", "AUDs@250000" },
        { 0, "AUDs/AUDe", "AUDs@10000 AUDe@20000" },
    };
    for (const auto& c : cases) {
        Markers::Get()->Clear();
        view->SetMarkIn(10000);
        view->SetMarkOut(20000);
        Locate(250000);
        view->SetScrollOrigin(c.scrollOrigin);
        ASSERT_EQ(view->IsTimeSelectionVisible(), c.scrollOrigin == 0);
        std::unique_ptr<wxMenu> menu = view->CreateRulerMenu(HitRuler);
        const int id = menu->FindItem(c.item);
        ASSERT_NE(id, wxNOT_FOUND) << c.item;
        SendCommand(id);
        EXPECT_EQ(MarkerList(), c.markers) << c.item;
    }
}

TEST_F(TrackViewMarkerCommands, ConvertingMarkersLeavesChaptersMarksAndMarkersOffTheCurrentTrack)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    Region* region = Add(0, 10000, 10000);
    Add(1, 30000, 10000);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    Markers* markers = Markers::Get();
    markers->Add(12000, -1, "Hit", false);
    markers->Add(14000, -1, "Chapter", true);
    markers->Add(16000, -1, "Second", false);
    markers->Add(35000, -1, "Other track", false);
    markers->Add(50000, -1, "Nowhere", false);
    view->SetMarkIn(11000);
    view->SetMarkOut(19000);
    Session::GetCurrent()->SetModified(false);

    RemovalCounter listener;
    EXPECT_TRUE(SendCommand(6352));
    EXPECT_EQ(FileCues(region), "Hit@2000 Second@6000");
    EXPECT_EQ(CueList(region->GetCuePoints()), "Hit@12000 Second@16000");
    EXPECT_EQ(MarkerList(), "Chapter@14000c Other track@35000 Nowhere@50000");
    EXPECT_NE(markers->FindById(1), nullptr);
    EXPECT_NE(markers->FindById(2), nullptr);
    EXPECT_EQ(listener.removedAt, std::vector<int>({ 12000, 16000 }));
    EXPECT_TRUE(Session::GetCurrent()->IsModified());
}

TEST_F(TrackViewMarkerCommands, DeletingACuePointWhereTwoRegionsOfOneFileOverlapRemovesItOnce)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    Region* a = Add(0, 10000, 10000);
    Region* b = Share(a, 1, 10000);
    // Two cue points within 1 ms of the time: one delete takes one of them.
    SetFileCues({ a, b }, { { "one", 2000 }, { "two", 2001 } });
    view->UpdateSessionLength();
    Session::GetCurrent()->SetModified(false);

    Locate(12000);
    EXPECT_TRUE(SendCommand(6376));
    EXPECT_EQ(FileCues(a), "two@2001");
    EXPECT_EQ(CueList(a->GetCuePoints()), "two@12001");
    EXPECT_EQ(CueList(b->GetCuePoints()), "two@12001");
    EXPECT_TRUE(Session::GetCurrent()->IsModified());

    // No cue point near the play position: nothing changes.
    Session::GetCurrent()->SetModified(false);
    Locate(15000);
    SendCommand(6376);
    EXPECT_EQ(FileCues(a), "two@2001");
    EXPECT_FALSE(Session::GetCurrent()->IsModified());
}

TEST_F(TrackViewMarkerCommands, ARenamedCuePointShowsItsNewNameInEveryRegionOfItsFile)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    Region* a = Add(0, 10000, 10000);
    Region* b = Share(a, 1, 8000);
    SetFileCues({ a, b }, { { "Cue", 4000 } });
    view->UpdateSessionLength();

    // The double click on a cue point sends the command with the cue point's time.
    Locate(1000);
    EXPECT_TRUE(SendCommand(6375, 14000));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), "Cue");
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kCuePointEditor);
    EXPECT_EQ(view->GetCuePointTime(), 14000);
    EXPECT_EQ(Editor()->GetPosition().x, view->TimeToX(14000) + 2);
    Editor()->SetValue("Intro");
    EXPECT_TRUE(Editor()->Commit());
    Editor()->Close();
    EXPECT_EQ(FileCues(a), "Intro@4000");
    EXPECT_EQ(CueList(a->GetCuePoints()), "Intro@14000");
    EXPECT_EQ(CueList(b->GetCuePoints()), "Intro@12000");

    // From the menu it renames at the play position, here the cue point as the second region
    // shows it; an empty name is kept.
    Locate(12000);
    SendCommand(6375);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(view->GetCuePointTime(), 12000);
    Editor()->SetValue("");
    EXPECT_TRUE(Editor()->Commit());
    Editor()->Close();
    EXPECT_EQ(FileCues(a), "@4000");
    EXPECT_EQ(CueList(a->GetCuePoints()), "@14000");
    EXPECT_EQ(CueList(b->GetCuePoints()), "@12000");

    // Where no cue point lies no editor opens.
    Locate(15000);
    SendCommand(6375);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(TrackViewMarkerCommands, MarkersAndCuePointsAddedHereSurviveASaveAndReopen)
{
    AddTrack("A");
    CreateKeyView();
    Region* region = Add(0, 10000, 30000);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    PressAt(12000);
    SendCommand(6343);
    PressAt(20000);
    SendCommand(6344);
    PressAt(30000);
    SendCommand(6377);
    Locate(15000);
    SendCommand(6374);
    const std::string markers = MarkerList();
    ASSERT_EQ(markers, "Marker 3@12000 Marker 4@20000c RAD 75%@30000r");
    ASSERT_EQ(FileCues(region), "@5000");

    ASSERT_TRUE(SaveAndOpen());
    EXPECT_EQ(MarkerList(), markers);
    const Track* track = Session::GetCurrent()->GetTracks()[0];
    ASSERT_EQ(track->size(), 1u);
    EXPECT_EQ(FileCues(track->front()), "@5000");
    EXPECT_EQ(CueList(track->front()->GetCuePoints()), "@15000");
}
