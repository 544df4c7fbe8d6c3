// The track view's kept texts: a line drawn from its kept layout has the pixels of the device
// context's DrawText in every font and colour, also after the font changed; kept widths follow
// the font, and so do kept cut texts; a renamed track's header shows the new name and, renamed
// back, the first pixels.
#include "TrackViewFixture.h"

#include "TrackView/Drawing/TrackViewText.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <cairo.h>
#include <wx/dcmemory.h>

using namespace TrackViewTest;

namespace {

// A line of text at (3, 2) on a grey bitmap, through DrawLine or through the DC's DrawText.
// Text of the context's font options: antialiased as the target's options say, or without
// antialiasing.
wxImage Line(const wxFont& font, const wxColour& colour, const wxString& text, bool kept, bool antialias = true)
{
    wxBitmap bitmap(240, 40, 24);
    {
        wxMemoryDC memory(bitmap);
        memory.SetBackground(wxBrush(wxColour(60, 60, 60)));
        memory.Clear();
        wxGCDC dc(memory);
        if (!antialias) {
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
            cairo_set_font_options(static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext()), options);
            cairo_font_options_destroy(options);
        }
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        if (kept)
            TrackViewText::DrawLine(dc, text, 3, 2);
        else
            dc.DrawText(text, 3, 2);
    }
    return bitmap.ConvertToImage();
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize()
        && std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

int Width(TrackViewText::Widths& widths, const wxFont& font, const wxString& text, int* measured)
{
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC memory(bitmap);
    wxGCDC dc(memory);
    dc.SetFont(font);
    *measured = dc.GetTextExtent(text).x;
    return widths.Get(dc, text);
}

} // namespace

TEST(TrackViewText, AKeptLineHasThePixelsOfDrawTextInEachFontAndColour)
{
    const wxFont small(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    const wxFont large(wxFontInfo(15).Family(wxFONTFAMILY_SWISS).Bold());
    const struct {
        const wxFont* font;
        wxColour colour;
        const char* text;
        bool antialias = true;
    } cases[] = {
        // First drawn, then drawn again from the kept layout.
        { &small, wxColour(255, 255, 255), "00:10" },
        { &small, wxColour(255, 255, 255), "00:10" },
        // Another colour: the colour is not part of what is kept.
        { &small, wxColour(200, 40, 40), "00:10" },
        // Another font: the kept layouts of the first no longer hold.
        { &large, wxColour(255, 255, 255), "00:10" },
        { &large, wxColour(90, 90, 90), "Track 12 \xc3\xa9t\xc3\xa9" },
        // Back to the first font.
        { &small, wxColour(255, 255, 255), "00:10" },
        { &small, wxColour(255, 255, 255), "" },
        // Other font options on the context: the kept layout is laid out for them, and again
        // for the first.
        { &small, wxColour(255, 255, 255), "00:10", false },
        { &small, wxColour(255, 255, 255), "00:10", false },
        { &small, wxColour(255, 255, 255), "00:10" },
    };
    for (const auto& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        const wxImage drawn = Line(*c.font, c.colour, text, false, c.antialias);
        EXPECT_TRUE(SamePixels(Line(*c.font, c.colour, text, true, c.antialias), drawn))
            << c.text << " " << c.font->GetPointSize() << (c.antialias ? "" : " without antialiasing");
    }
    // The two option sets give other pixels, so the cases above tell them apart.
    EXPECT_FALSE(SamePixels(Line(small, *wxWHITE, "00:10", false, false), Line(small, *wxWHITE, "00:10", false)));
}

TEST(TrackViewText, KeptWidthsFollowTheFont)
{
    TrackViewText::Widths widths;
    const wxFont small(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    const wxFont large(wxFontInfo(18).Family(wxFONTFAMILY_SWISS));
    int measured = 0;
    const int first = Width(widths, small, "01:00.5", &measured);
    EXPECT_EQ(first, measured);
    EXPECT_EQ(Width(widths, small, "01:00.5", &measured), first);
    const int wider = Width(widths, large, "01:00.5", &measured);
    EXPECT_EQ(wider, measured);
    EXPECT_GT(wider, first);
    // A copy of the first font is the same font.
    const wxFont copy(small);
    EXPECT_EQ(Width(widths, copy, "01:00.5", &measured), first);
}

// A kept cut text is what EllipsizeToWidth gives for its text, width and font, through font
// changes and back.
TEST(TrackViewText, KeptCutTextsFollowTheTextWidthAndFont)
{
    TrackViewText::Ellipsized cut;
    const wxFont small(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    const wxFont large(wxFontInfo(18).Family(wxFONTFAMILY_SWISS));
    const struct {
        const wxFont* font;
        const char* text;
        int width;
    } cases[] = {
        { &small, "Cue 3", 18 },
        { &small, "Cue 3", 18 }, // kept
        { &small, "Cue 3", 30 },
        { &small, "Cue 3", 200 }, // fits whole
        { &small, "Cue 3", 2 }, // only the ellipsis
        { &small, "Chapter one", 30 },
        { &large, "Cue 3", 30 }, // another font: cut again
        { &small, "Cue 3", 30 },
    };
    for (const auto& c : cases) {
        wxBitmap bitmap(10, 10, 24);
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        dc.SetFont(*c.font);
        EXPECT_EQ(cut.Get(dc, c.text, c.width), EllipsizeToWidth(dc, c.text, c.width))
            << c.text << " " << c.width << " " << c.font->GetPointSize();
    }
}

class TrackViewKeptText : public TrackViewFixture { };

TEST_F(TrackViewKeptText, ARenamedTrackShowsItsNewNameAndRenamedBackItsFirstPixels)
{
    Track* track = AddTrack("Interview", 80);
    AddTrack("Music", 80);
    CreateView(wxSize(900, 400));
    const wxRect name = view->GetTemplateButton(1)->GetRect();
    const int top = view->GetTrackY(0);
    const wxRect box(name.x, top + 2, name.width + 4, name.height + 4);
    auto pixels = [&] { return DrawView().GetSubImage(box); };
    const wxImage first = pixels();
    EXPECT_TRUE(SamePixels(pixels(), first));
    track->SetName(UString("Narration"));
    const wxImage renamed = pixels();
    EXPECT_FALSE(SamePixels(renamed, first));
    track->SetName(UString("Interview"));
    EXPECT_TRUE(SamePixels(pixels(), first));
}
