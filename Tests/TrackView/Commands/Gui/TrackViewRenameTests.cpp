// Renaming in place: the editor over the last selected region, its place, its text and the kind
// of item it renames.
#include "TrackViewKeyFixture.h"

using namespace TrackViewTest;

namespace {

// Each test drives the view directly, then reads the open editor back through Editor(), which is
// null while nothing is being renamed.
class TrackViewRename : public TrackViewKeyFixture {};

} // namespace

TEST_F(TrackViewRename, OpensOverTheLastSelectedRegionWithItsName)
{
    AddTrack("One");
    AddTrack("Two");
    CreateKeyView();
    Region* first = AddSpan(0, 1000, 3000);
    Region* second = AddSpan(1, 2000, 4000);
    view->SetObjectName(first, UString("First"));
    view->SetObjectName(second, UString("Second"));
    // Moves the expected place from the region's start at 2000 to 2500, so an editor that ignored
    // the fade-in would fail the position check.
    second->SetFadeIn(500);
    view->SelectRegion(first, false, false, false);
    // The later of the two calls decides which region is renamed, whatever its track.
    view->SelectRegion(second, false, false, false);

    view->BeginRegionRename();
    InlineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), "Second");
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kRegionEditor);
    // At the region's start after its fade-in, near the bottom of its row (the editor lifts
    // itself by two pixels).
    EXPECT_EQ(editor->GetPosition().x, view->TimeToX(2500) + 5);
    EXPECT_EQ(editor->GetPosition().y, view->GetTrackY(1) + view->GetDefaultTrackHeight() - 21 - 2);
}

TEST_F(TrackViewRename, ScrollsTheRegionIntoViewAndDoesNothingWithoutASelection)
{
    AddTrack("One");
    CreateKeyView();
    Region* late = AddSpan(0, 900000, 3000);
    view->UpdateSessionLength();
    view->BeginRegionRename();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(view->GetInlineEditKind(), 0);

    view->SelectRegion(late, false, false, false);
    // Guards the test itself: the region must begin beyond the right edge, or the checks below
    // would pass without any scrolling.
    ASSERT_LT(view->GetScrollOrigin() + view->GetVisibleLength(), 900000);
    view->BeginRegionRename();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_LE(view->GetScrollOrigin(), 900000);
    EXPECT_GT(view->GetScrollOrigin() + view->GetVisibleLength(), 900000);
    // In range by time is not enough; the editor must also land right of the track headers and
    // inside the window.
    const int x = Editor()->GetPosition().x;
    EXPECT_GT(x, TrackView::GetMetrics().headerWidth);
    EXPECT_LT(x, view->GetClientSize().x);
}

TEST_F(TrackViewRename, AMarkerIsRenamedOverItsLabelAndBecomesTheSelectedOne)
{
    AddTrack("One");
    CreateKeyView();
    Marker* marker = Markers::Get()->Add(4000, -1, "Intro", false);
    view->BeginMarkerRename(marker);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetValue(), "Intro");
    EXPECT_EQ(view->GetInlineEditKind(), TrackView::kMarkerEditor);
    // The marker was not selected beforehand, so the rename itself has to select it.
    EXPECT_EQ(view->GetSelectedMarker(), marker);
    EXPECT_EQ(Editor()->GetPosition().x, view->TimeToX(4000) + 2);
}
