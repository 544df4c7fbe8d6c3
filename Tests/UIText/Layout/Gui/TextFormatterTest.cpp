// Lines formed from plain text and from inline content: wrapping, the ellipses, baselines of
// mixed fonts, line breaks and long words.
#include "ObjectModel/Values/Enum.h"
#include "UI/Text/Layout/TextFormatter.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextSource.h"

#include "TextLayoutFixture.h"

#include <memory>
#include <vector>

using namespace TextLayout;
using N::Property;
using N::Ref;

namespace {

constexpr int kWrap = 2;
constexpr int kNoWrap = 1;
enum { kNone = 0, kCharacterEllipsis = 1, kWordEllipsis = 2, kClip = 3, kPathEllipsis = 4 };

// The lines a caller gets (at most maxLines: a NoWrap caller takes one).
std::vector<Ref<TextLine>> PlainLines(const std::wstring& text, double width, int wrapping, int trimming,
    double availableHeight = 1000, size_t maxLines = 1000)
{
    wxGraphicsFont* font = Font(14);
    TextFormatter formatter(nullptr, false, 0);
    std::vector<Ref<TextLine>> lines;
    int position = 0;
    while (Ref<TextLine> line = formatter.FormatPlainLine(
               Context(), text, &position, font, wrapping, trimming, width, availableHeight - formatter.GetY())) {
        lines.push_back(line);
        if (lines.size() >= maxLines)
            break;
    }
    return lines;
}

std::vector<Ref<TextLine>> InlineLines(N::Element* owner, Paragraph* paragraph, double width)
{
    std::unique_ptr<GenericTextSource> source(
        GenericTextSource::Create(owner, paragraph->GetChildren(true), nullptr));
    TextFormatter formatter(nullptr, false, 0);
    std::vector<Ref<TextLine>> lines;
    int position = 0;
    while (Ref<TextLine> line = formatter.FormatLine(Context(), source.get(), &position, width)) {
        lines.push_back(line);
        if (lines.size() > 1000)
            break;
    }
    return lines;
}

std::string LineText(const TextLine* line)
{
    std::wstring text;
    for (size_t i = 0; i < line->GetSegmentCount(); ++i)
        text += line->GetSegment(i)->text;
    return WideText::ToUtf8(text);
}

} // namespace

TEST(PlainLines, WrapNoWrapAndEllipses)
{
    wxGraphicsFont* font = Font(14);
    const std::wstring letters = L"abcdefghijklmnopqrst";
    {
        // Twenty letters without a break, wider than the width: two a line.
        const auto lines = PlainLines(letters, Width(font, L"abc") + 1, kWrap, kNone);
        ASSERT_EQ(lines.size(), 10u);
        for (const auto& line : lines)
            EXPECT_EQ(LineText(line.get()).size(), 2u);
    }
    {
        // NoWrap without trimming: one line up to 2000 wide, whatever the width.
        std::wstring words;
        while (Width(font, words) < 1800)
            words += L"word ";
        const auto lines = PlainLines(words, 100, kNoWrap, kNone);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(LineText(lines[0].get()), WideText::ToUtf8(words));
        EXPECT_EQ(lines[0]->GetWidth(), Width(font, words));
    }
    {
        // A fitting candidate is taken whole, at most 4 x width / natural height characters.
        const auto lines = PlainLines(L"a b c d e f g h i j k l m n o p", 30, kWrap, kNone);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(LineText(lines[0].get()).size(), size_t(4 * 30 / lines[0]->GetHeight()));
    }

    const double ellipsis = Width(font, L"...");
    struct Case {
        const char* name;
        std::wstring text;
        double width;
        int trimming;
        const char* shown;
    };
    const Case cases[] = {
        { "word ellipsis, two words", L"alpha beta gamma", Width(font, L"alpha beta ...") + 1, kWordEllipsis,
            "alpha beta ..." },
        { "word ellipsis, one word", L"alpha beta gamma", Width(font, L"alpha be..."), kWordEllipsis, "alpha ..." },
        { "character ellipsis", L"abcdefghij", Width(font, L"abcd...") + 1, kCharacterEllipsis, "abcd..." },
        { "down to one character", L"abcdefghij", 3, kCharacterEllipsis, "a..." },
        { "path ellipsis under Clip", L"/home/someone/projects/radio/sessions/interview.qsn",
            Width(font, L"/home/.../radio/sessions/interview.qsn") + 1, kClip, "/home/.../radio/sessions/interview.qsn" },
        { "path ellipsis, narrower", L"/home/someone/projects/radio/sessions/interview.qsn",
            Width(font, L"/home/.../radio/sessions/interview.qsn") - 1, kClip, "/.../sessions/interview.qsn" },
        { "PathEllipsis trims nothing", L"/home/someone/projects/radio/sessions/interview.qsn", 120, kPathEllipsis,
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = PlainLines(c.text, c.width, kNoWrap, c.trimming, 1000, 1);
        ASSERT_EQ(lines.size(), 1u);
        if (c.shown) {
            EXPECT_EQ(LineText(lines[0].get()), c.shown);
            if (std::string(c.shown) == "a...")
                EXPECT_EQ(lines[0]->GetWidth(), ellipsis);
            else
                EXPECT_LT(lines[0]->GetWidth(), c.width);
        } else {
            // The candidate as it is, too wide, without an ellipsis.
            const std::string shown = LineText(lines[0].get());
            EXPECT_EQ(WideText::ToUtf8(c.text).rfind(shown, 0), 0u);
            EXPECT_EQ(shown.find("..."), std::string::npos);
            EXPECT_GT(lines[0]->GetWidth(), c.width);
        }
    }

    // Only the line that may be the last to fit is trimmed.
    const auto lines = PlainLines(L"one two three four five six seven", Width(font, L"one two") + 2, kWrap,
        kCharacterEllipsis, 2 * 17 + 1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(LineText(lines[0].get()).find("..."), std::string::npos);
    EXPECT_NE(LineText(lines[1].get()).find("..."), std::string::npos);

    // An empty text still makes one empty line, then none.
    const auto empty = PlainLines(L"", 100, kWrap, kNone);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0]->GetSegmentCount(), 1u);
    EXPECT_EQ(empty[0]->GetWidth(), 0);
}

TEST(InlineLines, PlacementOfRunsOnALine)
{
    Ref<N::Element> owner = MakeOwner();
    wxGraphicsFont* font = Font(14);
    {
        // A Bold carrying a baseline alignment starts 1.0 after the run before.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "ab");
        Bold* bold = Add(paragraph.get(), new Bold);
        bold->SetValue(UString("BaselineAlignment"), static_cast<N::EnumTypeImpl*>(GetBaselineAlignmentType())->Find("Baseline"));
        AddRun(bold, "cd");
        const auto lines = InlineLines(owner.get(), paragraph.get(), 500);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0]->GetSegmentCount(), 2u);
        EXPECT_EQ(lines[0]->GetSegment(1)->x, std::ceil(Width(font, L"ab") + 1.0));
        EXPECT_EQ(lines[0]->GetSegment(1)->start, 2u);
    }
    {
        // A taller run lowers the earlier segments of its own line only.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "first");
        Add(paragraph.get(), new LineBreak);
        AddRun(paragraph.get(), "small ");
        Set(AddRun(paragraph.get(), "BIG"), "FontSize", Property(40.0));
        const auto lines = InlineLines(owner.get(), paragraph.get(), 500);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->GetSegment(0)->y, 0);
        const TextLine* second = lines[1].get();
        ASSERT_EQ(second->GetSegmentCount(), 2u);
        const double top = second->GetOffsetY();
        EXPECT_EQ(top, lines[0]->GetHeight());
        EXPECT_EQ(second->GetSegment(1)->y, top);
        // The baselines agree: the small run sits lower by the ascents' difference.
        double smallAscent = 0, bigAscent = 0;
        Context()->SetFont(*font);
        TextMetrics::GetAscent(Context(), &smallAscent, nullptr, nullptr);
        Context()->SetFont(*Font(40));
        TextMetrics::GetAscent(Context(), &bigAscent, nullptr, nullptr);
        EXPECT_EQ(second->GetSegment(0)->y, top + bigAscent - smallAscent);
        EXPECT_EQ(second->GetAscent(), bigAscent);
    }
    {
        // A line of 400 runs keeps all its segments.
        Ref<Paragraph> paragraph(new Paragraph);
        for (int i = 0; i < 400; ++i)
            AddRun(paragraph.get(), "w");
        const auto lines = InlineLines(owner.get(), paragraph.get(), 100000);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->GetSegmentCount(), 400u);
    }
}

TEST(InlineLines, BreaksBetweenAndInsideRuns)
{
    Ref<N::Element> owner = MakeOwner();
    wxGraphicsFont* font = Font(14);
    {
        // A word split across two runs, with less than 20 left, moves to the next line whole.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "hello wor");
        AddRun(paragraph.get(), "ld again");
        const auto lines = InlineLines(owner.get(), paragraph.get(), Width(font, L"hello wor") + 10);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(LineText(lines[0].get()), "hello ");
        EXPECT_EQ(LineText(lines[1].get()).rfind("world", 0), 0u);
    }
    {
        // Two line breaks in a row: the second is a leading space of the next line.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "a");
        Add(paragraph.get(), new LineBreak);
        Add(paragraph.get(), new LineBreak);
        AddRun(paragraph.get(), "b");
        const auto lines = InlineLines(owner.get(), paragraph.get(), 500);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(LineText(lines[0].get()), "a");
        EXPECT_EQ(LineText(lines[1].get()), " b");
    }
    {
        // Empty content: one line of width 1.0, then none.
        Ref<Paragraph> paragraph(new Paragraph);
        const auto lines = InlineLines(owner.get(), paragraph.get(), 500);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->GetWidth(), 1.0);
        EXPECT_EQ(lines[0]->GetSegmentCount(), 0u);
    }
    {
        // A word wider than the line: it overflows an empty line of 250 and is broken by
        // characters on one of 400.
        const char* word = "Pneumonoultramicroscopicsilicovolcanoconiosisandevenlongerstillwithoutanybreakatall";
        ASSERT_GT(Width(font, WideText::FromUtf8(UString(word))), 400);
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), word);
        const auto narrow = InlineLines(owner.get(), paragraph.get(), 250);
        ASSERT_EQ(narrow.size(), 1u);
        EXPECT_GT(narrow[0]->GetWidth(), 250);
        const auto wide = InlineLines(owner.get(), paragraph.get(), 400);
        ASSERT_GE(wide.size(), 2u);
        std::string joined;
        for (const auto& line : wide) {
            EXPECT_LT(line->GetWidth(), 400);
            joined += LineText(line.get());
        }
        EXPECT_EQ(joined, word);
    }
    {
        // Words wrap at spaces, hyphens and slashes; no line is wider than the width.
        Ref<Paragraph> paragraph(new Paragraph);
        AddRun(paragraph.get(), "one two-three four/five six;seven eight nine ten eleven twelve");
        const auto lines = InlineLines(owner.get(), paragraph.get(), 90);
        ASSERT_GE(lines.size(), 3u);
        std::string joined;
        for (const auto& line : lines) {
            EXPECT_LE(line->GetWidth(), 90);
            joined += LineText(line.get());
        }
        EXPECT_EQ(joined, "one two-three four/five six;seven eight nine ten eleven twelve");
    }
}

TEST(PlainLines, ANaturalHeightOfZeroNeverDivides)
{
    // A context without a font measures nothing: the guess becomes 4 characters a line.
    std::unique_ptr<wxGraphicsContext> bare(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    ASSERT_TRUE(bare);
    TextFormatter formatter(nullptr, false, 0);
    int position = 0;
    const std::wstring text = L"abcdefghij";
    Ref<TextLine> line = formatter.FormatPlainLine(bare.get(), text, &position, nullptr, kWrap, kNone, 100, 1000);
    ASSERT_TRUE(line);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(line->GetHeight(), 0);
}
