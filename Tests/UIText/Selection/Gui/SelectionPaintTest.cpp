// The caret and the selection's fill, drawn into pictures in both themes.
#include "ObjectModel/Text/TextElement.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/CaretElement.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"

#include "TextPixels.h"

#include <gtest/gtest.h>

using N::Ref;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << "," << c.g << "," << c.b; }

Rgb PixelAt(const wxImage& image, int x, int y) { return { image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y) }; }

// Restores the light theme however a test ends.
struct ThemeScope {
    explicit ThemeScope(const char* theme) { SystemColors::SetTheme(UString(theme)); }
    ~ThemeScope() { SystemColors::SetTheme(UString("Default")); }
};

} // namespace

TEST(CaretPaint, ALineInTheThemesTextColour)
{
    Ref<FrameworkElement> owner(new FrameworkElement(GetFrameworkElementType()));
    Ref<CaretElement> caret(new CaretElement(owner.get()));
    // The context puts a one-unit line on the pixel centres, so it covers column 5 exactly.
    caret->SetPosition(true, 5, 5, 15);

    const struct {
        const char* theme;
        wxColour background;
        Rgb line, off;
    } cases[] = {
        { "Default", *wxWHITE, { 0, 0, 0 }, { 255, 255, 255 } },
        { "Dark", *wxBLACK, { 255, 255, 255 }, { 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        ThemeScope theme(c.theme);
        const wxImage image = TextPixels::PaintImage(
            20, 30, c.background, [&](wxGraphicsContext* gc) { caret->Render(gc, HRect(0, 0, 20, 30)); });
        // The line runs from one unit above the top to one below the height.
        for (int y : { 5, 12, 19 })
            EXPECT_EQ(PixelAt(image, 5, y), c.line) << c.theme << " y " << y;
        EXPECT_EQ(PixelAt(image, 7, 12), c.off) << c.theme;
        EXPECT_EQ(PixelAt(image, 5, 25), c.off) << c.theme;
    }

    // A hidden caret draws nothing.
    caret->SetPosition(false, 5, 5, 15);
    const wxImage image = TextPixels::PaintImage(
        20, 30, *wxWHITE, [&](wxGraphicsContext* gc) { caret->Render(gc, HRect(0, 0, 20, 30)); });
    EXPECT_EQ(PixelAt(image, 5, 12), (Rgb { 255, 255, 255 }));
    caret->Detach();
}

TEST(SelectionPaint, TheFillFollowsTheTheme)
{
    Ref<Paragraph> p(new Paragraph);
    p->AddChild(new ::Run("abcdefgh"));
    auto at = [&](int32_t offset) {
        return Ref<TextPointer>(new TextPointer(nullptr, p.get(), offset, LogicalDirection::Forward));
    };
    Ref<Highlights> highlights(new Highlights);
    Ref<TextSelection> selection(new TextSelection);
    highlights->SetSelection(selection.get());
    selection->Select(at(2).get(), at(5).get());

    // Paints a square with the fill of the decorations at a position; how many there were.
    auto paint = [&](int32_t offset, size_t& count) {
        return TextPixels::PaintImage(10, 10, *wxBLACK, [&](wxGraphicsContext* gc) {
            Ref<N::TCollection<TextDecoration>> brushes = highlights->GetBrushesAt(at(offset).get(), gc);
            count = brushes ? brushes->GetCount() : 0;
            if (!brushes)
                return;
            TextDecoration* decoration = brushes->GetItem(0);
            EXPECT_EQ(decoration->GetKind(), 0);
            EXPECT_EQ(decoration->GetPen(), nullptr);
            auto* fill = dynamic_cast<GraphicsBrushValue*>(decoration->GetBrush());
            ASSERT_NE(fill, nullptr);
            gc->SetBrush(fill->GetBrush());
            gc->DrawRectangle(0, 0, 10, 10);
        });
    };

    size_t count = 0;
    EXPECT_EQ(PixelAt(paint(3, count), 5, 5), (Rgb { 211, 229, 255 }));
    EXPECT_EQ(count, 1u);
    paint(5, count);
    EXPECT_EQ(count, 0u); // the end is outside
    paint(1, count);
    EXPECT_EQ(count, 0u);

    // The brush is kept until every highlights object drops its brushes.
    ThemeScope dark("Dark");
    EXPECT_EQ(PixelAt(paint(3, count), 5, 5), (Rgb { 211, 229, 255 }));
    Highlights::ResetAllBrushes();
    EXPECT_EQ(PixelAt(paint(4, count), 5, 5), (Rgb { 38, 79, 120 }));
    EXPECT_EQ(count, 1u);
}
