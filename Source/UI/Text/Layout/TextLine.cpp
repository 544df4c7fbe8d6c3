#include "UI/Text/Layout/TextLine.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextMetrics.h"

#include <wx/graphics.h>

namespace {

QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")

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

void TextLine::OnRender(wxGraphicsContext* gc, const HRect&)
{
    if (!gc)
        return;
    const double top = GetOffsetY();
    const double height = GetRenderSize().height;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        Segment& segment = *m_segments[i];
        const double right = i + 1 < m_segments.size() ? m_segments[i + 1]->x : m_segments[0]->x + m_width;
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
