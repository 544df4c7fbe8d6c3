#include "UI/Text/Layout/TextLine.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextMetrics.h"

#include <wx/graphics.h>

namespace {

QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")

constexpr int kAlignLeft = 0;
constexpr int kAlignCenter = 2;

class TextLineTypeImpl : public N::ElementTypeImpl {
public:
    TextLineTypeImpl() : N::ElementTypeImpl(UString("TextLine"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetTextLineType(), true);

} // namespace

N::PropertyType* GetTextLineType()
{
    static N::PropertyType* type = new TextLineTypeImpl;
    return type;
}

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
    for (; segment; segment = segment->next)
        if (segment->font)
            return segment->font;
    return nullptr;
}

double TextLine::RightEdgeOf(size_t index) const
{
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
    if (m_segments.empty())
        return m_start ? m_start->GetPositionAtOffset(0, m_start->GetDirection()) : N::Ref<TextPointer>();
    int64_t position = -1;
    for (size_t i = 0; i < m_segments.size() && position < 0; ++i) {
        const Segment& segment = *m_segments[i];
        if (segment.x > point.x) {
            position = segment.start;
        } else if (point.x <= RightEdgeOf(i)) {
            double x = point.x - segment.x;
            position = segment.start + TextMetrics::GetPartialTextExtents(FontOf(&segment), segment.text, &x);
        }
    }
    if (position < 0)
        position = m_segments.back()->start + int64_t(m_segments.back()->text.size());
    if (!m_start)
        return N::Ref<TextPointer>(new TextPointer(nullptr, nullptr, int32_t(position), LogicalDirection::Forward));
    return m_start->GetPositionAtOffset(int32_t(position - m_start->GetOffset()), LogicalDirection::Backward);
}

bool TextLine::GetRectFromPosition(const TextPointer* pointer, HRect& out) const
{
    const int64_t offset = pointer ? pointer->GetOffset() : 0;
    const Segment* found = nullptr;
    for (const auto& segment : m_segments)
        if (int64_t(segment->start) <= offset)
            found = segment.get();
    if (!found)
        return false;
    const double top = GetOffsetY();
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
    const double top = GetOffsetY();
    const double height = GetRenderSize().height;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        Segment& segment = *m_segments[i];
        const double right = RightEdgeOf(i);
        if (segment.background || segment.border) {
            if (segment.border && segment.sides == 0)
                gc->SetPen(*segment.border);
            if (segment.background)
                gc->SetBrush(*segment.background);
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
            gc->SetPen(wxNullGraphicsPen);
            gc->SetBrush(wxNullGraphicsBrush);
        }
        if (segment.font)
            gc->SetFont(*segment.font);
        if (!segment.text.empty() && !TextMetrics::GetContextFont(gc).IsNull())
            gc->DrawText(wxString(segment.text.data(), segment.text.size()), segment.x, segment.y);
    }
}
