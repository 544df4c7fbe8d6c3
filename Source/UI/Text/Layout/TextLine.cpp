/*
 * Answers hit tests and caret queries for a line of segments placed left to right, and paints it.
 * Segments and extent are set first, then alignment shifts them at most once; queries and drawing
 * use the resulting places. A segment's right edge is derived from its neighbour or the line
 * width, so order and width must agree. Measuring finds a missing font through the chain of
 * earlier segments, while drawing continues with the font last set in the context, so drawing must
 * go in order. Content positions become pointers by their distance from the start pointer, which
 * plain text lacks.
 */
#include "UI/Text/Layout/TextLine.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

namespace {

QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")

constexpr int kAlignLeft = 0;
constexpr int kAlignCenter = 2;

class TextLineTypeImpl : public N::ElementTypeImpl {
public:
    TextLineTypeImpl() : N::ElementTypeImpl(UString("TextLine"), nullptr) { }
    // The type makes no instance by itself, because a line's constructor needs its start pointer.
    N::Property* CreateInstance() const override { return nullptr; }
};

// Calls GetTextLineType while the statics are initialised, so the type exists even if no line has
// been made.
const bool s_registered = (GetTextLineType(), true);

} // namespace

N::PropertyType* GetTextLineType()
{
    static N::PropertyType* type = new TextLineTypeImpl;
    return type;
}

// Defined here, where wx/graphics.h is included: the unique_ptr members need the complete brush
// and pen types to delete them, and the header only declares those.
TextLine::Segment::Segment() = default;
TextLine::Segment::~Segment() = default;

TextLine::TextLine(TextPointer* start)
    : Visual(GetTextLineType())
    , m_start(N::Ref<TextPointer>::Share(start))
{
}

TextLine::~TextLine() = default;

void TextLine::AddSegment(Segment* segment)
{
    if (segment)
        m_segments.emplace_back(segment);
}

void TextLine::SetExtent(double width, double height)
{
    m_width = width;
    m_height = height;
    const N::Property w(width), h(height);
    SetValue(WidthName(), &w);
    SetValue(HeightName(), &h);
}

wxGraphicsFont* TextLine::FontOf(const Segment* segment)
{
    // The links are not owned and may lead into earlier lines, so those lines must still exist
    // when a segment without a font is measured.
    for (; segment; segment = segment->next)
        if (segment->font)
            return segment->font;
    return nullptr;
}

double TextLine::RightEdgeOf(size_t index) const
{
    // Segments touch, so the next one's left edge ends this one. The last ends at the first
    // segment's x plus the line width, which stays right after alignment; the list must not be
    // empty.
    return index + 1 < m_segments.size() ? m_segments[index + 1]->x : m_segments[0]->x + m_width;
}

void TextLine::ApplyAlignment(int alignment, double width)
{
    if (alignment == kAlignLeft || m_segments.empty() || m_segments[0]->x != 0)
        return;
    double d = width - m_width;
    if (alignment == kAlignCenter)
        d /= 2;
    for (auto& segment : m_segments)
        segment->x += d;
}

N::Ref<TextPointer> TextLine::GetPositionFromPoint(const Point& point) const
{
    // Without segments there is no x to compare, so the answer is the line's start with its own
    // direction, or null for plain text.
    if (m_segments.empty())
        return m_start ? m_start->GetPositionAtOffset(0, m_start->GetDirection()) : N::Ref<TextPointer>();
    int64_t position = -1;
    for (size_t i = 0; i < m_segments.size() && position < 0; ++i) {
        const Segment& segment = *m_segments[i];
        // As segments touch from left to right, this happens for a point left of the whole line.
        if (segment.x > point.x) {
            position = segment.start;
        } else if (point.x <= RightEdgeOf(i)) {
            // x goes in as the distance from the segment's left edge and comes back as the edge
            // found, which is not needed here.
            double x = point.x - segment.x;
            position = segment.start + TextMetrics::GetPartialTextExtents(FontOf(&segment), segment.text, &x);
        }
    }
    if (position < 0)
        position = m_segments.back()->start + int64_t(m_segments.back()->text.size());
    if (!m_start)
        return N::Ref<TextPointer>(new TextPointer(nullptr, nullptr, int32_t(position), LogicalDirection::Forward));
    // The offset is relative to the start pointer: position 47 on a line starting at 40 is asked
    // for as 7.
    return m_start->GetPositionAtOffset(int32_t(position - m_start->GetOffset()), LogicalDirection::Backward);
}

bool TextLine::GetRectFromPosition(const TextPointer* pointer, HRect& out) const
{
    const int64_t offset = pointer ? pointer->GetOffset() : 0;
    const Segment* found = nullptr;
    // Segments are in content order, so the last match is the one holding the offset. An offset
    // before the first segment finds none; a null pointer counts as offset 0.
    for (const auto& segment : m_segments)
        if (int64_t(segment->start) <= offset)
            found = segment.get();
    if (!found)
        return false;
    const double top = GetOffsetY();
    // With top 100, ascent 12 and text at 103 the height is 9, so the caret runs from 105 to 114,
    // 2 below the baseline at 112.
    const double height = m_ascent - (found->y - top);
    if (found->text.empty()) {
        out.x = found->x, out.y = top, out.width = 0, out.height = height;
        return true;
    }
    HRect extent;
    TextMetrics::GetTextExtent(FontOf(found), found->text, int(offset - found->start), extent);
    out.x = found->x + extent.x;
    out.y = found->y + 2.0;
    out.width = extent.width;
    out.height = height;
    return true;
}

void TextLine::OnRender(wxGraphicsContext* gc, const HRect&)
{
    if (!gc)
        return;
    for (size_t i = 0; i < m_segments.size(); ++i)
        DrawSegment(gc, i);
}

void TextLine::DrawSegment(wxGraphicsContext* gc, size_t index)
{
    Segment& segment = *m_segments[index];
    const double top = GetOffsetY();
    const double height = GetRenderSize().height;
    const double right = RightEdgeOf(index);
    if (segment.background || segment.border) {
        // The pen must be set before the rectangle for a whole outline. With single sides it is
        // set after the fill, so that the rectangle itself gets no outline.
        if (segment.border && segment.sides == 0)
            gc->SetPen(*segment.border);
        if (segment.background)
            gc->SetBrush(*segment.background);
        // For a segment from 10 to 30 the box starts at 9.5 and is 20.5 wide, so it still ends at
        // 30.
        const double x = segment.x - 0.5, w = right + 0.5 - segment.x, h = height - 1;
        if (segment.background || segment.sides == 0)
            gc->DrawRectangle(x, top, w, h);
        if (segment.border && segment.sides != 0) {
            gc->SetPen(*segment.border);
            if (segment.sides & 1)
                gc->StrokeLine(x, top, x, top + h - 1);
            if (segment.sides & 2)
                gc->StrokeLine(x, top, x + w, top);
            if (segment.sides & 4)
                gc->StrokeLine(x + w, top, x + w, top + h - 1);
            if (segment.sides & 8)
                gc->StrokeLine(x, top + h - 1, x + w, top + h - 1);
        }
        // Pen and brush stay set in the context, so they are cleared to keep this box's colours
        // out of what is drawn next.
        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(wxNullGraphicsBrush);
    }
    if (segment.font)
        gc->SetFont(*segment.font);
    const bool hasFont = !TextMetrics::GetContextFont(gc).IsNull();
    if (hasFont)
        DrawHighlights(gc, segment, right);
    if (!segment.text.empty() && hasFont)
        gc->DrawText(wxString(segment.text.data(), segment.text.size()), segment.x, segment.y);
}

void TextLine::DrawHighlights(wxGraphicsContext* gc, const Segment& segment, double segmentRight)
{
    TextContainer* container = m_start ? m_start->GetContainer() : nullptr;
    Highlights* highlights = container ? container->GetHighlights() : nullptr;
    if (!highlights || segment.text.empty())
        return;
    const double top = GetOffsetY();
    const double lineHeight = std::ceil(GetRenderSize().height);
    const size_t length = segment.text.size();
    double textHeight = -1;
    double x = segment.x;
    size_t index = 0;
    while (index < length) {
        const int64_t offset = int64_t(segment.start) + int64_t(index);
        N::Ref<TextPointer> p = m_start->GetPositionAtOffset(int32_t(offset - m_start->GetOffset()), LogicalDirection::Forward);
        if (!p)
            return;
        TextPointer* change = highlights->GetNextChangePosition(p.get());
        if (!change)
            return;
        N::Ref<N::TCollection<TextDecoration>> decorations = highlights->GetBrushesAt(p.get(), gc);
        size_t end = length;
        // A change in another element lies beyond this segment's run, so the stretch then goes to
        // the segment's end.
        if (change->IsInSameElement(p.get())) {
            const int64_t at = int64_t(change->GetOffset()) - int64_t(segment.start);
            // For a segment starting at 40, a change at 44 ends the first stretch at index 4. A
            // change at or before the current index still moves on by one character, so the loop
            // ends.
            end = at <= int64_t(index) ? index + 1 : size_t(std::min<int64_t>(at, int64_t(length)));
        }
        if (!decorations && end >= length)
            return;
        double width = 0, right = segmentRight;
        // The last stretch takes the segment's own right edge instead of measuring, so its fill
        // meets the next segment.
        if (end < length) {
            width = TextMetrics::Measure(gc, std::wstring_view(segment.text).substr(index, end - index)).width;
            right = x + width;
        }
        if (decorations) {
            if (textHeight < 0)
                textHeight = TextMetrics::Measure(gc, L"My").height;
            for (size_t k = 0; k < decorations->GetCount(); ++k) {
                TextDecoration* decoration = decorations->GetItem(k);
                auto* fill = decoration ? dynamic_cast<GraphicsBrushValue*>(decoration->GetBrush()) : nullptr;
                if (!fill || fill->GetBrush().IsNull())
                    continue;
                gc->SetPen(wxNullGraphicsPen);
                gc->SetBrush(fill->GetBrush());
                gc->DrawRectangle(x, top, right + 0.5 - x, lineHeight);
            }
            // Marks come in a second pass, after the fills, so that no decoration's fill covers
            // another's zigzag.
            for (size_t k = 0; k < decorations->GetCount(); ++k) {
                TextDecoration* decoration = decorations->GetItem(k);
                auto* mark = decoration ? dynamic_cast<GraphicsBrushValue*>(decoration->GetPen()) : nullptr;
                if (mark && !mark->GetPen().IsNull())
                    DrawZigzag(gc, mark->GetPen(), x, right - 1, top + textHeight);
            }
            gc->SetPen(wxNullGraphicsPen);
            gc->SetBrush(wxNullGraphicsBrush);
        }
        index = end;
        x += width;
    }
}

void TextLine::DrawZigzag(wxGraphicsContext* gc, const wxGraphicsPen& pen, double from, double to, double y)
{
    if (from >= to)
        return;
    // Strokes 3 wide between 1.2 below and 1.2 above the line, the first rising; the last one
    // stops at the end.
    constexpr double kStep = 3.0, kAmplitude = 1.2;
    wxGraphicsPath path = gc->CreatePath();
    double x = from, sign = 1;
    path.MoveToPoint(x, y + kAmplitude);
    while (x < to) {
        const double next = std::min(x + kStep, to);
        // The share of a full stroke that is left: from 10 to 17 the strokes end at 13, 16 and 17,
        // the last with t = 1/3, so it rises 0.8 instead of 2.4.
        const double t = (next - x) / kStep;
        const double startY = y + sign * kAmplitude;
        path.AddLineToPoint(next, startY - sign * 2 * kAmplitude * t);
        x = next;
        sign = -sign;
    }
    gc->SetPen(pen);
    gc->StrokePath(path);
}
