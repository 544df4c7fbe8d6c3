// Check boxes drawn: the fallback check mark without a template, and the template's check glyph
// of the icon font.
#include "UI/Controls/Buttons/CheckBox.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include "TextPixels.h"

#include <algorithm>
#include <string>

using N::Property;
using N::Ref;

namespace {

constexpr int kWidth = 130, kHeight = 40;

template <class Paint> wxImage PaintImage(const wxColour& background, Paint paint)
{
    return TextPixels::PaintImage(kWidth, kHeight, background, paint);
}

wxImage Draw(FrameworkElement* root) { return TextPixels::Draw(root, kWidth, kHeight); }

// The pixels inside the rectangle whose every channel lies below the level.
int DarkPixels(const wxImage& image, int left, int top, int right, int bottom, int level = 100)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y)
        for (int x = std::max(left, 0); x < std::min(right, kWidth); ++x)
            count += image.GetRed(x, y) < level && image.GetGreen(x, y) < level && image.GetBlue(x, y) < level;
    return count;
}

// The pixels where two pictures differ, as "x,y:rrggbb" of the first, in order.
std::string Difference(const wxImage& a, const wxImage& b)
{
    std::string out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y))
                out += std::to_string(x) + "," + std::to_string(y) + ":"
                    + std::string(wxString::Format("%02x%02x%02x ", a.GetRed(x, y), a.GetGreen(x, y), a.GetBlue(x, y)).utf8_str());
    return out;
}

wxColour ColourOf(const N::Element* element, const char* name)
{
    auto* brush = dynamic_cast<SolidColorBrush*>(element->GetValue(UString(name)));
    return brush && brush->GetColor() ? brush->GetColor()->ToWxColour() : SystemColors::GetTextColor()->ToWxColour();
}

using CheckBoxPixels = TextPixels::WithIconFont;

} // namespace

TEST_F(CheckBoxPixels, WithoutATemplateACheckedBoxDrawsABoldCheckMarkAtItsTopLeft)
{
    Ref<Style> bare(new Style);
    bare->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    Ref<CheckBox> box(new CheckBox);
    box->SetStyle(bare.get());
    box->SetValue(UString("Content"), Ref<Property>(new Property("Text")).get());

    const wxImage unchecked = Draw(box.get());
    EXPECT_EQ(box->GetTemplateRoot(), nullptr);
    EXPECT_EQ(DarkPixels(unchecked, 0, 0, kWidth, kHeight, 250), 0);

    box->SetValue(UString("IsChecked"), N::GetTrue());
    const wxImage checked = Draw(box.get());
    // The mark's origin is (2.5, -2) in the box.
    const HRect at = box->GetLayoutBounds();
    const int left = int(at.x), top = int(at.y);
    EXPECT_GT(DarkPixels(checked, left, top - 2, left + 14, top + 12), 2);
    EXPECT_GT(DarkPixels(checked, left, top - 2, left + 14, top + 12, 250), 8);
    EXPECT_EQ(DarkPixels(checked, left + 14, 0, kWidth, kHeight, 250), 0);
    EXPECT_EQ(DarkPixels(checked, 0, top + 12, kWidth, kHeight, 250), 0);
    EXPECT_EQ(DarkPixels(checked, 0, 0, kWidth, top - 2, 250), 0);
}

TEST_F(CheckBoxPixels, WithItsTemplateACheckedBoxShowsTheIconFontsCheckGlyph)
{
    Ref<CheckBox> box(new CheckBox);
    box->SetValue(UString("IsChecked"), N::GetTrue());
    const wxImage checked = Draw(box.get());
    auto* glyph = dynamic_cast<FontIcon*>(box->GetTemplateChild(UString("CheckGlyph")));
    N::Element* square = box->GetTemplateChild(UString("NormalRectangle"));
    ASSERT_TRUE(glyph && square && glyph->GetChild());

    // What the glyph adds to the picture...
    glyph->SetValue(UString("Opacity"), Ref<Property>(new Property(0.0)).get());
    const std::string shown = Difference(checked, Draw(box.get()));
    ASSERT_FALSE(shown.empty());

    // ... is what the same character adds when drawn straight in the icon font where the glyph's
    // text block lies, on the square's fill; a face without the glyph draws something else (its
    // missing-glyph box).
    const HRect at = glyph->GetChild()->GetRootBounds();
    const wxColour fill = ColourOf(square, "Fill"), ink = ColourOf(glyph, "Foreground");
    auto direct = [&](const char* family) {
        const wxImage plain = PaintImage(fill, [](wxGraphicsContext*) { });
        const wxImage drawn = PaintImage(fill, [&](wxGraphicsContext* gc) {
            gc->SetFont(*FontCache::GetFont(gc, UString(family), 0, ink, 20));
            gc->DrawText(wxString(wxUniChar(0xE001)), at.x, at.y);
        });
        return Difference(drawn, plain);
    };
    EXPECT_EQ(shown, direct("Quilly-Icons-10"));
    EXPECT_NE(shown, direct("Arial"));
}
