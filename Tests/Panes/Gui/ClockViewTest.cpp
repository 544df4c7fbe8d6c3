#include "Panes/Monitor/ClockView.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

namespace {

struct ClockPane : testing::Test {
    void SetUp() override
    {
        ClockDisplayMode() = true;
        // 10:08:30 today: the hands point up-left, up-right and down, clear of the pixels the
        // tests read beside the centre.
        ClockView::TimeSource() = [] {
            const time_t now = time(nullptr);
            struct tm local;
            localtime_r(&now, &local);
            local.tm_hour = 10;
            local.tm_min = 8;
            local.tm_sec = 30;
            local.tm_isdst = -1;
            return mktime(&local);
        };
        frame = new wxFrame(nullptr, wxID_ANY, "Clock", wxPoint(200, 150), wxSize(300, 200));
        clock = new ClockView(frame, wxID_ANY, wxDefaultPosition, wxSize(240, 160), 0);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return clock->IsShownOnScreen() && clock->GetClientSize().x > 0; }, 30000));
    }
    void TearDown() override
    {
        frame->Destroy();
        wxYield();
        ClockDisplayMode() = true;
        ClockView::TimeSource() = nullptr;
    }
    // The centre of the pane's client area, in pixels.
    wxPoint Centre() const { return wxPoint(clock->GetClientSize().x / 2, clock->GetClientSize().y / 2); }
    void ClickAt(const wxPoint& point)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(clock->ClientToScreen(point));
        PumpUntil([] { return false; }, 150);
        mouse.MouseDown();
        PumpUntil([] { return false; }, 50);
        mouse.MouseUp();
        PumpUntil([] { return false; }, 100);
    }
    wxImage Shown()
    {
        clock->Refresh();
        clock->Update();
        PumpUntil([] { return false; }, 50);
        return Capture(clock);
    }

    wxFrame* frame = nullptr;
    ClockView* clock = nullptr;
};

} // namespace

TEST(ClockAngles, HandsStandWhereTheTimeSays)
{
    const struct {
        int h, m, s;
        bool bounce;
        double second, minute, hour;
    } cases[] = {
        { 10, 8, 30, false, 180.0, 51.0, 304.25 },
        { 0, 0, 0, false, 0.0, 0.0, 0.0 },
        { 12, 0, 0, false, 0.0, 0.0, 0.0 },
        { 23, 59, 59, false, 354.0, 359.9, 359.9 + 330.0 - 359.9 + 359.9 / 12.0 },
        { 10, 8, 30, true, 181.0, 48.0 + 181.0 / 60.0, 300.0 + (48.0 + 181.0 / 60.0) / 12.0 },
        { 15, 30, 0, false, 0.0, 180.0, 90.0 + 15.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << (c.bounce ? " bouncing" : ""));
        const ClockView::Angles angles = ClockView::HandAngles(c.h, c.m, c.s, c.bounce);
        EXPECT_NEAR(angles.second, c.second, 1e-9);
        EXPECT_NEAR(angles.minute, c.minute, 1e-9);
        EXPECT_NEAR(angles.hour, c.hour, 1e-9);
    }
}

TEST_F(ClockPane, APlainFaceAClickAtTheCentreSwitchesAndOneOffItDoesNot)
{
    // A pane wider than high: the face takes the height's radius, centred, so the corners and
    // the sides beside the face show the background.
    wxImage image = Shown();
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), *wxBLACK)) << PixelAt(image, 1, 1).GetAsString().ToStdString();
    EXPECT_TRUE(Near(PixelAt(image, Centre().x, Centre().y), *wxWHITE)) << PixelAt(image, Centre().x, Centre().y).GetAsString().ToStdString();
    // The cap's radius is 2.5 u of 40 per side, about 5 pixels here: 10 pixels left of the centre
    // is the face.
    EXPECT_FALSE(Near(PixelAt(image, Centre().x - 10, Centre().y + 10), *wxWHITE, 40));

    ClickAt(Centre() + wxPoint(11, 0));
    EXPECT_TRUE(ClockDisplayMode());
    image = Shown();
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), *wxBLACK));

    ClickAt(Centre());
    EXPECT_FALSE(ClockDisplayMode());
    image = Shown();
    // The graded face's top rows: the gradient from (48, 48, 48).
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), wxColour(48, 48, 48), 4)) << PixelAt(image, 1, 1).GetAsString().ToStdString();
    EXPECT_TRUE(Near(PixelAt(image, 1, clock->GetClientSize().y - 2), wxColour(9, 9, 9), 4));

    ClickAt(Centre());
    EXPECT_TRUE(ClockDisplayMode());
}

TEST_F(ClockPane, TheSecondHandBouncesOnceASecond)
{
    Shown();
    ASSERT_TRUE(PumpUntil([&] { return clock->IsBouncing(); }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return !clock->IsBouncing(); }, 30000));
}
