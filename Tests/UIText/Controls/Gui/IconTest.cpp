// Icons with the real text block and the program's icon font: what their child shows, and the
// pixels they draw.
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Controls/Icons/SymbolIcon.h"
#include "UI/Text/Controls/TextBlock.h"

#include "TextPixels.h"

#include <algorithm>
#include <string>

using N::Property;
using N::Ref;

namespace {

constexpr int kSide = 40;

void Set(N::Element* element, const char* name, double number)
{
    element->SetValue(UString(name), Ref<Property>(new Property(number)).get());
}

void Set(N::Element* element, const char* name, const UString& text)
{
    element->SetValue(UString(name), Ref<Property>(new Property(text)).get());
}

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

UString Character(uint32_t code) { return UString(static_cast<wchar_t>(code)); }

wxImage Draw(FrameworkElement* icon) { return TextPixels::Draw(icon, kSide, kSide); }

// The text drawn straight through the font cache, in the system text colour a text block without
// a colour of its own or from its parents takes.
wxImage DrawDirectly(const UString& text, const char* family, double size)
{
    return TextPixels::PaintImage(kSide, kSide, *wxWHITE, [&](wxGraphicsContext* gc) {
        gc->SetFont(*FontCache::GetFont(gc, UString(family), 0, SystemColors::GetTextColor()->ToWxColour(), size));
        gc->DrawText(text.ToWxString(), 4, 4);
    });
}

// The inked part of an image: the box around the pixels that are not white, and the pixels in
// it, so that shapes drawn at different places compare equal.
struct Ink {
    int left = kSide, top = kSide, right = -1, bottom = -1;
    std::string pixels;
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Ink InkOf(const wxImage& image)
{
    Ink ink;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 250 || image.GetGreen(x, y) < 250 || image.GetBlue(x, y) < 250) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            ink.pixels += char(image.GetRed(x, y)), ink.pixels += char(image.GetGreen(x, y)),
                ink.pixels += char(image.GetBlue(x, y));
    return ink;
}

TextBlock* ChildBlock(const IconElement* icon) { return dynamic_cast<TextBlock*>(icon->GetChild()); }

using IconTest = TextPixels::WithIconFont;

} // namespace

TEST_F(IconTest, ASymbolIconShowsItsCodeOrItsSymbol)
{
    // Made with a code and no "Symbol": that code's character, the font's glyph for it.
    Ref<SymbolIcon> coded(new SymbolIcon(0xE768));
    const Ink play = InkOf(Draw(coded.get()));
    ASSERT_TRUE(ChildBlock(coded.get()));
    EXPECT_TRUE(coded->IsChildBuilt());
    EXPECT_EQ(ChildBlock(coded.get())->GetShownText(), Character(0xE768));
    EXPECT_EQ(Text(ChildBlock(coded.get()), "FontFamily"), "Quilly-Icons-10");
    EXPECT_EQ(Text(ChildBlock(coded.get()), "TextWrapping"), "NoWrap");
    EXPECT_EQ(Text(ChildBlock(coded.get()), "TextTrimming"), "None");
    EXPECT_EQ(Text(ChildBlock(coded.get()), "HorizontalAlignment"), "Center");
    EXPECT_EQ(Text(ChildBlock(coded.get()), "VerticalAlignment"), "Center");
    ASSERT_FALSE(play.Empty());
    EXPECT_EQ(play.pixels, InkOf(DrawDirectly(Character(0xE768), "Quilly-Icons-10", 20)).pixels);
    // Centred in the icon.
    EXPECT_LE(std::abs((play.left + play.right) - (kSide - 1)), 2);

    // A known "Symbol" replaces the code; an unknown one keeps it.
    Ref<SymbolIcon> named(new SymbolIcon(0xE768));
    Set(named.get(), "Symbol", UString("Record"));
    Draw(named.get());
    EXPECT_EQ(named->GetCode(), 0xE7C8u);
    EXPECT_EQ(ChildBlock(named.get())->GetShownText(), Character(0xE7C8));
    Ref<SymbolIcon> unknown(new SymbolIcon(0xE768));
    Set(unknown.get(), "Symbol", UString("record"));
    Draw(unknown.get());
    EXPECT_EQ(unknown->GetCode(), 0xE768u);

    // Made by markup with a name not in the table (or none): no character at all, nothing drawn.
    for (const char* symbol : { "refresh", "" }) {
        Ref<SymbolIcon> none(N::TakeAs<SymbolIcon>(N::PropertyType::CreateByName(UString("SymbolIcon"))));
        ASSERT_TRUE(none);
        Set(none.get(), "Symbol", UString(symbol));
        EXPECT_TRUE(InkOf(Draw(none.get())).Empty()) << symbol;
        EXPECT_EQ(none->GetCode(), SymbolIcon::kNoCode);
        ASSERT_TRUE(ChildBlock(none.get()));
        EXPECT_EQ(Text(ChildBlock(none.get()), "Text"), "") << symbol;
    }
}

TEST_F(IconTest, ChangingTheSymbolRebuildsTheChild)
{
    Ref<SymbolIcon> icon(N::TakeAs<SymbolIcon>(N::PropertyType::CreateByName(UString("SymbolIcon"))));
    Set(icon.get(), "Symbol", UString("Play"));
    const Ink play = InkOf(Draw(icon.get()));
    Ref<UIElement> first = Ref<UIElement>::Share(icon->GetChild());
    ASSERT_TRUE(first);

    Set(icon.get(), "Symbol", UString("Stop"));
    EXPECT_EQ(icon->GetChild(), nullptr);
    EXPECT_EQ(first->GetVisualParent(), nullptr);
    const Ink stop = InkOf(Draw(icon.get()));
    ASSERT_TRUE(ChildBlock(icon.get()));
    EXPECT_NE(icon->GetChild(), first.get());
    EXPECT_EQ(ChildBlock(icon.get())->GetShownText(), Character(0xE71A));
    EXPECT_NE(play.pixels, stop.pixels);
    EXPECT_EQ(stop.pixels, InkOf(DrawDirectly(Character(0xE71A), "Quilly-Icons-10", 20)).pixels);
}

TEST_F(IconTest, TheSymbolGlyphIsAlways20WhileAFontIconFollowsItsValues)
{
    Ref<SymbolIcon> symbol(new SymbolIcon(0xE768));
    Set(symbol.get(), "FontSize", 36);
    const Ink small = InkOf(Draw(symbol.get()));
    EXPECT_EQ(Property::ToDouble(ChildBlock(symbol.get())->GetValue(UString("FontSize"))), 20.0);
    EXPECT_EQ(small.pixels, InkOf(DrawDirectly(Character(0xE768), "Quilly-Icons-10", 20)).pixels);

    Ref<FontIcon> font(new FontIcon);
    Set(font.get(), "FontFamily", UString("Quilly-Icons-10"));
    Set(font.get(), "FontSize", 36);
    Set(font.get(), "Glyph", Character(0xE768));
    const Ink large = InkOf(Draw(font.get()));
    EXPECT_EQ(Property::ToDouble(ChildBlock(font.get())->GetValue(UString("FontSize"))), 36.0);
    EXPECT_EQ(Text(ChildBlock(font.get()), "Text"), std::string(Character(0xE768).c_str()));
    EXPECT_GT(large.Height(), small.Height() * 3 / 2);
    EXPECT_EQ(large.pixels, InkOf(DrawDirectly(Character(0xE768), "Quilly-Icons-10", 36)).pixels);

    // Copied once: later values are not followed.
    Set(font.get(), "Glyph", Character(0xE71A));
    Set(font.get(), "FontSize", 12);
    EXPECT_EQ(InkOf(Draw(font.get())).pixels, large.pixels);

    // A family the icon does not have is left to the text block's default; its size is the
    // icon's registered 20.
    Ref<FontIcon> plain(new FontIcon);
    Set(plain.get(), "Glyph", UString("A"));
    Draw(plain.get());
    EXPECT_EQ(ChildBlock(plain.get())->GetLocalValue(nullptr, UString("FontFamily")), nullptr);
    EXPECT_EQ(Text(ChildBlock(plain.get()), "FontFamily"), "HelveticaNeue");
    EXPECT_EQ(Property::ToDouble(ChildBlock(plain.get())->GetValue(UString("FontSize"))), 20.0);
}

TEST_F(IconTest, OpacityZeroDrawsNothingAndTheColourIsTheIcons)
{
    const struct {
        double opacity;
        bool draws;
    } cases[] = { { 1.0, true }, { 0.4, true }, { 0.0, false } };
    for (const auto& c : cases)
        for (bool symbol : { true, false }) {
            Ref<IconElement> icon;
            if (symbol) {
                icon.Reset(new SymbolIcon(0xE768));
            } else {
                icon.Reset(new FontIcon);
                Set(icon.get(), "FontFamily", UString("Quilly-Icons-10"));
                Set(icon.get(), "Glyph", Character(0xE768));
            }
            Set(icon.get(), "Opacity", c.opacity);
            EXPECT_EQ(!InkOf(Draw(icon.get())).Empty(), c.draws) << c.opacity << " " << symbol;
        }

    // The text block takes the icon's "Foreground".
    Ref<SymbolIcon> red(new SymbolIcon(0xE71A));
    Set(red.get(), "Foreground", UString("#FF0000"));
    const wxImage image = Draw(red.get());
    bool redInk = false, darkInk = false;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            redInk = redInk || (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60);
            darkInk = darkInk || (image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60);
        }
    EXPECT_TRUE(redInk);
    EXPECT_FALSE(darkInk);
}
