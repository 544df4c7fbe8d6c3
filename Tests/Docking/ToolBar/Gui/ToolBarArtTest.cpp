/*
 * Draws tools, labels and backgrounds with PaneDefaultToolBarArt and with ToolBarArt, the art of
 * the main toolbar, then checks the sizes they report and single pixels read back through a
 * PixelProbe. Button backgrounds are made as numbered images, written to a temporary package and
 * loaded through Resources, so the colour of a drawn pixel names the image and column it came
 * from. Theme, scale, background tile and loaded package are shared by the whole process, so a
 * test sets them before it draws and the fixture resets them afterwards. One test needs a shown
 * frame, because it checks what the layout makes of the art's sizes.
 */
#include "Docking/ToolBar/ToolBarArt.h"
#include "Docking/ArtColours.h"
#include "Docking/ToolBar/PaneToolBarArt.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Foundation/ResourcePackage.h"
#include "PixelProbe.h"
#include "Support/TempDir.h"
#include "ToolBarFixture.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <memory>

namespace {

using namespace DockTest;

// A pixel that still has this magenta after a draw was not painted, which is how the tests prove
// that nothing was drawn at a spot.
const wxColour kCanvas(255, 0, 255);

// A button background whose column x is (x, 40 x id, 7): each pixel tells which background it
// came from and which of its columns.
wxImage NumberedBackground(int width, int id)
{
    // 39 rows drawn from y = 2 end at row 2 + 39 - 1 = 40, so the tests can probe the first and
    // last rows at y = 2 and y = 40.
    wxImage image(width, 39);
    for (int y = 0; y < 39; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (unsigned char)x, (unsigned char)(40 * id), 7);
    return image;
}

// The art reads the theme, the scale, the tile and the package of the process: each test sets
// what it needs and the fixture puts them back.
class ToolBarArtTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDarkTheme(false);
        SetInterfaceScale(1.0);
    }
    void TearDown() override
    {
        SetDarkTheme(false);
        SetInterfaceScale(1.0);
        GetBackgroundTile() = wxBitmap();
        // Only a test that called LoadBackgrounds pays for loading the program's package again.
        // This runs before the members are destroyed, so the switch happens while dir still
        // exists.
        if (ownPackage)
            LoadProgramPackage();
    }

    // Loads the four button backgrounds (29, 0-3), each of the width.
    void LoadBackgrounds(int width)
    {
        std::vector<TestPackage::Item> items;
        for (int id = 0; id < 4; ++id)
            items.push_back({ 29, id, TestPackage::Encode(NumberedBackground(width, id)) });
        const std::string path = dir.File("Quillstone.res");
        TestPackage::Write(path, items);
        Resources::LoadFrom(wxString::FromUTF8(path));
        ownPackage = true;
    }

    // The icon is red and its disabled twin is grey 62, so a pixel tells which of the two bitmaps
    // was drawn. The state is a set of STATE_ bits, 0 for a plain enabled tool.
    static PaneToolBarItem MakeItem(const wxString& label, uint32_t state = 0)
    {
        PaneToolBarItem item;
        item.id = 1;
        item.label = label;
        item.bitmap = SolidIcon(4, 4, 200, 40, 40);
        item.disabledBitmap = SolidIcon(4, 4, 62, 62, 62);
        item.state = state;
        return item;
    }

    TempDir dir;
    bool ownPackage = false;
};

TEST_F(ToolBarArtTest, DefaultArtElementsAndClone)
{
    PaneDefaultToolBarArt art;
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_SEPARATOR), 16);
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_GRIPPER), 7);
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_OVERFLOW), 16);
    // An element number outside the three known ones reads as 0, and setting one, as with 5 below,
    // leaves the known sizes as they were.
    EXPECT_EQ(art.GetElementSize(3), 0);
    art.SetElementSize(TOOLBAR_ELEMENT_SEPARATOR, 9);
    art.SetElementSize(5, 40);
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_SEPARATOR), 9);
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_GRIPPER), 7);
    EXPECT_EQ(art.GetElementSize(TOOLBAR_ELEMENT_OVERFLOW), 16);
    EXPECT_EQ(art.GetFont(), *wxSMALL_FONT);
    EXPECT_EQ(art.GetTextOrientation(), 3);

    ToolBarArt toolbarArt;
    toolbarArt.SetFlags(TB_TEXT);
    // Clone hands over ownership, hence the unique_ptr. The copy is a plain default art, not a
    // ToolBarArt, and starts afresh: the TB_TEXT flag set above does not carry over and its font
    // is the small one.
    std::unique_ptr<PaneToolBarArt> clone(toolbarArt.Clone());
    auto* plain = dynamic_cast<PaneDefaultToolBarArt*>(clone.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<ToolBarArt*>(clone.get()), nullptr);
    EXPECT_EQ(plain->GetFlags(), 0u);
    EXPECT_EQ(plain->GetFont(), *wxSMALL_FONT);
    EXPECT_EQ(toolbarArt.GetFont(), Resources::GetFont(17));
}

TEST_F(ToolBarArtTest, DropDownArrowIsAWhiteTriangleOnATransparentGround)
{
    PaneDefaultToolBarArt art;
    const wxBitmap& arrow = art.GetDropDownBitmap();
    ASSERT_EQ(arrow.GetWidth(), 5);
    ASSERT_EQ(arrow.GetHeight(), 3);
    PixelProbe probe(5, 3, kCanvas);
    probe.Draw([&](wxDC& dc) { dc.DrawBitmap(arrow, 0, 0, true); });
    // W marks a white pixel and - one where the canvas must show through the bitmap's transparent
    // ground.
    const char* rows[] = { "WWWWW", "-WWW-", "--W--" };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(probe.At(x, y), rows[y][x] == 'W' ? *wxWHITE : kCanvas) << x << "," << y;
}

TEST_F(ToolBarArtTest, DefaultBackgroundIsAGradientFromLightToDarkerGrey)
{
    PaneDefaultToolBarArt art;
    PixelProbe probe(20, 30, kCanvas);
    probe.Draw([&](wxDC& dc) { art.DrawBackground(dc, nullptr, wxRect(0, 0, 20, 30)); });
    // 217 lies halfway from 180 to 255: 180 + 75 / 2 = 217.5, cut to a whole number.
    const wxColour top = StepColour(wxColour(180, 180, 180), 150);
    EXPECT_EQ(top, wxColour(217, 217, 217));
    EXPECT_TRUE(PixelProbe::Near(probe.At(10, 0), top, 3)) << PixelProbe::Describe(probe.At(10, 0));
    // The gradient runs over one row more than asked, so the last row is just short of 162.
    const wxColour bottom = probe.At(10, 29);
    // With 30 steps from 217 down to 162, the row at 29 has about 217 - 55 x 29 / 30 = 164; the
    // range leaves room for rounding.
    EXPECT_GE(bottom.Red(), 162);
    EXPECT_LE(bottom.Red(), 166);
    EXPECT_GT(probe.At(10, 10).Red(), probe.At(10, 20).Red());
}

TEST_F(ToolBarArtTest, ToolSizes)
{
    wxBitmap canvas(10, 10, 24);
    wxMemoryDC dc(canvas);
    PaneDefaultToolBarArt art;
    PaneToolBarItem item = MakeItem("Zoom In");
    item.bitmap = SolidIcon(20, 20, 1, 1, 1);
    // The width is the icon's 20 plus 12. The label adds nothing as TB_TEXT is not set yet; a
    // drop-down arrow adds 14 more, giving 46.
    EXPECT_EQ(art.GetToolSize(dc, nullptr, item), wxSize(32, 20));
    item.dropDown = true;
    EXPECT_EQ(art.GetToolSize(dc, nullptr, item), wxSize(46, 20));
    item.dropDown = false;
    PaneToolBarItem empty = item;
    empty.bitmap = wxNullBitmap;
    // Without an icon and with labels off, the size falls back to 16 by 16.
    EXPECT_EQ(art.GetToolSize(dc, nullptr, empty), wxSize(16, 16));

    art.SetFlags(TB_TEXT);
    // The expected extent must be measured in the art's own font, or it would not match the size
    // the art works out.
    dc.SetFont(art.GetFont());
    const wxSize label = dc.GetTextExtent("Zoom In");
    art.SetTextOrientation(1);
    // With the label right of the icon the widths add up, with another 12 for the label, while the
    // height is the larger of icon and label.
    EXPECT_EQ(art.GetToolSize(dc, nullptr, item), wxSize(32 + label.x + 12, std::max(20, label.y)));

    // The main toolbar's tools, at scale 1, with labels below: max(32, label, "ABCgj") by 40.
    ToolBarArt toolbarArt;
    toolbarArt.SetFlags(TB_TEXT);
    dc.SetFont(toolbarArt.GetFont());
    // The width of this text is a lower limit, so even a tool with an empty label is as wide as
    // "ABCgj" if that is more than 32.
    const int reference = dc.GetTextExtent("ABCgj").x;
    for (const char* text : { "", "CUT", "A LABEL FAR WIDER THAN THE ICON" }) {
        item.label = text;
        const int labelWidth = item.label.empty() ? 0 : dc.GetTextExtent(item.label).x;
        EXPECT_EQ(
            toolbarArt.GetToolSize(dc, nullptr, item), wxSize(std::max({ 32, labelWidth, reference }), 40))
            << text;
    }
    dc.SelectObject(wxNullBitmap);
}

TEST_F(ToolBarArtTest, MainToolbarToolMeasuresFortyHighPlusTheBorderPadding)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Toolbar");
    auto* panel = new wxPanel(frame);
    frame->Show();
    ASSERT_TRUE(WaitFor([&] { return frame->IsShownOnScreen(); }));
    auto* toolbar = new ToolBar(panel);
    auto* art = dynamic_cast<ToolBarArt*>(toolbar->GetArtProvider());
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->GetFlags(), 3u);
    EXPECT_EQ(art->GetTextOrientation(), 3);
    toolbar->AddTool(5031, "CUT", SolidIcon(20, 20, 9, 9, 9), wxNullBitmap, wxITEM_NORMAL, "Cut");
    // Realize lays the tools out; the sizer item and minimum size read below depend on it.
    ASSERT_TRUE(toolbar->Realize());
    wxClientDC dc(toolbar);
    dc.SetFont(Resources::GetFont(17));
    const int width = std::max({ 32, dc.GetTextExtent("CUT").x, dc.GetTextExtent("ABCgj").x });
    // The art's height of 40 grows by 4 of padding to 44, and the width likewise by 4. The toolbar
    // then adds 5 at each side and 2 above and below, so its height is 2 + 44 + 2 = 48.
    EXPECT_EQ(toolbar->GetToolByIndex(0)->sizerItem->GetSize(), wxSize(width + 4, 44));
    EXPECT_EQ(toolbar->GetMinSize(), wxSize(5 + width + 4 + 5, 2 + 44 + 2));
    delete frame;
}

TEST_F(ToolBarArtTest, BackgroundSlicesAcrossAButtonSixtyWide)
{
    // Expected slicing for a 60 wide button. A background of 60 or more is drawn from its left
    // edge and cut off. From 32 up, the left 30 and right 30 columns are joined: at 40, button
    // column 30 shows 40 - 30 = 10. From 11 to 31, each end takes half the width and the middle
    // repeats a half-width piece starting at a quarter, rounded down: at 31, ends of 15, the
    // middle from 7 to 21 twice, the right end from 31 - 15 = 16. At 10 no background is drawn.
    const struct {
        int backgroundWidth;
        std::vector<std::pair<int, int>> columns; // button column -> background column, -1 none
    } cases[] = {
        { 20,
            { { 0, 0 }, { 9, 9 }, { 10, 5 }, { 19, 14 }, { 20, 5 }, { 35, 10 }, { 40, 5 }, { 49, 14 },
                { 50, 10 }, { 59, 19 } } },
        { 40, { { 0, 0 }, { 29, 29 }, { 30, 10 }, { 59, 39 } } },
        { 60, { { 0, 0 }, { 59, 59 } } },
        { 80, { { 0, 0 }, { 59, 59 } } },
        { 32, { { 0, 0 }, { 29, 29 }, { 30, 2 }, { 59, 31 } } }, // 32 = 60 / 2 + 2: still halves
        { 31,
            { { 0, 0 }, { 14, 14 }, { 15, 7 }, { 29, 21 }, { 30, 7 }, { 44, 21 }, { 45, 16 }, { 59, 30 } } },
        { 11, { { 0, 0 }, { 4, 4 }, { 5, 2 }, { 54, 6 }, { 55, 6 }, { 59, 10 } } },
        { 10, { { 0, -1 }, { 30, -1 }, { 59, -1 } } },
    };
    for (const auto& c : cases) {
        LoadBackgrounds(c.backgroundWidth);
        ToolBarArt art;
        PaneToolBarItem item = MakeItem("", STATE_HOVER);
        item.bitmap = item.disabledBitmap = wxBitmap(); // no icon: nothing drawn at all
        PixelProbe probe(60, 50, kCanvas);
        probe.Draw([&](wxDC& dc) { art.DrawButton(dc, nullptr, item, wxRect(0, 0, 60, 50)); });
        EXPECT_EQ(probe.Count(wxRect(0, 0, 60, 50), kCanvas), 60 * 50) << c.backgroundWidth;

        item = MakeItem("", STATE_HOVER);
        // A single pixel is enough of an icon for the background to be drawn, which the empty
        // bitmaps above prevent.
        item.bitmap = item.disabledBitmap = SolidIcon(1, 1, 255, 0, 255);
        probe = PixelProbe(60, 50, kCanvas);
        probe.Draw([&](wxDC& dc) { art.DrawButton(dc, nullptr, item, wxRect(0, 0, 60, 50)); });
        EXPECT_EQ(probe.At(0, 1), kCanvas) << c.backgroundWidth; // drawn from y + 2
        for (const auto& [x, from] : c.columns) {
            // Red is the source column and green 80 = 40 x 2 names background 2, the one for hover
            // in the light theme.
            const wxColour expected = from < 0 ? kCanvas : wxColour((unsigned char)from, 80, 7);
            EXPECT_EQ(probe.At(x, 2), expected) << "width " << c.backgroundWidth << ", column " << x;
            EXPECT_EQ(probe.At(x, 40), expected) << "width " << c.backgroundWidth << ", column " << x;
        }
    }
}

TEST_F(ToolBarArtTest, BackgroundsFollowStateAndTheme)
{
    // As wide as the button, so no slicing applies and button column 3 shows source column 3.
    LoadBackgrounds(60);
    // Disabled beats every other state and leaves no background; pressed beats hover. Checked and
    // sticky look like hover. The dark theme uses 0 and 1, the light theme 2 and 3, for hover and
    // pressed.
    const struct {
        bool dark;
        uint32_t state;
        bool sticky;
        int id; // -1 none
    } cases[] = {
        { false, 0, false, -1 },
        { false, STATE_HOVER, false, 2 },
        { false, STATE_CHECKED, false, 2 },
        { false, 0, true, 2 },
        { false, STATE_PRESSED | STATE_HOVER, false, 3 },
        { false, STATE_HOVER | STATE_DISABLED, false, -1 },
        { false, STATE_CHECKED | STATE_DISABLED, false, -1 },
        { true, STATE_HOVER, false, 0 },
        { true, STATE_CHECKED, false, 0 },
        { true, STATE_PRESSED, false, 1 },
        { true, STATE_PRESSED | STATE_DISABLED, false, -1 },
    };
    for (const auto& c : cases) {
        SetDarkTheme(c.dark);
        ToolBarArt art;
        PaneToolBarItem item = MakeItem("", c.state);
        item.sticky = c.sticky;
        PixelProbe probe(60, 50, kCanvas);
        probe.Draw([&](wxDC& dc) { art.DrawButton(dc, nullptr, item, wxRect(0, 0, 60, 50)); });
        // Background 0 gives (3, 0, 7), which red and blue still tell apart from the magenta
        // canvas.
        const wxColour expected = c.id < 0 ? kCanvas : wxColour(3, (unsigned char)(40 * c.id), 7);
        EXPECT_EQ(probe.At(3, 10), expected) << "dark " << c.dark << ", state " << c.state;
    }
}

TEST_F(ToolBarArtTest, IconAndLabelFollowEnabledStateAndTheme)
{
    // The icon's red with its lightness kept as grey: a disabled tool in the light theme keeps
    // no colour.
    const wxColour red(200, 40, 40), grey(62, 62, 62), lightGrey(88, 88, 88);
    const wxColour bright(205, 204, 204), dim(102, 102, 102);
    const struct {
        bool dark;
        bool enabled;
        wxColour icon;
        wxColour label;
    } cases[] = {
        { false, false, lightGrey, bright }, // light theme, disabled: its icon, greyed
        { false, true, grey, dim }, { true, true, red, bright },
        { true, false, grey, dim }, // dark theme, disabled: its grey twin
    };
    for (const auto& c : cases) {
        SetDarkTheme(c.dark);
        ToolBarArt art;
        art.SetFlags(TB_TEXT);
        PaneToolBarItem item = MakeItem("MMMM", c.enabled ? 0u : uint32_t(STATE_DISABLED));
        const wxRect rect(0, 0, 60, 50);
        PixelProbe probe(60, 50, kCanvas);
        // The text sizes depend on the display's fonts, so they are measured on the drawing's own
        // DC and the spots to probe are worked out from them afterwards.
        int th = 0, tw = 0;
        probe.Draw([&](wxDC& dc) {
            art.DrawButton(dc, nullptr, item, rect);
            dc.SetFont(art.GetFont());
            th = dc.GetTextExtent("ABCDHgj").y;
            tw = dc.GetTextExtent("MMMM").x;
        });
        // Icon 4 x 4 at (60 / 2 - 2, (50 - th) / 2 - 2 - 1); label at (30 - tw / 2 + 1, 50 - th - 4).
        const wxPoint icon(30 - 2, (50 - th) / 2 - 2 - 1);
        // For example, a text height of 14 puts the icon's top at (50 - 14) / 2 - 3 = 15 and the
        // label's top at 50 - 14 - 4 = 32.
        EXPECT_EQ(probe.At(icon.x, icon.y), c.icon) << "dark " << c.dark << ", enabled " << c.enabled;
        EXPECT_EQ(probe.At(icon.x + 3, icon.y + 3), c.icon);
        // This pins the icon's left edge and also shows that a tool without hover, pressed or
        // checked state gets no background.
        EXPECT_EQ(probe.At(icon.x - 1, icon.y), kCanvas);
        const wxRect labelArea(30 - tw / 2 + 1, 50 - th - 4, tw, th);
        const wxColour other = c.label == bright ? dim : bright;
        EXPECT_GT(probe.Count(labelArea, c.label, 2), 0) << "dark " << c.dark << ", enabled " << c.enabled;
        // The icon greys 62 and 88 are further than 2 from 102, so the icon cannot be counted as a
        // label pixel here.
        EXPECT_EQ(probe.Count(wxRect(0, 0, 60, 50), other, 2), 0);
        EXPECT_EQ(probe.Count(wxRect(0, 0, 60, labelArea.y), c.label, 2), 0);
    }
}

TEST_F(ToolBarArtTest, LabelsRightOfTheIconAndTheDropDownArrow)
{
    ToolBarArt art;
    art.SetTextOrientation(1);
    PaneToolBarItem item = MakeItem("");
    item.state = STATE_DISABLED; // light theme: its own icon greyed, no background
    item.dropDown = true;
    PixelProbe probe(60, 50, kCanvas);
    // The rectangle starts away from 0 to show that its offset is used: the icon lands at 10 + 3 =
    // 13 and 4 + 20 - 3 = 21, the arrow at 10 + 50 - 9 = 51 and 4 + 15 = 19. The arrow is 5 wide
    // and 3 high, so its tip is at (53, 21).
    probe.Draw([&](wxDC& dc) { art.DrawButton(dc, nullptr, item, wxRect(10, 4, 50, 40)); });
    // The icon at (x + 3, y + 40 / 2 - 2 - 1), the arrow at (x + 50 - 9, y + 15).
    EXPECT_TRUE(probe.Has({ { "icon", 13, 21, wxColour(88, 88, 88) },
        { "icon end", 16, 24, wxColour(88, 88, 88) }, { "before icon", 12, 21, kCanvas },
        { "arrow top left", 51, 19, *wxWHITE }, { "arrow top right", 55, 19, *wxWHITE },
        { "arrow tip", 53, 21, *wxWHITE }, { "beside the tip", 52, 21, kCanvas } }));
}

TEST_F(ToolBarArtTest, ToolbarBackgroundTilesTheSharedTileFromTheTop)
{
    // Each pixel encodes its place in the tile; the largest values, 20 x 10 = 200 and 4 x 47 =
    // 188, still fit a byte.
    wxImage tile(11, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 11; ++x)
            tile.SetRGB(x, y, (unsigned char)(20 * x), (unsigned char)(4 * y), 9);
    GetBackgroundTile() = wxBitmap(tile, 24);
    ToolBarArt art;
    PixelProbe probe(60, 50, kCanvas);
    // Tiles start at 11, 22 and 33. The one at 33 is still left of the edge at 35 and is drawn
    // whole, up to column 43; the next would start at 44, past the edge. The rectangle's y and
    // height play no part.
    probe.Draw([&](wxDC& dc) { art.DrawBackground(dc, nullptr, wxRect(15, 5, 20, 10)); });
    // From 11 (the multiple of 11 at or left of 15) to past 35, at y = 0, not clipped.
    EXPECT_TRUE(probe.Has({ { "left of the first tile", 10, 0, kCanvas },
        { "first tile", 11, 0, wxColour(0, 0, 9) }, { "second tile", 22, 47, wxColour(0, 188, 9) },
        { "third tile end", 43, 1, wxColour(200, 4, 9) }, { "after", 44, 0, kCanvas } }));

    // Without a tile: the default gradient over the rectangle.
    GetBackgroundTile() = wxBitmap();
    PixelProbe plain(60, 50, kCanvas);
    plain.Draw([&](wxDC& dc) { art.DrawBackground(dc, nullptr, wxRect(15, 5, 20, 10)); });
    // Unlike the tiles, the gradient keeps to the rectangle, so the column just left of it stays
    // untouched.
    EXPECT_EQ(plain.At(14, 5), kCanvas);
    EXPECT_TRUE(PixelProbe::Near(plain.At(15, 5), wxColour(217, 217, 217), 3));
}

TEST_F(ToolBarArtTest, DefaultArtLabels)
{
    PaneDefaultToolBarArt art;
    PaneToolBarItem item = MakeItem("Mm");
    PixelProbe probe(60, 30, kCanvas);
    probe.Draw([&](wxDC& dc) { art.DrawLabel(dc, nullptr, item, wxRect(5, 0, 30, 30)); });
    // Smoothed text has few pure black pixels, hence the tolerance of 40 and a test for some
    // rather than an exact count.
    EXPECT_GT(probe.Count(wxRect(5, 0, 29, 30), *wxBLACK, 40), 0);
    EXPECT_EQ(probe.Count(wxRect(0, 0, 5, 30), *wxBLACK, 40), 0);

    // A control label shows only with labels below the items and when it fits.
    const struct {
        // The first case meets all conditions and each other case breaks just one: the text flag,
        // the orientation, or the width, where 3 pixels are too few for "Mm".
        unsigned flags;
        int orientation;
        int width;
        bool shown;
    } cases[] = { { TB_TEXT, 3, 50, true }, { 0, 3, 50, false }, { TB_TEXT, 1, 50, false },
        { TB_TEXT, 3, 3, false } };
    for (const auto& c : cases) {
        art.SetFlags(c.flags);
        art.SetTextOrientation(c.orientation);
        PixelProbe control(60, 30, kCanvas);
        control.Draw([&](wxDC& dc) { art.DrawControlLabel(dc, nullptr, item, wxRect(0, 0, c.width, 30)); });
        EXPECT_EQ(control.Count(wxRect(0, 0, 60, 30), *wxBLACK, 40) > 0, c.shown)
            << c.flags << " " << c.width;
    }
}

} // namespace
