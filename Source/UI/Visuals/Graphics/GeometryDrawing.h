// GeometryDrawing: a geometry ("Geometry") drawn with its own "Brush" and "Pen", the markup
// form of a vector picture. Preparing for a context builds the geometry's path and makes the
// graphics brush and pen for the box (0, 0, size), which are kept until "Brush" or "Pen"
// changes; the shared transparent brush and the shared default pen make none, so the
// context's own stay in effect. No transform is applied.
#pragma once

#include "ObjectModel/Values/PropertyMetadata.h"
#include "UI/Visuals/Graphics/Drawing.h"

class GeometryDrawing : public Drawing {
public:
    GeometryDrawing();
    ~GeometryDrawing() override;

    // Always 10 x 10.
    Size GetNaturalSize() override;
    // 2 x 2 without a geometry; else the geometry's size.
    Size GetBounds(wxGraphicsContext* gc) override;
    void Draw(wxGraphicsContext* gc) override;

    bool HasGraphicsBrush() const { return m_brush != nullptr; }
    bool HasGraphicsPen() const { return m_pen != nullptr; }

    void OnBrushChanged(const N::PropertyChangeRecord* change);
    void OnPenChanged(const N::PropertyChangeRecord* change);

private:
    bool m_prepare = false;
    std::unique_ptr<wxGraphicsBrush> m_brush;
    std::unique_ptr<wxGraphicsPen> m_pen;
};

N::PropertyType* GetGeometryDrawingType(); // "GeometryDrawing"
