// The text source over a tree of inlines: which leaves become runs, positions, and the fonts,
// backgrounds and borders looked up along the ancestors.
#include "ObjectModel/Values/Geometry.h"
#include "UI/Text/Layout/TextSource.h"

#include "TextLayoutFixture.h"

#include <memory>

using namespace TextLayout;
using N::Property;
using N::Ref;

namespace {

struct Source {
    // Only the paragraph's children are handed over. The owner stands apart from them and answers
    // for properties that the tree does not set.
    explicit Source(N::Element* owner, N::Element* paragraph)
        : source(GenericTextSource::Create(owner, paragraph->GetChildren(true), nullptr))
    {
    }
    std::unique_ptr<GenericTextSource> source;
};

std::string Utf8(std::wstring_view text) { return WideText::ToUtf8(text); }

} // namespace

TEST(TextSourceRuns, LeavesBecomeRunsAndSkippedOnesTakeNoPositions)
{
    Ref<N::Element> owner = MakeOwner();
    Ref<Paragraph> paragraph(new Paragraph);
    AddRun(paragraph.get(), "ab");
    // This tag and text value make GetTextRun pass over the run.
    SetText(AddRun(paragraph.get(), "hidden"), "Tag", "Comment");
    AddRun(paragraph.get(), "");
    Span* span = Add(paragraph.get(), new Span);
    // The é is two bytes in UTF-8 but one character, so this run takes two positions, not three.
    AddRun(span, "c\xC3\xA9");
    Add(paragraph.get(), new LineBreak);
    Add(paragraph.get(), new ImageElement);
    Add(paragraph.get(), new Hyperlink); // an empty span is a leaf without text
    AddRun(paragraph.get(), "z");
    Source s(owner.get(), paragraph.get());

    struct Step {
        int position;
        uint32_t kind;
        const char* text;
        int length;
    };
    // "ab" takes positions 0 and 1 and "cé" 2 and 3; the break, the image and the empty hyperlink
    // take one each, as a single space; "z" is at 7, which leaves the end at 8. Asking at 1,
    // inside "ab", gives the rest of that run.
    const Step steps[] = {
        { 0, kTextRunText, "ab", 2 },
        { 1, kTextRunText, "b", 1 },
        { 2, kTextRunText, "c\xC3\xA9", 2 }, // the comment and the empty run take nothing
        { 4, kTextRunLineBreak, " ", 1 },
        { 5, kTextRunImage, " ", 1 },
        { 6, kTextRunText, " ", 1 },
        { 7, kTextRunText, "z", 1 },
        { 8, kTextRunEnd, "", 0 },
    };
    // The positions must rise from step to step, because the source walks forward from its current
    // run and does not search for a position.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position);
        TextRun* run = s.source->GetTextRun(step.position);
        EXPECT_EQ(run->GetKind(), step.kind);
        EXPECT_EQ(Utf8(run->GetText()), step.text);
        EXPECT_EQ(run->GetLength(), step.length);
    }
}

TEST(TextSourceRuns, EdgesOfTheWalk)
{
    Ref<N::Element> owner = MakeOwner();
    {
        Ref<Paragraph> empty(new Paragraph);
        Source s(owner.get(), empty.get());
        TextRun* run = s.source->GetTextRun(0);
        EXPECT_EQ(run->GetKind(), kTextRunEnd);
        EXPECT_TRUE(run->GetText().empty());
    }
    {
        // A far position advances one run only, at offset 0.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "one");
        AddRun(paragraph.get(), "two");
        AddRun(paragraph.get(), "three");
        Source s(owner.get(), paragraph.get());
        // Makes "one" the current run, so that the far request below has a run to step on from.
        s.source->GetTextRun(0);
        TextRun* run = s.source->GetTextRun(100);
        EXPECT_EQ(Utf8(run->GetText()), "two");
        // A continuing run has no font of its own.
        EXPECT_EQ(s.source->GetTextRun(4)->GetFont(Context()), nullptr);
        // "two" covers positions 3 to 5, so 4 falls inside it, while 6 is the first position of
        // "three" and starts a run with a font.
        EXPECT_NE(s.source->GetTextRun(6)->GetFont(Context()), nullptr);
    }
    {
        // Trailing empty runs: the run after the text is empty and keeps its kind, then the end.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "ab");
        AddRun(paragraph.get(), "");
        AddRun(paragraph.get(), "");
        Source s(owner.get(), paragraph.get());
        s.source->GetTextRun(0);
        // An empty run between texts gives way to the next text, but here none follows. Both empty
        // runs together yield one empty text run, so a caller must know the end by its kind and
        // not by empty text.
        TextRun* past = s.source->GetTextRun(2);
        EXPECT_EQ(past->GetKind(), kTextRunText);
        EXPECT_TRUE(past->GetText().empty());
        EXPECT_EQ(s.source->GetTextRun(3)->GetKind(), kTextRunEnd);
    }
    {
        // A peek sees the next leaf unfiltered; consuming it filters it.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "a");
        SetText(AddRun(paragraph.get(), "note"), "Tag", "Comment");
        Add(paragraph.get(), new LineBreak);
        Source s(owner.get(), paragraph.get());
        s.source->GetTextRun(0);
        TextRun* peek = s.source->PeekNextRun();
        EXPECT_EQ(peek->GetKind(), kTextRunText);
        EXPECT_EQ(Utf8(peek->GetText()), "note");
        // "a" fills position 0 and the note takes none, so the break is at 1. The kind seen by a
        // peek is therefore not always the kind that the next request returns.
        EXPECT_EQ(s.source->GetTextRun(1)->GetKind(), kTextRunLineBreak);
    }
}

TEST(TextSourceFonts, SizesWeightsStylesAndUnderline)
{
    struct Case {
        const char* name;
        Property* size; // on the run; null: none
        double parentSize; // on a span around the run; 0: no span
        const char* weight; // on the run; null: the owner's Normal
        double expectedSize;
        uint32_t expectedFlags;
    };
    // A relative size without a parent size counts from 16: 150% gives 24 and 2em gives 32. Points
    // are scaled by 96/72, so 12pt is 16, but millimetres keep their number. A size of 0 counts as
    // not set and ends at the default of 14. Of the named weights here, only ExtraBold gives the
    // bold flag and only Light the light one; the Semi weights give neither.
    const Case cases[] = {
        { "150% of 20", new QualifiedDouble(QualifiedDouble::kPercent, 150), 20, nullptr, 30, 0 },
        { "150% without a parent size", new QualifiedDouble(QualifiedDouble::kPercent, 150), 0, nullptr, 24, 0 },
        { "2em", new QualifiedDouble(QualifiedDouble::kEm, 2), 0, nullptr, 32, 0 },
        { "12pt", new QualifiedDouble(QualifiedDouble::kPt, 12), 0, nullptr, 16, 0 },
        { "10mm as written", new QualifiedDouble(QualifiedDouble::kMm, 10), 0, nullptr, 10, 0 },
        { "0", new Property(0.0), 0, nullptr, 14, 0 },
        { "parent's plain size", nullptr, 20, nullptr, 20, 0 },
        { "SemiBold", new Property(18.0), 0, "SemiBold", 18, 0 },
        { "SemiLight", new Property(18.0), 0, "SemiLight", 18, 0 },
        { "ExtraBold", new Property(18.0), 0, "ExtraBold", 18, FontCache::kBold },
        { "Light", new Property(18.0), 0, "Light", 18, FontCache::kLight },
    };
    // No size on the owner, so a size that is not found reaches no parent.
    Ref<N::Element> owner = MakeOwner(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds bare pointers, and this Ref takes over the one for this case, so an
        // entry serves for one pass only.
        Ref<Property> size(c.size);
        Ref<Paragraph> paragraph(new Paragraph);
        N::Element* holder = paragraph.get();
        // The size goes on a span around the run, so finding it means climbing from the run to its
        // ancestors.
        if (c.parentSize > 0) {
            holder = Add(paragraph.get(), new Span);
            Set(holder, "FontSize", Property(c.parentSize));
        }
        ::Run* run = AddRun(holder, "x");
        if (size)
            run->SetValue(UString("FontSize"), size.get());
        if (c.weight)
            run->SetValue(UString("FontWeight"), GetFontWeightType()->Find(c.weight));
        Source s(owner.get(), paragraph.get());
        wxGraphicsFont* font = s.source->GetTextRun(0)->GetFont(Context());
        // The pointers are compared, not the fonts' properties: both sides must get the very same
        // font object for equal size, flags and colour.
        EXPECT_EQ(font, Font(c.expectedSize, c.expectedFlags));
    }

    // Bold, Italic and Underline give their flags; a missing weight reads as light.
    Ref<Paragraph> paragraph(new Paragraph);
    // Each run is one character long, so the three lie at positions 0, 1 and 2. The flags come
    // from the element around the run, as nothing is set on the run itself.
    AddRun(Add(paragraph.get(), new Bold), "b");
    AddRun(Add(paragraph.get(), new Italic), "i");
    AddRun(Add(paragraph.get(), new Underline), "u");
    Source s(owner.get(), paragraph.get());
    EXPECT_EQ(s.source->GetTextRun(0)->GetFont(Context()), Font(14, FontCache::kBold));
    EXPECT_EQ(s.source->GetTextRun(1)->GetFont(Context()), Font(14, FontCache::kItalic));
    EXPECT_EQ(s.source->GetTextRun(2)->GetFont(Context()), Font(14, FontCache::kUnderline));
    // This owner is built by hand to leave out FontWeight. It has no FontSize either, and the size
    // still comes out as 14.
    Ref<N::Element> weightless(new N::Element(UString("owner")));
    SetText(weightless.get(), "FontFamily", kFamily);
    weightless->SetValue(UString("Foreground"), SolidColorBrush::GetBlack());
    Ref<Paragraph> plain(new Paragraph);
    AddRun(plain.get(), "p");
    Source light(weightless.get(), plain.get());
    EXPECT_EQ(light.source->GetTextRun(0)->GetFont(Context()), Font(14, FontCache::kLight));
}

TEST(TextSourceFonts, TheColourComesFromTheTreeThenTheOwner)
{
    Ref<N::Element> owner = MakeOwner();
    owner->SetValue(UString("Foreground"), Ref<Property>(new SolidColorBrush(0, 0, 200, 255)).get());
    Ref<Paragraph> paragraph(new Paragraph);
    ::Run* red = AddRun(paragraph.get(), "r");
    // The run's own brush wins over the owner's. The next run sets none, and neither does the
    // paragraph, so the owner's blue reaches it.
    red->SetValue(UString("Foreground"), Ref<Property>(new SolidColorBrush(200, 0, 0, 255)).get());
    AddRun(paragraph.get(), "o");
    Source s(owner.get(), paragraph.get());
    // The colour is part of what picks a font, so two runs alike in size and flags still get
    // different font objects.
    EXPECT_EQ(s.source->GetTextRun(0)->GetFont(Context()), Font(14, 0, wxColour(200, 0, 0)));
    EXPECT_EQ(s.source->GetTextRun(1)->GetFont(Context()), Font(14, 0, wxColour(0, 0, 200)));
}

TEST(TextSourceDecorations, BordersAndBackgrounds)
{
    Ref<N::Element> owner = MakeOwner();
    struct Case {
        const char* name;
        Thickness thickness;
        bool pen;
        uint32_t sides;
    };
    // Four equal sides that are thick enough give a pen and a mask of 0, while unequal ones name
    // their sides: a top of 2 sets the bit of value 2. As the mask is also 0 without a pen, the
    // pen has to be tested first. Unequal sides of 0.5 and 0.3 are too thin to give a pen.
    const Case cases[] = {
        { "uniform 0.1", Thickness(0.1), false, 0 },
        { "uniform 1", Thickness(1), true, 0 },
        { "top only", Thickness(0, 2, 0, 0), true, 2 },
        { "sides of 0.5 and less", Thickness(0.5, 0.3, 0, 0), false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Paragraph> paragraph(new Paragraph);
        Span* span = Add(paragraph.get(), new Span);
        span->SetValue(UString("BorderThickness"), &c.thickness);
        AddRun(span, "x");
        Source s(owner.get(), paragraph.get());
        uint32_t sides = 0;
        // The caller owns the pen, as it does the brushes below, and must delete it; the fonts
        // above are only borrowed.
        std::unique_ptr<wxGraphicsPen> pen(s.source->GetTextRun(0)->GetBorderPen(Context(), &sides));
        EXPECT_EQ(pen != nullptr, c.pen);
        EXPECT_EQ(sides, c.sides);
    }

    // A paragraph's background does not reach its runs; a span's does.
    Ref<Paragraph> paragraph(new Paragraph);
    paragraph->SetValue(UString("Background"), SolidColorBrush::GetBlack());
    AddRun(paragraph.get(), "p");
    Span* span = Add(paragraph.get(), new Span);
    span->SetValue(UString("Background"), SolidColorBrush::GetBlack());
    AddRun(span, "s");
    Source s(owner.get(), paragraph.get());
    // "p" has just the paragraph above it, so the lookup along its ancestors must end without a
    // brush and give null.
    std::unique_ptr<wxGraphicsBrush> none(s.source->GetTextRun(0)->GetBackgroundBrush(Context()));
    EXPECT_EQ(none, nullptr);
    // "s" is at position 1 and finds the brush on its span before the paragraph matters.
    std::unique_ptr<wxGraphicsBrush> some(s.source->GetTextRun(1)->GetBackgroundBrush(Context()));
    EXPECT_NE(some, nullptr);
}
