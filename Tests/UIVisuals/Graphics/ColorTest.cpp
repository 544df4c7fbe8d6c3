#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>

#include <cstring>

using N::Property;
using N::Ref;

namespace {

// The colour a text converts to through the "Color" type, or null.
Ref<Color> Parse(const char* text)
{
    auto* value = new Property(UString(text));
    Property* result = GetColorType()->Convert(value);
    if (!result)
        value->Release();
    return Ref<Color>(static_cast<Color*>(result));
}

TEST(ColorTest, TextFormsConvertToTheirColours)
{
    struct Case {
        const char* text;
        uint32_t argb;
    };
    const Case cases[] = {
        { "#fff", 0xFFFFFFFF },
        { "#8f00", 0x88FF0000 },
        { "#12g", 0xFF001122 },
        { "#102030", 0xFF102030 },
        { "#80FF0000", 0x80FF0000 },
        { "rgb(100%,50%,0%)", 0xFFFF7F00 },
        { "rgb(300, 0, 0)", 0xFFFF0000 },
        { "rgb(0,0,10)", 0xFF00000A },
        { "rgba(255,0,0,0.5)", 0x7FFF0000 },
        { "rgba(255,0,0,0,5)", 0x00FF0000 },
        { "rgba(255,0,0,2)", 0xFFFF0000 },
        { "rgb(-20,5,-300)", 0xFF000500 },
        { "rgba(1,2,3,-1)", 0x00010203 },
        { "hsl(0,100%,100%)", 0xFFFF0000 },
        { "hsl(240,100%,100%)", 0xFF0000FF },
        { "hsl(360,100%,100%)", 0xFF000000 },
        { "hsl(120,100%,50%)", 0xFF008000 },
        { "hsla(0,100%,100%,0.5)", 0x80FF0000 },
        { "hsl(-60,100%,100%)", 0xFFFF0000 },
        { "{x:Null}", 0x00000000 },
        { "Transparent", 0x00FFFFFF },
        { "crimson", 0xFFDC143C },
        { "Gray", 0xFF808080 },
        { "YellowGreen", 0xFF9ACD32 },
    };
    for (const Case& c : cases) {
        Ref<Color> color = Parse(c.text);
        ASSERT_TRUE(color) << c.text;
        EXPECT_EQ(color->GetArgb(), c.argb) << c.text;
    }
}

TEST(ColorTest, RejectedTextsGiveNoColour)
{
    for (const char* text : { "#12345", "#1234567", "#12", "#", "rgba(255,0,0)", "rgb(0,0,0)", "rgb(,0,0,0)",
             "rgb 1, 2, 3 xx", "Null", "none", "", " #fff", "grey", "LightGrey", "hsl(1,2)xxxxxxx" })
        EXPECT_FALSE(Parse(text)) << "'" << text << "'";
}

TEST(ColorTest, NamedColoursAreSharedObjectsWrittenByName)
{
    Ref<Color> lower = Parse("red"), upper = Parse("RED"), mixed = Parse("Red");
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(lower.get(), upper.get());
    EXPECT_EQ(lower.get(), mixed.get());
    EXPECT_EQ(lower.get(), Color::FromName(UString("rEd")));
    EXPECT_EQ(Property::ToString(lower.get()), "Red");
    EXPECT_EQ(Property::ToString(Parse("transparent").get()), "Transparent");

    // Same values, distinct objects.
    EXPECT_NE(Color::FromName(UString("Aqua")), Color::FromName(UString("Cyan")));
    EXPECT_EQ(Color::FromName(UString("Aqua"))->GetArgb(), Color::FromName(UString("Cyan"))->GetArgb());
    EXPECT_NE(Color::FromName(UString("Fuchsia")), Color::FromName(UString("Magenta")));

    // Every row is found by its name, and the table holds no "grey" spelling.
    for (size_t i = 0; i < Color::kNamedCount; ++i) {
        EXPECT_EQ(Color::FromName(UString(Color::GetNamedName(i))), Color::GetNamed(i));
        EXPECT_EQ(std::strstr(Color::GetNamedName(i), "Grey"), nullptr);
        if (i > 0) {
            EXPECT_EQ(Color::GetNamed(i)->GetAlpha(), 255) << Color::GetNamedName(i);
        }
    }

    // Hexadecimal text makes new objects each time.
    Ref<Color> a = Parse("#f00"), b = Parse("#f00");
    EXPECT_NE(a.get(), b.get());
}

TEST(ColorTest, TextFormIsShortLowerCaseHexUnlessNamed)
{
    struct Case {
        uint32_t argb;
        const char* text;
    };
    const Case cases[] = {
        { 0xFF112233, "#123" },
        { 0xFFFF0000, "#f00" },
        { 0xFF123456, "#123456" },
        { 0x80FF0000, "#80ff0000" },
        { 0x00000000, "#00000000" },
    };
    for (const Case& c : cases) {
        Color color(c.argb);
        EXPECT_EQ(Property::ToString(&color), c.text);
    }
}

TEST(ColorTest, HsvConversionBySector)
{
    struct Case {
        double hue, saturation, value, alpha;
        uint32_t argb;
    };
    const Case cases[] = {
        { 0, 1, 1, 1, 0xFFFF0000 },
        { 60, 1, 1, 1, 0xFFFFFF00 },
        { 120, 1, 1, 1, 0xFF00FF00 },
        { 180, 1, 1, 1, 0xFF00FFFF },
        { 300, 1, 1, 1, 0xFFFF00FF },
        { 30, 1, 1, 0.5, 0x80FF8000 },
        { 49, 0, 0.5, 1, 0xFF808080 },
        { 359.9, 1, 1, 1, 0xFFFF0000 },
        { -1, 1, 1, 1, 0xFF000000 },
    };
    for (const Case& c : cases) {
        Ref<Color> color(Color::FromHsv(c.hue, c.saturation, c.value, c.alpha));
        EXPECT_EQ(color->GetArgb(), c.argb) << c.hue;
    }
}

TEST(ColorTest, ConversionKeepsColoursAndRefusesNull)
{
    Ref<Color> color(new Color(0xFF010203));
    color->AddRef();
    EXPECT_EQ(GetColorType()->Convert(color.get()), color.get());
    color->Release();
    EXPECT_EQ(GetColorType()->Convert(nullptr), nullptr);
    EXPECT_EQ(GetColorType()->Convert(const_cast<Property*>(N::GetNull())), nullptr);
}

} // namespace
