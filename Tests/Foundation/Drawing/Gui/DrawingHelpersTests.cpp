/*
 * Draws text, gradients and scaled pictures into small bitmaps and checks the pixels that come
 * out, along with the strings returned by the text-fitting helpers. Canvas supplies the drawing
 * surface; its image goes to InkBox, which finds where the glyphs landed, or to IsColour, which
 * tests single points. Expected text positions come from sizes measured with the same font at run
 * time, so the tests hold no fixed glyph widths. A graphics context has to be gone before the
 * canvas is turned into an image.
 */
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include "ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

namespace {

wxFont TestFont()
{
    return wxFont(wxFontInfo(14).FaceName("DejaVu Sans"));
}

// A white bitmap with a memory DC on it; Image() ends the drawing and returns the pixels.
class Canvas {
public:
    // Starts from plain white, which the ink search relies on: whatever is dark afterwards was
    // drawn by the test.
    Canvas(int width, int height) : m_bitmap(width, height, 24)
    {
        m_dc.SelectObject(m_bitmap);
        m_dc.SetBackground(*wxWHITE_BRUSH);
        m_dc.Clear();
        m_dc.SetFont(TestFont());
        m_dc.SetTextForeground(*wxBLACK);
    }
    wxMemoryDC& DC() { return m_dc; }
    // The context draws on the canvas's own DC and may hold drawing back until it is destroyed.
    // Callers use it as a temporary or inside a block so that it ends before Image().
    std::unique_ptr<wxGraphicsContext> Graphics()
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(m_dc));
        gc->SetFont(TestFont(), *wxBLACK);
        return gc;
    }
    wxImage Image()
    {
        // The bitmap is taken out of the DC before its pixels are read. The DC has no surface
        // afterwards, so a canvas gives its image once and is not drawn on again.
        m_dc.SelectObject(wxNullBitmap);
        return m_bitmap.ConvertToImage();
    }

private:
    // Declared before the DC, so that the DC is destroyed first, while the bitmap selected into it
    // still exists.
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

int Grey(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
}

// The smallest rectangle holding every pixel darker than the limit; empty when there is none.
wxRect InkBox(const wxImage& image, int limit = 128)
{
    // The edges start outside the image on the opposite side, so the first dark pixel sets all
    // four. A right edge still at -1 means that none was found.
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Grey(image, x, y) < limit) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The edges are inclusive, hence the + 1: a single dark pixel at (5, 7) gives the box (5, 7)
    // of size 1 x 1.
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

struct Extent {
    double width, height, descent;
};

Extent MeasureOnGraphics(const wxString& text)
{
    // Nothing is drawn here, so the canvas need not be large enough for the text.
    Canvas canvas(10, 10);
    auto gc = canvas.Graphics();
    Extent e {};
    double leading = 0;
    gc->GetTextExtent(text, &e.width, &e.height, &e.descent, &leading);
    return e;
}

// Checks that text drawn with the alignment has ink, and that its glyphs lie inside their text
// box at (left, top), within a pixel or two of its sides.
void ExpectInkInTextBox(const wxImage& image, const Extent& e, double left, double top, int align)
{
    wxRect ink = InkBox(image);
    // A failed assertion leaves only this function, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    ASSERT_FALSE(ink.IsEmpty()) << align;
    EXPECT_NEAR(ink.GetLeft(), left, 3) << align;
    // GetRight() is the last column inside the box; one more makes it comparable with left +
    // width.
    EXPECT_NEAR(ink.GetRight() + 1, left + e.width, 3) << align;
    EXPECT_GE(ink.GetTop(), top - 1) << align;
    EXPECT_LE(ink.GetBottom(), top + e.height + 1) << align;
}

int TextWidth(wxDC& dc, const wxString& text)
{
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    return w;
}

// Keeps empty lines, also at the end: "Intro\n" gives "Intro" and an empty line, and an empty
// block gives one empty line.
std::vector<wxString> Lines(const wxString& block)
{
    std::vector<wxString> lines;
    size_t start = 0;
    for (;;) {
        size_t end = block.find('\n', start);
        lines.push_back(block.Mid(start, end == wxString::npos ? wxString::npos : end - start));
        if (end == wxString::npos)
            return lines;
        start = end + 1;
    }
}

// Each channel may differ by the tolerance itself; a tolerance of 0 asks for the exact colour.
bool IsColour(const wxImage& image, int x, int y, const wxColour& colour, int tolerance = 12)
{
    return std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance
        && std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance
        && std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance;
}

} // namespace

TEST(DrawingHelpers, AlignedTextIsPlacedAroundThePoint)
{
    const wxString text = "Hamburg";
    const Extent e = MeasureOnGraphics(text);
    const int x = 150, y = 60;
    // Right-aligned text ends beyond the point by the font's descent: its box starts at x - width
    // + descent. wxALIGN_LEFT and wxALIGN_TOP are both 0 in wxWidgets, so the first two rows ask
    // for the same thing.
    const struct {
        int align;
        double left, top; // where the text's box must start
    } cases[] = {
        {0, double(x), double(y)},
        {wxALIGN_LEFT | wxALIGN_TOP, double(x), double(y)},
        {wxALIGN_RIGHT, x - e.width + e.descent, double(y)},
        {wxALIGN_CENTER_HORIZONTAL, x - e.width / 2, double(y)},
        {wxALIGN_CENTER_VERTICAL, double(x), y - e.height / 2},
        {wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, x - e.width / 2, y - e.height / 2},
        {wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, x - e.width + e.descent, y - e.height / 2},
    };
    for (const auto& c : cases) {
        Canvas canvas(300, 120);
        DrawAlignedText(*canvas.Graphics(), text, x, y, c.align);
        ASSERT_NO_FATAL_FAILURE(ExpectInkInTextBox(canvas.Image(), e, c.left, c.top, c.align));
    }
}

TEST(DrawingHelpers, AlignedTextInRectangle)
{
    const wxString text = "Level";
    const Extent e = MeasureOnGraphics(text);
    const wxRect rect(20, 10, 260, 80);
    // The centred top is rounded to a whole pixel: a text height of 17 gives 10 + 63 / 2 = 41.5,
    // which becomes 42. The horizontal positions in the table keep their fractions.
    const double centreTop = std::floor(rect.y + (rect.height - e.height) / 2 + 0.5);
    const struct {
        int align;
        double left, top;
    } cases[] = {
        {0, double(rect.x), double(rect.y)},
        {wxALIGN_CENTER_HORIZONTAL, rect.x + (rect.width - e.width) / 2, double(rect.y)},
        {wxALIGN_RIGHT, rect.x + rect.width - e.width + e.descent, double(rect.y)},
        {wxALIGN_CENTER_VERTICAL, double(rect.x), centreTop},
        {wxALIGN_BOTTOM, double(rect.x), rect.y + rect.height - e.height},
        {wxALIGN_CENTER, rect.x + (rect.width - e.width) / 2, centreTop},
        {wxALIGN_RIGHT | wxALIGN_BOTTOM, rect.x + rect.width - e.width + e.descent, rect.y + rect.height - e.height},
    };
    for (const auto& c : cases) {
        Canvas canvas(300, 100);
        DrawAlignedTextInRect(*canvas.Graphics(), text, rect, c.align);
        ASSERT_NO_FATAL_FAILURE(ExpectInkInTextBox(canvas.Image(), e, c.left, c.top, c.align));
    }
    // Text wider than the rectangle starts at its left edge even when centred.
    Canvas canvas(300, 100);
    // Centring in 20 pixels would give a start left of 40 for this wider text; the left edge sets
    // the limit instead.
    const wxRect narrow(40, 10, 20, 80);
    DrawAlignedTextInRect(*canvas.Graphics(), text, narrow, wxALIGN_CENTER_HORIZONTAL);
    EXPECT_NEAR(InkBox(canvas.Image()).GetLeft(), narrow.x, 3);
}

TEST(DrawingHelpers, GradientRunsFromTheFirstColourAtTheStart)
{
    const wxColour first(220, 20, 20), second(20, 20, 220);
    // The direction names where the gradient runs to. With wxLEFT the first colour is at the right
    // edge, so the start point is x 208 and the end point x 11.
    const struct {
        int direction;
        wxPoint start, end; // pixels next to the start and the end of the gradient
    } cases[] = {
        {wxLEFT, wxPoint(208, 20), wxPoint(11, 20)},
        {wxDOWN, wxPoint(100, 11), wxPoint(100, 48)},
    };
    for (const auto& c : cases) {
        Canvas canvas(240, 70);
        {
            // The block destroys the context before the image is taken.
            auto gc = canvas.Graphics();
            gc->SetPen(*wxTRANSPARENT_PEN);
            FillGradientRect(*gc, 10, 10, 200, 40, first, second, c.direction);
        }
        wxImage image = canvas.Image();
        EXPECT_TRUE(IsColour(image, c.start.x, c.start.y, first, 16)) << c.direction;
        EXPECT_TRUE(IsColour(image, c.end.x, c.end.y, second, 16)) << c.direction;
        // Halfway between the points the colours are mixed evenly: red and blue are both (220 +
        // 20) / 2 = 120, and green stays 20.
        wxPoint middle((c.start.x + c.end.x) / 2, (c.start.y + c.end.y) / 2);
        EXPECT_TRUE(IsColour(image, middle.x, middle.y, wxColour(120, 20, 120), 16)) << c.direction;
        // Points outside the rectangle must still be exactly white, so the fill may not spill
        // over.
        EXPECT_TRUE(IsColour(image, 5, 5, *wxWHITE, 0));
        EXPECT_TRUE(IsColour(image, 220, 60, *wxWHITE, 0));
    }
    // The current pen outlines the rectangle.
    Canvas canvas(240, 70);
    {
        auto gc = canvas.Graphics();
        gc->SetPen(wxPen(*wxBLACK, 1));
        FillGradientRect(*gc, 10, 10, 200, 40, first, second, wxDOWN);
    }
    // Every colour of this gradient has a mean of about 86, for example (220 + 20 + 20) / 3. A
    // limit of 40 therefore leaves the fill out and finds the black outline alone.
    wxRect ink = InkBox(canvas.Image(), 40);
    EXPECT_NEAR(ink.x, 10, 1);
    EXPECT_NEAR(ink.GetRight(), 210, 1);
}

TEST(DrawingHelpers, EllipsizedTextIsTheLongestStartThatFits)
{
    Canvas canvas(10, 10);
    wxDC& dc = canvas.DC();
    const wxString texts[] = {"The quick brown fox jumps over the lazy dog", wxString::FromUTF8("Grüße aus Köln — Sendung 12")};
    for (const wxString& text : texts) {
        const int full = TextWidth(dc, text), dots = TextWidth(dc, "...");
        // The limits lie on and beside the two turning points, the full text's width and the width
        // of the dots, with a few in between.
        for (int limit : {full + 10, full, full - 1, full / 2, full / 5, dots + 1, dots, dots - 1, 1, 0}) {
            wxString shown = EllipsizeToWidth(dc, text, limit);
            if (limit >= full) {
                EXPECT_EQ(shown, text) << limit;
                continue;
            }
            ASSERT_TRUE(shown.EndsWith("...")) << limit;
            wxString start = shown.Left(shown.length() - 3);
            EXPECT_TRUE(text.StartsWith(start)) << limit;
            // Dots that are themselves too wide are still returned whole, so the width is not
            // checked for these limits.
            if (limit < dots) {
                EXPECT_EQ(shown, "...") << limit;
                continue;
            }
            EXPECT_LE(TextWidth(dc, shown), limit) << limit;
            // One character more would not fit.
            EXPECT_GT(TextWidth(dc, text.Left(start.length() + 1) + "..."), limit) << limit;
        }
    }
}

TEST(DrawingHelpers, WrappedTextFillsTheLinesTheRectangleHolds)
{
    Canvas canvas(10, 10);
    wxDC& dc = canvas.DC();
    // The height of a line decides how many lines a rectangle holds: 3 * line + 2 holds three,
    // line - 1 holds none.
    const int line = dc.GetCharHeight();
    const wxString sentence = "Tonight on the programme we talk to the people who build bridges over rivers "
                              "and mountains, and to the engineers who keep them standing for a hundred years";
    const int width = TextWidth(dc, "Tonight on the programme");

    // One line without cutting: whole words and " ...".
    wxString one = FormatWrappedText(dc, sentence, wxRect(0, 0, width, line), 0);
    EXPECT_TRUE(one.EndsWith(" ...")) << one;
    // Takes off the four characters of " ...". The text must then go on with a space, which shows
    // that no word was cut.
    wxString words = one.Left(one.length() - 4);
    EXPECT_TRUE(sentence.StartsWith(words + " ")) << one;
    // Here the width binds the words alone; the mark after them may reach past it. With
    // WRAP_CUT_WORDS the dots are counted in.
    EXPECT_LE(TextWidth(dc, words), width);
    // The flag keeps the text to one line even though the rectangle is high enough for ten.
    EXPECT_EQ(one, FormatWrappedText(dc, sentence, wxRect(0, 0, width, 10 * line), WRAP_SINGLE_LINE));

    // One line cut inside a word: "..." and within the width.
    wxString cut = FormatWrappedText(dc, sentence, wxRect(0, 0, width, line), WRAP_CUT_WORDS);
    ASSERT_TRUE(cut.EndsWith("...")) << cut;
    EXPECT_FALSE(cut.EndsWith(" ...")) << cut;
    EXPECT_TRUE(sentence.StartsWith(cut.Left(cut.length() - 3))) << cut;
    EXPECT_LE(TextWidth(dc, cut), width);
    EXPECT_GT(cut.length(), words.length()) << cut;

    // Three lines: each within the width, words kept whole, the last one marked.
    std::vector<wxString> lines = Lines(FormatWrappedText(dc, sentence, wxRect(0, 0, width, 3 * line + 2), 0));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].EndsWith(" ..."));
    // Each line break stands for one space of the sentence, so joining the lines with spaces must
    // give its beginning again.
    wxString joined = lines[0] + " " + lines[1] + " " + lines[2].Left(lines[2].length() - 4);
    EXPECT_TRUE(sentence.StartsWith(joined + " ")) << joined;
    // The last line is left out because its mark may pass the width.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LE(TextWidth(dc, lines[i]), width) << lines[i];

    // Enough room: the text as it is, paragraphs and empty lines kept.
    const wxString paragraphs = "Intro\n\nNews at nine";
    EXPECT_EQ(FormatWrappedText(dc, paragraphs, wxRect(0, 0, width, 5 * line), 0), paragraphs);
    // The two lines that fit are "Intro" and the empty one after it. The rest is dropped, and the
    // empty line gets no mark.
    EXPECT_EQ(FormatWrappedText(dc, paragraphs, wxRect(0, 0, width, 2 * line), 0), "Intro\n");
    EXPECT_EQ(FormatWrappedText(dc, sentence, wxRect(0, 0, width, line - 1), 0), "");

    // A word wider than the rectangle is broken where it passes the width, losing nothing.
    const wxString word = "Donaudampfschifffahrtsgesellschaftskapitän";
    const int narrow = TextWidth(dc, "Donaudampf");
    lines = Lines(FormatWrappedText(dc, word, wxRect(0, 0, narrow, 20 * line), 0));
    ASSERT_GT(lines.size(), 2u);
    wxString rebuilt;
    // The pieces are joined with nothing between them, so a lost, doubled or added character would
    // show in the comparison.
    for (const wxString& piece : lines) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(TextWidth(dc, piece), narrow) << piece;
        rebuilt += piece;
    }
    EXPECT_EQ(rebuilt, word);
}

TEST(DrawingHelpers, WrappedTextIsDrawnAlignedInTheRectangle)
{
    const wxRect rect(20, 20, 260, 120);
    const wxString text = "Breaking news from the studio";
    const struct {
        int align;
        bool centreX, centreY, bottom;
    } cases[] = {
        {wxALIGN_CENTER, true, true, false},
        {wxALIGN_CENTER_VERTICAL, false, true, false},
        {wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL, true, false, true},
        {0, false, false, false},
    };
    for (const auto& c : cases) {
        Canvas canvas(300, 160);
        WrapTextToWidth(canvas.DC(), text, rect, c.align);
        wxRect ink = InkBox(canvas.Image());
        ASSERT_FALSE(ink.IsEmpty());
        // Measured on a canvas of its own, because Image() has already taken the bitmap out of the
        // first one's DC.
        const int line = Canvas(1, 1).DC().GetCharHeight();
        if (c.centreX)
            EXPECT_NEAR(ink.x + ink.width / 2.0, rect.x + rect.width / 2.0, 3) << c.align;
        else
            EXPECT_NEAR(ink.x, rect.x, 3) << c.align;
        // Ink is rarely centred in its line, as letters reach different distances above and below
        // the baseline. The vertical tolerances are therefore fractions of a line, while the
        // horizontal ones are a few pixels.
        if (c.centreY)
            EXPECT_NEAR(ink.y + ink.height / 2.0, rect.y + rect.height / 2.0, line / 3.0) << c.align;
        else if (c.bottom)
            EXPECT_NEAR(ink.GetBottom(), rect.GetBottom(), line / 2.0) << c.align;
        else
            EXPECT_NEAR(ink.y, rect.y, line / 2.0) << c.align;
    }

    // Engraved: a light copy one pixel below the black text.
    Canvas canvas(300, 160);
    // Red is set to show that engraving uses its own two colours: no red pixel may be left in the
    // picture.
    canvas.DC().SetTextForeground(*wxRED);
    WrapTextToWidth(canvas.DC(), text, rect, WRAP_ENGRAVED);
    wxImage image = canvas.Image();
    // The limit of 60 leaves out the light copy, whose grey is 204, so the box holds the black
    // glyphs alone.
    wxRect black = InkBox(image, 60);
    ASSERT_FALSE(black.IsEmpty());
    int light = 0, red = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            light += IsColour(image, x, y, wxColour(204, 204, 204), 6);
            red += image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 80;
        }
    EXPECT_GT(light, 20);
    EXPECT_EQ(red, 0);
    // The light copy shows under the lowest row of the black glyphs.
    int under = 0;
    // Looks at the row just below the black box. The wider tolerance of 40 also accepts smoothed
    // edges of the light glyphs.
    for (int x = black.x; x <= black.GetRight(); ++x)
        under += IsColour(image, x, black.GetBottom() + 1, wxColour(204, 204, 204), 40);
    EXPECT_GT(under, 0);
}

TEST(DrawingHelpers, ScaledImagesAreCutFromTheRightPlace)
{
    // 400 x 300: red and blue 50-pixel bands around a green 300 x 300 centre.
    wxImage bands(400, 300);
    // Green fills the whole image first and the bands are painted over it, so this order has to
    // stay.
    bands.SetRGB(wxRect(0, 0, 400, 300), 0, 160, 0);
    bands.SetRGB(wxRect(0, 0, 50, 300), 200, 0, 0);
    bands.SetRGB(wxRect(350, 0, 50, 300), 0, 0, 200);
    // The square cut from the middle covers x 50 to 349, so no band may show. A box of 1000 is not
    // filled by enlarging and stays at 300, the image's shorter side; a negative box asks for its
    // size in any case, so -1000 gives 1000 x 1000.
    const struct {
        int box;
        wxSize size;
    } cases[] = {
        {100, wxSize(100, 100)}, {300, wxSize(300, 300)}, {1000, wxSize(300, 300)}, {-1000, wxSize(1000, 1000)},
    };
    for (const auto& c : cases) {
        wxBitmap bitmap;
        ASSERT_TRUE(ScaleImageToFit(bands, bitmap, c.box)) << c.box;
        ASSERT_EQ(bitmap.GetSize(), c.size) << c.box;
        wxImage image = bitmap.ConvertToImage();
        const int w = c.size.x, h = c.size.y;
        for (wxPoint p : {wxPoint(2, 2), wxPoint(w / 2, h / 2), wxPoint(w - 3, h - 3), wxPoint(2, h - 3)})
            EXPECT_TRUE(IsColour(image, p.x, p.y, wxColour(0, 160, 0), 30)) << c.box << " at " << p.x << "," << p.y;
    }

    // Quarters of different colours; zoomed in twice from the image's centre, the box shows
    // the lower right quarter only.
    wxImage quarters(400, 300);
    quarters.SetRGB(wxRect(0, 0, 200, 150), 200, 0, 0);
    quarters.SetRGB(wxRect(200, 0, 200, 150), 0, 160, 0);
    quarters.SetRGB(wxRect(0, 150, 200, 150), 0, 0, 200);
    quarters.SetRGB(wxRect(200, 150, 200, 150), 200, 200, 0);
    wxBitmap zoomed;
    // The point is the upper left corner of the part shown. At zoom 2 that part is 300 / 2 = 150
    // pixels square, from (200, 150) to (349, 299), and so lies wholly in the yellow quarter.
    ASSERT_TRUE(ScaleImageToFitEx(quarters, zoomed, 100, wxPoint(200, 150), 2.0f, 1.0));
    ASSERT_EQ(zoomed.GetSize(), wxSize(100, 100));
    wxImage zoomedImage = zoomed.ConvertToImage();
    for (wxPoint p : {wxPoint(2, 2), wxPoint(50, 50), wxPoint(97, 97)})
        EXPECT_TRUE(IsColour(zoomedImage, p.x, p.y, wxColour(200, 200, 0), 30)) << p.x << "," << p.y;

    // A wide box: 16:9 of the image's height.
    wxBitmap wide;
    // The box gives the height, and the ratio makes the width from it: 90 * 16 / 9 = 160.
    ASSERT_TRUE(ScaleImageToFitEx(quarters, wide, 90, wxDefaultPosition, 1.0f, 16.0 / 9.0));
    EXPECT_EQ(wide.GetSize(), wxSize(160, 90));

    // Zoomed out below 1, the part of the box that the image does not cover stays black.
    wxBitmap small;
    // At zoom 0.5 the box spans 600 x 600 image pixels, of which the picture fills 400 x 300,
    // about 67 x 50 in the result. (5, 5) falls in the red quarter and (95, 95) outside the
    // picture.
    ASSERT_TRUE(ScaleImageToFitEx(quarters, small, 100, wxPoint(0, 0), 0.5f, 1.0));
    ASSERT_EQ(small.GetSize(), wxSize(100, 100));
    wxImage smallImage = small.ConvertToImage();
    EXPECT_TRUE(IsColour(smallImage, 5, 5, wxColour(200, 0, 0), 30));
    EXPECT_TRUE(IsColour(smallImage, 95, 95, *wxBLACK, 0));

    // A picture with transparency is laid over black in the 24-bit result.
    wxImage clear(200, 200);
    // White under full transparency tells the two outcomes apart: had the alpha been ignored, the
    // result would be white instead of black.
    clear.SetRGB(wxRect(0, 0, 200, 200), 255, 255, 255);
    clear.InitAlpha();
    memset(clear.GetAlpha(), 0, 200 * 200);
    wxBitmap flattened;
    ASSERT_TRUE(ScaleImageToFit(clear, flattened, 50));
    wxImage flat = flattened.ConvertToImage();
    EXPECT_FALSE(flat.HasAlpha());
    EXPECT_TRUE(IsColour(flat, 25, 25, *wxBLACK, 0));

    // An image that already has the box's size is taken as it is.
    wxImage square(64, 64);
    square.SetRGB(wxRect(0, 0, 64, 64), 10, 20, 30);
    wxBitmap same;
    // The tolerance of 0 below holds because nothing has to be resampled.
    ASSERT_TRUE(ScaleImageToFit(square, same, 64, wxPoint(0, 0)));
    EXPECT_EQ(same.GetSize(), wxSize(64, 64));
    EXPECT_TRUE(IsColour(same.ConvertToImage(), 30, 30, wxColour(10, 20, 30), 0));

    wxBitmap none;
    // An empty image or a box of 0 is refused, and the bitmap passed in stays invalid.
    EXPECT_FALSE(ScaleImageToFit(wxImage(), none, 100));
    EXPECT_FALSE(ScaleImageToFit(square, none, 0));
    EXPECT_FALSE(none.IsOk());
}

TEST(DrawingHelpers, BackgroundTileOfTheTheme)
{
    TempDir dir;
    // An empty package first, so that looking for the tile finds no picture.
    TestPackage::Write(dir.File("Quillstone.res"), {});
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    // Without the pictures the tile stays empty, so nothing is tiled.
    LoadBackgroundTile();
    EXPECT_FALSE(GetBackgroundTile().IsOk());

    TestPackage::Write(dir.File("Quillstone.res"),
        { { 4, 0, TestPackage::Encode(TestPackage::Solid(11, 48, 30, 30, 30)) },
            { 4, 1, TestPackage::Encode(TestPackage::Solid(11, 48, 220, 220, 220)) } });
    // Loaded again because the file has been rewritten with a dark picture under number 0 and a
    // light one under 1.
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    // Going back to dark at the end shows that the tile is replaced at every change and not kept
    // from the first load. The theme has to be set before the load, which picks the picture by it.
    for (bool dark : { true, false, true }) {
        SetDarkTheme(dark);
        LoadDialogIcon();
        ASSERT_EQ(GetBackgroundTile().GetSize(), wxSize(11, 48)) << dark;
        EXPECT_EQ(GetBackgroundTile().ConvertToImage().GetRed(5, 20), dark ? 30 : 220) << dark;
    }
    // The theme and the tile are shared by the process; both are put back so that a later test
    // does not find this package's picture.
    SetDarkTheme(false);
    GetBackgroundTile() = wxBitmap();
}
