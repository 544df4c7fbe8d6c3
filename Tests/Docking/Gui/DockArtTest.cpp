/*
 * Draws the parts of a docking frame into small off-screen pictures and compares single pixels,
 * pixel counts or whole pictures with what the art should produce. The fixture runs its tests once
 * per theme; a test sets the scale or the tile, builds an art, draws through a probe and then
 * reads the pixels. Order counts, because metrics and table colours are taken when the art is
 * constructed, while the caption text colour and the tile are looked up when drawing. Theme, scale
 * and tile belong to the process, so they are reset after each fixture test.
 */
#include "Docking/ArtColours.h"
#include "Docking/DockArt.h"
#include "Docking/PaneInfo.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <memory>

namespace {

using DockTest::PixelProbe;

// Probes start out in this magenta, which no drawing here uses, so a pixel that still has it was
// not painted.
const wxColour kCanvas(255, 0, 255);

// The art reads the theme, the scale and the tile of the process: each test sets them and
// puts them back.
class DockArtTest : public testing::TestWithParam<bool> {
protected:
    // The theme has to be set before a test constructs its art, since the colour table is fixed at
    // that moment.
    void SetUp() override
    {
        SetDarkTheme(GetParam());
        SetInterfaceScale(1.0);
    }
    // GoogleTest runs this after a failed assertion too, so a test that stops early does not pass
    // its theme, scale or tile on to the next one.
    void TearDown() override
    {
        SetDarkTheme(false);
        SetInterfaceScale(1.0);
        GetBackgroundTile() = wxBitmap();
    }
    bool Dark() const { return GetParam(); }
};

// A tile whose pixels tell their own column and row: red 40 + 20 × column, green 60 + 30 × row.
wxBitmap MakeTestTile(int width, int height)
{
    // Values above 255 wrap in the cast: row 7 gives 60 + 210 = 270, stored as 14. TileColour uses
    // the same casts, so the two agree for tall tiles as well.
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (unsigned char)(40 + 20 * x), (unsigned char)(60 + 30 * y), 7);
    return wxBitmap(image, 24);
}

wxColour TileColour(int column, int row)
{
    return wxColour((unsigned char)(40 + 20 * column), (unsigned char)(60 + 30 * row), 7);
}

PaneInfo MakePane(uint32_t extraState)
{
    PaneInfo pane;
    pane.name = "Markers";
    // The flags are added to those a new PaneInfo already carries, so passing 0 gives a pane in
    // its default state.
    pane.state |= extraState;
    return pane;
}

TEST(ArtColours, StepsAndBlends)
{
    const struct {
        wxColour colour;
        int amount;
        wxColour expected;
    } steps[] = {
        {wxColour(200, 100, 50), 50, wxColour(100, 50, 25)},
        {wxColour(200, 100, 50), 100, wxColour(200, 100, 50)},
        {wxColour(200, 100, 50), 150, wxColour(227, 177, 152)},
        {wxColour(200, 100, 50), 250, wxColour(255, 255, 255)},
        {wxColour(200, 100, 50), -10, wxColour(0, 0, 0)},
        {wxColour(200, 100, 50), 0, wxColour(0, 0, 0)},
        {wxColour(10, 20, 30), 75, wxColour(7, 15, 22)},
    };
    // Below 100 a channel is scaled towards black: 200 at 50 gives 100. Above 100 it is mixed with
    // white: 200 at 150 gives 200 × 0.5 + 255 × 0.5 = 227.5, cut to 227. Amounts outside 0 to 200
    // act like the nearer end, so 250 is white and -10 is black.
    for (const auto& c : steps)
        EXPECT_EQ(StepColour(c.colour, c.amount), c.expected) << c.amount;

    // The lightening depends on how bright the colour already is: raising blue from 30 to 128 is
    // enough to change the amount from 160 to 120. For a red of 200 at 120 that is 200 × 0.8 + 255
    // × 0.2 = 211.
    EXPECT_EQ(LightContrastColour(wxColour(10, 20, 30)), StepColour(wxColour(10, 20, 30), 160));
    EXPECT_EQ(LightContrastColour(wxColour(10, 20, 128)), StepColour(wxColour(10, 20, 128), 120));
    EXPECT_EQ(LightContrastColour(wxColour(200, 10, 10)), wxColour(211, 59, 59));

    // The result is background + alpha × (foreground - background). With 0 over 255 at alpha 2
    // that is 255 - 510 = -255, which becomes 0, and 255 over 0 at 1.5 is 382, which becomes 255.
    EXPECT_EQ(BlendColour(200, 0, 0.5f), 100);
    EXPECT_EQ(BlendColour(0, 255, 2.0f), 0);    // clamped below
    EXPECT_EQ(BlendColour(255, 0, 1.5f), 255);  // clamped above
    EXPECT_EQ(BlendColour(3, 0, 0.99f), 2);     // truncated
}

TEST_P(DockArtTest, MetricsFollowTheInterfaceScale)
{
    const struct {
        double scale;
        int sash, caption, button;
    } cases[] = {{1.0, 3, 22, 14}, {1.5, 4, 33, 21}, {2.0, 6, 44, 28}};
    // Scaled sizes are cut to whole pixels: a sash of 3 at scale 1.5 is 4.5 and becomes 4. The
    // gripper and border sizes stay 7 and 0 at every scale tried.
    for (const auto& c : cases) {
        SetInterfaceScale(c.scale);
        DockArt art;
        SetInterfaceScale(1.0); // read once, at construction
        EXPECT_EQ(art.GetMetric(PaneArtSashSize), c.sash) << c.scale;
        EXPECT_EQ(art.GetMetric(PaneArtCaptionSize), c.caption) << c.scale;
        EXPECT_EQ(art.GetMetric(PaneArtButtonSize), c.button) << c.scale;
        EXPECT_EQ(art.GetMetric(PaneArtGripperSize), 7);
        EXPECT_EQ(art.GetMetric(PaneArtBorderSize), 0);
        EXPECT_EQ(art.GetMetric(PaneArtGradientType), int(PaneGradientVertical));
        // Ids that are no metric read as 0 instead of failing, even 5 and 6, which are valid as
        // colours.
        for (int id : {5, 6, 15, 17, -1})
            EXPECT_EQ(art.GetMetric(id), 0) << id;
    }
}

TEST_P(DockArtTest, TheThemeTable)
{
    DockArt art;
    // Flipping the theme after construction makes the check strict: an art that looked the theme
    // up on each call would return the other table.
    SetDarkTheme(!Dark()); // fixed at construction
    const wxColour light[] = {*wxBLACK, {206, 206, 206}, {105, 141, 191}, {121, 157, 207}, {220, 220, 220},
        {216, 216, 216}, *wxWHITE, {33, 33, 33}, {206, 206, 206}, *wxWHITE};
    const wxColour dark[] = {*wxBLACK, {64, 64, 64}, {32, 101, 182}, {48, 114, 178}, {1, 1, 1}, {16, 16, 16},
        *wxWHITE, {205, 221, 221}, {70, 70, 70}, *wxWHITE};
    // The tables start at id 5, hence the index id - 5: id 5 is entry 0 and id 14 is entry 9.
    for (int id = 5; id <= 14; ++id)
        EXPECT_EQ(art.GetColour(id), (Dark() ? dark : light)[id - 5]) << id;
    wxFont font = art.GetFont(PaneArtCaptionFont);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.GetPointSize(), 12);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);

    // Ids on either side of the colour range give an invalid colour, not black, so a caller can
    // tell them from a real entry. Fonts behave the same for the ids next to the caption font.
    for (int id : {3, 4, 15, 16, 20})
        EXPECT_FALSE(art.GetColour(id).IsOk()) << id;
    for (int id : {14, 16})
        EXPECT_FALSE(art.GetFont(id).IsOk()) << id;
}

TEST_P(DockArtTest, SettersChangeOnlyTheirEntries)
{
    DockArt art;
    // This art is never written to and supplies the expected values for the ids that the setters
    // must ignore.
    DockArt untouched;
    // Neither 20 nor 4 is a colour id and 14 is no font id, so these three calls must have no
    // effect.
    art.SetColour(20, *wxRED);
    art.SetColour(4, *wxRED);
    art.SetFont(14, *wxSWISS_FONT);
    for (int id = 0; id <= 20; ++id)
        EXPECT_EQ(art.GetColour(id), untouched.GetColour(id)) << id;
    EXPECT_EQ(art.GetFont(PaneArtCaptionFont), untouched.GetFont(PaneArtCaptionFont));

    for (int id = 5; id <= 14; ++id) {
        // The colour differs for every id, (5, 10, 15) up to (14, 28, 42), so a value read from
        // another entry would not match.
        wxColour colour(id, 2 * id, 3 * id);
        art.SetColour(id, colour);
        EXPECT_EQ(art.GetColour(id), colour) << id;
    }
    wxFont font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
    art.SetFont(PaneArtCaptionFont, font);
    EXPECT_EQ(art.GetFont(PaneArtCaptionFont), font);
}

TEST_P(DockArtTest, TheSashIsOnePixelWiderAndTaller)
{
    DockArt art;
    PixelProbe probe(60, 40, kCanvas);
    // The rectangle covers columns 10 to 29 and rows 10 to 14. The drawn sash reaches column 30
    // and row 15.
    probe.Draw([&](wxDC& dc) { art.DrawSash(dc, nullptr, wxHORIZONTAL, wxRect(10, 10, 20, 5)); });
    wxColour sash = Dark() ? wxColour(64, 64, 64) : wxColour(206, 206, 206);
    EXPECT_TRUE(probe.Has({
        {"top left", 10, 10, sash},
        {"inside", 20, 12, sash},
        {"extra column", 30, 12, sash},
        {"extra row", 20, 15, sash},
        {"extra corner", 30, 15, sash},
        {"left of it", 9, 12, kCanvas},
        {"above it", 20, 9, kCanvas},
        {"past the extra column", 31, 12, kCanvas},
        {"past the extra row", 20, 16, kCanvas},
    }));
}

TEST_P(DockArtTest, CaptionsActiveAndInactive)
{
    DockArt art;
    // This covers columns 5 to 154 and rows 5 to 26. The lower border line is drawn at 5 + 22 =
    // 27, one row below the rectangle, so a caller needs to leave room for it.
    const wxRect rect(5, 5, 150, 22);
    const wxString text = "Markers";
    wxColour border = Dark() ? wxColour(70, 70, 70) : wxColour(206, 206, 206);
    for (bool active : {true, false}) {
        PaneInfo pane = MakePane(active ? uint32_t(PaneInfo::Active) : 0u);
        PixelProbe probe(170, 40, kCanvas);
        probe.Draw([&](wxDC& dc) { art.DrawCaption(dc, nullptr, text, rect, pane); });
        wxColour first = art.GetColour(active ? PaneArtActiveCaptionGradientColour : PaneArtInactiveCaptionColour);
        wxColour last = art.GetColour(active ? PaneArtActiveCaptionColour : PaneArtInactiveCaptionGradientColour);
        // With 22 lines, steps of less than 21 leave the second line at the first colour.
        EXPECT_TRUE(probe.Has({
            {"top border line", 10, 5, border},
            {"first gradient line under the border", 10, 6, first},
            {"last gradient line", 10, 26, last},
            {"bottom border line", 10, 27, border},
            {"right end of the last line", 154, 26, last},
            {"right end of the top border", 154, 5, border},
            {"nothing past the right end", 155, 26, kCanvas},
            {"nothing past the border's end", 155, 5, kCanvas},
            {"left of the caption", 4, 15, kCanvas},
            {"below the border line", 10, 28, kCanvas},
        })) << (active ? "active" : "inactive");

        // Active captions have white text in both themes; the theme decides the text colour for
        // inactive ones alone.
        wxColour textColour = active ? *wxWHITE : Dark() ? wxColour(205, 204, 204) : wxColour(33, 33, 33);
        wxMemoryDC measure;
        // The extent must be measured in the caption font, or the expected text box would not
        // match the drawn text.
        measure.SetFont(art.GetFont(PaneArtCaptionFont));
        wxSize extent = measure.GetTextExtent(text);
        // The text is centred and then moved 3 pixels right. Vertically each half is cut to a
        // whole number by itself: for a text 15 high, y is 5 + 11 - 7 - 1 = 8.
        int x = rect.x + (rect.width - extent.x) / 2 + 3;
        int y = rect.y + rect.height / 2 - extent.y / 2 - 1;
        EXPECT_GT(probe.Count(wxRect(x, y, extent.x, extent.y), textColour), 0) << (active ? "active" : "inactive");
        // No text outside its place (between the border lines).
        EXPECT_EQ(probe.Count(wxRect(rect.x, rect.y + 1, x - rect.x, rect.height - 1), textColour, 30), 0);
        // GetRight is the last column inside the rectangle, 154 here, so 1 is added to get the
        // width of the strip right of the text. The strip covers rows 6 to 26, which leaves out
        // both border lines.
        EXPECT_EQ(probe.Count(wxRect(x + extent.x, rect.y + 1, rect.GetRight() + 1 - x - extent.x, rect.height - 1),
                      textColour, 30), 0);
    }
}

TEST_P(DockArtTest, CaptionTextFollowsTheThemeAtDrawTime)
{
    DockArt art;
    // The art now holds the table of one theme while drawing happens under the other.
    SetDarkTheme(!Dark());
    PixelProbe probe(170, 40, kCanvas);
    probe.Draw([&](wxDC& dc) { art.DrawCaption(dc, nullptr, "Markers", wxRect(5, 5, 150, 22), MakePane(0)); });
    // The expected text colour belongs to the new theme, so a theme change reaches the text of an
    // existing art although its table colours stay as they were.
    wxColour now = !Dark() ? wxColour(205, 204, 204) : wxColour(33, 33, 33);
    EXPECT_GT(probe.Count(wxRect(5, 5, 150, 22), now), 0);
}

TEST_P(DockArtTest, FlatCaptionsAndThinGradients)
{
    // An art with flat captions, as an art deriving from this one may choose.
    class FlatArt : public DockArt {
    public:
        // The base constructor has already chosen a gradient type, and this replaces it before the
        // first drawing.
        explicit FlatArt(int type) { m_gradientType = type; }
    };
    wxColour border = Dark() ? wxColour(70, 70, 70) : wxColour(206, 206, 206);
    {
        FlatArt art(PaneGradientNone);
        PixelProbe probe(60, 30, kCanvas);
        // Without a gradient the whole caption takes the colour that would otherwise end it. The
        // border lines are drawn all the same.
        probe.Draw([&](wxDC& dc) { art.DrawCaption(dc, nullptr, "", wxRect(2, 2, 40, 10), MakePane(PaneInfo::Active)); });
        EXPECT_TRUE(probe.Has({{"fill", 20, 6, art.GetColour(PaneArtActiveCaptionColour)}, {"top", 20, 2, border},
            {"bottom", 20, 12, border}}));
    }
    {
        FlatArt art(PaneGradientHorizontal);
        PixelProbe probe(60, 30, kCanvas);
        // The caption covers columns 2 to 42. The first and last columns must carry the exact end
        // colours, so the gradient may not stop one step short.
        probe.Draw([&](wxDC& dc) { art.DrawCaption(dc, nullptr, "", wxRect(2, 2, 41, 10), MakePane(0)); });
        EXPECT_TRUE(probe.Has({{"first column", 2, 6, art.GetColour(PaneArtInactiveCaptionColour)},
            {"last column", 42, 6, art.GetColour(PaneArtInactiveCaptionGradientColour)}}));
    }
    // A caption one pixel high is one line of the first colour; none high draws only the
    // border lines.
    for (int height : {0, 1}) {
        DockArt art;
        PixelProbe probe(60, 30, kCanvas);
        PaneInfo pane = MakePane(PaneInfo::Active);
        probe.Draw([&](wxDC& dc) {
            // Red and blue stand out from every theme colour, which lets the lines be counted.
            // With a single line, height - 1 is 0 and cannot serve as the divisor of the colour
            // step, so this height needs its own handling.
            DefaultDockArt::DrawGradientRectangle(dc, wxRect(2, 2, 40, height), *wxRED, *wxBLUE, PaneGradientVertical);
        });
        // One line of a rectangle 40 wide is 40 red pixels. Blue, the end colour, must not appear
        // at either height.
        EXPECT_EQ(probe.Count(wxRect(0, 0, 60, 30), *wxRED), height == 1 ? 40 : 0) << height;
        EXPECT_EQ(probe.Count(wxRect(0, 0, 60, 30), *wxBLUE), 0) << height;
        // At height 0 both border lines fall on row 10. The caption lies below the gradient drawn
        // before, so the two do not mix in the shared probe.
        probe.Draw([&](wxDC& dc) { art.DrawCaption(dc, nullptr, "", wxRect(2, 10, 40, height), pane); });
        EXPECT_TRUE(probe.Has({{"top", 20, 10, border}, {"bottom", 20, 10 + height, border}})) << height;
    }
}

TEST_P(DockArtTest, GradientLinesStepByWholeNumbers)
{
    PixelProbe probe(20, 20, kCanvas);
    probe.Draw([&](wxDC& dc) {
        DefaultDockArt::DrawGradientRectangle(dc, wxRect(0, 0, 10, 4), wxColour(0, 100, 10), wxColour(10, 90, 0),
            PaneGradientVertical);
    });
    // Steps i × (B − A) / 3, truncated toward zero.
    EXPECT_TRUE(probe.Has({{"line 0", 5, 0, {0, 100, 10}}, {"line 1", 5, 1, {3, 97, 7}},
        {"line 2", 5, 2, {6, 94, 4}}, {"line 3", 5, 3, {10, 90, 0}}, {"below", 5, 4, kCanvas}}));
}

TEST_P(DockArtTest, GrippersDrawTheTileAndTheDots)
{
    DockArt art;
    GetBackgroundTile() = MakeTestTile(8, 4);
    // The dots have the same three greys in both themes.
    const wxColour mid(140, 140, 140), light(180, 180, 180), dark(100, 100, 100);
    {
        PixelProbe probe(40, 60, kCanvas);
        // The tile is drawn once and not clipped: at 8 pixels wide it ends at column 17, one past
        // the rectangle. Dot groups start at row 10 + i with i = 5, 9 and so on in steps of 4. At
        // i = 37 the row would be 47, still inside the rectangle, yet no group is drawn so close
        // to the end.
        probe.Draw([&](wxDC& dc) { art.DrawGripper(dc, nullptr, wxRect(10, 10, 7, 40), MakePane(0)); });
        EXPECT_TRUE(probe.Has({
            {"tile origin", 10, 10, TileColour(0, 0)},
            {"tile corner", 17, 13, TileColour(7, 3)},
            {"right of the tile", 18, 10, kCanvas},
            {"first dot", 13, 15, mid},
            {"first dot's light right", 14, 15, light},
            {"first dot's light below", 13, 16, light},
            {"first dot's shadow", 15, 16, dark},
            {"first dot's shadow below", 15, 17, dark},
            {"first dot's shadow left", 14, 17, dark},
            {"beside the dots", 16, 15, kCanvas},
            {"between the groups", 13, 18, kCanvas},
            {"second group", 13, 19, mid},
            {"last group (i = 33)", 13, 43, mid},
            {"no group at i = 37", 13, 47, kCanvas},
        }));
    }
    {
        // Short grippers still get their first group.
        PixelProbe probe(40, 30, kCanvas);
        // The first group fills rows 5 to 7 of the 8. The next would start at row 9, outside the
        // rectangle.
        probe.Draw([&](wxDC& dc) { art.DrawGripper(dc, nullptr, wxRect(0, 0, 7, 8), MakePane(0)); });
        EXPECT_TRUE(probe.Has({{"first dot", 3, 5, mid}, {"no second group", 3, 9, kCanvas}}));
    }
    {
        PixelProbe probe(40, 60, kCanvas);
        // A gripper along the top of the pane gets the tile but no dots.
        probe.Draw([&](wxDC& dc) { art.DrawGripper(dc, nullptr, wxRect(10, 10, 7, 40), MakePane(PaneInfo::GripperTop)); });
        EXPECT_TRUE(probe.Has({{"tile origin", 10, 10, TileColour(0, 0)}, {"no dot", 13, 15, kCanvas}}));
    }
    {
        // An invalid bitmap stands for no tile; the dots must not depend on it.
        GetBackgroundTile() = wxBitmap();
        PixelProbe probe(40, 60, kCanvas);
        probe.Draw([&](wxDC& dc) { art.DrawGripper(dc, nullptr, wxRect(10, 10, 7, 40), MakePane(0)); });
        EXPECT_TRUE(probe.Has({{"no tile", 10, 10, kCanvas}, {"first dot", 13, 15, mid}}));
    }
}

TEST_P(DockArtTest, ToolbarDocksAreTiled)
{
    GetBackgroundTile() = MakeTestTile(8, 40);
    const struct {
        double scale;
        int height;
        bool drawn;
    } cases[] = {{1.0, 20, false}, {1.0, 21, true}, {1.0, 30, true}, {1.0, 49, true}, {1.0, 50, false},
        {1.5, 74, true}, {1.5, 75, false}};
    // At scale 1 heights from 21 to 49 are tiled, and 20 and 50 are not. The upper limit grows
    // with the scale: at 1.5 it is 75, so 74 is drawn and 75 is not.
    for (const auto& c : cases) {
        SetInterfaceScale(c.scale);
        DockArt art;
        PixelProbe probe(80, 100, kCanvas);
        probe.Draw([&](wxDC& dc) {
            // The rectangle covers columns 13 to 42. With tiles 8 wide starting at 8, column 13
            // shows tile column 5, column 16 begins the second tile and column 42 shows tile
            // column 2. The parts of the outer tiles beyond the rectangle must be clipped.
            art.DrawBackground(dc, nullptr, wxHORIZONTAL, wxRect(13, 5, 30, c.height));
            // The clipping is gone afterwards.
            dc.SetPen(*wxTRANSPARENT_PEN);
            // The square lies outside the tiled rectangle, so it appears only if the clipping
            // region has been removed.
            dc.SetBrush(*wxGREEN_BRUSH);
            dc.DrawRectangle(0, 0, 2, 2);
        });
        // The tiles start at 8, the multiple of the tile width at or left of 13.
        if (c.drawn) {
            EXPECT_TRUE(probe.Has({
                {"left edge", 13, 5, TileColour(5, 0)},
                {"second tile", 16, 6, TileColour(0, 1)},
                {"right edge", 42, 5, TileColour(2, 0)},
                {"clipped left", 12, 5, kCanvas},
                {"clipped right", 43, 5, kCanvas},
                {"drawn after", 0, 0, *wxGREEN},
            })) << c.scale << " " << c.height;
        } else {
            // The 4 missing pixels are the green 2 by 2 square.
            EXPECT_EQ(probe.Count(wxRect(0, 0, 80, 100), kCanvas), 80 * 100 - 4) << c.scale << " " << c.height;
        }
    }

    // Left of the origin the first tile starts at rect.x - (rect.x % w), the remainder taking
    // the sign of x: for x = -5 that is 0, and -5 to -1 stay bare.
    SetInterfaceScale(1.0);
    DockArt art;
    PixelProbe probe(80, 60, kCanvas);
    probe.Draw([&](wxDC& dc) {
        // Moving the origin brings negative coordinates into the picture: logical -5 lands on
        // pixel 15 and logical 0 on pixel 20. The rectangle ends at logical 14, so pixel 35 is
        // bare again.
        dc.SetDeviceOrigin(20, 0);
        art.DrawBackground(dc, nullptr, wxHORIZONTAL, wxRect(-5, 5, 20, 30));
    });
    EXPECT_TRUE(probe.Has({{"x = -5", 15, 5, kCanvas}, {"x = -1", 19, 5, kCanvas}, {"x = 0", 20, 5, TileColour(0, 0)},
        {"x = 9", 29, 5, TileColour(1, 0)}, {"x = 15", 35, 5, kCanvas}}));

    // Without a loaded tile nothing is drawn.
    GetBackgroundTile() = wxBitmap();
    PixelProbe bare(80, 60, kCanvas);
    bare.Draw([&](wxDC& dc) { art.DrawBackground(dc, nullptr, wxHORIZONTAL, wxRect(5, 5, 20, 30)); });
    EXPECT_EQ(bare.Count(wxRect(0, 0, 80, 60), kCanvas), 80 * 60);
}

TEST_P(DockArtTest, CaptionButtonsLookAlike)
{
    DockArt art;
    const wxFont font(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans");
    // All three buttons are expected to show this one glyph, whatever their id.
    const wxString glyph(wxUniChar(0x2715));
    for (bool active : {false, true}) {
        PaneInfo pane = MakePane(active ? uint32_t(PaneInfo::Active) : 0u);
        // Dark glyphs appear in one combination, an inactive caption in the light theme. An active
        // caption takes the light glyphs in both themes.
        bool light = !Dark() && !active;
        const struct {
            int state;
            wxColour colour;
            int lower;
        } states[] = {
            {PaneButtonNormal, light ? wxColour(51, 51, 51) : wxColour(252, 252, 252), 0},
            {PaneButtonHover, light ? *wxBLACK : *wxWHITE, 0},
            {PaneButtonPressed, light ? *wxBLACK : *wxWHITE, 1},
        };
        for (const auto& s : states) {
            // The same button drawn by hand: the square of the width centred in height, deflated
            // by 1 across and by trunc(-1 - s) = -2 up and down, a pixel lower when pressed.
            PixelProbe expected(100, 40, kCanvas);
            // The reference uses the same font, glyph and colour as the art should, so text
            // rendering affects both pictures alike and they can be compared exactly. For y the
            // sum is 8 + 14 / 2 - 14 / 2 - 2 = 6, or 7 when pressed.
            expected.Draw([&](wxDC& dc) {
                dc.SetFont(font);
                dc.SetTextForeground(s.colour);
                for (int i = 0; i < 3; ++i)
                    dc.DrawText(glyph, 30 * i + 5 + 1, 8 + 7 - 7 - 2 + s.lower);
            });
            PixelProbe drawn(100, 40, kCanvas);
            drawn.Draw([&](wxDC& dc) {
                const int ids[] = {PaneButtonClose, PaneButtonMaximizeRestore, PaneButtonPin};
                for (int i = 0; i < 3; ++i)
                    art.DrawPaneButton(dc, nullptr, ids[i], s.state, wxRect(30 * i + 5, 8, 14, 14), pane);
            });
            // Two blank pictures would also be equal, so the glyphs must first be shown to exist.
            EXPECT_GT(drawn.Count(wxRect(0, 0, 100, 40), s.colour, 40), 15) << s.state;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 100; ++x)
                    ASSERT_EQ(drawn.At(x, y), expected.At(x, y))
                        << "state " << s.state << (active ? " active" : " inactive") << " at " << x << "," << y;
        }
    }
}

TEST_P(DockArtTest, ButtonsInNarrowAndTallRectangles)
{
    DockArt art;
    const wxFont font(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans");
    const wxString glyph(wxUniChar(0x2715));
    // A rectangle too narrow to deflate keeps its x; a tall one centres the square: 30 / 2 - 10 / 2.
    const struct {
        wxRect rect;
        wxPoint at;
    } cases[] = {{wxRect(10, 10, 1, 14), wxPoint(10, 10 + 7 - 0 - 2)}, {wxRect(10, 4, 10, 30), wxPoint(11, 4 + 10 - 2)}};
    // In the rectangle 1 wide, taking a pixel off both sides would leave a negative width, so x
    // stays 10 and y is 10 + 7 - 0 - 2 = 15. In the tall one x moves to 11 and y is 4 + 15 - 5 - 2
    // = 12.
    for (const auto& c : cases) {
        PixelProbe expected(60, 60, kCanvas), drawn(60, 60, kCanvas);
        wxColour colour = Dark() ? wxColour(252, 252, 252) : wxColour(51, 51, 51);
        expected.Draw([&](wxDC& dc) {
            dc.SetFont(font);
            dc.SetTextForeground(colour);
            dc.DrawText(glyph, c.at);
        });
        drawn.Draw([&](wxDC& dc) { art.DrawPaneButton(dc, nullptr, PaneButtonClose, PaneButtonNormal, c.rect, MakePane(0)); });
        EXPECT_GT(drawn.Count(wxRect(0, 0, 60, 60), colour, 40), 5);
        // The loops stop at the first difference, and the single check after them reports it once
        // and still lets the next rectangle run.
        bool same = true;
        for (int y = 0; y < 60 && same; ++y)
            for (int x = 0; x < 60 && same; ++x)
                same = drawn.At(x, y) == expected.At(x, y);
        EXPECT_TRUE(same) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
    }
}

// The parameter is the dark flag, so each fixture test runs twice, and its name ends in Light or
// Dark to show which theme failed.
INSTANTIATE_TEST_SUITE_P(Themes, DockArtTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
