#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/GradientBrush.h"
#include "UI/Visuals/Tree/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using N::Property;
using N::Ref;

namespace {

int Grey(const wxColour& c)
{
    EXPECT_EQ(c.Red(), c.Green());
    EXPECT_EQ(c.Red(), c.Blue());
    return c.Red();
}

TEST(GradientBrushTest, RampOfBlackToWhiteOver256)
{
    Ref<LinearGradientBrush> brush(new LinearGradientBrush);
    brush->AddStop(0, 0, 0, 255, 0.0);
    brush->AddStop(255, 255, 255, 255, 1.0);
    ASSERT_EQ(brush->BuildColorRamp(256), 255);
    const GradientBrush::RampEntry* ramp = brush->GetRamp();
    EXPECT_EQ(ramp[0].length, 0);
    EXPECT_EQ(Grey(ramp[0].color), 0);
    for (int k = 1; k <= 253; ++k) {
        EXPECT_EQ(ramp[k].length, 1) << k;
        EXPECT_EQ(Grey(ramp[k].color), k);
    }
    EXPECT_EQ(ramp[254].length, 3);
    for (int k = 0; k <= 253; ++k)
        EXPECT_EQ(Grey(brush->GetRampColor(k, 256)), k) << k;
    for (int k = 254; k <= 256; ++k)
        EXPECT_EQ(Grey(brush->GetRampColor(k, 256)), 254) << k;
    // Past the end: black.
    EXPECT_EQ(brush->GetRampColor(257, 256), wxColour(0, 0, 0));
}

TEST(GradientBrushTest, RampWithLeadingAndTrailingRuns)
{
    struct Case {
        double firstOffset, lastOffset;
        int length, entries, index, grey;
    };
    // Stops: black at the first offset, white at the last.
    const Case cases[] = {
        { 0.5, 1.0, 54, 28, 27, 0 }, // leading black run of 27
        { 0.5, 1.0, 54, 28, 28, 9 }, // second step of the segment: 255 / 27
        { 0.5, 1.0, 54, 28, 54, 245 },
        { 0.0, 0.5, 54, 28, 54, 255 }, // trailing white run from 27
        { 0.0, 0.5, 54, 28, 30, 255 },
        { 0.0, 0.5, 54, 28, 26, 245 },
        { 0.0, 0.0, 54, 1, 1, 255 }, // a zero-length segment: only the trailing run
    };
    for (const Case& c : cases) {
        Ref<LinearGradientBrush> brush(new LinearGradientBrush);
        brush->AddStop(0, 0, 0, 255, c.firstOffset);
        brush->AddStop(255, 255, 255, 255, c.lastOffset);
        const int entries = brush->BuildColorRamp(c.length);
        EXPECT_EQ(entries, c.entries) << c.firstOffset << " " << c.lastOffset;
        int sum = 0;
        for (int i = 0; i < entries; ++i)
            sum += brush->GetRamp()[i].length;
        EXPECT_EQ(sum, c.length);
        EXPECT_EQ(Grey(brush->GetRampColor(c.index, c.length)), c.grey) << c.index;
    }
}

TEST(GradientBrushTest, RampStepsFollowTheLargestChannelChange)
{
    // Alpha changes by 10, red by 100, over 200 pixels: 100 steps of 2 pixels.
    Ref<LinearGradientBrush> brush(new LinearGradientBrush);
    brush->AddStop(0, 0, 0, 200, 0.0);
    brush->AddStop(100, 0, 0, 210, 1.0);
    ASSERT_EQ(brush->BuildColorRamp(200), 100);
    EXPECT_EQ(brush->GetRamp()[50].color, wxColour(50, 0, 0, 205));
    EXPECT_EQ(brush->GetRamp()[50].length, 2);
    const int capacity = brush->GetRampCapacity();
    EXPECT_EQ(capacity, 105);
    // A ramp of 60 entries reuses the storage; one of 10 makes it anew.
    EXPECT_EQ(brush->BuildColorRamp(60), 60);
    EXPECT_EQ(brush->GetRampCapacity(), capacity);
    EXPECT_EQ(brush->BuildColorRamp(10), 10);
    EXPECT_EQ(brush->GetRampCapacity(), 15);
}

TEST(GradientBrushTest, NoStopsGiveNoRampAndBlack)
{
    Ref<LinearGradientBrush> brush(new LinearGradientBrush);
    EXPECT_EQ(brush->BuildColorRamp(54), 0);
    EXPECT_EQ(brush->GetRampColor(3, 54), wxColour(0, 0, 0));
}

TEST(GradientBrushTest, MarkupStopsReadTheirPropertiesOnce)
{
    Ref<GradientStop> stop(new GradientStop);
    EXPECT_EQ(stop->GetValue(UString("Color")), Color::FromName(UString("White")));
    Property offset(0.25);
    stop->SetValue(UString("Offset"), &offset);
    Ref<Color> red(new Color(0xFFFF0000));
    stop->SetValue(UString("Color"), red.get());
    EXPECT_DOUBLE_EQ(stop->GetStopOffset(), 0.25);
    EXPECT_EQ(stop->GetStopColor(), wxColour(255, 0, 0, 255));
    Property later(0.75);
    stop->SetValue(UString("Offset"), &later);
    EXPECT_DOUBLE_EQ(stop->GetStopOffset(), 0.25);
}

TEST(GradientBrushTest, ReplacedStopsCollectionStaysValid)
{
    Ref<LinearGradientBrush> brush(new LinearGradientBrush);
    {
        Ref<N::Collection> stops(new N::Collection);
        Ref<GradientStop> stop(new GradientStop(255, 0, 0, 255, 0.0));
        stops->Add(stop.get());
        brush->SetValue(UString("GradientStops"), stops.get());
    }
    EXPECT_EQ(brush->BuildColorRamp(10), 1);
    // Replacing the collection drops the element's reference to the remembered one.
    Ref<N::Collection> other(new N::Collection);
    brush->SetValue(UString("GradientStops"), other.get());
    EXPECT_EQ(brush->BuildColorRamp(10), 1);
    EXPECT_EQ(brush->GetRamp()[0].color, wxColour(255, 0, 0, 255));
}

TEST(GradientBrushTest, LinearLineForRelativeMapping)
{
    struct Case {
        double sx, sy, ex, ey;
        double x, y, w, h;
        double s0, s1, e0, e1;
    };
    const Case cases[] = {
        { 0, 0, 1, 0, 10, 20, 200, 100, 10, 20, 210, 20 },
        { 0, 0, 1, 1, 0, 0, 200, 100, 60, -30, 140, 130 },
        { 0, 0, 1, 1, 0, 0, 100, 100, 0, 0, 100, 100 },
        { 1, 0, 0, 1, 0, 0, 200, 100, 140, -30, 60, 130 },
    };
    for (const Case& c : cases) {
        Ref<LinearGradientBrush> brush(new LinearGradientBrush);
        Point start(c.sx, c.sy), end(c.ex, c.ey);
        brush->SetValue(UString("StartPoint"), &start);
        brush->SetValue(UString("EndPoint"), &end);
        Point s, e;
        brush->GetGradientLine(HRect(c.x, c.y, c.w, c.h), s, e);
        EXPECT_NEAR(s.x, c.s0, 1e-9);
        EXPECT_NEAR(s.y, c.s1, 1e-9);
        EXPECT_NEAR(e.x, c.e0, 1e-9);
        EXPECT_NEAR(e.y, c.e1, 1e-9);
    }
}

TEST(GradientBrushTest, AbsoluteMappingKeepsPoints)
{
    Ref<LinearGradientBrush> brush(new LinearGradientBrush);
    Point start(5, 6), end(50, 70);
    brush->SetValue(UString("StartPoint"), &start);
    brush->SetValue(UString("EndPoint"), &end);
    brush->SetValue(UString("MappingMode"), GetBrushMappingMode(0));
    Point s, e;
    brush->GetGradientLine(HRect(0, 0, 200, 100), s, e);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(e.y, 70);
}

TEST(GradientBrushTest, RadialCircleDefaultsToTheBoundsCentre)
{
    Ref<RadialGradientBrush> brush(new RadialGradientBrush);
    Point focus, center;
    double radius = 0;
    brush->GetGradientCircle(HRect(0, 0, 200, 100), focus, center, radius);
    EXPECT_EQ(center.x, 100);
    EXPECT_EQ(center.y, 50);
    EXPECT_EQ(focus.x, 100);
    EXPECT_EQ(radius, 100);
}

} // namespace
