/*
 * Breaks text into lines by measuring widths on the graphics context, in whatever font was set
 * there last. FormatPlainLine works on one string in one font and can trim with an ellipsis;
 * FormatLine takes runs with their own fonts, brushes and borders from a source and sets them on a
 * common baseline. Both read the character position from the caller, move it at least one further
 * for a line and return null at the end, so a caller can loop until null. The formatter keeps the
 * vertical position, so lines must be formatted from top to bottom.
 */
#include "UI/Text/Layout/TextFormatter.h"

#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/QualifiedDouble.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/TextSource.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

using N::Property;

namespace {

QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(BaselineAlignmentName, "BaselineAlignment")

constexpr int kNoWrap = 1;
constexpr int kSubscript = 3;
constexpr int kSuperscript = 4;
constexpr double kNoWrapWidth = 2000;

double WidthOf(wxGraphicsContext* gc, std::wstring_view text) { return TextMetrics::Measure(gc, text).width; }

bool IsPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsLineBreakCharacter(wchar_t c) { return c == L' ' || c == L'-' || c == L'/' || c == L';'; }

// The wrap search's cut of a too-wide candidate: after the last space or hyphen from index
// count - 2 down to 2, else 2 characters (a 3-character candidate loses its last one).
int PlainCut(std::wstring_view candidate, int count)
{
    // A space in the last place is not considered: cutting after it would return count itself and
    // the callers' loops would not shrink. "ab cd " with count 6 gives 3, keeping "ab ".
    if (count >= 4)
        for (int i = count - 2; i >= 2; --i)
            if (candidate[size_t(i)] == L' ' || candidate[size_t(i)] == L'-')
                return i + 1;
    return 2;
}

} // namespace

const std::wstring& TextFormatter::GetEllipsis()
{
    static const std::wstring ellipsis(L"...");
    return ellipsis;
}

TextFormatter::TextFormatter(TextPointer* contentStart, bool relative, double lineHeight)
    : N::Element(N::GetElementType())
    , m_contentStart(contentStart)
    , m_lineHeight(lineHeight)
    , m_relative(relative)
{
}

double TextFormatter::LineHeightOf(double natural, double ascent, bool plain) const
{
    if (m_lineHeight == 0)
        return natural;
    // A relative height is a factor: 1.5 with a natural height of 20 and an ascent of 16 gives 30
    // for a plain line but 24 for one made of runs.
    if (!m_relative)
        return m_lineHeight;
    return m_lineHeight * (plain ? natural : ascent);
}

N::Ref<TextLine> TextFormatter::FormatPlainLine(wxGraphicsContext* gc, const std::wstring& text, int* position,
    wxGraphicsFont* font, int wrapping, int trimming, double width, double availableHeight)
{
    const int length = int(text.size());
    // A position outside the text starts again at 0. For an empty text the first call gives a line
    // and sets the position to 1; the second sees 1 > 0, finds nothing remaining and returns null.
    const int start = *position > length || *position < 0 ? 0 : *position;
    int remaining = length - start;
    if (remaining == 0) {
        if (*position != 0)
            return N::Ref<TextLine>();
        remaining = 1; // an empty text still makes one empty line
    }
    N::Ref<TextLine> line(new TextLine(nullptr));
    const double top = m_y;
    if (font && gc)
        gc->SetFont(*font);
    double ascent = 0, descent = 0, leading = 0;
    TextMetrics::GetAscent(gc, &ascent, &descent, &leading);
    const double natural = ascent + descent;
    line->SetAscent(ascent);

    int count;
    if (wrapping == kNoWrap && trimming <= 0) {
        // Unwrapped text with trimming 0 still has a limit: the mode is then 0, so text measuring
        // 2000 or more is cut and the rest is left for another line.
        width = kNoWrapWidth;
        count = remaining;
    } else {
        // A natural height of 0 (no font, a failed measure) must not divide.
        count = natural > 0 ? int(4 * width / natural) : 4;
        // The guess takes characters to be a quarter of the height wide: width 100 and height 20
        // give 20 to measure. A result of 0 or less falls back to 4.
        if (count <= 0)
            count = 4;
        count = std::min(count, remaining);
    }
    const double lineHeight = LineHeightOf(natural, ascent, true);
    // Trimming applies when nothing wraps or when at most two line heights remain: with lines of
    // 16, a height of 30 trims while 40 wraps.
    const int mode = wrapping == kNoWrap || availableHeight <= 2 * lineHeight ? trimming : 0;

    const std::wstring_view all(text);
    const std::wstring_view rest = start < length ? all.substr(size_t(start)) : std::wstring_view();
    std::wstring_view candidate = rest.substr(0, size_t(std::min(count, int(rest.size()))));
    double w = WidthOf(gc, candidate);
    std::wstring shown;
    int consumed = count;
    bool shownSet = false;

    if (w >= width) {
        if (mode == 0) {
            // Each cut subtracts the measured tail instead of measuring the whole again. At 2
            // characters the search gives up and keeps one with a nominal width of 10, so even a
            // width of 0 moves on.
            while (w >= width && count >= 2) {
                if (count == 2) {
                    count = 1;
                    w = 10;
                    break;
                }
                const int keep = PlainCut(candidate, count);
                w -= WidthOf(gc, candidate.substr(size_t(keep), size_t(count - keep)));
                count = keep;
            }
            consumed = count;
        } else if (mode == 1 || mode == 2) {
            const std::wstring& ellipsis = GetEllipsis();
            const double e = WidthOf(gc, ellipsis);
            while (w + e >= width && count >= 2) {
                if (count == 2) {
                    count = 1;
                    w = 0;
                    break;
                }
                // Mode 1 drops one character at a time; mode 2 goes back to a space or hyphen
                // while 4 or more characters are left.
                const int keep = mode == 2 && count >= 4 ? PlainCut(candidate, count) : count - 1;
                w -= WidthOf(gc, candidate.substr(size_t(keep), size_t(count - keep)));
                count = keep;
            }
            shown.assign(candidate.substr(0, size_t(count)));
            shown += ellipsis;
            shownSet = true;
            w += e;
            consumed = count;
        } else if (mode == 3) {
            // The path ellipsis: a head of the path, "..." and an ever longer tail, as long as
            // the whole fits.
            const std::wstring& ellipsis = GetEllipsis();
            const double e = WidthOf(gc, ellipsis);
            const std::wstring_view path = rest;
            const int n = int(path.size());
            int tail = -1;
            // The tail starts at the last separator from index 3 on that is not the final
            // character. For "C:/aa/bb/cc.txt" that is 8, so the first try is ".../cc.txt".
            for (int i = n - 2; i >= 3; --i)
                if (IsPathSeparator(path[size_t(i)])) {
                    tail = i;
                    break;
                }
            if (tail < 0)
                tail = n == 3 ? 1 : std::min(2, n);
            int head = 0;
            int acceptedHead = -1, acceptedTail = -1;
            double acceptedWidth = 0;
            std::wstring combination;
            for (;;) {
                combination.assign(path.substr(0, size_t(head)));
                combination.append(path.substr(size_t(tail)));
                const double cw = WidthOf(gc, combination);
                if (!(e + cw < width))
                    break;
                acceptedHead = head, acceptedTail = tail, acceptedWidth = cw;
                int previous = -1;
                // The tail grows to the separator before it. In the example it moves from 8 to 5
                // and the head becomes "C:/", so the next try is "C:/.../bb/cc.txt". No separator
                // is left between them, and the search ends.
                for (int i = tail - 1; i > head; --i)
                    if (IsPathSeparator(path[size_t(i)])) {
                        previous = i;
                        break;
                    }
                if (previous < 0)
                    break;
                tail = previous;
                if (head <= 3) {
                    int next = -1;
                    for (int i = head; i < tail; ++i)
                        if (IsPathSeparator(path[size_t(i)])) {
                            next = i;
                            break;
                        }
                    head = std::min(next >= 0 ? next + 1 : tail, tail);
                }
            }
            if (acceptedHead < 0) {
                // Nothing fits: the first combination, with the candidate's width.
                int firstTail = -1;
                for (int i = n - 2; i >= 3; --i)
                    if (IsPathSeparator(path[size_t(i)])) {
                        firstTail = i;
                        break;
                    }
                if (firstTail < 0)
                    firstTail = n == 3 ? 1 : std::min(2, n);
                shown = ellipsis;
                shown.append(path.substr(size_t(firstTail)));
            } else {
                shown.assign(path.substr(0, size_t(acceptedHead)));
                shown += ellipsis;
                shown.append(path.substr(size_t(acceptedTail)));
                w = acceptedWidth + e;
            }
            shownSet = true;
            // The dots stand for what was left out, so the whole rest counts as used.
            consumed = n;
        }
    }

    auto* segment = new TextLine::Segment;
    if (shownSet)
        segment->text = std::move(shown);
    else
        segment->text.assign(candidate.substr(0, size_t(std::min(count, int(candidate.size())))));
    segment->start = uint32_t(start);
    segment->x = 0;
    segment->y = top;
    segment->font = font;
    segment->next = static_cast<TextLine::Segment*>(m_segments);
    m_segments = segment;
    line->AddSegment(segment);
    *position = start + std::max(consumed, 1);
    line->SetOffset(0, top);
    line->SetRenderSize(w, lineHeight);
    line->SetExtent(w, lineHeight);
    m_y += lineHeight;
    return line;
}

N::Ref<TextLine> TextFormatter::FormatLine(wxGraphicsContext* gc, TextSource* source, int* position, double width)
{
    if (!source)
        return N::Ref<TextLine>();
    TextRun* run = source->GetTextRun(*position);
    // At position 0 an end run goes on, so empty content still gets one line.
    if (run->GetKind() == kTextRunEnd && *position > 0)
        return N::Ref<TextLine>();

    N::Ref<TextPointer> start;
    if (m_contentStart)
        start = m_contentStart->GetPositionAtOffset(*position, LogicalDirection::Forward);
    N::Ref<TextLine> line(new TextLine(start.get()));
    const double top = m_y;
    double x = 0, natural = 0, offset = 0, lineAscent = 0;
    // The metrics and placement of the last run that had a font.
    double H = 0, A = 0, shift = 0, verticalPart = 0, leading = 0;
    bool hasBaselineShift = false;

    for (;;) {
        const std::wstring_view text = run->GetText();
        wxGraphicsFont* font = run->GetFont(gc);
        if (font && gc)
            gc->SetFont(*font);
        double runX = x;
        // A run without a font keeps the metrics of the run before it. The first run measures
        // regardless, as the line needs a height.
        if (font || line->GetSegmentCount() == 0) {
            double ascent = 0, descent = 0;
            TextMetrics::GetAscent(gc, &ascent, &descent, &leading);
            H = ascent + descent;
            A = ascent;
            verticalPart = 0;
            shift = 0;
            hasBaselineShift = false;
            const N::Element* element = run->GetElement();
            const N::Element* parent
                = element && N::PropertyType::IsKindOf(element->GetType(), GetFrameworkContentElementType())
                ? static_cast<const FrameworkContentElement*>(element)->GetParent()
                : nullptr;
            const auto* vertical = parent ? dynamic_cast<const QualifiedDouble*>(parent->GetValue(VerticalAlignmentName())) : nullptr;
            if (vertical && vertical->GetUnit() == QualifiedDouble::kPercent) {
                // 50 percent with an ascent of 20 gives t = 10: the ascent becomes 21.5 and
                // verticalPart 2.5, while H stays as measured.
                const double t = vertical->GetNumber() / 100.0 * A;
                A += 0.15 * t;
                verticalPart = 0.25 * t;
            } else if (const Property* baseline = parent ? parent->GetValue(BaselineAlignmentName()) : nullptr) {
                hasBaselineShift = true;
                const int value = Property::ToInt(baseline);
                // Relative to the ascent of the line so far: at 15 a subscript moves down 3 and a
                // superscript up 5. For the first run that ascent is 0, so nothing shifts.
                shift = value == kSubscript ? lineAscent / 5 : value == kSuperscript ? -lineAscent / 3 : 0;
            }
            if (line->GetSegmentCount() == 0 || lineAscent == 0) {
                lineAscent = A;
                offset = verticalPart;
            } else if (A > lineAscent) {
                // A taller run moves the baseline down and the segments already placed must
                // follow: from 12 to 16 they go down 4.
                const double lower = A - lineAscent;
                lineAscent = A;
                for (size_t i = 0; i < line->GetSegmentCount(); ++i)
                    line->GetSegment(i)->y += lower;
                offset = verticalPart + shift;
            } else {
                // A smaller run is lowered instead: ascent 12 on a line of 16 starts 4 below the
                // top, plus its shift.
                offset = lineAscent - A + shift;
            }
            const double height = H < 0 ? 17.77 : H;
            natural = std::max(natural, height + std::max(leading, 0.0));
        }
        if (hasBaselineShift && font)
            runX = x + 1.0;

        // Reached just for empty content, since an end run met later leaves the loop at the
        // bottom. The line gets a height and a width of 1 but no segment.
        if (run->GetKind() == kTextRunEnd) {
            *position += 1;
            x = 1.0;
            break;
        }

        const int n = run->GetLength();
        int count = n;
        // A newline is kept as the last character of this part: "ab\ncd" gives 3 of 5, and count <
        // n then ends the line.
        const size_t newline = text.find(L'\n');
        if (newline != std::wstring_view::npos)
            count = int(newline) + 1;
        const double avail = width - runX;
        // A natural height of 0 must not divide: the guess is then 3 characters.
        const int guess = H > 0 ? int(3 * avail / H) + 3 : 3;
        // Long runs are cut before measuring: 200 free and H 20 give a guess of 33, and the cut
        // goes after the first space from index 32 on. Without such a space the whole part is
        // measured.
        if (count > guess) {
            const size_t space = text.find(L' ', size_t(std::max(guess - 1, 0)));
            if (space != std::wstring_view::npos && int(space) < count)
                count = int(space) + 1;
        }
        double w = WidthOf(gc, text.substr(0, size_t(count)));
        bool fits = w < avail;
        // A word may continue in the next run. When this run ends within 20 of the edge, the next
        // run's first word is measured too, in the current font; if both do not fit, the search
        // below goes back to an earlier break and keeps the word together.
        if (count == n && n > 0 && text[0] != L' ' && avail - 20 <= w && fits) {
            TextRun* peek = source->PeekNextRun();
            if (peek->GetKind() == kTextRunText) {
                const std::wstring_view next = peek->GetText();
                if (next.empty() || next[0] != L' ') {
                    const double more = WidthOf(gc, next.substr(0, next.find(L' ')));
                    if (!(w + more < avail))
                        fits = false;
                }
            }
        }
        bool characters = false;
        while (!fits) {
            if (!characters) {
                // Looks for a break before the last character, so each pass shortens the part:
                // "one two" goes from 7 to 4 characters.
                int at = -1;
                for (int i = count - 2; i >= 1; --i)
                    if (IsLineBreakCharacter(text[size_t(i)])) {
                        at = i;
                        break;
                    }
                if (at >= 1) {
                    w -= WidthOf(gc, text.substr(size_t(at + 1), size_t(count - at - 1)));
                    count = at + 1;
                    fits = w < avail;
                    continue;
                }
                // Without a break in this run, a line that has content leaves the run whole for
                // the next line, with the position still before it.
                if (line->GetSegmentCount() > 0) {
                    w = 0;
                    count = 0;
                    break;
                }
                if (!(avail > 300))
                    break; // an empty narrow line takes the word although it is too wide
                characters = true;
            }
            if (count <= 2)
                break;
            w -= WidthOf(gc, text.substr(size_t(count - 1), 1));
            count -= 1;
            fits = w < avail;
        }

        if (count == 0 && n > 0)
            break; // the run begins the next line

        auto* segment = new TextLine::Segment;
        segment->text.assign(text.substr(0, size_t(count)));
        segment->start = uint32_t(*position);
        segment->x = std::ceil(runX);
        segment->y = top + offset;
        segment->font = font;
        segment->background.reset(run->GetBackgroundBrush(gc));
        uint32_t sides = 0;
        segment->border.reset(run->GetBorderPen(gc, &sides));
        segment->sides = sides;
        segment->next = static_cast<TextLine::Segment*>(m_segments);
        m_segments = segment;
        line->AddSegment(segment);
        *position += std::max(count, 1);
        x = segment->x + w;

        if (count < n)
            break;
        // With less than 4 left the line ends here. A line break or single-space run that follows
        // is used up too; left over, it would open the next line.
        if (x + 4 > width) {
            TextRun* following = source->GetTextRun(*position);
            const std::wstring_view after = following->GetText();
            if (following->GetKind() == kTextRunLineBreak
                || (following->GetKind() == kTextRunText && after.size() == 1 && after[0] == L' '))
                *position += 1;
            break;
        }
        run = source->GetTextRun(*position);
        if (run->GetKind() == kTextRunLineBreak) {
            *position += 1;
            break;
        }
        // The position stays at the end run, so the next call returns null.
        if (run->GetKind() == kTextRunEnd)
            break;
    }

    line->SetAscent(lineAscent);
    const double lineWidth = std::ceil(x);
    const double lineHeight = LineHeightOf(natural, lineAscent, false);
    line->SetOffset(0, top);
    // The render size keeps the natural height; the extent and the step to the next line use the
    // height from LineHeightOf.
    line->SetRenderSize(lineWidth, natural);
    line->SetExtent(lineWidth, lineHeight);
    m_y += lineHeight;
    return line;
}
