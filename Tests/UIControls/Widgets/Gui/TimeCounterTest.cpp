/*
 * Checks TimeCounter together with real resources, painting and the CommandCenter; the digit logic
 * is read through GetDigits. A Package writes and loads the panel pictures, then a Host creates
 * the counter and paints it into a bitmap whose pixels can be compared. The first Render matters:
 * it lays out the digits and shows zero, so tests paint before they read positions or type. Keys
 * go straight to OnKey, and a committed entry comes back as a hub position, a listener call and a
 * queued key for the panel.
 */
#include "UI/Controls/Widgets/TimeCounter.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "Support/TempDir.h"
#include "UI/Controls/Resources/SystemColors.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TestPackage::Encode;
using TestPackage::Solid;

// The channels of each colour differ, so an exact comparison also notices swapped channels.
const wxColour kDarkPanel(20, 30, 40), kLightPanel(235, 236, 237);

// The display panel of both themes (type 6), stretched to the counter's width.
struct Package {
    // Destroyed only after the destructor body has run, so the directory lasts as long as the
    // Package.
    TempDir dir;
    Package()
    {
        const std::string path = dir.File("Quillstone.res");
        TestPackage::Write(path,
            { { 6, 0, Encode(Solid(40, 39, kDarkPanel.Red(), kDarkPanel.Green(), kDarkPanel.Blue())) },
                { 6, 1, Encode(Solid(40, 39, kLightPanel.Red(), kLightPanel.Green(), kLightPanel.Blue())) } });
        Resources::LoadFrom(wxString::FromUTF8(path));
    }
    // Themes outlive a test, so the default is put back even when an assertion leaves the test
    // early.
    ~Package() { SystemColors::SetTheme("Default"); }
};

// No test registers it by hand: being constructed while a CommandCenter exists has to be enough to
// receive times.
struct TimeLog : CommandCenter::Listener {
    std::vector<int> times;
    void OnTime(int ms) override { times.push_back(ms); }
};

// A frame with a panel hosting one counter, which the panel paints and feeds as the transport
// view does; the panel counts the key-downs it gets.
struct Host {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "counter", wxPoint(0, 0), wxSize(500, 100));
    wxPanel* panel = new wxPanel(frame);
    TimeCounter* counter = nullptr;
    std::vector<int> keys;
    Host()
    {
        counter = new TimeCounter(panel, 0, 4, 6);
        panel->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { keys.push_back(event.GetKeyCode()); });
        frame->Show();
    }
    ~Host()
    {
        // The order matters: the counter goes while its panel still exists, then events already
        // queued for the panel are delivered, and last the frame takes the panel with it. The key
        // handler uses this object, and it is gone before keys is destroyed.
        delete counter;
        wxTheApp->ProcessPendingEvents();
        delete frame;
    }
    wxImage Render()
    {
        wxBitmap bitmap(500, 60, 24);
        {
            // The inner block ends the DC and so releases the bitmap before it is converted. The
            // white fill makes everything outside the control recognisable.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            counter->Paint(dc, wxRect(0, 0, 500, 60));
        }
        return bitmap.ConvertToImage();
    }
};

wxColour At(const wxImage& image, int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); }

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
int Distance(const wxImage& image, int x, int y, const wxColour& colour)
{
    return std::abs(image.GetRed(x, y) - colour.Red()) + std::abs(image.GetGreen(x, y) - colour.Green())
        + std::abs(image.GetBlue(x, y) - colour.Blue());
}

// Pixels of the area much nearer to the text colour than to the background (text is smoothed).
int CountText(const wxImage& image, const wxRect& area, const wxColour& text, const wxColour& background)
{
    int count = 0;
    // GetBottom and GetRight name the last row and column inside the rectangle, hence <=. For the
    // dark theme text and panel are 48 + 169 + 213 = 430 apart, so a blend of the two counts when
    // it is less than about 143 from the text colour.
    for (int y = area.y; y <= area.GetBottom(); ++y)
        for (int x = area.x; x <= area.GetRight(); ++x)
            if (2 * Distance(image, x, y, text) < Distance(image, x, y, background))
                ++count;
    return count;
}

} // namespace

TEST(TimeCounter, BothThemesShowTheirFrameAndTheLabels)
{
    // Declared before the Host so that the pictures are loaded when the counter is made, and
    // removed after it.
    Package package;
    Host host;
    EXPECT_EQ(host.counter->GetRect(), wxRect(0, 4, 300, 39));
    EXPECT_EQ(host.counter->GetFrameCount(), 2);
    const struct {
        const char* theme;
        wxColour panel, label;
    } themes[] = { { "Dark", kDarkPanel, wxColour(68, 199, 253) }, { "Default", kLightPanel, wxColour(112, 112, 112) } };
    for (const auto& t : themes) {
        SystemColors::SetTheme(t.theme);
        const wxImage shot = host.Render();
        EXPECT_EQ(At(shot, 2, 6), t.panel) << t.theme;
        // Near the far corner of a control covering x 0 to 299 and y 4 to 42, so the 40-pixel
        // picture must have been stretched.
        EXPECT_EQ(At(shot, 298, 40), t.panel) << t.theme;
        EXPECT_EQ(At(shot, 2, 2), *wxWHITE) << t.theme; // above the control
        const TimeCounterDigits& digits = host.counter->GetDigits();
        const int labelX = digits.GetValuesX() - TimeCounterDigits::GetLabelColumn();
        // The three labels, in the theme's label colour, in the column left of the values.
        const wxRect column(labelX, 4 + 2, TimeCounterDigits::GetLabelColumn(), 3 * TimeCounterDigits::GetRowHeight() + 4);
        EXPECT_GE(CountText(shot, column, t.label, t.panel), 12) << t.theme;
    }
}

TEST(TimeCounter, FirstPaintShowsZeroAndMarkRows)
{
    Package package;
    Host host;
    host.counter->SetTime(5000);
    host.Render();
    EXPECT_EQ(host.counter->GetDigits().GetVisibleText(), "00:00:00.000");
    // The same time as before the first paint must not be skipped as unchanged, since the display
    // shows zero.
    host.counter->SetTime(5000);
    EXPECT_EQ(host.counter->GetDigits().GetVisibleText(), "00:00:05.000");
    EXPECT_EQ(host.counter->GetRowText(0), "  -");
    host.counter->SetMarkPoint(1500, 0);
    EXPECT_EQ(host.counter->GetRowText(0), " 0:00:01.500");
    EXPECT_EQ(host.counter->GetRowText(2), "  -");
    host.counter->SetMarkPoint(3723004, 1);
    // Row 2 is the distance between the marks: 3723004 - 1500 = 3721504 ms. It needs both, so
    // clearing mark 0 below empties it too.
    EXPECT_EQ(host.counter->GetRowText(2), " 1:02:01.504");
    host.counter->SetMarkPoint(-1, 0);
    EXPECT_EQ(host.counter->GetRowText(0), "  -");
    EXPECT_EQ(host.counter->GetRowText(2), "  -");
    host.Render(); // the rows draw in every state
}

TEST(TimeCounter, CommitLocatesAndQueuesOneEscape)
{
    Package package;
    CommandCenter hub;
    // The hub comes first, so it exists before the listener and the counter and outlives them.
    TimeLog log;
    Host host;
    host.Render();
    host.counter->SetOrigin(1000);
    host.counter->OnKey('G');
    // No hour or tens-of-minutes digit is set, so the entry opens at the tens of minutes.
    EXPECT_EQ(host.counter->GetDigits().GetCursor(), 4);
    EXPECT_TRUE(hub.IsTimerRunning()); // the blink ticks come while the transport stands
    // The cursor steps over the colon, so the digits fill minutes and seconds: 12:34.
    for (int key : { '1', '2', '3', '4' })
        host.counter->OnKey(key);
    host.counter->OnKey(WXK_RETURN);
    // The entry is relative to the origin, so 754000 ms typed become position 755000; the display
    // goes on showing 00:12:34.000.
    EXPECT_EQ(hub.GetPosition(), 12 * 60000 + 34000 + 1000);
    ASSERT_FALSE(log.times.empty());
    EXPECT_EQ(log.times.back(), 12 * 60000 + 34000 + 1000);
    EXPECT_TRUE(host.keys.empty()); // queued, not sent
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(host.keys, std::vector<int> { WXK_ESCAPE });
    EXPECT_EQ(host.counter->GetDigits().GetVisibleText(), "00:12:34.000");
    // Enter again with no entry open does nothing.
    host.counter->EndEdit(true);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(host.keys.size(), 1u);
}
