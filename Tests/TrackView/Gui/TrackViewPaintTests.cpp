// The track view's window paints, read back from the X server: the screen shows what Draw gives on
// a memory DC of the window's scale, a repaint of a rectangle changes only that rectangle, and
// the image the paints draw into follows the client size and goes while the view is hidden.
// Run at the display's own scale and again with GDK_SCALE=2 (a ctest entry of its own).
#include "TrackViewFixture.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <string>

using namespace TrackViewTest;

namespace {

class TrackViewPaint : public TrackViewFixture {
protected:
    // Four tracks of named regions, a time selection, markers of two kinds (their pictures in
    // the marker strip) and one selected region: every layer of the view in one picture.
    void BuildScene(const wxSize& client = wxSize(900, 420))
    {
        for (const char* name : { "Voice", "Guest", "Room", "Music" })
            AddTrack(name);
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 3; ++k) {
                const std::string name = "Take " + std::to_string(t * 3 + k);
                auto* region = new Region(t, UString(name.c_str()), 30000 + t * 4000, 4000 + k * 52000 + t * 3000);
                Session::GetCurrent()->GetTracks()[size_t(t)]->push_back(region);
            }
        CreateView(client);
        view->SetMarkIn(30000);
        view->SetMarkOut(90000);
        Markers::Get()->Add(50000, -1, "Intro", false);
        Markers::Get()->Add(120000, -1, "Chapter", true);
        view->SelectRegion((*Session::GetCurrent()->GetTracks()[1])[1], false, false, false);
        Paint();
    }

    // The whole view painted through the toolkit, and the paints it queued settled.
    void Paint(const wxRect* rect = nullptr)
    {
        paints = 0;
        if (!bound) {
            view->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
                ++paints;
                event.Skip();
            });
            bound = true;
        }
        view->Refresh(false, rect);
        view->Update();
        ASSERT_TRUE(WaitFor([&] { return paints > 0; }));
        WaitFor([] { return false; }, 150);
        view->Update();
    }

    // What the X server holds of the view's window, in device pixels.
    wxImage Screenshot()
    {
        const wxSize size = view->GetClientSize();
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(view->GTKGetDrawingWindow(), 0, 0, size.x, size.y);
        if (!pixbuf)
            return wxImage();
        const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        wxImage image(width, height);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const guchar* p = pixels + y * stride + x * channels;
                image.SetRGB(x, y, p[0], p[1], p[2]);
            }
        g_object_unref(pixbuf);
        return image;
    }

    // Draw on a memory DC over a bitmap of the window's scale, in device pixels.
    wxImage DrawAtWindowScale()
    {
        wxBitmap bitmap;
        bitmap.CreateWithDIPSize(view->GetClientSize(), view->GetContentScaleFactor(), 24);
        {
            wxMemoryDC memory(bitmap);
            wxGCDC dc(memory);
            view->Draw(dc, wxRect(view->GetClientSize()));
        }
        return bitmap.ConvertToImage();
    }

    // The device pixels of the view that its shown child windows (the scroll bars) cover.
    bool UnderChild(int x, int y) const
    {
        const double scale = view->GetContentScaleFactor();
        for (wxWindow* child : view->GetChildren())
            if (child->IsShown() && child->GetRect().Contains(int(x / scale), int(y / scale)))
                return true;
        return false;
    }

    // The number of device pixels that differ, outside the child windows; the first few logged.
    int CountDifferences(const wxImage& screen, const wxImage& drawn, const wxRect& only = wxRect())
    {
        EXPECT_EQ(screen.GetSize(), drawn.GetSize());
        if (screen.GetSize() != drawn.GetSize())
            return -1;
        const double scale = view->GetContentScaleFactor();
        if (getenv("PAINT_DUMP")) { wxInitAllImageHandlers(); screen.SaveFile("/tmp/paintspeed-screen.png", wxBITMAP_TYPE_PNG); drawn.SaveFile("/tmp/paintspeed-drawn.png", wxBITMAP_TYPE_PNG); }
        int differing = 0;
        for (int y = 0; y < screen.GetHeight(); ++y)
            for (int x = 0; x < screen.GetWidth(); ++x) {
                if (UnderChild(x, y) || (!only.IsEmpty() && !only.Contains(int(x / scale), int(y / scale))))
                    continue;
                const wxColour a(screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y));
                const wxColour b(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
                if (a != b && ++differing <= 5)
                    ADD_FAILURE() << x << "," << y << ": screen " << a.GetAsString(wxC2S_CSS_SYNTAX)
                                  << ", memory draw " << b.GetAsString(wxC2S_CSS_SYNTAX);
            }
        return differing;
    }

    int paints = 0;
    bool bound = false;
};

} // namespace

TEST_F(TrackViewPaint, TheWindowShowsTheMemoryDrawPixelForPixel)
{
    BuildScene();
    const wxImage screen = Screenshot();
    ASSERT_TRUE(screen.IsOk());
    const wxImage drawn = DrawAtWindowScale();
    EXPECT_EQ(CountDifferences(screen, drawn), 0);
    // The paint drew into the kept image of the client size at the window's scale.
    const wxBitmap& buffer = view->GetPaintBuffer();
    ASSERT_TRUE(buffer.IsOk());
    EXPECT_EQ(buffer.GetDIPSize(), view->GetClientSize());
    EXPECT_EQ(buffer.GetScaleFactor(), view->GetContentScaleFactor());
}

TEST_F(TrackViewPaint, ARepaintOfARectangleChangesOnlyThatRectangle)
{
    BuildScene();
    const wxImage before = Screenshot();
    ASSERT_TRUE(before.IsOk());
    // The selection moves to another region; only a rectangle around the new one is repainted.
    Region* other = (*Session::GetCurrent()->GetTracks()[2])[0];
    view->ClearRegionSelection(false);
    view->SelectRegion(other, false, false, false);
    const int top = view->GetTrackY(2);
    const wxRect rect(view->TimeToX(other->GetStart()) - 2, top, 60, view->GetTrackY(3) - top);
    Paint(&rect);
    const wxImage after = Screenshot();
    ASSERT_TRUE(after.IsOk());
    // Inside: the state drawn now; outside: what the screen showed before, though the memory
    // draw of the new state differs there (the first region is no longer selected).
    const wxImage drawn = DrawAtWindowScale();
    EXPECT_EQ(CountDifferences(after, drawn, rect), 0);
    const double scale = view->GetContentScaleFactor();
    int changedOutside = 0;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x)
            if (!rect.Contains(int(x / scale), int(y / scale)) && !UnderChild(x, y))
                changedOutside += after.GetRed(x, y) != before.GetRed(x, y)
                    || after.GetGreen(x, y) != before.GetGreen(x, y) || after.GetBlue(x, y) != before.GetBlue(x, y);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(TrackViewPaint, TheImageFollowsTheClientSizeAndGoesWhileTheViewIsHidden)
{
    BuildScene();
    ASSERT_TRUE(view->GetPaintBuffer().IsOk());
    // A larger client: the next paint draws into an image of the new size, and the screen still
    // shows the memory draw.
    frame->SetClientSize(wxSize(1000, 480));
    view->SetSize(wxSize(1000, 480));
    ASSERT_TRUE(WaitFor([&] { return view->GetClientSize() == wxSize(1000, 480); }));
    Paint();
    EXPECT_EQ(view->GetPaintBuffer().GetDIPSize(), wxSize(1000, 480));
    EXPECT_EQ(CountDifferences(Screenshot(), DrawAtWindowScale()), 0);

    view->Hide();
    EXPECT_FALSE(view->GetPaintBuffer().IsOk());
    view->Show();
    Paint();
    EXPECT_TRUE(view->GetPaintBuffer().IsOk());
    EXPECT_EQ(CountDifferences(Screenshot(), DrawAtWindowScale()), 0);
}
