// The text block's measure (reuse of its lines, wrapping and trimming in a height, fonts), its
// alignment and its hit tests, in DejaVu Sans.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextPointer.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Selection/CaretElement.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <gtest/gtest.h>
#include <wx/graphics.h>

#include <cmath>
#include <string>

using N::Property;
using N::Ref;

namespace {

// Tests and blocks share this measuring context, so a font looked up here and one chosen by a
// block can be compared by pointer.
wxGraphicsContext* Context() { return TextMetrics::GetMeasureContext(); }

// The family, size and colour set here are the ones NaturalHeight and the font weight test look up
// again, so they have to change together. The defaults wrap and trim; a test that needs the whole
// text on one line passes "NoWrap" and "None".
Ref<TextBlock> MakeBlock(const char* text, const char* wrapping = "Wrap", const char* trimming = "CharacterEllipsis")
{
    Ref<TextBlock> block(new TextBlock);
    block->SetValue(UString("FontFamily"), Ref<Property>(new Property("DejaVu Sans")).get());
    block->SetValue(UString("FontSize"), Ref<Property>(new Property(14.0)).get());
    block->SetValue(UString("Foreground"), SolidColorBrush::GetBlack());
    block->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find(wrapping));
    block->SetValue(UString("TextTrimming"), GetTextTrimmingType()->Find(trimming));
    block->SetValue(UString("Text"), Ref<Property>(new Property(text)).get());
    return block;
}

// Runs the whole layout, which the alignment and hit tests need, while tests interested only in
// the lines call MeasureOverride directly. Sizes are cut to whole pixels by the int casts, so
// 200.7 lays out as 200.
void Layout(TextBlock* block, double width, double height = 1000)
{
    FrameworkElement::UpdateLayout(block, Context(), wxRect(0, 0, int(width), int(height)), false);
}

// Joins the segments before converting, so a line compares as one string however many segments it
// was split into. A line without segments gives an empty string.
std::string LineText(const TextLine* line)
{
    std::wstring text;
    for (size_t i = 0; i < line->GetSegmentCount(); ++i)
        text += line->GetSegment(i)->text;
    return WideText::ToUtf8(text);
}

double NaturalHeight()
{
    // GetAscent takes no font argument and measures with the one set in the context, so the font
    // has to be set first.
    Context()->SetFont(*FontCache::GetFont(Context(), UString("DejaVu Sans"), 0, *wxBLACK, 14));
    double ascent = 0, descent = 0;
    TextMetrics::GetAscent(Context(), &ascent, &descent, nullptr);
    return ascent + descent;
}

} // namespace

TEST(TextBlockMeasure, ANarrowWideningReusesTheLines)
{
    // Measured as the layout measures, so the block is no longer new nor marked.
    auto measure = [](TextBlock* block, double width) { block->MeasureCore(Context(), Size(width, 100), false); };
    Ref<TextBlock> block = MakeBlock("words that make a line of some width", "NoWrap", "None");
    measure(block.get(), 400);
    // The last size is the width the text took, not the 400 it was offered, and the steps below
    // are relative to it.
    const double last = block->GetLastSize().width;
    // Lines are reused only after a last width above 20, so a shorter text would make the first
    // step fail for another reason.
    ASSERT_GT(last, 20);
    struct Step {
        double width;
        bool formats;
    };
    // Reuse is a narrow window just above the last width. With a last width of 250, 253 keeps the
    // lines, while 255, 249 and even 250 itself format again.
    const Step steps[] = { { last + 3, false }, { last + 5, true }, { last, true }, { last - 1, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width);
        // Measured once at the last width first, so each step starts from the same lines.
        measure(block.get(), last);
        // Read after the priming measure, whose own formatting must not count towards the step.
        const uint64_t before = block->GetFormatCount();
        measure(block.get(), step.width);
        EXPECT_EQ(block->GetFormatCount() - before, step.formats ? 1u : 0u);
    }
    // After a last width of 20 or less any width formats again.
    Ref<TextBlock> small = MakeBlock("ab", "NoWrap", "None");
    measure(small.get(), 400);
    ASSERT_LE(small->GetLastSize().width, 20);
    const uint64_t before = small->GetFormatCount();
    // Two more is less than the three that kept the lines of the wider block, so the extra format
    // here comes from the limit of 20.
    measure(small.get(), small->GetLastSize().width + 2);
    EXPECT_EQ(small->GetFormatCount() - before, 1u);
}

TEST(TextBlockMeasure, WrappingAndTrimmingInAHeight)
{
    const double h = NaturalHeight();
    const char* text = "one two three four five six seven eight nine ten eleven twelve";
    {
        // Wrap in a height of two lines: the second is the last that fits and is trimmed.
        Ref<TextBlock> block = MakeBlock(text);
        // Two lines need 2h and a third would need 3h, so the extra 1 absorbs rounding without
        // letting a third line in.
        block->MeasureOverride(Context(), Size(90, 2 * h + 1), false);
        ASSERT_EQ(block->GetLineCount(), 2u);
        const std::string second = LineText(block->GetLine(1));
        // The trimming mark is three separate dots, not the single ellipsis character.
        EXPECT_EQ(second.substr(second.size() - 3), "...");
        EXPECT_EQ(LineText(block->GetLine(0)).find("..."), std::string::npos);
    }
    {
        // The same text and size, but without wrapping or trimming: neither the width of 90 nor
        // the height may break or cut the line.
        Ref<TextBlock> block = MakeBlock(text, "NoWrap", "None");
        block->MeasureOverride(Context(), Size(90, 2 * h + 1), false);
        ASSERT_EQ(block->GetLineCount(), 1u);
        EXPECT_EQ(LineText(block->GetLine(0)), text);
    }
}

TEST(TextBlockMeasure, FontWeightsByTheirSharedValues)
{
    struct Case {
        const char* weight;
        uint32_t flags;
    };
    // DemiBold and ExtraBold are expected to give the regular font, flags 0, even though SemiBold
    // and Bold have flags of their own.
    const Case cases[] = { { "SemiBold", FontCache::kSemiBold }, { "DemiBold", 0 }, { "ExtraBold", 0 },
        { "Bold", FontCache::kBold }, { "Medium", FontCache::kMedium }, { "Light", FontCache::kLight } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        Ref<TextBlock> block = MakeBlock("weight", "NoWrap", "None");
        block->SetValue(UString("FontWeight"), GetFontWeightType()->Find(c.weight));
        block->MeasureOverride(Context(), Size(400, 100), false);
        ASSERT_EQ(block->GetLineCount(), 1u);
        // Compares pointers, which relies on the cache handing out the same font for equal family,
        // flags, colour and size. Black matches the Foreground set by MakeBlock.
        EXPECT_EQ(block->GetLine(0)->GetSegment(0)->font,
            FontCache::GetFont(Context(), UString("DejaVu Sans"), c.flags, *wxBLACK, 14));
    }
}

TEST(TextBlockContent, TextReplacesInlinesAndGetTextJoinsRuns)
{
    Ref<TextBlock> block = MakeBlock("");
    Ref<N::Collection> inlines(new N::Collection);
    // The blanks before "one" and after "three" are dropped, the one between the runs stays, and
    // the LineBreak becomes a newline in GetText and a second line in the layout.
    inlines->Add(Ref<Property>(new ::Run(UString("  one"))).get());
    inlines->Add(Ref<Property>(new ::Run(UString(" two"))).get());
    inlines->Add(Ref<Property>(new LineBreak).get());
    inlines->Add(Ref<Property>(new ::Run(UString("three  "))).get());
    block->SetValue(UString("Inlines"), inlines.get());
    block->MeasureOverride(Context(), Size(400, 100), false);
    EXPECT_EQ(std::string(block->GetText().c_str()), "one two\nthree");
    ASSERT_EQ(block->GetLineCount(), 2u);

    Ref<TextBlock> replaced = MakeBlock("");
    replaced->SetValue(UString("Inlines"), inlines.get());
    // Has to follow the Inlines: setting Text removes their local value, so the block shows only
    // the plain text.
    replaced->SetValue(UString("Text"), Ref<Property>(new Property("plain")).get());
    EXPECT_EQ(replaced->GetLocalValue(nullptr, UString("Inlines")), nullptr);
    replaced->MeasureOverride(Context(), Size(400, 100), false);
    ASSERT_EQ(replaced->GetLineCount(), 1u);
    EXPECT_EQ(LineText(replaced->GetLine(0)), "plain");
}

TEST(TextBlockHitTests, AlignmentPositionsAndCaret)
{
    {
        // Unmeasured: the default caret rectangle.
        Ref<TextBlock> block = MakeBlock("abc");
        HRect rect;
        // Without lines the call returns false but still fills the rectangle, and it accepts a
        // null position.
        EXPECT_FALSE(block->GetRectFromPosition(nullptr, rect, false));
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 1);
        EXPECT_EQ(rect.width, 1);
        EXPECT_EQ(rect.height, 15);
    }
    struct Case {
        const char* alignment;
        double shift; // of the free space
    };
    // Justify leaves a single line where Left does, at 0.
    const Case cases[] = { { "Center", 0.5 }, { "Right", 1.0 }, { "Justify", 0 }, { "Left", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Ref<TextBlock> block = MakeBlock("abc", "NoWrap", "None");
        block->SetValue(UString("TextAlignment"), GetTextAlignmentType()->Find(c.alignment));
        Layout(block.get(), 200);
        ASSERT_EQ(block->GetLineCount(), 1u);
        TextLine* line = block->GetLine(0);
        const double expected = c.shift * (200 - line->GetWidth());
        EXPECT_EQ(line->GetSegment(0)->x, expected);
        if (expected > 0) {
            // A second call with a larger width must not shift the segment again. Left and Justify
            // expect 0 and skip this check.
            line->ApplyAlignment(2, 300); // aligned once only
            EXPECT_EQ(line->GetSegment(0)->x, expected);
        }
    }

    Ref<TextBlock> block = MakeBlock("abc", "NoWrap", "None");
    block->SetValue(UString("TextAlignment"), GetTextAlignmentType()->Find("Center"));
    Layout(block.get(), 200);
    TextLine* line = block->GetLine(0);
    const double x0 = line->GetSegment(0)->x;
    std::vector<double> edges;
    Context()->SetFont(*line->GetSegment(0)->font);
    // Edges are measured from the segment's start with the context's current font, hence the
    // SetFont before this and the x0 added below.
    TextMetrics::GetCharacterEdges(Context(), L"abc", edges);
    const double middle = x0 + edges[0] / 2;
    struct Hit {
        double x;
        int offset;
    };
    // The caret goes to the nearer side of a character. If "a" starts at 88 and is 8 wide, its
    // middle is 92: 91 gives offset 0 and 93 gives offset 1. The points at 0 and 199 lie beside
    // the centred text and still resolve to its two ends.
    const Hit hits[] = { { 0, 0 }, { middle - 1, 0 }, { middle + 1, 1 }, { 199, 3 } };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.x);
        Ref<TextPointer> at = block->GetPositionFromPoint(Point(hit.x, 5), true);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->GetOffset(), hit.offset);
    }
    // The caret after the last character: no width, at the end of the segment.
    Ref<TextPointer> end(new TextPointer(nullptr, nullptr, 3, LogicalDirection::Forward));
    HRect rect;
    ASSERT_TRUE(block->GetRectFromPosition(end.get(), rect, false));
    EXPECT_EQ(rect.width, 0);
    EXPECT_NEAR(rect.x, x0 + line->GetWidth(), 1.0);
}

TEST(TextBlockCaret, ASelectionOwnedByABlockPlacesItsCaretThere)
{
    Ref<Paragraph> paragraph(new Paragraph);
    paragraph->AddChild(new ::Run(UString("hello world")));
    Ref<TextPointer> start(new TextPointer(nullptr, paragraph.get(), 0, LogicalDirection::Forward));
    // No Text is set on this block; it formats the paragraph the start pointer lies in.
    Ref<TextBlock> block(new TextBlock(start.get(), nullptr));
    block->SetValue(UString("FontFamily"), Ref<Property>(new Property("DejaVu Sans")).get());
    // The layout must come before the caret update, because a block without lines has only the
    // default rectangle to offer.
    Layout(block.get(), 300);
    ASSERT_EQ(block->GetLineCount(), 1u);

    Ref<TextSelection> selection(new TextSelection(block.get()));
    Ref<TextPointer> at = start->GetPositionAtOffset(3, LogicalDirection::Forward);
    ASSERT_TRUE(at);
    selection->Select(at.get());
    // This only queues the update; the caret is placed when the dispatcher runs its high priority
    // work on the next line.
    selection->ScheduleCaretUpdate();
    Dispatcher::Get()->ProcessHighPriority();
    CaretElement* caret = selection->GetCaret();
    ASSERT_TRUE(caret);
    HRect expected;
    ASSERT_TRUE(block->GetRectFromPosition(at.get(), expected, false));
    EXPECT_TRUE(caret->IsShown());
    EXPECT_EQ(caret->GetOffsetX(), expected.x);
    EXPECT_EQ(caret->GetOffsetY(), expected.y);
    EXPECT_EQ(caret->GetCaretHeight(), expected.height);
    // Offset 3 lies to the right of the line's start, so a positive x rules out the default
    // rectangle, whose x is 0.
    EXPECT_GT(expected.x, 0);
    caret->Detach();
}
