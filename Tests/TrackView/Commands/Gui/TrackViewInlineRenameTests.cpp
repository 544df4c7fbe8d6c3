// The end of an in-place rename: the Rename command opens the editor, the editor's confirmed text
// goes to the selected regions in one step, to the current track without a step, or to the
// marker being renamed, whose listeners hear of it; and the Rename command's hover states.
#include "TrackViewKeyFixture.h"

#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "UI/Controls/Widgets/InlineEdit.h"

using namespace TrackViewTest;

namespace {

// Opens the inline editor on a view, confirms a text and checks where it lands: on the selected
// regions, the current track or a marker. Region renames go through the command history, so their
// steps are counted and undone, while the track and marker tests expect no step. The view's editor
// kind shows whether a rename is still pending: it returns to 0 once a text is taken. MarkerEar
// records changed notices for the marker test, which only constructs it and never registers it
// explicitly.
class MarkerEar : public Markers::Listener {
public:
    void OnMarkerChanging(int, Marker*) override { }
    void OnMarkerChanged(int time, Marker* marker) override
    {
        heard.push_back(marker);
        times.push_back(time);
    }
    // Filled together with times, so the same index in both belongs to one notice.
    std::vector<Marker*> heard;
    std::vector<int> times;
};

class TrackViewInlineRename : public TrackViewKeyFixture {
protected:
    // Types the text into the open editor and confirms it.
    void Confirm(const char* text)
    {
        InlineEdit* editor = Editor();
        // A failed ASSERT returns from this helper only; the calling test carries on with its own
        // checks.
        ASSERT_NE(editor, nullptr);
        editor->ChangeValue(wxString::FromUTF8(text));
        editor->Commit();
        editor->Close();
    }
    bool Rename()
    {
        wxCommandEvent event(wxEVT_MENU, 6131);
        event.SetEventObject(view);
        return view->ProcessWindowEvent(event);
    }
    // A wxUpdateUIEvent starts out not enabled, so false also results when no handler answers the
    // event.
    bool RenameEnabled()
    {
        wxUpdateUIEvent event(6131);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.GetEnabled();
    }
    // Gives an empty string when there is no current command or it is not a TrackCommand, since
    // the cast then yields null.
    std::string LastStep()
    {
        auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
        return step ? step->GetStepName().ToStdString() : std::string();
    }
};

TEST_F(TrackViewInlineRename, RenamingSelectedRegionsIsOneStepAndAVirtualRegionRenamesItself)
{
    AddTrack("One");
    CreateKeyView();
    Region* a = Add(0, 0, 2000);
    Region* b = Add(0, 3000, 2000);
    auto* v = new VRegion(0, UString("Old"), 2000, 6000);
    // Shares the name "Old" with its virtual region on purpose: that match is what makes the
    // rename clear it.
    Region* inner = new Region(0, UString("Old"), 2000, 0);
    v->AddRegion(inner);
    Session::GetCurrent()->GetTracks()[0]->push_back(v);
    view->SetObjectName(b, UString("Take 2"));
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(b, false, false, false);
    view->SelectRegion(v, false, false, false);
    const UString oldA = a->GetName();

    EXPECT_TRUE(RenameEnabled());
    EXPECT_TRUE(Rename());
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kRegionEditor);
    // Blanks at the end go; a region already of that name is left alone.
    view->SetObjectName(b, UString("Take 2"));
    // Without its trailing blanks the text equals B's name, so of the three selected regions only
    // A and the virtual region change.
    Confirm("Take 2  ");
    EXPECT_EQ(view->GetInlineEditKind(), 0);
    EXPECT_EQ(a->GetName(), "Take 2");
    EXPECT_EQ(v->GetName(), "Take 2");
    // The virtual region's own rename: a sub-region named like it loses its name.
    EXPECT_TRUE(inner->GetName().IsEmpty());
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStep(), "Rename");

    // One undo must restore the cleared sub-region name as well as both renamed regions. B keeps
    // "Take 2", which was set outside the history.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(a->GetName(), oldA);
    EXPECT_EQ(v->GetName(), "Old");
    EXPECT_EQ(inner->GetName(), "Old");
    EXPECT_EQ(b->GetName(), "Take 2");
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(a->GetName(), "Take 2");
    EXPECT_EQ(v->GetName(), "Take 2");
    EXPECT_TRUE(inner->GetName().IsEmpty());
}

TEST_F(TrackViewInlineRename, AnEmptyTextIsIgnoredAndKeepsTheEditorKind)
{
    AddTrack("One");
    CreateKeyView();
    Region* a = Add(0, 0, 2000);
    const UString name = a->GetName();
    view->SelectRegion(a, false, false, false);
    view->BeginRegionRename();
    Confirm("");
    EXPECT_EQ(a->GetName(), name);
    // Unlike after an accepted text, the kind does not fall back to 0, even though Confirm() has
    // closed the editor.
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kRegionEditor);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(TrackViewInlineRename, WithoutASelectedRegionTheCurrentTrackIsRenamedWithoutAStep)
{
    AddTrack("One");
    AddTrack("Two");
    CreateKeyView();
    Region* a = Add(1, 0, 2000);
    view->SelectTrack(1, 0, false, false, false, false);
    view->SelectRegion(a, false, false, false);
    view->BeginRegionRename();
    // The editor was opened for a selected region. Clearing the selection while it is open shows
    // that the target is chosen on confirming: with no region selected, the text goes to the
    // current track, here track 1.
    view->ClearRegionSelection(true);
    // Reset after the setup, so that a true value below can only come from the rename.
    TranscriptsChanged() = false;
    Confirm("Guest  ");
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->GetName(), "Guest");
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->GetName(), "One");
    EXPECT_TRUE(TranscriptsChanged());
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(view->GetInlineEditKind(), 0);
}

TEST_F(TrackViewInlineRename, AMarkerRenameIsHeardByTheMarkerListeners)
{
    AddTrack("One");
    CreateKeyView();
    Marker* marker = Markers::Get()->Add(4000, -1, "Intro", false);
    // Created after the marker is added, so the single notice expected below is the one for the
    // rename.
    MarkerEar ear;
    view->BeginMarkerRename(marker);
    Confirm("Opening");
    EXPECT_EQ(marker->GetName(), "Opening");
    EXPECT_EQ(marker->GetTime(), 4000);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0], marker);
    EXPECT_EQ(ear.times[0], 4000);
    EXPECT_EQ(view->GetInlineEditKind(), 0);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(TrackViewInlineRename, RenameSelectsTheHoveredRegionOrMakesAHoveredMarkerFollowThePlayPosition)
{
    AddTrack("One");
    CreateKeyView();
    Region* a = Add(0, 0, 2000);
    Region* b = Add(0, 3000, 2000);
    EXPECT_FALSE(RenameEnabled());

    view->SelectRegion(a, false, false, false);
    // A is selected but B is hovered; the command replaces the selection with B instead of
    // renaming A or both.
    view->SetHover(0, b, nullptr);
    EXPECT_TRUE(Rename());
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { b });
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), b->GetName().ToWxString());
    // Closed here so that the null Editor() further down shows that the command on a hovered
    // marker opens none.
    Editor()->Close();

    view->ClearRegionSelection(true);
    Marker* marker = Markers::Get()->Add(1000, -1, "Intro", false);
    view->SetHover(1, nullptr, marker);
    EXPECT_TRUE(RenameEnabled());
    Rename();
    EXPECT_TRUE(view->IsHoverActive());
    EXPECT_EQ(Editor(), nullptr);
    // The command works as a toggle on a hovered marker: the first call turned the hover active,
    // this one ends it.
    Rename();
    EXPECT_FALSE(view->IsHoverActive());
}

} // namespace
