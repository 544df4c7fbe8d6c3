// TextSelectionHighlightLayer: the layer that paints the selection, a solid fill behind the
// selected text in the theme's selection colour.
#pragma once

#include "UI/Text/Selection/HighlightLayer.h"

#include <wx/graphics.h>

class TextSelection;

class TextSelectionHighlightLayer : public HighlightLayer {
public:
    explicit TextSelectionHighlightLayer(TextSelection* selection);

    // A decoration of kind 0 whose fill is 38, 79, 120 in the dark theme and 211, 229, 255 in
    // the light one; null without a graphics context.
    TextDecoration* GetBrush(const TextPointer* position, wxGraphicsContext* gc) override;
};

// The fill or mark of a decoration: a graphics brush or pen of the context that made it.
class GraphicsBrushValue : public N::Property {
public:
    explicit GraphicsBrushValue(const wxGraphicsBrush& brush);
    explicit GraphicsBrushValue(const wxGraphicsPen& pen);
    const wxGraphicsBrush& GetBrush() const { return m_brush; }
    const wxGraphicsPen& GetPen() const { return m_pen; }

private:
    wxGraphicsBrush m_brush;
    wxGraphicsPen m_pen;
};

N::PropertyType* GetTextSelectionHighlightLayerType(); // base "HighlightLayer", not by name
N::PropertyType* GetGraphicsBrushValueType(); // "GraphicsBrush", no base, not by name
