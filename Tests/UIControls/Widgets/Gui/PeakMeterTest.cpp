#include "UI/Controls/Widgets/PeakMeter.h"

#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A parent that records the rectangles its meters ask to repaint.
class RecordingWindow : public wxWindow {
public:
    explicit RecordingWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY) { }
    void Refresh(bool, const wxRect* rect) override { rects.push_back(rect ? *rect : wxRect()); }
    std::vector<wxRect> rects;
};

struct MeterHost {
    // Pictures at one pixel per point, so that painted pixels compare with the frames', in the
    // dark theme (the lights' frames depend on it).
    MeterHost() : frame(new wxFrame(nullptr, wxID_ANY, "meter")), window(new RecordingWindow(frame))
    {
        SetDisplayScale(1.0);
        SetDarkTheme(true);
    }
    ~MeterHost()
    {
        delete frame;
        ApplyMeterMode(0);
        SetDarkTheme(dark);
        SetDisplayScale(displayScale);
    }
    double displayScale = GetDisplayScale();
    bool dark = IsDarkTheme();
    wxFrame* frame;
    RecordingWindow* window;
};

wxString Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX);
}

wxImage PaintMeter(PeakMeter& meter, const wxSize& size)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        meter.Paint(dc, wxRect(size));
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(PeakMeter, ShapesFromTheRequestedSize)
{
    MeterHost host;
    ApplyMeterMode(0);
    const struct {
        int type, width, height;
        bool vertical;
        int start, end;
        bool lights;
    } cases[] = {
        { 30, 9, 87, true, 1, 86, false },     // a track meter
        { 68, 100, 12, false, 1, 99, false },  // a small horizontal meter
        { 18, 300, 39, false, 5, 285, true },  // the transport strip's meter
    };
    for (const auto& c : cases) {
        PeakMeter meter(host.window, 4, 6, c.type, c.width, c.height);
        EXPECT_EQ(meter.IsVertical(), c.vertical) << c.type;
        EXPECT_EQ(meter.GetRect(), wxRect(4, 6, c.width, c.height)) << c.type;
        EXPECT_EQ(meter.GetStart(), c.start) << c.type;
        EXPECT_EQ(meter.GetEnd(), c.end) << c.type;
        EXPECT_EQ(meter.GetOverloadLight(0) != nullptr, c.lights) << c.type;
        EXPECT_DOUBLE_EQ(meter.GetShownDb(0), -2 - 54.0) << c.type;
    }
    EXPECT_EQ(PeakMeter::BarStripTop(), 19);
    EXPECT_EQ(PeakMeter::BarStripHeight(), 17);
}

TEST(PeakMeter, FallsBackByTheModesStepAndGoesDark)
{
    const struct {
        int mode;
        double step;
        int range;
    } cases[] = { { 0, 0.75, 54 }, { 1, 0.55, 31 }, { 3, 0.75, 40 } };
    for (const auto& c : cases) {
        MeterHost host;
        ApplyMeterMode(c.mode);
        PeakMeter meter(host.window, 0, 0, 30, 9, 87);
        EXPECT_TRUE(meter.SetLevels(1.0, 1.0, 1.0, 1.0));
        EXPECT_EQ(meter.GetBarLength(0), meter.GetEnd()) << c.mode;
        EXPECT_EQ(meter.GetHold(0), meter.GetEnd()) << c.mode;
        int ticks = 0, previous = meter.GetBarLength(0);
        while (meter.GetBarLength(0) > 0 && ticks < 1000) {
            meter.SetLevels(0, 0, 0, 0);
            ++ticks;
            EXPECT_LE(meter.GetBarLength(0), previous) << c.mode;
            previous = meter.GetBarLength(0);
            if (ticks <= 10)
                EXPECT_NEAR(meter.GetShownDb(0), -c.step * ticks, 1e-9) << c.mode;
        }
        // Dark once the shown level has fallen through the range, not before.
        EXPECT_NEAR(ticks, c.range / c.step, 2.0) << c.mode;
        EXPECT_EQ(meter.GetBarLength(1), 0) << c.mode;
        // The hold drops after its ticks.
        for (int i = ticks; i < PeakMeter::kHoldTicks; ++i)
            meter.SetLevels(0, 0, 0, 0);
        EXPECT_EQ(meter.GetHold(0), 0) << c.mode;
    }
}

TEST(PeakMeter, OddLevelsFromOutside)
{
    MeterHost host;
    ApplyMeterMode(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PeakMeter meter(host.window, 0, 0, 30, 9, 87);
    EXPECT_FALSE(meter.SetLevels(nan, nan, nan, nan)); // silence on a dark meter changes nothing
    EXPECT_EQ(meter.GetBarLength(0), 0);
    EXPECT_TRUE(meter.SetLevels(inf, 10.0, inf, 10.0)); // +30 dB and +20 dB: both at the end
    EXPECT_EQ(meter.GetBarLength(0), meter.GetEnd());
    EXPECT_EQ(meter.GetBarLength(1), meter.GetEnd());
    EXPECT_DOUBLE_EQ(meter.GetShownDb(0), 30.0);
    meter.SetLevels(nan, nan, nan, nan);
    EXPECT_DOUBLE_EQ(meter.GetShownDb(0), 30.0 - 0.75); // NaN falls back like silence
}

TEST(PeakMeter, RepaintsOnlyTheChangedStripAndNotWhenParked)
{
    MeterHost host;
    ApplyMeterMode(0);
    PeakMeter parked(host.window, PeakMeter::kParkedX, 10, 30, 9, 87);
    EXPECT_TRUE(parked.SetLevels(1, 1, 1, 1));
    EXPECT_TRUE(host.window->rects.empty());

    PeakMeter meter(host.window, 20, 10, 30, 9, 87);
    meter.SetLevels(0.1, 0.1, 0.1, 0.1); // -20 dB
    ASSERT_EQ(host.window->rects.size(), 1u);
    const wxRect first = host.window->rects[0];
    EXPECT_TRUE(meter.GetRect().Contains(first.GetBottomRight())) << first.x << "," << first.y;
    host.window->rects.clear();
    meter.SetLevels(0.1, 0.1, 0.1, 0.1); // the same level: nothing changed
    EXPECT_TRUE(host.window->rects.empty());
    meter.SetLevels(1, 1, 1, 1);
    ASSERT_EQ(host.window->rects.size(), 1u);
    const wxRect rise = host.window->rects[0];
    EXPECT_EQ(rise.x, 20);
    EXPECT_EQ(rise.y, 10); // up to the top, where the bar now ends
    EXPECT_LT(rise.height, 87);
}

TEST(PeakMeter, PaintsLitBarsAndTheUnlitRest)
{
    MeterHost host;
    ApplyMeterMode(0);
    PeakMeter meter(host.window, 0, 0, 30, 9, 87);
    const wxImage unlit = meter.GetFrameBitmap(0).ConvertToImage();
    const wxImage lit = meter.GetFrameBitmap(1).ConvertToImage();
    ASSERT_NE(Pixel(unlit, 6, 80), Pixel(lit, 6, 80));

    wxImage image = PaintMeter(meter, wxSize(9, 87));
    EXPECT_EQ(Pixel(image, 6, 80), Pixel(unlit, 6, 80));
    meter.SetLevels(0.5, 0.5, 0.5, 0.5); // -6 dB: lit from the bottom, dark at the top
    image = PaintMeter(meter, wxSize(9, 87));
    EXPECT_EQ(Pixel(image, 6, 80), Pixel(lit, 6, 80));
    EXPECT_EQ(Pixel(image, 2, 80), Pixel(lit, 6, 80)); // both halves light from the right half
    EXPECT_EQ(Pixel(image, 6, 2), Pixel(unlit, 6, 2));
}

// The idle meter, drawn from its converted frame, has the pixels of the DC's drawing of the
// unlit frame: at first, after lit paints and after its frames were rendered again.
TEST(PeakMeter, AnIdleMeterHasThePixelsOfItsUnlitFrame)
{
    MeterHost host;
    ApplyMeterMode(0);
    for (const wxSize size : { wxSize(9, 87), wxSize(120, 14) }) {
        PeakMeter meter(host.window, 0, 0, 30, size.x, size.y);
        const auto expected = [&] {
            wxBitmap bitmap(size.x, size.y, 24);
            {
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxBLACK_BRUSH);
                dc.Clear();
                dc.DrawBitmap(meter.GetFrameBitmap(0), 0, 0, true);
            }
            return bitmap.ConvertToImage();
        };
        const auto same = [](const wxImage& a, const wxImage& b) {
            return a.GetSize() == b.GetSize()
                && std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
        };
        EXPECT_TRUE(same(PaintMeter(meter, size), expected())) << size.x;
        meter.SetLevels(0.5, 0.5, 0.5, 0.5);
        PaintMeter(meter, size);
        for (int tick = 0; tick < 1000 && (meter.GetBarLength(0) > 0 || meter.GetHold(0) > 0); ++tick)
            meter.SetLevels(0, 0, 0, 0);
        ASSERT_EQ(meter.GetHold(1), 0);
        EXPECT_TRUE(same(PaintMeter(meter, size), expected())) << size.x;
        meter.Resize(size.x, size.y);
        EXPECT_TRUE(same(PaintMeter(meter, size), expected())) << size.x;
    }
}

TEST(PeakMeter, ResizeScalesTheBars)
{
    MeterHost host;
    ApplyMeterMode(0);
    PeakMeter meter(host.window, 0, 0, 30, 9, 87);
    meter.SetLevels(1, 1, 1, 1);
    meter.Resize(9, 44);
    EXPECT_EQ(meter.GetRect().GetSize(), wxSize(9, 44));
    EXPECT_EQ(meter.GetEnd(), 43);
    EXPECT_EQ(meter.GetBarLength(0), 86 * 44 / 87);
    EXPECT_EQ(meter.GetFrameBitmap(0).GetHeight(), 44);
    EXPECT_EQ(meter.GetHold(0), 86); // holds stay
}

TEST(PeakMeter, OverloadLightsLatchAboveFullScaleUntilHit)
{
    // Light frames: off and on, 0 and 1 in the dark theme, 2 and 3 in the light one.
    for (const bool dark : { true, false }) {
        MeterHost host;
        SetDarkTheme(dark);
        ApplyMeterMode(0);
        const int off = dark ? 0 : 2, on = dark ? 1 : 3;
        PeakMeter meter(host.window, 10, 0, 18, 300, 39);
        ASSERT_NE(meter.GetOverloadLight(0), nullptr);
        EXPECT_EQ(meter.GetOverloadLight(1)->GetFrame(), off);
        meter.SetLevels(1.0, 1.0, 1.0, 1.0);
        EXPECT_FALSE(meter.IsOverloadLatched(0)); // exactly full scale is no overload
        meter.SetLevels(1.2, 0.5, 1.2, 0.5);
        EXPECT_TRUE(meter.IsOverloadLatched(0));
        EXPECT_FALSE(meter.IsOverloadLatched(1));
        EXPECT_EQ(meter.GetOverloadLight(0)->GetFrame(), on);
        EXPECT_FALSE(meter.HitTest(wxPoint(10 + 300 + 11, 20), 0));
        EXPECT_TRUE(meter.IsOverloadLatched(0));
        EXPECT_TRUE(meter.HitTest(wxPoint(10 + 300 + 5, 20), 0)); // just right of the meter
        EXPECT_FALSE(meter.IsOverloadLatched(0));
        EXPECT_EQ(meter.GetOverloadLight(0)->GetFrame(), off);
    }
}

TEST(PeakMeter, LoudnessModeShowsPeaksAndTheLoudnessBar)
{
    MeterHost host;
    ApplyMeterMode(4);
    PeakMeter meter(host.window, 0, 0, 18, 300, 39);
    ASSERT_TRUE(meter.HasLoudness());
    meter.SetLevels(1.0, 1.0, 0.0, -23.0); // bars follow the peaks; level right is LUFS
    EXPECT_EQ(meter.GetBarLength(0), meter.GetEnd());
    EXPECT_EQ(meter.GetLoudnessPosition(), DbToMeterPosition(meter.GetEnd() - meter.GetStart(), -23.0) + 5);
}
