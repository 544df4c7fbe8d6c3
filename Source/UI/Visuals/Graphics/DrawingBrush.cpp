/*
 * Renders the brush's "Drawing" value into an off-screen image and turns that image into a stipple
 * brush. CreateGraphicsBrush measures through GetContentSize, scales the image's context to fit
 * and then paints through DrawContent. Both look the value up again and treat one of another class
 * as no drawing.
 */
#include "UI/Visuals/Graphics/DrawingBrush.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace {

class DrawingBrushTypeImpl : public N::ElementTypeImpl {
public:
    DrawingBrushTypeImpl() : ElementTypeImpl(UString("DrawingBrush"), GetBrushType()) { }
    N::Property* CreateInstance() const override { return new DrawingBrush; }
};

const UString& DrawingName()
{
    static const UString* name = new UString("Drawing");
    return *name;
}

} // namespace

DrawingBrush::DrawingBrush() : Brush(GetDrawingBrushType())
{
    static const bool declared = [] {
        N::Property content("Drawing");
        new N::PropertyDescriptor(GetDrawingBrushType(), "DefaultProperty", &content);
        new N::PropertyDescriptor(GetDrawingBrushType(), "Drawing", GetDrawingType());
        return true;
    }();
    (void)declared;
}

Size DrawingBrush::GetContentSize(wxGraphicsContext* gc, const HRect& bounds)
{
    if (auto* drawing = dynamic_cast<Drawing*>(GetValue(DrawingName())))
        return drawing->GetBounds(gc);
    return Size(bounds.width, bounds.height);
}

bool DrawingBrush::DrawContent(wxGraphicsContext* gc)
{
    auto* drawing = dynamic_cast<Drawing*>(GetValue(DrawingName()));
    if (!drawing)
        return false;
    drawing->Draw(gc);
    return true;
}

wxGraphicsBrush* DrawingBrush::CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& b, double)
{
    // At least one pixel each way: wxImage refuses an empty size.
    const int width = std::max(1, int(std::clamp(std::trunc(b.width + 0.5), 0.0, 16384.0)));
    // Halves round up: 10.4 gives 10, 10.5 gives 11, and 0.3 gives 0, which is raised to 1.
    const int height = std::max(1, int(std::clamp(std::trunc(b.height + 0.5), 0.0, 16384.0)));
    wxImage image(width, height, true);
    image.InitAlpha();
    // InitAlpha makes the pixels opaque, so the alpha is zeroed to start fully transparent.
    std::memset(image.GetAlpha(), 0, size_t(width) * size_t(height));
    // The context writes its result to the image when it is destroyed at the end of this block, so
    // the bitmap must be made after it.
    if (std::unique_ptr<wxGraphicsContext> inner { wxGraphicsContext::Create(image) }) {
        inner->Scale(1, 1);
        inner->Translate(-b.x, -b.y);
        inner->SetCompositionMode(wxCOMPOSITION_SOURCE);
        const Size content = GetContentSize(inner.get(), b);
        // A 20 x 10 drawing in a 100 x 50 image is scaled by 5 each way; an empty size would
        // divide by zero.
        if (content.width > 0 && content.height > 0)
            inner->Scale(width / content.width, height / content.height);
        DrawContent(inner.get());
    }
    const wxBitmap bitmap(image);
    wxBrush pattern;
    pattern.SetStipple(bitmap);
    return new wxGraphicsBrush(gc->CreateBrush(pattern));
}

N::PropertyType* GetDrawingBrushType()
{
    static N::PropertyType* type = new DrawingBrushTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDrawingBrushType(), true);
}
