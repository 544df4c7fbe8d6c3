// The context menu: context-menu events from the mouse (a screen position) and from the keyboard
// (no position) sent to the view, and the menu it pops up read item by item through the pop-up
// hook, with the selection and the press point it leaves.
#include "TrackViewKeyFixture.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <gtk/gtk.h>

#include <wx/menu.h>

using namespace TrackViewTest;

namespace {

// One item as "label" with "[off]" when disabled, "[x]" when checked and " >" for a submenu;
// "-" for a separator.
std::vector<std::string> Items(const wxMenu& menu)
{
    std::vector<std::string> items;
    // Positions below the item count hold an item, so the result of FindItemByPosition is used
    // without a null check.
    for (size_t k = 0; k < menu.GetMenuItemCount(); ++k) {
        const wxMenuItem* item = menu.FindItemByPosition(k);
        if (item->IsSeparator()) {
            items.push_back("-");
            continue;
        }
        // GetItemLabel keeps the mnemonic "&" and the tab with the accelerator, so the expected
        // strings must spell both out.
        std::string text = item->GetItemLabel().ToStdString();
        // The marks are added in a fixed order, "[off]", then "[x]", then ">", and expected
        // strings must follow it.
        if (!item->IsEnabled())
            text += " [off]";
        // wxWidgets allows IsChecked on checkable items only, so IsCheckable has to be tested
        // first.
        if (item->IsCheckable() && item->IsChecked())
            text += " [x]";
        if (item->GetSubMenu())
            text += " >";
        items.push_back(text);
    }
    return items;
}

bool Has(const std::vector<std::string>& items, const std::string& item)
{
    // The match is on the whole string, marks included: "&Chapter" does not find an item listed as
    // "&Chapter [x]".
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Records what the pop-up hook is given. The menu is turned into strings while the hook runs, so
// the assertions made after the event do not need the wxMenu any more.
class TrackViewContextMenu : public TrackViewKeyFixture {
protected:
    void SetUp() override
    {
        TrackViewKeyFixture::SetUp();
        // The hook is reached through a static call and captures this fixture, so it must not
        // outlive the test; TearDown clears it.
        TrackView::MenuPopupHook() = [this](TrackView& shown, wxMenu& menu, const wxPoint& point) {
            ++popups;
            // Each pop-up overwrites the previous list. A test that expects no menu has to look at
            // popups, because items would still show the menu before.
            items = Items(menu);
            popupPoint = point;
            dragModeAtPopup = shown.GetDragMode();
        };
    }

    void TearDown() override
    {
        // The hook goes first, so that nothing the base class does while tearing down can call
        // into this fixture.
        TrackView::MenuPopupHook() = nullptr;
        // The folder is shared by the whole process and one test sets it. Left set, it would add
        // the media-item import to the region menus of later tests.
        MediaItemFolder().clear();
        TrackViewKeyFixture::TearDown();
    }

    // A right click's context-menu event at the view point, or the context-menu key's.
    void ContextMenuAt(const wxPoint& point)
    {
        // Context-menu events carry screen coordinates, while the tests think in view coordinates,
        // hence the conversion. The press point is later compared with the unconverted point.
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, view->GetId(), view->ClientToScreen(point));
        Send(event);
    }
    void ContextMenuKey()
    {
        // wxDefaultPosition is how wxWidgets marks a context-menu event that came from the
        // keyboard.
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, view->GetId(), wxDefaultPosition);
        Send(event);
    }

    // The x comes from the view's present time scale, so the view must exist before this is
    // called.
    wxPoint RulerPoint(int ms) { return wxPoint(view->TimeToX(ms), RulerY()); }
    wxPoint HeaderPoint(int track) { return wxPoint(60, view->GetTrackY(track) + 20); }

    int popups = 0;
    std::vector<std::string> items;
    wxPoint popupPoint;
    // Starts at -1 so that the expected drag mode 0 can only come from a pop-up that really
    // happened.
    int dragModeAtPopup = -1;
};

// The hub over an engine on the test stream whose record start succeeds, so that the transport
// can be put into state 15.
class TrackViewContextMenuEngine : public TrackViewContextMenu {
protected:
    void SetUp() override
    {
        TrackViewContextMenu::SetUp();
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        // Both record calls are replaced by ones that report success without touching a device.
        // They are global, so TearDown must put them back.
        GetEngineRecordCalls().EnableTrackStream = [](AudioEngine&, int, bool, int) { return true; };
        GetEngineRecordCalls().StartRecord = [](AudioEngine&, int, int) { return true; };
        hub->OpenAudio(wxString(), false);
    }

    void TearDown() override
    {
        // The hub is stopped while the replaced calls and the test stream are still in place; they
        // are reset only after the base class has torn down.
        if (hub)
            hub->Stop();
        TrackViewContextMenu::TearDown();
        ResetEngineRecordCalls();
        AudioEngine::SetStreamFactory(nullptr);
    }
};

} // namespace

TEST_F(TrackViewContextMenu, TheRulerMenuFollowsTheMarkerAtThePlayPositionAndUnderThePointer)
{
    AddTrack("A");
    CreateKeyView();
    // The region runs from 10000 for 20000 ms, so to 30000. The first play position, 40000, lies
    // outside it and the second, 15000, inside, which is why the cue point and RAD items change
    // from disabled to enabled.
    Add(0, 10000, 20000);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);

    // No marker at the play position.
    view->LocateTo(40000, false);
    // The pointer is at 50000, away from the play position, so neither place has a marker to
    // rename or delete.
    ContextMenuAt(RulerPoint(50000));
    ASSERT_EQ(popups, 1);
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Add Marker\tCtrl+Enter", "Add &Chapter\tCtrl+Shift+Enter",
            "&Add Cue Point\tCtrl+Alt+Enter [off]", "Add &RAD Marker [off]", "Add Car&t Marker >",
            "&Delete Marker [off]" }));
    EXPECT_EQ(view->GetPressPoint(), RulerPoint(50000));
    EXPECT_EQ(view->GetDragMode(), 0);

    // A RAD marker at the play position, the pointer on it.
    Marker* rad = Markers::Get()->Add(15000, -1, "RAD 50%", false);
    // The flag is added to those the marker already has, so that whatever Add set is kept.
    rad->SetFlags(rad->GetFlags() | Marker::kRAD);
    view->LocateTo(15000, false);
    ContextMenuAt(RulerPoint(15000));
    // With a marker at the play position "Add Marker" is disabled, and "Add Chapter" gives way to
    // the "Chapter" check item at the end of the menu.
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Add Marker\tCtrl+Enter [off]", "&Add Cue Point\tCtrl+Alt+Enter",
            "Add &RAD Marker", "Add Car&t Marker >", "&Rename", "&Delete Marker", "Convert Markers to Cue Points",
            "-", "&Chapter [off]" }));

    // A chapter there shows the check item checked.
    Markers::Get()->Remove(rad);
    Markers::Get()->Add(15000, -1, "Part 2", true);
    ContextMenuAt(RulerPoint(15000));
    EXPECT_TRUE(Has(items, "&Chapter [x]")) << ::testing::PrintToString(items);
    EXPECT_FALSE(Has(items, "Add &Chapter\tCtrl+Shift+Enter"));
}

TEST_F(TrackViewContextMenu, OnACuePointItsTwoItemsReplaceTheMarkerItems)
{
    AddTrack("A");
    CreateKeyView();
    Region* region = Add(0, 10000, 20000);
    N::Ref<CuePoints> cues(new CuePoints);
    // The cue lies 5000 ms into the file. The region starts at 10000, so on the ruler it appears
    // at 15000, where the play position and the pointer are put.
    cues->Add(UString("Cue"), 5000);
    region->GetFile()->SetCuePoints(cues.get());
    region->SetCuePoints(cues.get(), false);
    // The cue points were set on the region directly and not through the view, so the view has to
    // be told.
    view->SetCuePointsDirty(true);
    view->UpdateSessionLength();
    view->SelectTrack(0, 0, false, false, false, false);
    view->LocateTo(15000, false);

    ContextMenuAt(RulerPoint(15000));
    // No marker is at 15000, so "Add Marker" and "Add Chapter" stay enabled, while the cue already
    // there disables "Add Cue Point".
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Add Marker\tCtrl+Enter", "Add &Chapter\tCtrl+Shift+Enter",
            "&Add Cue Point\tCtrl+Alt+Enter [off]", "Add &RAD Marker", "Add Car&t Marker >", "&Rename",
            "&Delete Cue Point" }));
}

TEST_F(TrackViewContextMenu, TheHeaderMenuOffersTrackChangesOnlyWhileTheTransportAllowsThem)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    view->SelectTrack(0, 0, false, false, false, false);

    ContextMenuAt(HeaderPoint(1));
    EXPECT_EQ(items, (std::vector<std::string> { "&Add Track", "Add &Master Track", "&Delete Track" }));
    // Track 0 was selected before the click, so this shows that the right click itself makes the
    // clicked track current.
    EXPECT_EQ(view->GetCurrentTrack(), 1);
    EXPECT_EQ(view->GetPressPoint(), HeaderPoint(1));

    // Below the last track: no track to delete.
    ContextMenuAt(wxPoint(60, view->GetTrackY(2) + 20));
    EXPECT_EQ(items, (std::vector<std::string> { "&Add Track", "Add &Master Track" }));

    // Two tracks selected in the header: they can be linked.
    view->SelectTrack(0, 0, false, false, false, false);
    // Control adds track 1 to the selection that the call before started with track 0.
    view->SelectTrack(1, wxMOD_CONTROL, false, false, true, false);
    ContextMenuAt(HeaderPoint(1));
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Link Tracks", "-", "&Add Track", "Add &Master Track", "&Delete Track" }));

    // The first button of the bottom row: the record monitor.
    const TrackView::Metrics& m = TrackView::GetMetrics();
    ContextMenuAt(wxPoint(8, view->GetTrackY(0) + m.headerBlock + 5));
    EXPECT_EQ(items, (std::vector<std::string> { "Record &Monitor: &Off [x]", "&Record Monitor: On" }));
    EXPECT_EQ(view->GetCurrentTrack(), 0);

    // Above the ruler's bottom the header column has no menu.
    const int shown = popups;
    ContextMenuAt(wxPoint(60, 3));
    // The count is compared because items still holds the record monitor menu from the step
    // before.
    EXPECT_EQ(popups, shown);
}

TEST_F(TrackViewContextMenuEngine, DuringATakeTheHeaderMenuDisablesTheTrackChanges)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    // An input no device has: the take makes no file for it.
    Track* armed = Session::GetCurrent()->GetTracks()[0];
    armed->SetInput(UString("Missing device"));
    armed->SetArmed(true);
    // The state has to be reached before the menu opens; a failure here would leave an ordinary
    // header menu to compare with.
    ASSERT_TRUE(hub->SetState(15));
    ContextMenuAt(HeaderPoint(1));
    // "Add Master Track" is left out altogether during the take, while the other two stay visible
    // but disabled.
    EXPECT_EQ(items, (std::vector<std::string> { "&Add Track [off]", "&Delete Track [off]" }));
}

TEST_F(TrackViewContextMenu, WithOneTrackDeleteTrackIsDisabled)
{
    AddTrack("A");
    CreateKeyView();
    ContextMenuAt(HeaderPoint(0));
    // The item is shown disabled here, unlike below the last track, where it is absent.
    EXPECT_EQ(items, (std::vector<std::string> { "&Add Track", "Add &Master Track", "&Delete Track [off]" }));
}

TEST_F(TrackViewContextMenu, RightClickingAnUnselectedRegionSelectsItWithItsGroupUnlessTimeIsSelected)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    Region* a = Add(0, 0, 5000);
    Region* b = Add(0, 10000, 5000);
    Region* c = Add(1, 10000, 5000);
    Region* d = Add(1, 30000, 5000);
    N::Ref<RegionGroup> group(new RegionGroup);
    // The group joins b and c, which lie on different tracks, so selecting c along with b can only
    // come from the group.
    group->GetRegions() = { b, c };
    Session::GetCurrent()->GetRegionGroups().push_back(group);
    view->UpdateSessionLength();
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(d, false, false, false);

    // The marks select the time from 20000 to 40000. With them set, a right click on b must leave
    // the selection of a and d as it was.
    view->SetMarkIn(20000);
    view->SetMarkOut(40000);
    ContextMenuAt(Body(b));
    EXPECT_TRUE(Selected(a) && Selected(d));
    EXPECT_FALSE(Selected(b));

    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    ContextMenuAt(Body(b));
    // The size check shows that a and d were dropped: the new selection replaces the old one and
    // consists of b and its group partner c.
    EXPECT_EQ(view->GetSelectedRegions().size(), 2u);
    EXPECT_TRUE(Selected(b) && Selected(c));
    // The mode is checked both while the menu is up and afterwards, so that the right press leaves
    // no drag running.
    EXPECT_EQ(dragModeAtPopup, 0);
    EXPECT_EQ(view->GetDragMode(), 0);
    // The comparison is exact, down to the trailing space after "Ctrl+I". "Ungroup" stands where
    // ungrouped regions get "Group", and no media-item import appears because the folder is empty.
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
            "Repl&ace\tCtrl+Shift+V", "&Insert\tCtrl+I ", "C&lear\tDelete", "-", "&Split\tCtrl+B",
            "&Rename\tEnter", "-", "Un&group\tCtrl+G", "&Merge\tCtrl+Shift+M", "&Transcribe...\tCtrl+Shift+T",
            "Show/Hide Colours...\tAlt+C", "-", "&Import...\tCtrl+T", "-", "Ex&port Selection...\tCtrl+Shift+E",
            "-", "Play &Selection\tShift+Space", "Re&hearse Clip\tCtrl+Shift+Space", "-",
            "Proper&ties...\tAlt+Enter" }));

    // Two ungrouped regions can be grouped; with the media-item folder set its import is offered.
    view->ClearRegionSelection(false);
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(d, false, false, false);
    MediaItemFolder() = wxString::FromUTF8(dir.Path().c_str());
    // Region a is already selected, so this click is not the case above in which the selection is
    // replaced, and d stays part of it.
    ContextMenuAt(Body(a));
    EXPECT_TRUE(Has(items, "&Group\tCtrl+G")) << ::testing::PrintToString(items);
    EXPECT_FALSE(Has(items, "Un&group\tCtrl+G"));
    EXPECT_TRUE(Has(items, "Import &Media Item..."));
}

TEST_F(TrackViewContextMenu, TheMasterTrackHasNoRegionMenu)
{
    AddTrack("A");
    auto* master = new Track(UString("Master"), 1, Track::kMaster);
    // The master track is put into the session before the view is made, and becomes track 1 below
    // "A".
    Session::GetCurrent()->GetTracks().push_back(master);
    CreateKeyView();
    ContextMenuAt(wxPoint(400, view->GetTrackY(1) + 20));
    EXPECT_EQ(popups, 0);
}

TEST_F(TrackViewContextMenu, TheContextMenuKeyOpensAtTheHoveredItemElseRightOfTheHeader)
{
    AddTrack("A");
    AddTrack("B");
    CreateKeyView();
    view->UpdateSessionLength();
    view->SelectTrack(1, 0, false, false, false, false);
    const TrackView::Metrics& m = TrackView::GetMetrics();

    ContextMenuKey();
    ASSERT_EQ(popups, 1);
    // With nothing hovered the menu opens 10 pixels right of the header, halfway down the selected
    // track 1.
    EXPECT_EQ(popupPoint,
        wxPoint(m.headerWidth + 10, view->GetTrackY(1) + view->GetDefaultTrackHeight() / 2));
    EXPECT_TRUE(Has(items, "&Split\tCtrl+B"));

    // A hovered marker: the ruler menu at its flag, the marker commands' press point there.
    Marker* marker = Markers::Get()->Add(60000, -1, "Hover", false);
    view->SetHover(1, nullptr, marker);
    // The rectangle is read before the key event, so the expected point does not depend on what
    // the menu does to the hover state.
    const wxRect rect = view->GetHoverRect();
    ContextMenuKey();
    EXPECT_EQ(popupPoint, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    EXPECT_TRUE(Has(items, "&Rename")) << ::testing::PrintToString(items);
}

TEST_F(TrackViewContextMenu, TheMenuKeyReachesTheViewThroughTheToolkit)
{
    AddTrack("A");
    CreateKeyView();
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetFocus();
    // Focus arrives asynchronously under GTK, and the key goes to the focused window, so the tap
    // must wait for it.
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == view; }));
    SyntheticKeys::Tap(frame, GDK_KEY_Menu);
    // The tap is a toolkit event that is handled in the event loop, so the pop-up has to be waited
    // for as well.
    EXPECT_TRUE(WaitFor([&] { return popups == 1; }));
    EXPECT_EQ(popupPoint.x, TrackView::GetMetrics().headerWidth + 10);
}
