// The gain envelope edits: the clamp of a gain step, vertical drags on the gain line, envelope
// levels and fade handles through the gestures, the Command-click that stretches a ramp, and
// each gesture as one undo step that the saved session reads back.
#include "TrackViewGestureFixture.h"

#include "TrackView/Commands/TrackCommand.h"

#include <iomanip>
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

    // The same as the session file keeps it: every gain to one decimal.
    static std::string Stored(const Region* region)
    {
        std::ostringstream out;
        out << std::fixed << std::setprecision(1) << region->GetGain() + 0.0;
        if (const Region::FadeList* envelope = region->GetEnvelope())
            for (const auto& point : *envelope)
                out << " " << point->GetStart() << "+" << point->GetLength() << "@" << point->GetGain() + 0.0;
        return out.str();
    }

    // Saves and reopens the session, then every region of the first track reads back as stored.
    void ExpectTrackReadsBack()
    {
        std::vector<std::string> stored;
        for (const Region* region : *Session::GetCurrent()->GetTracks()[0])
            stored.push_back(Stored(region));
        ASSERT_TRUE(SaveAndOpen());
        std::vector<std::string> read;
        for (const Region* region : *Session::GetCurrent()->GetTracks()[0])
            read.push_back(Stored(region));
        EXPECT_EQ(read, stored);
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

namespace {

// The name of the undo step on top of the history.
std::string TopStep(wxCommandProcessor* history)
{
    auto* step = dynamic_cast<TrackView::TrackCommand*>(history->GetCurrentCommand());
    return step ? std::string(step->GetStepName().utf8_str()) : std::string();
}

} // namespace

TEST_F(TrackViewGainEdits, AMarkedRangeInsideARegionRisesAndReturnsAndARangeOverTwoRegionsIsGainStar)
{
    AddTrack("A", 300);
    // One region, the range well inside it and after its fade-in: a rise and a return of a sixth
    // of the range each, the level between them raised, the region gain left alone.
    Region* region = Add(0, 0, 20000);
    region->SetGain(false, -3.0);
    region->SetFadeIn(500);
    region->SetFadeOut(800);
    CreateView(wxSize(900, 500));
    view->Zoom(false, true, false, 0);
    Click(Body(region).x, Body(region).y);
    view->SetMarkIn(6000);
    view->SetMarkOut(12000);
    const int top = view->GetTrackY(0), bottom = view->GetTrackY(1);
    const wxPoint inside = Find(HitGain, view->TimeToX(8000), view->TimeToX(10000), top, bottom);
    const std::string before = Levels(region);
    DragUp(inside, 10);
    ASSERT_NE(region->GetEnvelope(), nullptr);
    ASSERT_EQ(region->GetEnvelope()->size(), 2u) << Levels(region);
    const Fade* rise = region->GetEnvelope()->front().get();
    const Fade* back = region->GetEnvelope()->back().get();
    EXPECT_EQ(rise->GetStart(), 6000);
    EXPECT_EQ(rise->GetLength(), 1000);
    EXPECT_EQ(back->GetStart(), 11000);
    EXPECT_EQ(back->GetLength(), 1000);
    EXPECT_GT(rise->GetGain(), -3.0) << "the level over the range rose";
    EXPECT_DOUBLE_EQ(back->GetGain(), -3.0) << "and returns to the level outside it";
    EXPECT_DOUBLE_EQ(region->GetGain(), -3.0);
    EXPECT_EQ(view->GetMarkIn(), 6000);
    EXPECT_EQ(view->GetMarkOut(), 12000);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(TopStep(History()), "Fade");
    const std::string raised = Levels(region);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Levels(region), before);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Levels(region), raised);
    ExpectTrackReadsBack();

    // A range over the boundary of two regions: "Gain *"; the one that starts before the range
    // keeps its gain while its ramp ending inside the range moves, the other one's gain moves.
    StartOver();
    Session::GetCurrent()->GetTracks()[0]->SetHeight(300);
    Region* left = Add(0, 0, 10000);
    Region* right = Add(0, 10000, 10000);
    left->SetGain(false, -2.0);
    Fade* inRange = left->AddEnvelopePointWithGain(4000, 2000, -6.0);  // ends at 6000
    Fade* beforeRange = left->AddEnvelopePointWithGain(1000, 1000, -4.0); // ends at 2000
    right->SetGain(false, -5.0);
    view->ResetView(true);
    view->UpdateSessionLength();
    view->Zoom(false, true, false, 0);
    Click(Body(right).x, Body(right).y);
    view->SetMarkIn(5000);
    view->SetMarkOut(15000);
    const size_t stepsBefore = Steps();
    const std::string leftBefore = Levels(left), rightBefore = Levels(right);
    const wxPoint onRight = Find(HitGain, view->TimeToX(11000), view->TimeToX(14000), view->GetTrackY(0),
        view->GetTrackY(1));
    DragUp(onRight, 10);
    ASSERT_EQ(Steps(), stepsBefore + 1);
    EXPECT_EQ(TopStep(History()), "Gain *");
    const double moved = right->GetGain() + 5.0;
    EXPECT_GT(moved, 0.5);
    EXPECT_DOUBLE_EQ(left->GetGain(), -2.0);
    EXPECT_DOUBLE_EQ(beforeRange->GetGain(), -4.0);
    EXPECT_NEAR(inRange->GetGain(), -6.0 + moved, 1e-9);
    const std::string leftAfter = Levels(left), rightAfter = Levels(right);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Levels(left), leftBefore);
    EXPECT_EQ(Levels(right), rightBefore);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Levels(left), leftAfter);
    EXPECT_EQ(Levels(right), rightAfter);
    ExpectTrackReadsBack();
}

TEST_F(TrackViewGainEdits, TwoSelectedRegionsMoveTheirEnvelopeLevelsWithTheGainAndOneSelectedKeepsThem)
{
    struct Case { bool both; };
    for (const Case c : { Case{ true }, Case{ false } }) {
        SCOPED_TRACE(c.both ? "two selected" : "one selected");
        AddTrack("A", 300);
        Region* a = Add(0, 0, 10000);
        Region* b = Add(0, 12000, 10000);
        a->SetGain(false, -2.0);
        a->AddEnvelopePointWithGain(5000, 1000, -6.0);
        a->AddEnvelopePointWithGain(7000, 1000, 3.0);
        // Gains kept clear of 0 dB, where each step's 0.1 dB rule would snap them.
        b->SetGain(false, -4.0);
        b->AddEnvelopePointWithGain(4000, 1000, 2.0);
        CreateView(wxSize(900, 500));
        view->Zoom(false, true, false, 0);
        Click(Body(a).x, Body(a).y);
        if (c.both)
            view->AddToSelection(b);
        ASSERT_EQ(view->GetSelectedRegions().size(), c.both ? 2u : 1u);
        const std::string bBefore = Levels(b);
        const wxPoint gain = Find(HitGain, view->TimeToX(a->GetFadeIn()) + 2, view->TimeToX(5000), view->GetTrackY(0),
            view->GetTrackY(1));
        DragUp(gain, 10);
        const double d = a->GetGain() + 2.0;
        EXPECT_GT(d, 0.5);
        EXPECT_EQ(TopStep(History()), "Change gain");
        auto level = [](const Region* region, size_t i) { return (*region->GetEnvelope())[i]->GetGain(); };
        if (c.both) {
            EXPECT_NEAR(level(a, 0), -6.0 + d, 1e-9);
            EXPECT_NEAR(level(a, 1), 3.0 + d, 1e-9);
            EXPECT_NEAR(b->GetGain(), -4.0 + d, 1e-9);
            EXPECT_NEAR(level(b, 0), 2.0 + d, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(level(a, 0), -6.0);
            EXPECT_DOUBLE_EQ(level(a, 1), 3.0);
            EXPECT_EQ(Levels(b), bBefore);
        }
        ExpectTrackReadsBack();
        DestroyView();
        ClearSessionTracks();
    }
}

TEST_F(TrackViewGainEdits, ASlowDragWithTheGainStopSticksAtZeroAndPlusSixUntilOneStepOfThreeDecibels)
{
    struct Case { double start; int direction; double sticky; };
    const Case cases[] = {
        { -4.0, 1, 0.0 }, // up from -4 dB: stops at exactly 0 dB
        { 4.0, -1, 0.0 }, // down from +4 dB: the same
        { 2.0, 1, 6.0 },  // up from +2 dB: stops at +6 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.direction);
        AddTrack("A", 300);
        Region* region = Add(0, 1000, 20000);
        region->SetGain(false, c.start);
        CreateView(wxSize(900, 500));
        const wxPoint at = FindOn(HitGain, region);
        Press(at.x, at.y);
        // One pixel a step until the gain reaches the sticky level.
        int y = at.y, steps = 0;
        while (region->GetGain() != c.sticky && steps < 200) {
            y -= c.direction;
            Move(at.x, y);
            ++steps;
            ASSERT_TRUE(c.direction > 0 ? region->GetGain() <= c.sticky : region->GetGain() >= c.sticky)
                << "passed " << c.sticky << " at " << region->GetGain();
        }
        ASSERT_EQ(region->GetGain(), c.sticky);
        EXPECT_TRUE(view->GetGainStop());
        // Further small steps leave it there until the pointer is 3 dB away, then it moves on.
        int held = 0;
        while (region->GetGain() == c.sticky && held < 200) {
            y -= c.direction;
            Move(at.x, y);
            ++held;
        }
        EXPECT_GT(held, 5);
        EXPECT_GE(c.direction * (region->GetGain() - c.sticky), 3.0 - 1e-9);
        Release(at.x, y);
        EXPECT_FALSE(view->GetGainStop()) << "the release clears the gain stop";
        EXPECT_EQ(Steps(), 1u);
        DestroyView();
        ClearSessionTracks();
    }
}

TEST_F(TrackViewGainEdits, TheDrawnGainLineRisesByThePixelsOfTheDrag)
{
    AddTrack("A", 300);
    // A region without audio: only its body and gain line are drawn in it.
    Region* region = AddSpan(0, 1000, 20000);
    region->SetGain(false, -12.0);
    CreateView(wxSize(900, 500));
    Click(Body(region).x, Body(region).y);
    const int column = (2 * view->TimeToX(region->GetStart()) + view->TimeToX(region->GetEnd())) / 3;
    const int top = view->GetTrackY(0) + int(16 * TrackView::GetMetrics().scale), bottom = view->GetTrackY(1);
    const wxImage before = DrawView();
    const wxPoint at = Find(HitGain, column - 3, column + 3, top, bottom);
    const int pixels = 12;
    DragUp(at, pixels);
    ASSERT_LT(region->GetGain(), -6.0) << "away from 0 dB and the limits";
    ASSERT_GT(region->GetGain(), -12.0);
    const wxImage after = DrawView();
    // The rows of the column that changed form two runs: the line's old place below and its new
    // place above; their centres lie the drag apart.
    std::vector<int> changed;
    for (int y = top; y < bottom; ++y)
        if (At(before, column, y) != At(after, column, y))
            changed.push_back(y);
    ASSERT_FALSE(changed.empty());
    size_t split = 1;
    while (split < changed.size() && changed[split] == changed[split - 1] + 1)
        ++split;
    ASSERT_LT(split, changed.size()) << "one run only: the line did not move clear of itself";
    auto centre = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += changed[i];
        return sum / double(to - from);
    };
    EXPECT_DOUBLE_EQ(centre(split, changed.size()) - centre(0, split), double(pixels));
}
