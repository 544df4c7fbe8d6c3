// The rich edit box's measure and drawing: which weights draw bold, trimming and wrapping only from
// its style, centring at once when the width stayed, the measure it skips, the colour it draws in,
// and the font it makes living as long as the lines that use it.
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Text/Controls/RichEditBox.h"
#include "UI/Text/Layout/TextFormatter.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Layout/Border.h"

#include "TextPixels.h"

#include <string>

using N::Property;
using N::Ref;

namespace {

wxGraphicsContext* Context() { return TextMetrics::GetMeasureContext(); }

Ref<RichEditBox> MakeBox(const char* text)
{
    Ref<RichEditBox> box(new RichEditBox);
    box->SetValue(UString("FontFamily"), Ref<Property>(new Property("DejaVu Sans")).get());
    box->SetValue(UString("Text"), Ref<Property>(new Property(text)).get());
    return box;
}

// A style of the box's type with the setters given.
Ref<Style> StyleWith(std::initializer_list<std::pair<const char*, Property*>> setters)
{
    Ref<Style> style(new Style);
    style->SetValue(UString("TargetType"), GetRichEditBoxType());
    for (const auto& setter : setters)
        style->AddSetter(UString(setter.first), setter.second);
    return style;
}

std::string LineText(const TextLine* line)
{
    std::wstring text;
    for (size_t i = 0; i < line->GetSegmentCount(); ++i)
        text += line->GetSegment(i)->text;
    return WideText::ToUtf8(text);
}

bool EndsWithEllipsis(const TextLine* line)
{
    const std::string text = LineText(line);
    return text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0;
}

// The pixels darker than mid-grey: the ink of the text.
int Ink(const wxImage& image)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 384;
    return count;
}

void Measure(RichEditBox* box, double width) { box->MeasureCore(Context(), Size(width, 400), false); }

} // namespace

TEST(RichEditBox, DeclaresItsDefaults)
{
    Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName("RichEditBox")));
    auto* box = dynamic_cast<RichEditBox*>(made.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(UString("Background")), SolidColorBrush::GetWhite());
    EXPECT_EQ(box->GetValue(UString("DefaultProperty"))->GetType(), N::GetStringType());
    EXPECT_EQ(Property::ToString(box->GetValue(UString("DefaultProperty"))), "Text");
    EXPECT_EQ(Property::ToString(box->GetValue(UString("FontFamily"))), "Arial");
    EXPECT_EQ(Property::ToDouble(box->GetValue(UString("FontSize"))), 14.0);
    // The Null default reads as no value.
    const Property* text = box->GetValue(UString("Text"));
    EXPECT_TRUE(!text || text->GetType() == N::GetNullType());
    for (const char* name : { "BorderThickness", "Padding" }) {
        auto* thickness = dynamic_cast<const Thickness*>(box->GetValue(UString(name)));
        ASSERT_NE(thickness, nullptr) << name;
        EXPECT_TRUE(thickness->IsUniform()) << name;
        EXPECT_EQ(thickness->GetLeft(), std::string(name) == "Padding" ? 5.0 : 1.0) << name;
    }
}

TEST(RichEditBox, OnlyExactlyBoldDrawsBold)
{
    auto ink = [](const char* weight) {
        Ref<RichEditBox> box = MakeBox("Heavy type weighs in");
        box->SetValue(UString("FontSize"), Ref<Property>(new Property(20.0)).get());
        box->SetValue(UString("FontWeight"), GetFontWeightType()->Find(weight));
        return Ink(TextPixels::Draw(box.get(), 300, 50));
    };
    const int normal = ink("Normal");
    ASSERT_GT(normal, 0);
    EXPECT_GT(ink("Bold"), normal + normal / 5);
    for (const char* heavier : { "ExtraBold", "Black", "SemiBold" })
        EXPECT_EQ(ink(heavier), normal) << heavier;
}

TEST(RichEditBox, TrimsAndWrapsOnlyAsItsStyleSays)
{
    const char* text = "Averyveryverylongwordthatdoesnotfit and then more words after it that wrap on";
    struct Case {
        const char* name;
        bool styled; // trimming and wrapping from a style, else set on the box itself
        const char* trimming;
        bool trimmedLines; // every line wider than the box ends in the ellipsis
    };
    const Case cases[] = {
        { "style trims", true, "CharacterEllipsis", true },
        { "style clips nothing", true, "None", false },
        { "local values count for nothing", false, "CharacterEllipsis", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<RichEditBox> box = MakeBox(text);
        Ref<Style> style;
        if (c.styled) {
            style = StyleWith({ { "TextTrimming", GetTextTrimmingType()->Find(c.trimming) },
                { "TextWrapping", GetTextWrappingType()->Find("Wrap") } });
            box->SetStyle(style.get());
        } else {
            box->SetValue(UString("TextTrimming"), GetTextTrimmingType()->Find(c.trimming));
            box->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find("NoWrap"));
        }
        Measure(box.get(), 160);
        // Wrapping is never NoWrap without a style: the text runs on over several lines.
        ASSERT_GT(box->GetLineCount(), 2u);
        size_t ellipses = 0;
        for (size_t i = 0; i < box->GetLineCount(); ++i)
            ellipses += EndsWithEllipsis(box->GetLine(i));
        if (c.trimmedLines) {
            // The first two lines are too wide and trimmed though lines follow; the last fits.
            EXPECT_TRUE(EndsWithEllipsis(box->GetLine(0)));
            EXPECT_TRUE(EndsWithEllipsis(box->GetLine(1)));
            EXPECT_FALSE(EndsWithEllipsis(box->GetLine(box->GetLineCount() - 1)));
            for (size_t i = 0; i < box->GetLineCount(); ++i)
                EXPECT_LE(box->GetLine(i)->GetWidth(), 150) << i;
        } else {
            EXPECT_EQ(ellipses, 0u);
        }
    }
}

TEST(RichEditBox, ACentredBoxAlignsAtOnceWhenItsWidthStayed)
{
    // Two lines of the text, the widest unchanged: the shorter one is centred by the measure.
    Ref<RichEditBox> two = MakeBox("x");
    two->SetValue(UString("TextAlignment"), GetTextAlignmentType()->Find("Center"));
    Ref<Style> wrap = StyleWith({ { "TextWrapping", GetTextWrappingType()->Find("Wrap") } });
    two->SetStyle(wrap.get());
    two->SetValue(UString("Text"), Ref<Property>(new Property("wide wide wide wide wide short")).get());
    TextPixels::Draw(two.get(), 150, 100);
    ASSERT_EQ(two->GetLineCount(), 2u);
    const double widest = two->GetLastSize().width;
    ASSERT_GT(two->GetLine(1)->GetSegment(0)->x, 0);

    // A new text whose widest line is as wide: measured only, no arrange pass.
    two->SetValue(UString("Text"), Ref<Property>(new Property("wide wide wide wide wide tiny")).get());
    Measure(two.get(), 150);
    ASSERT_EQ(two->GetLineCount(), 2u);
    ASSERT_EQ(two->GetLastSize().width, widest);
    const double room = std::max(widest, two->GetRenderSize().width);
    EXPECT_DOUBLE_EQ(two->GetLine(1)->GetSegment(0)->x, (room - two->GetLine(1)->GetWidth()) / 2);

    // Another widest width waits for the arrange.
    two->SetValue(UString("Text"), Ref<Property>(new Property("wider wider wider wider tiny")).get());
    Measure(two.get(), 150);
    ASSERT_NE(two->GetLastSize().width, widest);
    EXPECT_EQ(two->GetLine(two->GetLineCount() - 1)->GetSegment(0)->x, 0);
    EXPECT_TRUE(two->GetStateFlags() & UIElement::kFlagArrangeInvalid);
}

TEST(RichEditBox, SkipsAMeasureOnlyJustWiderThanTheLast)
{
    Ref<RichEditBox> box = MakeBox("words that make a line");
    // One line, so a measure at the line's own width keeps it whole.
    Ref<Style> oneLine = StyleWith({ { "TextWrapping", GetTextWrappingType()->Find("NoWrap") } });
    box->SetStyle(oneLine.get());
    // Measured once as the layout measures, so the box is no longer new nor marked; then its own
    // measure alone, at the content widths given.
    Measure(box.get(), 400);
    auto measure = [&](double content) { box->MeasureOverride(Context(), Size(content, 400), false); };
    measure(400);
    const double last = box->GetLastSize().width;
    ASSERT_GT(last, 20);
    const struct {
        double width;
        bool formats;
    } steps[] = { { last + 3, false }, { last + 5, true }, { last, true }, { last - 1, true } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.width);
        measure(last);
        const uint64_t before = box->GetFormatCount();
        measure(step.width);
        EXPECT_EQ(box->GetFormatCount() - before, step.formats ? 1u : 0u);
    }
    // A new text is formatted whatever the width.
    measure(last);
    const uint64_t before = box->GetFormatCount();
    box->SetValue(UString("Text"), Ref<Property>(new Property("other")).get());
    ASSERT_TRUE(box->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    measure(last + 3);
    EXPECT_EQ(box->GetFormatCount() - before, 1u);
}

TEST(RichEditBox, TextReplacesChildrenAndNoTextIsEmpty)
{
    Ref<RichEditBox> box = MakeBox("some");
    box->SetValue(UString("Children"), Ref<RichEditBox>(new RichEditBox).get());
    box->SetValue(UString("Text"), Ref<Property>(new Property("other")).get());
    const Property* children = box->GetValue(UString("Children"));
    EXPECT_TRUE(!children || children->GetType() == N::GetNullType());
    Measure(box.get(), 300);
    EXPECT_EQ(LineText(box->GetLine(0)), "other");

    // Back to the Null default: one empty line, not the word "Null".
    box->SetValue(UString("Text"), N::GetNull());
    Measure(box.get(), 300);
    ASSERT_EQ(box->GetLineCount(), 1u);
    EXPECT_EQ(LineText(box->GetLine(0)), "");
}

TEST(RichEditBox, DrawsInItsForegroundElseItsParentsElseBlack)
{
    struct Case {
        const char* name;
        bool own, parent;
        unsigned char red, green, blue; // the colour of the darkest ink
    };
    const Case cases[] = {
        { "own", true, true, 0, 0, 255 },
        { "parent's", false, true, 255, 0, 0 },
        { "black", false, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Border> parent(new Border);
        Ref<RichEditBox> box = MakeBox("MMMM");
        box->SetValue(UString("FontSize"), Ref<Property>(new Property(30.0)).get());
        if (c.own)
            box->SetValue(UString("Foreground"), Ref<SolidColorBrush>(new SolidColorBrush(0, 0, 255, 255)).get());
        if (c.parent)
            parent->SetValue(UString("Foreground"), Ref<SolidColorBrush>(new SolidColorBrush(255, 0, 0, 255)).get());
        parent->SetValue(UString("Child"), box.get());
        const wxImage image = TextPixels::Draw(parent.get(), 200, 60);
        // The pixel furthest from white is inside a stroke of the text.
        int bestX = 0, bestY = 0, best = 3 * 255;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const int sum = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
                if (sum < best)
                    best = sum, bestX = x, bestY = y;
            }
        EXPECT_EQ(image.GetRed(bestX, bestY), c.red);
        EXPECT_EQ(image.GetGreen(bestX, bestY), c.green);
        EXPECT_EQ(image.GetBlue(bestX, bestY), c.blue);
    }
}

TEST(RichEditBox, TheFontOutlivesTheMeasureThatMadeIt)
{
    // Measured, measured again at another width, then drawn: the lines' font is the box's, made
    // anew by the second measure and alive while its lines draw (the sanitizer watches).
    Ref<RichEditBox> box = MakeBox("a text that wraps over more than one line in a narrow box");
    Ref<Style> wrap = StyleWith({ { "TextWrapping", GetTextWrappingType()->Find("Wrap") } });
    box->SetStyle(wrap.get());
    Measure(box.get(), 400);
    wxGraphicsFont* first = box->GetFont();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(box->GetLine(0)->GetSegment(0)->font, first);
    Measure(box.get(), 120);
    ASSERT_GT(box->GetLineCount(), 1u);
    EXPECT_EQ(box->GetLine(0)->GetSegment(0)->font, box->GetFont());
    // Later lines draw in the font the lines before them left in the context.
    EXPECT_EQ(box->GetLine(1)->GetSegment(0)->font, nullptr);
    const wxImage image = TextPixels::PaintImage(300, 200, *wxWHITE, [&](wxGraphicsContext* gc) {
        box->ArrangeCore(HRect(0, 0, 130, 200));
        box->Render(gc, HRect(0, 0, 300, 200));
    });
    EXPECT_GT(Ink(image), 0);
}
