// Rounded boxes from kept coverage masks against the DC's own rounded rectangles: the same
// pixels for fills, outlines and both, at several sizes, radii and pen widths, with colours of
// their own alpha, and again once the masks are kept.
#include "TrackView/TrackViewBoxes.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <string>

namespace {

struct Case {
    wxRect box;
    double radius;
    int penWidth; // 0: no pen
    bool brush;
};

// The boxes on a ramp of colours, through the DC or the masks.
wxImage Draw(const Case& c, bool masks)
{
    wxBitmap bitmap(96, 64, 24);
    {
        wxMemoryDC memory(bitmap);
        for (int y = 0; y < 64; ++y) {
            memory.SetPen(wxPen(wxColour(uint8_t(y * 4), uint8_t(200 - y * 2), 90)));
            memory.DrawLine(0, y, 96, y);
        }
        wxGCDC dc(memory);
        dc.SetPen(c.penWidth ? wxPen(wxColour(20, 240, 120, 200), c.penWidth) : *wxTRANSPARENT_PEN);
        dc.SetBrush(c.brush ? wxBrush(wxColour(250, 40, 60)) : *wxTRANSPARENT_BRUSH);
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
        for (int round = 0; round < 2; ++round) {
            const wxImage drawn = Draw(c, true);
            int differing = 0, largest = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 96; ++x) {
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
