#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include "ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A package with the display panels (type 6: 0 dark, 1 light), each one flat colour, and the
// meters drawn at display scale 1 so that pixels are logical pixels.
struct MeterFixture : testing::Test {
    TempDir dir;
    void SetUp() override
    {
        TestPackage::Write(dir.File("Quillstone.res"),
            { { 6, 0, TestPackage::Encode(TestPackage::Solid(40, 39, 10, 60, 90)) },
                { 6, 1, TestPackage::Encode(TestPackage::Solid(40, 39, 200, 210, 220)) } });
        Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
        SetDisplayScale(1.0);
        ApplyMeterMode(0);
    }
    void TearDown() override
    {
        SetDarkTheme(false);
        SetDisplayScale(2.0);
        ApplyMeterMode(0);
    }
    // Both passes of a meter: the unlit track and the lit bar.
    std::pair<wxImage, wxImage> Render(int type, int width, int height)
    {
        Resources::Entry* unlit = Resources::Find(type, 0, width, height);
        Resources::Entry* lit = Resources::Find(type, 1, width, height);
        if (!unlit || !lit || !unlit->object || !lit->object)
            return {};
        return { unlit->object->ConvertToImage(), lit->object->ConvertToImage() };
    }
};

wxColour At(const wxImage& image, wxPoint p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

int Brightness(const wxImage& image, wxPoint p)
{
    return image.GetRed(p.x, p.y) + image.GetGreen(p.x, p.y) + image.GetBlue(p.x, p.y);
}

bool Near(const wxColour& a, const wxColour& b, int tolerance = 3)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance
        && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string Text(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

} // namespace

// Mode 0 meters in both themes. Small horizontal 100 x 10: bar from x 1, 98 x 8, yellow from 60,
// red zone from 76, the red end's gradient visible right of 93, segment lines at x 3, 6, 9, ...
// Large horizontal 200 x 39 on the panel: bar at (5, 19), 180 x 16, yellow from 113, red from 142,
// the red end visible from 172 to 184, segment lines at 7, 10, ..., 19, ... Vertical 10 x 100: bar
// (1, 1) 8 x 98, red 1-6, normal zone from 26 down, segment lines at y 3.25, 6.25, ...
TEST_F(MeterFixture, MetersInBothThemesAtNamedPixels)
{
    struct Sample {
        const char* what;
        wxPoint point;
        bool lit;
        wxColour dark, light;
    };
    const struct {
        int type, width, height;
        std::vector<Sample> samples;
        wxPoint line, beside; // a segment line's pixel and a clean pixel next to it, in the unlit bar
    } meters[] = {
        { 18, 100, 10,
            { { "background", { 49, 0 }, false, { 26, 26, 26 }, { 26, 26, 26 } },
                { "unlit bar", { 4, 2 }, false, { 64, 64, 64 }, { 230, 230, 230 } },
                { "normal zone", { 4, 2 }, true, { 83, 160, 228 }, { 153, 153, 153 } },
                { "yellow zone", { 64, 2 }, true, { 217, 180, 9 }, { 217, 180, 9 } } },
            { 3, 2 }, { 4, 2 } },
        { 18, 200, 39,
            { { "panel", { 2, 37 }, false, { 10, 60, 90 }, { 200, 210, 220 } },
                { "unlit bar", { 20, 22 }, false, { 64, 64, 64 }, { 230, 230, 230 } },
                { "normal zone", { 20, 22 }, true, { 83, 160, 228 }, { 153, 153, 153 } } },
            { 19, 22 }, { 20, 22 } },
        { 30, 10, 100,
            { { "background", { 0, 50 }, false, { 56, 56, 56 }, { 230, 230, 230 } },
                { "unlit bar", { 2, 49 }, false, { 80, 80, 80 }, { 230, 230, 230 } },
                { "normal zone", { 2, 49 }, true, { 83, 160, 228 }, { 153, 153, 153 } } },
            { 2, 3 }, { 2, 4 } },
    };
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        ApplyMeterMode(0);
        for (const auto& meter : meters) {
            const std::string name = std::to_string(meter.width) + "x" + std::to_string(meter.height)
                + (dark ? " dark" : " light");
            const auto [unlit, lit] = Render(meter.type, meter.width, meter.height);
            ASSERT_TRUE(unlit.IsOk() && lit.IsOk()) << name;
            EXPECT_EQ(unlit.GetSize(), wxSize(meter.width, meter.height)) << name;
            for (const Sample& s : meter.samples) {
                const wxColour seen = At(s.lit ? lit : unlit, s.point);
                EXPECT_TRUE(Near(seen, dark ? s.dark : s.light))
                    << name << " " << s.what << ": " << Text(seen);
            }
            // The red end: strongly red, both themes' gradients keep red far above the rest.
            const wxPoint red = meter.type == 30 ? wxPoint(2, 1)
                : meter.width == 100             ? wxPoint(97, 2)
                                                 : wxPoint(182, 22);
            const wxColour end = At(lit, red);
            EXPECT_GT(end.Red(), 210) << name << ": " << Text(end);
            EXPECT_TRUE(dark ? end.Green() < 30 && end.Blue() < 30 : end.Green() > 100 && end.Green() < 125)
                << name << ": " << Text(end);
            // Segment lines: darker in the dark theme, lighter in the light one.
            const int line = Brightness(unlit, meter.line), beside = Brightness(unlit, meter.beside);
            if (dark)
                EXPECT_LT(line, beside - 20) << name;
            else
                EXPECT_GT(line, beside + 10) << name;
        }
    }
}

TEST_F(MeterFixture, ScaleMarksAndTheModeSwitch)
{
    SetDarkTheme(true);
    // Mode 0's -3 dB tick at x 170 (from y 15 to 19) stands out of the panel; 0 dB lies at the
    // bar's end and gets none.
    auto [unlit, lit] = Render(18, 200, 39);
    ASSERT_TRUE(unlit.IsOk());
    EXPECT_GT(Brightness(unlit, { 170, 17 }), Brightness(unlit, { 172, 17 }) + 60);
    EXPECT_GT(Brightness(unlit, { 172, 17 }), 0);
    // The lit bar's orange gradient ends in orange-red while a switch is on (mode 0), in yellow
    // in "Peak", which has none.
    const wxColour switched = At(lit, { 143, 22 });
    ApplyMeterMode(2);
    std::tie(unlit, lit) = Render(18, 200, 39);
    const wxColour plain = At(lit, { 143, 22 });
    EXPECT_LT(switched.Green(), plain.Green() - 40) << Text(switched) << " " << Text(plain);

    // BBC PPM: yellow from -14 dB after the offset of -3, so further right than mode 0's -15.
    ApplyMeterMode(1);
    std::tie(unlit, lit) = Render(18, 100, 10);
    EXPECT_TRUE(Near(At(lit, { 61, 2 }), { 83, 160, 228 })) << Text(At(lit, { 61, 2 }));
    ApplyMeterMode(0);
    std::tie(unlit, lit) = Render(18, 100, 10);
    EXPECT_TRUE(Near(At(lit, { 61, 2 }), { 217, 180, 9 })) << Text(At(lit, { 61, 2 }));

    // A width of 0 is no meter: it goes to the stretched variants, and type 18 has no picture.
    EXPECT_EQ(Resources::Find(18, 0, 0, 39), nullptr);
}

TEST_F(MeterFixture, DisplayScaleAndCache)
{
    SetDisplayScale(2.0);
    Resources::Entry* entry = Resources::Find(30, 4, 10, 100);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->object, nullptr);
    EXPECT_EQ(entry->object->GetScaleFactor(), 2.0);
    EXPECT_EQ(entry->object->ConvertToImage().GetSize(), wxSize(20, 200));
    EXPECT_EQ(entry->object->GetDepth(), 24);
    // Both passes are recorded under the size asked for and found again.
    EXPECT_EQ(Resources::Find(30, 4, 10, 100), entry);
    EXPECT_NE(Resources::Find(30, 5, 10, 100), nullptr);
    size_t records = Resources::Get().GetIndex().size();
    Resources::Find(30, 4, 10, 100);
    EXPECT_EQ(Resources::Get().GetIndex().size(), records);
    // The mode switch drops type 18 and the stretched panels, but the package's panels stay.
    Resources::Find(18, 0, 200, 39);
    records = Resources::Get().GetIndex().size();
    ApplyMeterMode(3);
    size_t panels = 0, meters = 0;
    for (const auto& e : Resources::Get().GetIndex()) {
        panels += e->type == 6;
        meters += e->type == 18 || e->type == 30;
        if (e->type == 6)
            EXPECT_EQ(e->width, -1);
    }
    EXPECT_EQ(panels, 2u);
    EXPECT_EQ(meters, 0u);
    EXPECT_LT(Resources::Get().GetIndex().size(), records);
}
