#include "UI/Text/Selection/TextSelectionHighlightLayer.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Text/Selection/TextSelection.h"

namespace {

class LayerTypeImpl : public N::ElementTypeImpl {
public:
    LayerTypeImpl() : ElementTypeImpl(UString("TextSelectionHighlightLayer"), GetHighlightLayerType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetTextSelectionHighlightLayerType(), GetGraphicsBrushValueType(), true);

} // namespace

N::PropertyType* GetTextSelectionHighlightLayerType()
{
    static N::PropertyType* type = new LayerTypeImpl;
    return type;
}

N::PropertyType* GetGraphicsBrushValueType()
{
    static N::PropertyType* type = new N::PropertyType(UString("GraphicsBrush"), nullptr);
    return type;
}

GraphicsBrushValue::GraphicsBrushValue(const wxGraphicsBrush& brush)
    : Property(GetGraphicsBrushValueType(), 0)
    , m_brush(brush)
{
}

GraphicsBrushValue::GraphicsBrushValue(const wxGraphicsPen& pen)
    : Property(GetGraphicsBrushValueType(), 0)
    , m_pen(pen)
{
}

TextSelectionHighlightLayer::TextSelectionHighlightLayer(TextSelection* selection)
    : HighlightLayer(selection, GetTextSelectionHighlightLayerType())
{
}

TextDecoration* TextSelectionHighlightLayer::GetBrush(const TextPointer*, wxGraphicsContext* gc)
{
    if (m_brush || !gc)
        return m_brush;
    const wxColour colour = IsDarkTheme() ? wxColour(38, 79, 120, 255) : wxColour(211, 229, 255, 255);
    m_brush = new TextDecoration(0, new GraphicsBrushValue(gc->CreateBrush(wxBrush(colour))));
    return m_brush;
}
