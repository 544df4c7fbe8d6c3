// What a formatted line draws, read back from pictures: a segment's border on all or some sides,
// the selection's fill over exactly its characters and a marking layer's wavy underline under its
// part only.
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Document/TextRange.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Text/Selection/HighlightLayer.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"
#include "UI/Visuals/Graphics/Brush.h"

#include "../../TextPixels.h"

#include <gtest/gtest.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

using N::Property;
using N::Ref;

namespace {

bool IsWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 245 && image.GetGreen(x, y) > 245 && image.GetBlue(x, y) > 245;
}

bool IsBluish(const wxImage& image, int x, int y) { return image.GetBlue(x, y) - image.GetRed(x, y) > 60; }

// A layer that draws a blue wavy underline, no fill.
class UnderlineLayer : public HighlightLayer {
public:
    explicit UnderlineLayer(TextRange* range) : HighlightLayer(range, nullptr) { }
    TextDecoration* GetBrush(const TextPointer*, wxGraphicsContext* gc) override
    {
        if (!m_brush && gc)
            m_brush = new TextDecoration(1, nullptr, new GraphicsBrushValue(gc->CreatePen(wxPen(wxColour(0, 0, 255), 1))));
        return m_brush;
    }
};

// "hello world" in a container, shown by a text block on its start, in DejaVu Sans 14.
struct Shown {
    Shown()
    {
        start = N::Ref<TextPointer>::Share(container->SetText(UString("hello world")));
        block.Reset(new TextBlock(start.get(), nullptr));
        block->SetValue(UString("FontFamily"), Ref<Property>(new Property("DejaVu Sans")).get());
        block->SetValue(UString("FontSize"), Ref<Property>(new Property(14.0)).get());
        block->SetValue(UString("Foreground"), SolidColorBrush::GetBlack());
    }
    Ref<TextPointer> At(int32_t offset) const { return start->GetPositionAtOffset(offset, LogicalDirection::Forward); }
    // The left edge of the character at the offset, from the block's caret rectangle.
    double EdgeAt(int32_t offset) const
    {
        HRect rect;
        EXPECT_TRUE(block->GetRectFromPosition(At(offset).get(), rect, false));
        return rect.x;
    }
    Ref<TextContainer> container { new TextContainer };
    Ref<TextPointer> start;
    Ref<TextBlock> block;
};

} // namespace

TEST(TextLinePaint, AUniformBorderIsOneRectangleAndALeftBorderOneLine)
{
    struct Case {
        uint32_t sides;
        bool left, top, right, bottom;
    };
    // The segment starts at 10 in a 50 wide line of height 20 whose top is 5: the rectangle runs
    // from 9.5 to 60 and from 5 to 24.
    const Case cases[] = { { 0, true, true, true, true }, { 1, true, false, false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        Ref<TextLine> line(new TextLine(nullptr));
        auto* segment = new TextLine::Segment;
        segment->x = 10;
        segment->border.reset(new wxGraphicsPen(TextMetrics::GetMeasureContext()->CreatePen(wxPen(*wxRED, 1))));
        segment->sides = c.sides;
        line->AddSegment(segment);
        line->SetExtent(50, 20);
        line->SetRenderSize(50, 20);
        line->SetOffset(0, 5);
        const wxImage image = TextPixels::PaintImage(80, 40, *wxWHITE, [&](wxGraphicsContext* gc) {
            line->OnRender(gc, HRect(0, 0, 80, 40));
        });
        EXPECT_EQ(!IsWhite(image, 9, 14), c.left);
        EXPECT_EQ(!IsWhite(image, 30, 4) || !IsWhite(image, 30, 5), c.top);
        EXPECT_EQ(!IsWhite(image, 59, 14) || !IsWhite(image, 60, 14), c.right);
        EXPECT_EQ(!IsWhite(image, 30, 23) || !IsWhite(image, 30, 24), c.bottom);
        EXPECT_TRUE(IsWhite(image, 30, 14)) << "nothing inside";
        EXPECT_TRUE(IsWhite(image, 5, 14) && IsWhite(image, 65, 14) && IsWhite(image, 30, 28)) << "nothing outside";
        // The left line stops a unit above the bottom of the rectangle.
        if (c.sides == 1) {
            EXPECT_TRUE(IsWhite(image, 9, 25));
        }
    }
}

TEST(TextLinePaint, TheSelectionFillCoversExactlyItsCharacters)
{
    Shown shown;
    Ref<TextSelection> selection(new TextSelection(shown.block.get()));
    shown.container->SetSelection(selection.get());
    // "llo w" selected.
    selection->Select(shown.At(2).get(), shown.At(7).get());
    const wxImage image = TextPixels::Draw(shown.block.get(), 200, 40);
    ASSERT_EQ(shown.block->GetLineCount(), 1u);
    const double left = shown.EdgeAt(2), right = shown.EdgeAt(7);
    ASSERT_GT(right - left, 10);
    const wxColour fill(211, 229, 255);
    auto filled = [&](int x, int y) {
        return image.GetRed(x, y) == fill.Red() && image.GetGreen(x, y) == fill.Green() && image.GetBlue(x, y) == fill.Blue();
    };
    // Above the glyphs, from the selection's first character to its last one's end (and half a
    // unit more); the whole line's height is filled.
    for (int x = int(std::ceil(left)) + 1; x < int(std::floor(right)); ++x)
        EXPECT_TRUE(filled(x, 1)) << x;
    EXPECT_TRUE(filled(int(left) + 2, int(shown.block->GetLine(0)->GetHeight()) - 1));
    EXPECT_TRUE(IsWhite(image, int(std::floor(left)) - 1, 1));
    EXPECT_TRUE(IsWhite(image, int(std::ceil(right + 0.5)) + 1, 1));
    EXPECT_TRUE(IsWhite(image, int(left) + 2, int(shown.block->GetLine(0)->GetHeight()) + 1));
}

TEST(TextLinePaint, AnUnderlineLayersZigzagLiesUnderItsPartOnly)
{
    Shown shown;
    Ref<TextRange> range(new TextRange);
    range->SetStart(shown.At(6).get());
    range->SetEnd(shown.At(9).get());
    Ref<HighlightLayer> layer(new UnderlineLayer(range.get()));
    shown.container->GetHighlights()->AddLayer(layer.get());
    const wxImage image = TextPixels::Draw(shown.block.get(), 200, 40);
    // "wor" is marked.
    const double left = shown.EdgeAt(6), right = shown.EdgeAt(9);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (!IsBluish(image, x, y))
                continue;
            if (x >= int(left) - 1 && x <= int(std::ceil(right)) + 1)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 6);
    EXPECT_EQ(outside, 0);
    // A wave, not a straight line: the marks span more than one row around the text's bottom.
    int top = image.GetHeight(), bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = int(left); x < int(right); ++x)
            if (IsBluish(image, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(bottom - top, 2);
    EXPECT_LE(bottom - top, 4);
    EXPECT_GT(top, 10);
}

namespace {

// A paint of a window whose layout is valid: an incremental layout, then the drawing.
wxImage Repaint(FrameworkElement* root, int width, int height)
{
    return TextPixels::PaintImage(width, height, *wxWHITE, [&](wxGraphicsContext* gc) {
        FrameworkElement::UpdateLayout(root, gc, wxRect(0, 0, width, height), true);
        FrameworkElement::RenderRoot(root, gc, wxRect(0, 0, width, height));
    });
}

} // namespace

TEST(TextLinePaint, RepaintsDrawTheKeptLines)
{
    Shown shown;
    Ref<TextSelection> selection(new TextSelection(shown.block.get()));
    shown.container->SetSelection(selection.get());
    TextPixels::Draw(shown.block.get(), 200, 40);
    const uint64_t formatted = shown.block->GetFormatCount();
    EXPECT_GE(formatted, 1u);
    // Painting again, and painting a new selection, formats nothing: the lines draw as kept.
    Repaint(shown.block.get(), 200, 40);
    selection->Select(shown.At(0).get(), shown.At(5).get());
    const wxImage image = Repaint(shown.block.get(), 200, 40);
    EXPECT_EQ(shown.block->GetFormatCount(), formatted);
    EXPECT_EQ(image.GetRed(2, 1), 211);
    EXPECT_EQ(image.GetBlue(2, 1), 255);
    // An edit of the text formats the lines anew.
    shown.container->InsertText(UString("say "), shown.At(0).get());
    Repaint(shown.block.get(), 200, 40);
    EXPECT_EQ(shown.block->GetFormatCount(), formatted + 1);
    ASSERT_GT(shown.block->GetLineCount(), 0u);
    EXPECT_EQ(WideText::ToUtf8(shown.block->GetLine(0)->GetSegment(0)->text).substr(0, 4), "say ");
}
