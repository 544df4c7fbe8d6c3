// The knob's LED ring and pointer, drawn on a memory DC and read back at the LEDs' centres.
#include "UI/Controls/Widgets/PotButton.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The compressor's knob rectangle: centre (161, 213), R = 125/3 - 125/40 - 1 = 37.
const wxRect kRect(96, 148, 130, 125);
constexpr int kGrey = 96;

wxImage DrawKnob(const PotButton& knob)
{
    wxBitmap bitmap(322, 277, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        knob.Draw(gc.get());
    }
    return bitmap.ConvertToImage();
}

// Where LED i's centre lands: (-1.7 R, 0) turned clockwise by the angle of the LED.
wxPoint LedCentre(int i)
{
    const double R = 37, angle = -0.19 * M_PI + i * 1.37 * M_PI / 8;
    return wxPoint(int(std::lround(161 - 1.7 * R * std::cos(angle))), int(std::lround(213 - 1.7 * R * std::sin(angle))));
}

wxColour At(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

struct RingCase {
    const char* what;
    double value;
    double centre;
    int channel;
    std::vector<int> lit; // the lit component of LEDs 0 to 8
};

} // namespace

TEST(PotButton, LedRingLightsByValueAndCentre)
{
    const RingCase cases[] = {
        { "unipolar at 0", 0.0, 0.0, 1, { 96, 96, 96, 96, 96, 96, 96, 96, 96 } },
        { "unipolar at 0.5", 0.5, 0.0, 1, { 255, 255, 255, 255, 255, 96, 96, 96, 96 } },
        // m = 3.6: LED 4 is partly lit, 96 + 0.1 x 2 x 159 truncated.
        { "unipolar at 0.45", 0.45, 0.0, 1, { 255, 255, 255, 255, 127, 96, 96, 96, 96 } },
        { "unipolar at 1", 1.0, 0.0, 0, { 255, 255, 255, 255, 255, 255, 255, 255, 255 } },
        // Centre LED 4 at 200; the value on the right of it lights LED 5 and LED 6 (half way).
        { "bipolar above the centre", 0.75, 0.5, 0, { 96, 96, 96, 96, 200, 255, 255, 96, 96 } },
        { "bipolar below the centre", 0.25, 0.5, 0, { 96, 96, 255, 255, 200, 96, 96, 96, 96 } },
        { "bipolar a little above", 0.5625, 0.5, 1, { 96, 96, 96, 96, 200, 96, 96, 96, 96 } },
        { "bipolar at the centre LED", 0.5, 0.5, 1, { 96, 96, 96, 96, 255, 96, 96, 96, 96 } },
    };
    for (const RingCase& c : cases) {
        const PotButton knob(kRect, c.channel, c.value, c.centre);
        const wxImage image = DrawKnob(knob);
        for (int i = 0; i < 9; ++i) {
            int rgb[3] = { kGrey, kGrey, kGrey };
            rgb[c.channel] = c.lit[size_t(i)];
            const wxColour seen = At(image, LedCentre(i));
            EXPECT_EQ(seen, wxColour(rgb[0], rgb[1], rgb[2])) << c.what << ", LED " << i << ": "
                << seen.GetAsString(wxC2S_CSS_SYNTAX);
        }
    }
}

TEST(PotButton, BlueLedsDimTheirRedAndThePointerFollowsTheValue)
{
    // A lit blue LED loses a quarter of its blue from the red; a dark one stays grey.
    const PotButton blue(kRect, 2, 0.5, 0.0);
    const wxImage image = DrawKnob(blue);
    EXPECT_EQ(At(image, LedCentre(0)), wxColour(96 - 255 / 4, 96, 255));
    EXPECT_EQ(At(image, LedCentre(8)), wxColour(96, 96, 96));

    // The pointer reaches from R/2 to R from the centre: down-left at 0, down-right at 1.
    for (const double value : { 0.0, 1.0 }) {
        const PotButton knob(kRect, 1, value, 0.0);
        const wxImage drawn = DrawKnob(knob);
        const double angle = value * 1.37 * M_PI - 0.19 * M_PI, r = 0.75 * 37;
        const wxPoint tip(int(std::lround(161 - r * std::cos(angle))), int(std::lround(213 - r * std::sin(angle))));
        // Black, but for the smoothing of its edges.
        const wxColour seen = At(drawn, tip);
        EXPECT_LT(std::max({ seen.Red(), seen.Green(), seen.Blue() }), 16) << value << ": "
                                                                          << seen.GetAsString(wxC2S_CSS_SYNTAX);
        // The mirrored point holds no pointer.
        const wxPoint mirror(2 * 161 - tip.x, tip.y);
        EXPECT_EQ(At(drawn, mirror), *wxWHITE) << value;
    }
    EXPECT_TRUE(blue.Contains(wxPoint(96, 148)));
    EXPECT_TRUE(blue.Contains(wxPoint(225, 272)));
    EXPECT_FALSE(blue.Contains(wxPoint(226, 200)));
}
