#include "UI/Controls/Widgets/SimpleButton.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using TestPackage::Encode;
using TestPackage::Solid;

// Type 40 holds entries 0 and 1 only; type 41's entry 1 is no picture; type 42 has frames of
// two sizes; type 43 is the same strip as 40 at another size (for reloading).
void WritePackage(const std::string& path, int reloadSize = 0)
{
    std::vector<TestPackage::Item> items = {
        { 40, 0, Encode(Solid(20, 10, 200, 0, 0)) },
        { 40, 1, Encode(Solid(20, 10, 0, 200, 0)) },
        { 41, 0, Encode(Solid(16, 12, 0, 0, 200)) },
        { 41, 1, "this is no picture" },
        { 41, 2, Encode(Solid(16, 12, 0, 0, 200)) },
        { 42, 0, Encode(Solid(10, 8, 1, 2, 3)) },
        { 42, 1, Encode(Solid(14, 6, 1, 2, 3)) },
    };
    if (reloadSize)
        for (auto& item : items)
            if (item.type == 40)
                item.data = Encode(Solid(reloadSize, reloadSize, 9, 9, 9));
    TestPackage::Write(path, items);
    wxLogNull quiet; // the damaged entry's decoder complains
    Resources::LoadFrom(wxString::FromUTF8(path));
}

struct Package {
    TempDir dir;
    std::string path = dir.File("Quillstone.res");
    Package() { WritePackage(path); }
};

wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

TEST(SimpleButton, FrameStrips)
{
    Package package;
    wxLogNull quiet;
    const struct {
        int type, count, width, height;
        int loaded;
        wxSize size;
    } cases[] = {
        { 40, 3, -1, -1, 3, wxSize(20, 10) }, // a missing entry is a 1 x 1 frame that counts
        { 41, 3, -1, -1, 1, wxSize(16, 12) }, // a frame that cannot be made ends the strip
        { 42, 2, -1, -1, 2, wxSize(14, 8) },  // the largest frame
        { 42, 2, 12, 12, 2, wxSize(14, 12) }, // never below the request
        { 0, 4, 30, 40, 4, wxSize(30, 15) },  // no image: 15 high, the width asked for
        { -2, 4, 30, 40, 4, wxSize(30, 15) },
    };
    for (const auto& c : cases) {
        SimpleButton button(nullptr, 3, 4, c.type, 0, c.count, c.width, c.height);
        EXPECT_EQ(button.GetFrameCount(), c.loaded) << c.type;
        EXPECT_EQ(button.GetRect(), wxRect(wxPoint(3, 4), c.size)) << c.type << " " << c.width;
        EXPECT_EQ(button.GetBitmap().IsOk(), c.type >= 1) << c.type;
    }
    SimpleButton strip(nullptr, 0, 0, 40, 0, 3, -1, -1);
    EXPECT_EQ(strip.GetFrameBitmap(2).GetSize(), wxSize(1, 1));
    EXPECT_EQ(PixelOf(strip.GetBitmap(), 5, 5), wxColour(200, 0, 0));
}

TEST(SimpleButton, ReloadKeepsTheRectangle)
{
    Package package;
    SimpleButton button(nullptr, 5, 6, 40, 0, 2, -1, -1);
    button.SetFrame(1);
    WritePackage(package.path, 30);
    button.ReloadFrames(-1);
    EXPECT_EQ(button.GetRect(), wxRect(5, 6, 20, 10));
    EXPECT_EQ(button.GetFrameCount(), 2);
    EXPECT_EQ(button.GetBitmap().GetSize(), wxSize(30, 30)); // the current frame, reloaded
    button.ReloadFrames(0);
    EXPECT_EQ(button.GetRect(), wxRect(5, 6, 20, 10));

    SimpleButton plain(nullptr, 0, 0, 0, 0, 2, 40, -1);
    plain.ReloadFrames(0);
    EXPECT_FALSE(plain.GetBitmap().IsOk()); // still no picture
}

TEST(SimpleButton, FramesAndClicks)
{
    Package package;
    SimpleButton toggle(nullptr, 10, 10, 40, 0, 2, -1, -1);
    EXPECT_FALSE(toggle.SetFrame(0));
    EXPECT_TRUE(toggle.SetFrame(1));
    EXPECT_EQ(PixelOf(toggle.GetBitmap(), 1, 1), wxColour(0, 200, 0));
    EXPECT_TRUE(toggle.SetFrame(7)); // beyond the strip: recorded, the picture stays
    EXPECT_EQ(toggle.GetFrame(), 7);
    EXPECT_EQ(PixelOf(toggle.GetBitmap(), 1, 1), wxColour(0, 200, 0));
    toggle.SetFrame(0);

    SimpleButton keyed(nullptr, 10, 10, 40, 32, 2, -1, -1);
    const struct {
        SimpleButton* button;
        wxPoint point;
        int flags;
        bool hit;
        int frame;
    } steps[] = {
        { &toggle, { 12, 12 }, 0, true, 0 },  // hover: no toggle
        { &toggle, { 12, 12 }, 1, true, 1 },  // a click toggles
        { &toggle, { 29, 19 }, 1, true, 0 },  // the last point inside
        { &toggle, { 30, 12 }, 1, false, 0 }, // outside
        { &toggle, { 12, 20 }, 1, false, 0 },
        { &keyed, { 12, 12 }, 1, true, 0 },   // a key code: the host sends it, the frame stays
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.button->HitTest(s.point, s.flags), s.hit) << s.point.x << "," << s.point.y;
        EXPECT_EQ(s.button->GetFrame(), s.frame) << s.point.x << "," << s.point.y;
    }
    SimpleControl base(nullptr);
    base.SetRect(wxRect(0, 0, 50, 50));
    EXPECT_FALSE(base.HitTest(wxPoint(5, 5), 1));
    base.SetPosition(wxPoint(7, 8));
    EXPECT_EQ(base.GetRect(), wxRect(7, 8, 50, 50));
}

TEST(SimpleButton, DrawsTheFillAndPaintsOnlyInsideTheUpdate)
{
    Package package;
    SimpleButton button(nullptr, 5, 5, 0, 0, 0, 40, -1, "");
    button.SetBackground(wxColour(250, 0, 0));
    ASSERT_EQ(button.GetRect(), wxRect(5, 5, 40, 15));
    const wxColour red(250, 0, 0), white(255, 255, 255);

    auto draw = [&](bool context, const wxRect& update, int dx) {
        wxBitmap bitmap(80, 40, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetPen(*wxTRANSPARENT_PEN);
            if (context) {
                std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
                gc->SetPen(*wxTRANSPARENT_PEN);
                button.Draw(gc.get(), dx, 0);
            } else if (dx) {
                button.Draw(dc, dx, 0);
            } else {
                button.Paint(dc, update);
            }
        }
        return bitmap;
    };
    // On a DC the fill is inset by 1 on the left, top and bottom and by 2 on the right, and the
    // offset does not move it.
    for (int dx : { 0, 20 }) {
        const wxBitmap dc = draw(false, wxRect(0, 0, 80, 40), dx);
        EXPECT_EQ(PixelOf(dc, 5, 5), white) << dx;
        EXPECT_EQ(PixelOf(dc, 6, 6), red) << dx;
        EXPECT_EQ(PixelOf(dc, 42, 18), red) << dx;
        EXPECT_EQ(PixelOf(dc, 43, 10), white) << dx;
        EXPECT_EQ(PixelOf(dc, 10, 19), white) << dx;
    }
    // On a graphics context the whole rectangle.
    const wxBitmap gc = draw(true, wxRect(), 0);
    EXPECT_EQ(PixelOf(gc, 5, 5), red);
    EXPECT_EQ(PixelOf(gc, 44, 19), red);
    EXPECT_EQ(PixelOf(gc, 45, 19), white);
    EXPECT_EQ(PixelOf(gc, 44, 20), white);
    // Paint with an update rectangle that misses the button leaves the picture untouched.
    const wxImage untouched = draw(false, wxRect(50, 0, 30, 40), 0).ConvertToImage();
    wxImage blank(80, 40);
    blank.SetRGB(wxRect(0, 0, 80, 40), 255, 255, 255);
    EXPECT_EQ(0, memcmp(untouched.GetData(), blank.GetData(), 80 * 40 * 3));
    // An invalid colour removes the fill.
    button.SetBackground(wxColour());
    EXPECT_EQ(PixelOf(draw(true, wxRect(), 0), 10, 10), white);
}

TEST(SimpleButton, LabelIsDrawnCentred)
{
    Package package;
    SimpleButton button(nullptr, 0, 0, 42, 0, 1, 80, 30, "Mix");
    button.textColour = *wxBLACK;
    wxBitmap bitmap(80, 30, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        button.Paint(dc, wxRect(0, 0, 80, 30));
    }
    const wxImage image = bitmap.ConvertToImage();
    int left = 80, right = -1;
    for (int y = 10; y < 30; ++y) // below the 10 x 8 picture
        for (int x = 0; x < 80; ++x)
            if (image.GetRed(x, y) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // Centred within a few pixels, whatever the font.
    EXPECT_LE(std::abs((left + right) / 2 - 40), 3);
}

// The label a button lays out once per text, font and size draws the pixels WrapTextToWidth
// draws, also when one button is drawn again after each change (as the track view's rows do).
TEST(SimpleButton, KeptLabelLayoutDrawsWhatWrappingDraws)
{
    Package package;
    const wxFont small(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    const wxFont large(wxFontInfo(14).Family(wxFONTFAMILY_SWISS).Bold());
    struct Case {
        const char* label;
        int width, height;
        const wxFont* font;
    };
    const Case cases[] = {
        { "M", 20, 18, &small },
        { "M", 20, 18, &small }, // again: drawn from the kept layout
        { "S", 20, 18, &small }, // relabelled
        { "S", 30, 22, &small }, // resized
        { "S", 30, 30, &large }, // another font
        { "Two words", 40, 40, &small }, // wrapped to two lines
        { "Unbreakablelabel", 24, 14, &small }, // one line cut inside the word
    };
    // On a memory DC and on a graphics context's DC, where one line is drawn from its kept layout.
    for (const bool graphics : { false, true }) {
        SimpleButton button(nullptr, 0, 0, 0, 0, 0, 20, 18, "M");
        button.textColour = *wxBLACK;
        auto draw = [graphics](const std::function<void(wxDC&)>& paint) {
            wxBitmap bitmap(60, 50, 24);
            {
                wxMemoryDC memory(bitmap);
                memory.SetBackground(*wxWHITE_BRUSH);
                memory.Clear();
                if (graphics) {
                    wxGCDC dc(memory);
                    paint(dc);
                } else {
                    paint(memory);
                }
            }
            return bitmap.ConvertToImage();
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (graphics ? " on a graphics context" : ""));
            button.SetLabel(UString(c.label));
            button.SetRect(wxRect(3, 4, c.width, c.height));
            button.SetFont(*c.font);
            const wxImage drawn = draw([&](wxDC& dc) { button.Draw(dc, 0, 0); });
            const wxImage wrapped = draw([&](wxDC& dc) {
                dc.SetFont(*c.font);
                dc.SetTextForeground(*wxBLACK);
                WrapTextToWidth(dc, c.label, wxRect(3, 4, c.width, c.height),
                    wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
            });
            const size_t bytes = size_t(wrapped.GetWidth() * wrapped.GetHeight() * 3);
            EXPECT_TRUE(std::any_of(wrapped.GetData(), wrapped.GetData() + bytes, [](uint8_t b) { return b != 255; }));
            EXPECT_EQ(0, memcmp(drawn.GetData(), wrapped.GetData(), bytes));
        }
    }
}

// A picture drawn on a DC from the copy converted once has the pixels of the DC's own drawing
// of it, through frame changes and a reload.
TEST(SimpleButton, ConvertedPictureDrawsWhatTheDCDraws)
{
    Package package;
    SimpleButton button(nullptr, 3, 2, 40, 0, 2, -1, -1);
    auto image = [](const std::function<void(wxDC&)>& paint) {
        wxBitmap bitmap(40, 20, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(20, 90, 160)));
            dc.Clear();
            paint(dc);
        }
        return bitmap.ConvertToImage();
    };
    const auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() && memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth() * a.GetHeight() * 3)) == 0;
    };
    for (const int step : { 0, 1, 2, 3 }) {
        if (step == 1)
            button.SetFrame(1);
        if (step == 2)
            button.SetFrame(0);
        if (step == 3)
            button.ReloadFrames(0);
        const wxImage drawn = image([&](wxDC& dc) { button.Draw(dc, 4, 1); });
        const wxImage expected = image([&](wxDC& dc) { dc.DrawBitmap(button.GetBitmap(), 7, 3, true); });
        EXPECT_TRUE(same(drawn, expected)) << step;
        EXPECT_FALSE(same(drawn, image([](wxDC&) {}))) << step;
    }
}
