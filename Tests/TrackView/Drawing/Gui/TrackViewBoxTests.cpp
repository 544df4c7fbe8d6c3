// Rounded boxes and lines from kept coverage masks against the DC's own drawing: the same
// pixels for fills, outlines and both, at several sizes, radii and pen widths, with colours of
// their own alpha, and again once the masks are kept.
#include "TrackView/Drawing/TrackViewBoxes.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <string>

namespace {

// One box setup. Draw paints it twice, the second time 40 pixels to the right, so a new case has
// to keep x + width + 40 within the 96-pixel bitmap: the widest here ends at 2 + 34 + 40 = 76.
struct Case {
    wxRect box;
    double radius;
    int penWidth; // 0: no pen
    bool brush;
};

// The boxes on a ramp of colours, through the DC or the masks.
wxImage Draw(const Case& c, bool masks)
{
    // 24 bits means no alpha channel, so the translucent pen has to blend with the ramp and its
    // result can be compared as plain colours.
    wxBitmap bitmap(96, 64, 24);
    {
        // The inner scope destroys the graphics DC first and then the memory DC, so that drawing
        // is finished and the bitmap released before it is converted.
        wxMemoryDC memory(bitmap);
        // Red and green change with each row while blue stays 90, so wrong blending or a shift by
        // a row shows up in the comparison.
        for (int y = 0; y < 64; ++y) {
            memory.SetPen(wxPen(wxColour(uint8_t(y * 4), uint8_t(200 - y * 2), 90)));
            memory.DrawLine(0, y, 96, y);
        }
        wxGCDC dc(memory);
        dc.SetPen(c.penWidth ? wxPen(wxColour(20, 240, 120, 200), c.penWidth) : *wxTRANSPARENT_PEN);
        dc.SetBrush(c.brush ? wxBrush(wxColour(250, 40, 60)) : *wxTRANSPARENT_BRUSH);
        // The second pass repeats the same size, radius, pen and brush at another place, so a mask
        // tied to its first position would show.
        for (int pass = 0; pass < 2; ++pass) {
            const wxRect box(c.box.x + pass * 40, c.box.y, c.box.width, c.box.height);
            if (masks)
                TrackViewBoxes::DrawRounded(dc, box, c.radius);
            else
                dc.DrawRoundedRectangle(box, c.radius);
        }
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(TrackViewBoxes, MaskedBoxesHaveThePixelsOfTheDCsRoundedRectangles)
{
    const Case cases[] = {
        { wxRect(3, 4, 30, 20), 1.5, 1, true },
        { wxRect(3, 4, 30, 20), 1.5, 0, true },
        { wxRect(3, 4, 30, 20), 1.5, 1, false },
        { wxRect(5, 2, 17, 41), 4.0, 2, true },
        { wxRect(2, 3, 34, 9), 3.0, 3, false },
        { wxRect(1, 1, 6, 5), 0.0, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.width) + "x" + std::to_string(c.box.height) + " r" + std::to_string(c.radius)
            + " pen " + std::to_string(c.penWidth));
        const wxImage expected = Draw(c, false);
        // The reference is drawn once; both rounds must match it, the second with whatever the
        // first has left kept.
        for (int round = 0; round < 2; ++round) {
            const wxImage drawn = Draw(c, true);
            int differing = 0, largest = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 96; ++x) {
                    // The pixel's difference is that of its worst channel; the bytes are promoted
                    // to int, so the subtraction can go below zero before abs.
                    const int d = std::max({ std::abs(drawn.GetRed(x, y) - expected.GetRed(x, y)),
                        std::abs(drawn.GetGreen(x, y) - expected.GetGreen(x, y)),
                        std::abs(drawn.GetBlue(x, y) - expected.GetBlue(x, y)) });
                    differing += d != 0;
                    largest = std::max(largest, d);
                }
            EXPECT_EQ(differing, 0) << "largest difference " << largest << ", round " << round;
        }
    }
}

TEST(TrackViewBoxes, MaskedLinesHaveThePixelsOfTheDCsLines)
{
    const struct {
        int x1, y1, x2, y2, width;
        wxPenCap cap;
    } cases[] = {
        { 4, 10, 40, 10, 2, wxCAP_ROUND }, // a slider's groove
        { 30, 3, 30, 50, 1, wxCAP_ROUND }, // a separator of the button strip
        { 50, 5, 8, 5, 1, wxCAP_ROUND }, // right to left
        { 6, 40, 30, 12, 3, wxCAP_BUTT }, // slanted, rising
        { 10, 8, 35, 30, 1, wxCAP_PROJECTING },
        { 20, 20, 20, 20, 2, wxCAP_ROUND }, // a dot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + ","
            + std::to_string(c.y2) + " width " + std::to_string(c.width));
        // Both modes share this ramp, pen and pair of passes, so the line call is the only thing
        // that differs.
        auto draw = [&](bool masks) {
            wxBitmap bitmap(96, 64, 24);
            {
                wxMemoryDC memory(bitmap);
                for (int y = 0; y < 64; ++y) {
                    memory.SetPen(wxPen(wxColour(uint8_t(y * 4), uint8_t(200 - y * 2), 90)));
                    memory.DrawLine(0, y, 96, y);
                }
                wxGCDC dc(memory);
                wxPen pen(wxColour(20, 240, 120, 200), c.width);
                // The cap must be set before the pen goes to the DC, which keeps its own copy.
                pen.SetCap(c.cap);
                dc.SetPen(pen);
                for (int pass = 0; pass < 2; ++pass) {
                    const int dx = pass * 41;
                    if (masks)
                        TrackViewBoxes::DrawLine(dc, c.x1 + dx, c.y1, c.x2 + dx, c.y2);
                    else
                        dc.DrawLine(c.x1 + dx, c.y1, c.x2 + dx, c.y2);
                }
            }
            return bitmap.ConvertToImage();
        };
        const wxImage expected = draw(false);
        int changed = 0;
        // Two blank images would also match, so the reference is checked for ink in the columns of
        // the line's ends. The ramp's blue is 90 everywhere, and the pen's 120 at alpha 200 gives
        // about 90 + 30 * 200 / 255 = 113.
        for (int y = 0; y < 64; ++y)
            changed += expected.GetBlue(c.x1, y) != 90 || expected.GetBlue(c.x2, y) != 90;
        EXPECT_GT(changed, 0); // the line is drawn
        for (int round = 0; round < 2; ++round) {
            const wxImage drawn = draw(true);
            int differing = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 96; ++x)
                    differing += drawn.GetRed(x, y) != expected.GetRed(x, y)
                        || drawn.GetGreen(x, y) != expected.GetGreen(x, y) || drawn.GetBlue(x, y) != expected.GetBlue(x, y);
            EXPECT_EQ(differing, 0) << "round " << round;
        }
    }
}
