/*
 * Checks that the system colour table keeps one Color object per key and changes its value in
 * place when the theme changes. Held fetches that object through its resource holder, so the tests
 * can compare pointers before and after a switch. The current theme is shared static state, so
 * both tests set it first and end on "Default".
 */
#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "Platform/Appearance.h"
#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>

namespace {

// Gives null for an unknown key and also for a holder whose value is not a Color, so a test that
// dereferences the result needs a key that exists.
Color* Held(const char* key)
{
    StaticResourceHolder* holder = SystemColors::GetColor(UString(key));
    return holder ? dynamic_cast<Color*>(holder->ProvideValue(nullptr, UString())) : nullptr;
}

TEST(SystemColorsTest, ThemeSwitchRecoloursTheSameObjects)
{
    SystemColors::SetTheme(UString("Default"));
    Color* accent = Held("SystemAccentColor");
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->GetArgb(), 0xFF3378D7u);
    EXPECT_FALSE(IsDarkTheme());

    // The appearance code reaches the switch through its hook.
    ASSERT_TRUE(GetAppearanceHooks().SetTheme);
    GetAppearanceHooks().SetTheme(UString("Dark"));
    EXPECT_EQ(Held("SystemAccentColor"), accent);
    EXPECT_EQ(accent->GetArgb(), 0xFF0078D7u);
    EXPECT_TRUE(IsDarkTheme());
    EXPECT_EQ(SystemColors::GetTheme(), "Dark");

    // These names all fall back to "Default", and "dark" shows that case matters. Going back to
    // "Dark" before each one makes the fallback a real change; otherwise the later names would
    // already start from "Default".
    for (const char* other : { "Light", "dark", "" }) {
        SystemColors::SetTheme(UString("Dark"));
        SystemColors::SetTheme(UString(other));
        EXPECT_EQ(accent->GetArgb(), 0xFF3378D7u) << other;
        EXPECT_EQ(SystemColors::GetTheme(), "Default");
        EXPECT_FALSE(IsDarkTheme());
    }
}

TEST(SystemColorsTest, EveryRowHasItsKeyAndColumn)
{
    SystemColors::SetTheme(UString("Default"));
    for (size_t row = 0; row < SystemColors::kCount; ++row) {
        const UString key = UString::Format("System%sColor", SystemColors::GetRowName(row));
        StaticResourceHolder* holder = SystemColors::Get(key);
        ASSERT_TRUE(holder) << key.c_str();
        EXPECT_EQ(holder->GetKey(), key);
        EXPECT_EQ(static_cast<Color*>(holder->GetHeldValue())->GetArgb(), SystemColors::GetRowArgb(row, false));
    }
    EXPECT_EQ(SystemColors::GetColor(UString("SystemNothingColor")), nullptr);
    EXPECT_EQ(SystemColors::GetColor(UString("systemaccentcolor")), nullptr);
    EXPECT_EQ(Held("SystemQuillyTextColor")->GetArgb(), 0xFF535353u);

    Color* text = SystemColors::GetTextColor();
    EXPECT_EQ(text, Held("SystemColorTextColor"));
    SystemColors::SetTheme(UString("Dark"));
    EXPECT_EQ(SystemColors::GetTextColor(), text);
    EXPECT_EQ(text->GetArgb(), 0xFFCDCCCCu);
    SystemColors::SetTheme(UString("Default"));
}

} // namespace
