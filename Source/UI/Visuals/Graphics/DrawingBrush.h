// DrawingBrush: paints its "Drawing" as a pattern. The drawing is rendered into a cleared image
// of the bounds' rounded size, scaled so that the drawing's bounds fill it, and the image
// becomes the stipple of the graphics brush. Without a drawing the pattern is the empty image.
#pragma once

#include "UI/Visuals/Graphics/Brush.h"

class DrawingBrush : public Brush {
public:
    DrawingBrush();

    wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) override;
    // The drawing's bounds for the context, or the bounds' size without a drawing.
    virtual Size GetContentSize(wxGraphicsContext* gc, const HRect& bounds);
    // Draws the drawing into the context; false without one.
    virtual bool DrawContent(wxGraphicsContext* gc);
};

N::PropertyType* GetDrawingBrushType(); // "DrawingBrush"
