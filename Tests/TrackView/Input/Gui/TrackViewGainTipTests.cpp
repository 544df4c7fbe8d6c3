// The floating value label of value drags: its texts and colours, the fade in and out with the
// self-destruction, and its placement beside the pointer.
#include "TrackViewFixture.h"

#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/Input/TrackViewGainTip.h"

#include <wx/minifram.h>

using namespace TrackViewTest;

namespace {

// Checks the value label directly, without a pointer drag: each test opens a view on one track,
// creates the tip as a child of that view and reads back its text, colour, size, opacity or
// position. The tests set the tip's public fields or call its methods by hand. Tips are destroyed
// explicitly, except in the fading test, where the tip has to remove itself.
class TrackViewGainTip : public TrackViewFixture { };

} // namespace

TEST_F(TrackViewGainTip, TextsAndColoursFollowTheKindOfDrag)
{
    AddTrack("A");
    CreateView(wxSize(900, 400));
    using namespace TrackViewColours;
    // A pan of -2, times of -1 and a ratio of 0 mean that the drag has no such value; otherwise
    // that value replaces the gain in the text.
    struct Case {
        const char* name;
        double start, gain, pan, timeStart, timeEnd, ratio;
        const char* text;
        Pair back;
    };
    // Pan 0.3 reads 65 / 35, as 50 + 0.3 * 50 = 65. The time row shows the difference, 63500 -
    // 1000 = 62500 ms, hence 01:02.500.
    const Case cases[] = {
        { "gain alone", 0.0, 3.0, -2, -1, -1, 0, "  +3.0  dB", GainTipBackZero },
        { "gain with start", 1.5, 3.0, -2, -1, -1, 0, "  +3.0  dB  (  +1.5)", GainTipBackZero },
        { "silence", 0.0, -96.0, -2, -1, -1, 0, "  --------  ", GainTipBackZero },
        { "at the reference", 0.0, 0.04, -2, -1, -1, 0, "  +0.0  dB", GainTipBackUp },
        { "near the reference", 0.0, -0.5, -2, -1, -1, 0, "  -0.5  dB", GainTipBackUpDim },
        { "pan", 0.0, 1.0, 0.3, -1, -1, 0, "   65 /  35  ", GainTipBackZero },
        { "stretch", 0.0, 1.0, -2, -1, -1, 1.25, "+25.0 %", GainTipBackZero },
        { "time", 0.0, 5.0, -2, 1000, 63500, 0, "01:02.500", GainTipBackZero },
        { "long time", 0.0, 5.0, -2, 0, 5400001, 0, "1:30:00.001", GainTipBackDown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tip = new TrackView::GainTip(view, 400, 50);
        // Must come before the assignments below, because SetValue also overwrites the gain with
        // the start value.
        tip->SetValue(c.start, 1.0);
        tip->referenceGain = 0.0;
        tip->gain = c.gain;
        tip->pan = c.pan;
        tip->timeStart = c.timeStart;
        tip->timeEnd = c.timeEnd;
        tip->stretchRatio = c.ratio;
        EXPECT_EQ(tip->GetText().ToStdString(), c.text);
        EXPECT_EQ(tip->GetBackColour(), Get(c.back));
        tip->Destroy();
    }
}

TEST_F(TrackViewGainTip, ItIsANamedToolWindowWidenedForTwoValues)
{
    AddTrack("A");
    CreateView(wxSize(900, 400));
    auto* tip = new TrackView::GainTip(view, 400, 50);
    EXPECT_EQ(tip->GetName(), "frame");
    EXPECT_TRUE(tip->GetTitle().empty());
    EXPECT_TRUE(tip->HasFlag(wxFRAME_NO_TASKBAR));
    EXPECT_TRUE(tip->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_TRUE(tip->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    const double s = TrackView::GetMetrics().scale;
    EXPECT_EQ(tip->GetSize(), wxSize(int(60 * s), int(18 * s)));
    tip->SetValue(0.0, 0.0);
    EXPECT_EQ(tip->GetSize(), wxSize(int(60 * s), int(18 * s)));
    // A start gain other than 0 needs room for the second number in parentheses, so the width
    // grows from 60 to 100 units before scaling.
    tip->SetValue(-3.0, 0.0);
    EXPECT_EQ(tip->GetSize(), wxSize(int(100 * s), int(18 * s)));
    EXPECT_EQ(tip->startGain, -3.0);
    EXPECT_EQ(tip->gain, -3.0);
    tip->Destroy();
}

TEST_F(TrackViewGainTip, ItFadesInThenOutAndDestroysItself)
{
    AddTrack("A");
    CreateView(wxSize(900, 400));
    auto* tip = new TrackView::GainTip(view, 400, 50);
    tip->ShowWithoutActivating();
    // Converted while the tip exists and later compared by address only, so the check doesn't
    // touch a deleted window.
    wxWindow* const asWindow = tip;
    EXPECT_EQ(tip->GetAlpha(), 50);
    // 50, 110, 170, 230: the tick that starts from 140 or more is the last.
    EXPECT_TRUE(WaitFor([&] { return tip->GetAlpha() == 230; }));
    // The condition is never true, so this waits out the full time to show that no further tick
    // changes the opacity.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(tip->GetAlpha(), 230);
    tip->FadeOut();
    EXPECT_TRUE(tip->IsClosing());
    const auto alive = [&] {
        for (wxWindow* child : view->GetChildren())
            if (child == asWindow)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return !alive(); }, 5000));
}

TEST_F(TrackViewGainTip, ItOpensLeftOfThePointerOrRightOfItNearTheHeader)
{
    AddTrack("A");
    CreateView(wxSize(900, 400));
    const TrackView::Metrics& m = TrackView::GetMetrics();
    struct Case { int x; int expectedX; };
    // At scale 1 the first tip opens at 600 - 105 = 495. The second would start 55 pixels inside
    // the header that way, so it opens 15 to the right of the pointer.
    const Case cases[] = {
        { 600, 600 - int(105 * m.scale) },
        { m.headerWidth + 50, m.headerWidth + 50 + int(15 * m.scale) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto* tip = new TrackView::GainTip(view, c.x, 40);
        // A top-level window reports its position in screen coordinates, while the expected point
        // is relative to the view.
        const wxPoint at = view->ScreenToClient(tip->GetPosition());
        EXPECT_EQ(at, wxPoint(c.expectedX, 40 + int(3 * m.scale)));
        tip->Destroy();
    }
}
