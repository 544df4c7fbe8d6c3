// Measuring through the kept layout gives what the graphics context's own calls give, and the
// character edges belong to the characters in logical order.
#include "ObjectModel/Values/Geometry.h"

#include "TextLayoutFixture.h"

#include <cmath>
#include <vector>

using namespace TextLayout;

// Each text is measured against the graphics context at three sizes, and widths, heights and
// descents must match exactly, without a tolerance.
TEST(TextMetricsMeasure, EqualsTheContextsOwnCalls)
{
    // The texts bring in a combining accent, emoji joined by U+200D, Hebrew alone, and both
    // directions in one line.
    const std::wstring texts[] = {
        L"Hello, world",
        L"ae\u0301b",
        L"\U0001F600 \U0001F469\u200D\U0001F4BB",
        L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
        L"mixed \u05E9\u05DC\u05D5\u05DD and more text that is longer than the memo's texts",
    };
    wxGraphicsContext* gc = Context();
    // The same texts come back at each size, so a remembered result must not be reused for another
    // font: an answer kept at 11 would fail at 14.
    for (const double size : { 11.0, 14.0, 23.0 })
        for (const std::wstring& text : texts) {
            SCOPED_TRACE(WideText::ToUtf8(text) + " at " + std::to_string(size));
            gc->SetFont(*Font(size));
            // Twice: the second answer may come from the memo.
            for (int pass = 0; pass < 2; ++pass) {
                const TextExtent mine = TextMetrics::Measure(gc, text);
                double width = 0, height = 0, descent = 0, leading = 0;
                gc->GetTextExtent(wxString(text.data(), text.size()), &width, &height, &descent, &leading);
                EXPECT_EQ(mine.width, width);
                EXPECT_EQ(mine.height, height);
                EXPECT_EQ(mine.descent, descent);
            }
        }
    gc->SetFont(*Font(14));
    EXPECT_EQ(TextMetrics::Measure(gc, L"").width, 0);
}

TEST(TextMetricsEdges, OneEdgePerCodePointInLogicalOrder)
{
    wxGraphicsContext* gc = Context();
    gc->SetFont(*Font(20));
    // The test counts one wchar_t per code point, so this is six long: a, e, the accent, b, the
    // emoji, c.
    const std::wstring text = L"ae\u0301b\U0001F600c";
    std::vector<double> edges;
    TextMetrics::GetCharacterEdges(gc, text, edges);
    ASSERT_EQ(edges.size(), text.size());
    // After 'a', the mark, 'b', the emoji and 'c': the prefixes measured whole.
    for (const size_t end : { 1u, 3u, 4u, 5u, 6u }) {
        SCOPED_TRACE(end);
        // An edge is where its character ends, so edges[2] matches the width of the first three.
        // An end of 2 is left out because it would part the e from its accent.
        EXPECT_NEAR(edges[end - 1], TextMetrics::Measure(gc, std::wstring_view(text).substr(0, end)).width, 1.0);
    }

    // Right to left: one edge per code point, each inside the text.
    const std::wstring hebrew = L"\u05E9\u05DC\u05D5\u05DD";
    // The vector still holds six edges here, and the call must replace them with four, not append.
    TextMetrics::GetCharacterEdges(gc, hebrew, edges);
    ASSERT_EQ(edges.size(), hebrew.size());
    const double whole = TextMetrics::Measure(gc, hebrew).width;
    for (const double edge : edges) {
        EXPECT_GE(edge, 0);
        EXPECT_LE(edge, whole + 1);
    }
}

TEST(TextMetricsEdges, TheNearestBoundaryCountsAMiddleAsAfter)
{
    wxGraphicsFont* font = Font(20);
    const std::wstring text = L"WiW";
    std::vector<double> edges;
    // GetCharacterEdges takes its font from the context, while GetPartialTextExtents below is
    // handed one.
    Context()->SetFont(*font);
    TextMetrics::GetCharacterEdges(Context(), text, edges);
    ASSERT_EQ(edges.size(), 3u);
    const double first = edges[0], second = edges[1];
    EXPECT_NEAR(first, Width(font, L"W"), 1.0);
    EXPECT_NEAR(second, Width(font, L"Wi"), 1.0);
    struct Case {
        double x;
        int index;
        double boundary;
    };
    // If W were 20 wide and Wi 25, x = 9.99 would give index 0, 10 index 1 with boundary 20, and
    // 23 index 2 with boundary 25. Positions outside the text go to its nearer end.
    const Case cases[] = {
        { -5, 0, 0 },
        { first / 2 - 0.01, 0, 0 },
        { first / 2, 1, first },
        { (first + second) / 2 + 0.5, 2, second },
        { 1000, 3, edges[2] },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // x goes in as the position and comes back as the boundary chosen, so each case works on a
        // copy.
        double x = c.x;
        EXPECT_EQ(TextMetrics::GetPartialTextExtents(font, text, &x), c.index);
        EXPECT_NEAR(x, c.boundary, 1.0);
    }

    HRect out;
    EXPECT_TRUE(TextMetrics::GetTextExtent(font, text, 1, out));
    EXPECT_EQ(out.x, Width(font, L"W"));
    EXPECT_EQ(out.width, Width(font, L"i"));
    EXPECT_GT(out.height, 0);
    // An index equal to the length is allowed and gives an empty box at the end of the text.
    TextMetrics::GetTextExtent(font, text, 3, out);
    EXPECT_EQ(out.x, Width(font, text));
    EXPECT_EQ(out.width, 0);
}
