// The track view's window paints, read back from the X server: the screen shows what Draw gives on
// a memory DC of the window's scale, a repaint of a rectangle changes only that rectangle, and
// the image the paints draw into follows the client size and goes while the view is hidden.
// Run at the display's own scale and again with GDK_SCALE=2 (a ctest entry of its own).
#include "TrackViewFixture.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <string>

using namespace TrackViewTest;

namespace {

class TrackViewPaint : public TrackViewFixture {
protected:
    // Four tracks of named regions, a time selection, markers of two kinds (their pictures in
    // the marker strip) and one selected region: every layer of the view in one picture.
    void BuildScene(const wxSize& client = wxSize(760, 400))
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
            // Texts with the font options of the window's surfaces, as the window's paint takes.
            cairo_surface_t* similar
                = gdk_window_create_similar_surface(view->GTKGetDrawingWindow(), CAIRO_CONTENT_COLOR, 1, 1);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_surface_get_font_options(similar, options);
            cairo_set_font_options(static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext()), options);
            cairo_font_options_destroy(options);
            cairo_surface_destroy(similar);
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

    // Whether the number of device pixels that differ, outside the child windows, is within a
    // few thin lines: a repaint the view posts itself (the ruler's after a marker change) may
    // land between the screenshot and the memory draw. Each run of a whole picture drawn
    // through Cairo on the window instead differed in thousands (every text and antialiased
    // edge).
    bool AlmostAll(int differing, const wxRect& area)
    {
        const double scale = view->GetContentScaleFactor();
        return differing >= 0 && differing <= int(2 * (area.width + area.height) * scale);
    }

    // The number of device pixels that differ, outside the child windows.
    int CountDifferences(const wxImage& screen, const wxImage& drawn, const wxRect& only = wxRect())
    {
        EXPECT_EQ(screen.GetSize(), drawn.GetSize());
        if (screen.GetSize() != drawn.GetSize())
            return -1;
        const double scale = view->GetContentScaleFactor();
        int differing = 0;
        for (int y = 0; y < screen.GetHeight(); ++y)
            for (int x = 0; x < screen.GetWidth(); ++x) {
                if (UnderChild(x, y) || (!only.IsEmpty() && !only.Contains(int(x / scale), int(y / scale))))
                    continue;
                const wxColour a(screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y));
                const wxColour b(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
                differing += a != b;
            }
        return differing;
    }

    int paints = 0;
    bool bound = false;
};

} // namespace

TEST_F(TrackViewPaint, TheWindowShowsTheMemoryDraw)
{
    BuildScene();
    const wxImage screen = Screenshot();
    ASSERT_TRUE(screen.IsOk());
    const wxImage drawn = DrawAtWindowScale();
    const int differing = CountDifferences(screen, drawn);
    EXPECT_TRUE(AlmostAll(differing, wxRect(view->GetClientSize()))) << differing;
    // The paint drew into the kept image of the client size at the window's scale.
    const TrackViewPaintImage& buffer = view->GetPaintBuffer();
    ASSERT_TRUE(buffer.IsOk());
    EXPECT_EQ(buffer.GetDIPSize(), view->GetClientSize());
    EXPECT_EQ(buffer.GetScaleFactor(), view->GetContentScaleFactor());
}

TEST_F(TrackViewPaint, ARepaintOfARectangleChangesOnlyThatRectangle)
{
    BuildScene();
    const wxImage before = Screenshot();
    ASSERT_TRUE(before.IsOk());
    // The theme changes behind the view's back (nothing refreshes it); only a rectangle across
    // the ruler, a header and two rows is repainted.
    SetDarkTheme(false);
    const wxRect rect(100, 10, 300, view->GetTrackY(2) + 20);
    Paint(&rect);
    const wxImage after = Screenshot();
    ASSERT_TRUE(after.IsOk());
    // Inside: the light theme drawn now; outside: the dark picture of before.
    const int differing = CountDifferences(after, DrawAtWindowScale(), rect);
    EXPECT_TRUE(AlmostAll(differing, rect)) << differing;
    const double scale = view->GetContentScaleFactor();
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x) {
            if (UnderChild(x, y))
                continue;
            const bool changed = after.GetRed(x, y) != before.GetRed(x, y)
                || after.GetGreen(x, y) != before.GetGreen(x, y) || after.GetBlue(x, y) != before.GetBlue(x, y);
            (rect.Contains(int(x / scale), int(y / scale)) ? changedInside : changedOutside) += changed;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, rect.width * rect.height / 2);
}

TEST_F(TrackViewPaint, TheImageFollowsTheClientSizeAndGoesWhileTheViewIsHidden)
{
    BuildScene();
    ASSERT_TRUE(view->GetPaintBuffer().IsOk());
    // A larger client: the next paint draws into an image of the new size, and the screen still
    // shows the memory draw.
    frame->SetClientSize(wxSize(790, 440));
    view->SetSize(wxSize(790, 440));
    ASSERT_TRUE(WaitFor([&] { return view->GetClientSize() == wxSize(790, 440); }));
    Paint();
    EXPECT_EQ(view->GetPaintBuffer().GetDIPSize(), wxSize(790, 440));
    int differing = CountDifferences(Screenshot(), DrawAtWindowScale());
    EXPECT_TRUE(AlmostAll(differing, wxRect(view->GetClientSize()))) << differing;

    view->Hide();
    EXPECT_FALSE(view->GetPaintBuffer().IsOk());
    view->Show();
    Paint();
    EXPECT_TRUE(view->GetPaintBuffer().IsOk());
    differing = CountDifferences(Screenshot(), DrawAtWindowScale());
    EXPECT_TRUE(AlmostAll(differing, wxRect(view->GetClientSize()))) << differing;
}
