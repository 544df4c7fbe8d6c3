/*
 * Tests a picture control that scales its image to cover a box, a scroll bar that leaves keyboard
 * focus with its parent, and hyperlink colours picked from the button face. The picture test draws
 * coloured bands into a memory bitmap and reads pixels back, so it never opens its host window.
 * The focus and link tests open theirs before sending input, and wait for focus changes because
 * those arrive through the event loop.
 */
#include "UI/Controls/Widgets/HyperlinkCtrl.h"
#include "UI/Controls/Widgets/ImageControl.h"
#include "UI/Controls/Widgets/ScrollBarEx.h"

#include "WidgetTestFrame.h"

#include <wx/uiaction.h>

using namespace WidgetTest;

namespace {

const wxColour kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBack(10, 20, 30);

// Red bands at both ends of the long side, green between.
wxImage Banded(int width, int height, bool acrossWidth)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int along = acrossWidth ? x : y, length = acrossWidth ? width : height;
            // At 400 x 300 the bands shrink by a third to about 25 pixels; centring cuts 16 off
            // each end, so about 9 stay visible.
            const bool band = along < 75 || along >= length - 75;
            image.SetRGB(x, y, band ? 255 : 0, band ? 0 : 255, 0);
        }
    return image;
}

// The bitmap is not cleared first, so background pixels read back must have been painted by Draw
// itself.
wxImage Render(const ImageControl& control)
{
    wxBitmap bitmap(100, 100, 24);
    {
        // The inner scope ends the DC, which releases the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        control.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(ImageControl, CoversTheBoxCentred)
{
    Frame host;
    auto* box = new ImageControl(host.panel, wxID_ANY, wxPoint(10, 10), wxSize(100, 100));
    box->SetBackgroundColour(kBack);
    EXPECT_TRUE(box->HasFlag(wxBORDER_SIMPLE));
    EXPECT_EQ(box->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(box->GetBestSize(), wxSize(100, 100));
    // The larger ratio wins: 400 x 300 into 100 x 100 scales by 100/300 to 133 x 100, and the 33
    // spare pixels give an offset of -33 / 2 = -16.
    const struct {
        int w, h;
        wxSize size;
        wxPoint offset;
        wxPoint band, middle;
    } cases[] = {
        { 400, 300, wxSize(133, 100), wxPoint(-16, 0), wxPoint(2, 50), wxPoint(20, 50) },
        { 300, 400, wxSize(100, 133), wxPoint(0, -16), wxPoint(50, 2), wxPoint(50, 20) },
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(box->SetImage(Banded(c.w, c.h, c.w > c.h)));
        EXPECT_EQ(box->GetBitmap().GetSize(), c.size) << c.w;
        EXPECT_EQ(box->GetOffset(), c.offset) << c.w;
        const wxImage picture = Render(*box);
        EXPECT_EQ(At(picture, c.band.x, c.band.y), kRed) << c.w;
        EXPECT_EQ(At(picture, c.middle.x, c.middle.y), kGreen) << c.w;
        // With the offset this is pixel 113 of 133, inside the far band that starts near 108, so
        // the crop is even at both ends.
        EXPECT_EQ(At(picture, 97, 97), kRed) << c.w;
    }
    // An invalid image clears the control; a bitmap then draws at (0, 0), unscaled.
    EXPECT_FALSE(box->SetImage(wxImage()));
    EXPECT_FALSE(box->GetBitmap().IsOk());
    EXPECT_EQ(At(Render(*box), 50, 50), kBack);
    wxImage small(10, 10);
    small.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 255);
    EXPECT_TRUE(box->SetBitmap(wxBitmap(small)));
    // The last valid image had offset (0, -16); it must not carry over to the bitmap.
    EXPECT_EQ(box->GetOffset(), wxPoint(0, 0));
    const wxImage picture = Render(*box);
    EXPECT_EQ(At(picture, 0, 0), kBlue);
    EXPECT_EQ(At(picture, 9, 9), kBlue);
    EXPECT_EQ(At(picture, 10, 10), kBack);
}

TEST(ScrollBarEx, AClickLeavesTheFocusInItsParent)
{
    Frame host;
    auto* view = new wxWindow(host.panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 200), wxWANTS_CHARS);
    auto* bar = new ScrollBarEx(view, wxID_ANY, wxPoint(0, 180), wxSize(400, 20));
    bar->SetScrollbar(0, 10, 100, 10);
    EXPECT_EQ(bar->GetName(), "scrollBar");
    host.Open();
    view->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == view; }));
    wxUIActionSimulator input;
    // The simulator moves the real pointer, so it needs screen coordinates.
    input.MouseMove(bar->ClientToScreen(wxPoint(200, 10)));
    input.MouseClick();
    Settle();
    EXPECT_EQ(wxWindow::FindFocus(), view);
    // Asked whether it takes the focus, it hands the focus to the view.
    auto* field = new wxTextCtrl(host.panel, wxID_ANY, "", wxPoint(0, 220), wxSize(100, -1));
    // Focus has to start outside the view, or the final check would pass without anything moving.
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    EXPECT_FALSE(bar->AcceptsFocus());
    EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == view; }));
}

TEST(Hyperlink, ColoursFollowTheButtonFace)
{
    Frame host;
    // Only the red component decides, with the limit at 80: (79, 200, 200) gets the dark palette
    // although it is bright, and (80, 0, 0) the light one.
    const struct {
        wxColour face;
        wxColour normal, hover, visited;
    } cases[] = {
        { wxColour(30, 30, 30), wxColour("#3F89FF"), wxColour("#5F99FF"), wxColour("#5F76FF") },
        { wxColour(79, 200, 200), wxColour("#3F89FF"), wxColour("#5F99FF"), wxColour("#5F76FF") },
        { wxColour(80, 0, 0), *wxBLUE, wxColour("#5F99FF"), wxColour("#551aFF") },
        { wxColour(236, 236, 236), *wxBLUE, wxColour("#5F99FF"), wxColour("#551aFF") },
    };
    host.Open();
    for (const auto& c : cases) {
        auto* link = new wxGenericHyperlinkCtrl(host.panel, wxID_ANY, "Show notes", "https://example.org/",
            wxPoint(10, 10));
        // Set beforehand so that the check below proves the flag is cleared.
        link->SetVisited(true);
        InitHyperlinkColours(link, c.face);
        EXPECT_FALSE(link->GetVisited());
        EXPECT_EQ(link->GetNormalColour(), c.normal) << c.face.GetAsString().ToStdString();
        EXPECT_EQ(link->GetHoverColour(), c.hover);
        EXPECT_EQ(link->GetVisitedColour(), c.visited);
        // The states: normal, then hover with the pointer over the label, visited after a click.
        EXPECT_EQ(link->GetForegroundColour(), c.normal);
        // A handled link event keeps wxWidgets from launching the browser on the click.
        link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent&) { });
        const wxPoint inside(2, link->GetClientSize().y / 2);
        // The order matters: the release counts as a click only after a press on the label.
        for (wxEventType type : { wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP }) {
            wxMouseEvent mouse(type);
            mouse.SetPosition(inside);
            mouse.SetEventObject(link);
            link->HandleWindowEvent(mouse);
            if (type == wxEVT_MOTION) {
                EXPECT_EQ(link->GetForegroundColour(), c.hover);
            }
        }
        EXPECT_TRUE(link->GetVisited());
        EXPECT_EQ(link->GetForegroundColour(), c.visited);
        delete link;
    }
    // The factory makes the generic control with the colours of the system's button face.
    wxGenericHyperlinkCtrl* link = CreateHyperlink(host.panel, wxID_ANY, "Site", "https://example.org/");
    // The system's face varies by machine, so the expected palette is worked out with the same
    // limit of 80.
    const bool dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).Red() < 80;
    EXPECT_EQ(link->GetNormalColour(), dark ? wxColour("#3F89FF") : *wxBLUE);
    EXPECT_EQ(link->GetVisitedColour(), dark ? wxColour("#5F76FF") : wxColour("#551aFF"));
}
