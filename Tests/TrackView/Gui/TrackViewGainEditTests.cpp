// The gain envelope edits: the clamp of a gain step, vertical drags on the gain line, envelope
// levels and fade handles through the gestures, the Command-click that stretches a ramp, and
// each gesture as one undo step that the saved session reads back.
#include "TrackViewGestureFixture.h"

#include "TrackView/TrackCommand.h"

#include <sstream>

using namespace TrackViewTest;

namespace {

class TrackViewGainEdits : public TrackViewGestureFixture {
protected:
    // A vertical drag from the point by `up` pixels, a pixel a step.
    void DragUp(const wxPoint& at, int up, int modifiers = 0)
    {
        Press(at.x, at.y, modifiers);
        const int sign = up < 0 ? -1 : 1;
        for (int i = 1; i <= std::abs(up); ++i)
            Move(at.x, at.y - sign * i, modifiers);
        Release(at.x, at.y - up, modifiers);
    }

    // The gain and every ramp of a region: "gain [start+length@level ...]".
    static std::string Levels(const Region* region)
    {
        std::ostringstream out;
        out << region->GetGain();
        if (const Region::FadeList* envelope = region->GetEnvelope())
            for (const auto& point : *envelope)
                out << " " << point->GetStart() << "+" << point->GetLength() << "@" << point->GetGain();
        return out.str();
    }
};

} // namespace

TEST_F(TrackViewGainEdits, ClampGainStepKeepsTheLimitsAndTheStickyLevelsOfTheGainStop)
{
    AddTrack("A");
    CreateView(wxSize(900, 400));
    struct Case { bool stop; double gain, step, expected; };
    const Case cases[] = {
        { false, 14.0, 3.0, 1.0 },    // +15 dB at most
        { false, -59.0, -5.0, -1.0 }, // -60 dB at least
        { false, -1.0, 2.0, 2.0 },    // no stop: 0 dB is passed
        { true, -1.0, 2.0, 1.0 },     // stops at 0 dB from below
        { true, 1.0, -2.0, -1.0 },    // and from above
        { true, 0.0, 1.0, 0.0 },      // a gain at 0 dB stays for smaller steps
        { true, 0.0, -2.9, 0.0 },
        { true, -1.0, 3.0, 3.0 },     // a step of 3 dB passes
        { true, 5.0, 2.0, 1.0 },      // +6 dB from below
        { true, 7.0, -2.0, -2.0 },    // but not from above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stop << " " << c.gain << " " << c.step);
        view->SetGainStop(c.stop);
        double step = c.step;
        view->ClampGainStep(step, c.gain);
        EXPECT_DOUBLE_EQ(step, c.expected);
    }
}

TEST_F(TrackViewGainEdits, AGainDragStopsAtTheLimitsAndIsOneUndoStep)
{
    AddTrack("A", 300);
    Region* region = Add(0, 1000, 20000);
    region->SetGain(false, 12.0);
    CreateView(wxSize(900, 500));
    const wxPoint gain = FindOn(HitGain, region);
    DragUp(gain, 40);
    EXPECT_DOUBLE_EQ(region->GetGain(), 15.0);
    ASSERT_EQ(Steps(), 1u);
    auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetStepName(), "Change gain");
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_DOUBLE_EQ(region->GetGain(), 12.0);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_DOUBLE_EQ(region->GetGain(), 15.0);
    // A press without movement stores nothing.
    const wxPoint again = FindOn(HitGain, region);
    Click(again.x, again.y);
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewGainEdits, RemoveFadeStretchesARampOverItsGapOnceAndShiftDragOfTheFadeOutMakesASlope)
{
    AddTrack("A", 300);
    Region* region = Add(0, 0, 20000);
    region->SetFadeIn(500);
    region->SetFadeOut(800);
    Fade* ramp = region->AddEnvelopePointWithGain(6000, 400, -6.0);
    CreateView(wxSize(900, 500));
    Click(Body(region).x, Body(region).y);
    // Command-click on the start edge: the ramp starts at the fade-in end and keeps its end.
    EXPECT_TRUE(view->RemoveFade(region, ramp, HitFadeStart));
    view->EndEdit();
    EXPECT_EQ(ramp->GetStart(), 500);
    EXPECT_EQ(ramp->GetEnd(), 6400);
    EXPECT_FALSE(view->RemoveFade(region, ramp, HitFadeStart)) << "no gap left";
    EXPECT_FALSE(view->RemoveFade(region, ramp, HitFadeLevel)) << "another code does nothing";
    view->EndEdit();
    ASSERT_EQ(Steps(), 1u);
    EXPECT_TRUE(view->RemoveFade(region, ramp, HitFadeEnd));
    view->EndEdit();
    EXPECT_EQ(ramp->GetEnd(), 20000 - 800);
    EXPECT_EQ(Steps(), 2u);

    // Shift-drag of the fade-out handle of a region without envelope: one slope from the
    // fade-in end to the fade-out start.
    Region* plain = Add(0, 30000, 20000);
    plain->SetFadeIn(500);
    plain->SetFadeOut(800);
    view->UpdateSessionLength();
    view->Zoom(false, true, false, 0);
    Click(Body(plain).x, Body(plain).y);
    const wxPoint handle = FindOn(HitFadeOutHandle, plain);
    DragUp(handle, 6, wxMOD_SHIFT);
    ASSERT_NE(plain->GetEnvelope(), nullptr);
    ASSERT_EQ(plain->GetEnvelope()->size(), 1u);
    const Fade* slope = plain->GetEnvelope()->front().get();
    EXPECT_EQ(slope->GetStart(), 500);
    EXPECT_EQ(slope->GetEnd(), 20000 - 800);
    EXPECT_GT(slope->GetGain(), 0.0);
    auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetStepName(), "Create Slope");
}

TEST_F(TrackViewGainEdits, ARampLevelDragAtALimitKeepsBothLevelsInRangeAndTheSessionReadsBack)
{
    AddTrack("A", 300);
    Region* region = Add(0, 0, 20000);
    region->SetGain(false, 14.0);
    // A ramp over the whole region has no room to slide: its line is the ramp-level zone.
    Fade* ramp = region->AddEnvelopePointWithGain(0, 20000, 10.0);
    CreateView(wxSize(900, 500));
    view->Zoom(false, true, false, 0);
    Click(Body(region).x, Body(region).y);
    const wxPoint at = FindOn(HitFadeRampLevel, region);
    const std::string before = Levels(region);
    DragUp(at, 40);
    EXPECT_LE(region->GetGain(), 15.0);
    EXPECT_LE(ramp->GetGain(), 15.0);
    EXPECT_DOUBLE_EQ(region->GetGain() - 14.0, ramp->GetGain() - 10.0) << "both moved by the same step";
    const std::string after = Levels(region);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Levels(region), before);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Levels(region), after);
    ASSERT_TRUE(SaveAndOpen());
    EXPECT_EQ(Levels(Session::GetCurrent()->GetTracks()[0]->front()), after);
}
