// The view's automatic scrolling during drags: it lasts only while the drag does, however the
// drag ends.
#include "TrackViewGestureFixture.h"

#include <gtest/gtest.h>

using namespace TrackViewTest;

namespace {

class TrackViewAutoScroll : public TrackViewGestureFixture {
protected:
    // A drag in the ruler from 10 s to near the right edge, held until the view has scrolled.
    void DragToTheRightEdge()
    {
        AddTrack("A");
        Add(0, 0, 600000);
        CreateView(wxSize(900, 400));
        y = RulerY();
        edge = view->GetUsableWidth() - 20;
        const int x1 = view->TimeToX(10000);
        Press(x1, y);
        Move(x1 + 50, y);
        Move(edge, y);
        ASSERT_GT(view->GetAutoScrollStep(), 0);
        ASSERT_TRUE(WaitFor([&] { return view->GetScrollOrigin() > 0; }));
    }

    // Whether the scroll origin stays put over a few ticks' time once the first tick has passed.
    bool StaysPut()
    {
        WaitFor([] { return false; }, 120);
        const int origin = view->GetScrollOrigin();
        WaitFor([] { return false; }, 300);
        return view->GetScrollOrigin() == origin;
    }

    int y = 0;
    int edge = 0;
};

} // namespace

TEST_F(TrackViewAutoScroll, EndsWhenTheViewLetsGoOfThePointerWithoutSeeingTheRelease)
{
    DragToTheRightEdge();
    // The pointer goes elsewhere (a drag out of the view, a grab of another window): no
    // release reaches the view, and no capture-lost event either.
    view->ReleaseMouse();
    EXPECT_TRUE(StaysPut());
}
