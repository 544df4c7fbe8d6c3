#include "UI/Text/Selection/HighlightLayer.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Document/TextRange.h"

namespace {

class HighlightLayerTypeImpl : public N::ElementTypeImpl {
public:
    HighlightLayerTypeImpl() : ElementTypeImpl(UString("HighlightLayer"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetHighlightLayerType(), true);

} // namespace

N::PropertyType* GetHighlightLayerType()
{
    static N::PropertyType* type = new HighlightLayerTypeImpl;
    return type;
}

HighlightLayer::HighlightLayer(TextRange* range, const N::PropertyType* type)
    : Element(type ? type : GetHighlightLayerType())
    , m_range(range)
{
    if (m_range) {
        m_range->AddRef();
        m_range->Changed.Add(N::EventHandler(this, &HighlightLayer::OnRangeChanged));
    }
}

HighlightLayer::~HighlightLayer()
{
    if (m_range) {
        m_range->Changed.Remove(N::EventHandler(this));
        m_range->Release();
    }
    ResetBrush();
}

void HighlightLayer::OnRangeChanged(N::Element*, N::Property*)
{
    const bool empty = TextRange::IsEmpty(m_range);
    if (empty && m_wasEmpty)
        return;
    m_wasEmpty = empty;
    Changed.Invoke(this, nullptr);
}

bool HighlightLayer::Contains(const TextPointer* position) const { return TextRange::Contains(m_range, position); }

TextPointer* HighlightLayer::GetNextChangePosition(const TextPointer* position) const
{
    if (TextRange::IsEmpty(m_range) || !position)
        return nullptr;
    TextPointer* start = m_range->GetStart();
    TextPointer* end = m_range->GetEnd();
    if (!start->IsInSameElement(end)) {
        if (TextPointer::Compare(position, start) < 0)
            return start;
        if (TextPointer::Compare(position, end) < 0)
            return end;
        return nullptr;
    }
    if (!position->IsInSameElement(start))
        return nullptr;
    if (position->GetOffset() < start->GetOffset())
        return start;
    if (position->GetOffset() < end->GetOffset())
        return end;
    return nullptr;
}

void HighlightLayer::ResetBrush()
{
    if (m_brush)
        m_brush->Release();
    m_brush = nullptr;
}
