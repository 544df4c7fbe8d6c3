/*
 * Builds and paints vector drawings on a wxGraphicsContext. A NativeDrawing gets its path from one
 * of the From functions, then its fill and stroke from SetFill and SetStroke, and Draw paints with
 * what was prepared. A DrawingGroup passes measuring and drawing on to its child drawings and puts
 * its own transform around them. Paint colours go through the colour type's conversion and then
 * through ToWxColour, where the shared filter or the opacity is applied.
 */
#include "UI/Visuals/Graphics/Drawing.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/Geometry.h"
#include "UI/Visuals/Graphics/GradientBrush.h"
#include "UI/Visuals/Graphics/PathParser.h"
#include "UI/Visuals/Tree/Transform.h"

#include <algorithm>
#include <cmath>

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

// The type object for one drawing class. With T = void it stands for a class that cannot be
// created by name and CreateInstance returns null; the constexpr test keeps `new T` from being
// compiled in that case.
template <class T> class DrawingTypeImpl : public N::ElementTypeImpl {
public:
    DrawingTypeImpl(const char* name, const PropertyType* base) : ElementTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override
    {
        if constexpr (std::is_same_v<T, void>)
            return nullptr;
        else
            return new T;
    }
};

const UString& TransformName()
{
    static const UString* name = new UString("Transform");
    return *name;
}

// A colour from a paint: a colour object or anything with a colour text; null otherwise.
N::Ref<Color> PaintColor(Property* paint)
{
    if (!paint)
        return N::Ref<Color>();
    // Convert uses up a reference when it succeeds, so one is added for it first, and the caller's
    // own stays untouched. On failure Convert has released nothing, so the added reference is
    // given back here.
    paint->AddRef();
    Property* converted = GetColorType()->Convert(paint);
    if (!converted)
        paint->Release();
    return N::Ref<Color>(N::TakeAs<Color>(converted));
}

} // namespace

Drawing::ColorFilterFunction Drawing::ColorFilter = nullptr;

Drawing::Drawing(const PropertyType* type) : Freezable(type) { }

wxColour Drawing::ToWxColour(const Color& color, double alphaFactor)
{
    // The filter takes red in the lowest byte, the reverse of Color's word, so the channels are
    // repacked: 0xFFFF8000 is passed as 0xFF0080FF. The result is unpacked in the same order, and
    // alphaFactor plays no part on this path.
    if (ColorFilter) {
        const uint32_t packed = uint32_t(color.GetAlpha()) << 24 | uint32_t(color.GetBlue()) << 16
            | uint32_t(color.GetGreen()) << 8 | color.GetRed();
        const uint32_t out = ColorFilter(packed);
        return wxColour(uint8_t(out), uint8_t(out >> 8), uint8_t(out >> 16), uint8_t(out >> 24));
    }
    // Alpha 255 at a factor of 0.5 gives 127.5, cut to 127. The clamp keeps factors above 1 or
    // below 0 within a byte.
    const double alpha = std::clamp(std::trunc(color.GetAlpha() * alphaFactor), 0.0, 255.0);
    return wxColour(color.GetRed(), color.GetGreen(), color.GetBlue(), uint8_t(alpha));
}

// Does nothing when the value is absent or is not a Transform. Each call with true needs a
// matching call with false, and the transform must not change in between, or the context is left
// shifted for later drawing.
void Drawing::ApplyTransform(wxGraphicsContext* gc, bool apply) const
{
    if (const auto* transform = dynamic_cast<const Transform*>(GetValue(TransformName())))
        transform->ApplyToContext(gc, apply);
}

DrawingGroup::DrawingGroup() : Drawing(GetDrawingGroupType()) { }

namespace {

// Takes width and height separately: children of 10 x 40 and 30 x 20 give 30 x 40. Children that
// are not drawings are skipped, an empty group gives 0 x 0, and the group's own transform is not
// counted.
template <class Measure> Size MaximumOver(const N::Element* group, Measure measure)
{
    Size result(0, 0);
    if (N::Collection* children = group->GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Drawing*>(children->Item(i))) {
                const Size size = measure(child);
                result.width = std::max(result.width, size.width);
                result.height = std::max(result.height, size.height);
            }
    return result;
}

} // namespace

Size DrawingGroup::GetNaturalSize()
{
    return MaximumOver(this, [](Drawing* child) { return child->GetNaturalSize(); });
}

// Visits each child drawing even when its size does not matter, because GetBounds is also where a
// child prepares itself for this context.
Size DrawingGroup::GetBounds(wxGraphicsContext* gc)
{
    return MaximumOver(this, [gc](Drawing* child) { return child->GetBounds(gc); });
}

// Later children paint over earlier ones, and a nested group adds its transform to this one's.
void DrawingGroup::Draw(wxGraphicsContext* gc)
{
    ApplyTransform(gc, true);
    if (N::Collection* children = GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Drawing*>(children->Item(i)))
                child->Draw(gc);
    ApplyTransform(gc, false);
}

NativeDrawing::NativeDrawing() : Drawing(GetNativeDrawingType()) { }

// Defined here because the header only declares the wx path, brush and pen classes, and the unique
// pointers need the complete types to delete them.
NativeDrawing::~NativeDrawing() = default;

void NativeDrawing::ParsePath(const UString& data, wxGraphicsPath* path)
{
    // Adapter that turns the parser's callbacks into calls on the wx path. It borrows the path,
    // which must outlive the Parse call.
    class NativeParser : public PathParser {
    public:
        explicit NativeParser(wxGraphicsPath* target) : PathParser(UString()), m_path(target) { }
        void MoveTo(double x, double y) override { m_path->MoveToPoint(x, y); }
        void LineTo(double x, double y) override { m_path->AddLineToPoint(x, y); }
        void CurveTo(double x1, double y1, double x2, double y2, double x, double y) override
        {
            m_path->AddCurveToPoint(x1, y1, x2, y2, x, y);
        }
        void QuadraticCurveTo(double x1, double y1, double x, double y) override
        {
            m_path->AddQuadCurveToPoint(x1, y1, x, y);
        }
        void ArcTo(double x, double y, double radius, double startAngle, double endAngle, bool clockwise) override
        {
            m_path->AddArc(x, y, radius, startAngle, endAngle, clockwise);
        }
        void ClosePath() override { m_path->CloseSubpath(); }

    private:
        wxGraphicsPath* m_path;
    };
    NativeParser parser(path);
    parser.Parse(data);
}

NativeDrawing* NativeDrawing::FromPathData(wxGraphicsContext* gc, const UString& data)
{
    auto* drawing = new NativeDrawing;
    // Without a path the drawing is still usable: its size is 0 x 0, and Draw and SetFill return
    // at once.
    if (data.IsEmpty())
        return drawing;
    drawing->m_path = std::make_unique<wxGraphicsPath>(gc->CreatePath());
    ParsePath(data, drawing->m_path.get());
    return drawing;
}

NativeDrawing* NativeDrawing::FromPoints(wxGraphicsContext* gc, const UString& points, bool closed)
{
    auto* drawing = new NativeDrawing;
    drawing->m_path = std::make_unique<wxGraphicsPath>(gc->CreatePath());
    const char* p = points.c_str();
    bool first = true;
    while (*p) {
        if (*p == ' ' || *p == ',') {
            ++p;
            continue;
        }
        // ReadNumber moves p forward, so an unchanged p means that no number was found.
        const char* before = p;
        const double x = PathParser::ReadNumber(p);
        if (p == before) {
            ++p; // neither a number nor a separator: step over it so the walk ends
            continue;
        }
        const double y = PathParser::ReadNumber(p);
        if (first)
            drawing->m_path->MoveToPoint(x, y);
        else
            drawing->m_path->AddLineToPoint(x, y);
        first = false;
    }
    // `first` is still true when no pair was read, and then there is no subpath to close.
    if (closed && !first)
        drawing->m_path->CloseSubpath();
    return drawing;
}

NativeDrawing* NativeDrawing::FromLine(wxGraphicsContext* gc, double x1, double y1, double x2, double y2)
{
    auto* drawing = new NativeDrawing;
    drawing->m_path = std::make_unique<wxGraphicsPath>(gc->CreatePath());
    drawing->m_path->MoveToPoint(x1, y1);
    drawing->m_path->AddLineToPoint(x2, y2);
    return drawing;
}

NativeDrawing* NativeDrawing::FromRoundedRectangle(
    wxGraphicsContext* gc, double x, double y, double width, double height, double radius)
{
    auto* drawing = new NativeDrawing;
    drawing->m_path = std::make_unique<wxGraphicsPath>(gc->CreatePath());
    // Square corners where the radius would not draw.
    drawing->m_path->AddRoundedRectangle(x, y, width, height, IsDrawableRadius(radius) ? radius : 0);
    return drawing;
}

NativeDrawing* NativeDrawing::FromEllipse(wxGraphicsContext* gc, double cx, double cy, double rx, double ry)
{
    auto* drawing = new NativeDrawing;
    drawing->m_path = std::make_unique<wxGraphicsPath>(gc->CreatePath());
    // wx wants the enclosing box: centre 50 with radius 20 becomes x = 30 and width 40. With a
    // radius that cannot be drawn the path exists but stays empty, so HasPath is still true.
    if (IsDrawableRadius(rx) && IsDrawableRadius(ry))
        drawing->m_path->AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    return drawing;
}

Size NativeDrawing::GetNaturalSize()
{
    if (!m_path)
        return Size(0, 0);
    const wxRect2DDouble box = m_path->GetBox();
    // Measured from the origin, not from the box's corner: a 20 x 10 box at (10, 5) gives 30 x 15,
    // which leaves room for the offset.
    return Size(box.m_x + box.m_width, box.m_y + box.m_height);
}

Size NativeDrawing::GetBounds(wxGraphicsContext*)
{
    return GetNaturalSize();
}

void NativeDrawing::Draw(wxGraphicsContext* gc)
{
    if (!m_path)
        return;
    ApplyTransform(gc, true);
    // The fill goes first so that the stroke's inner half stays visible over it. Brush and pen are
    // set back to null afterwards so that later drawing does not inherit them.
    if (m_fill) {
        gc->SetBrush(*m_fill);
        gc->FillPath(*m_path, wxODDEVEN_RULE);
        gc->SetBrush(wxNullGraphicsBrush);
    }
    if (m_stroke) {
        gc->SetPen(*m_stroke);
        gc->StrokePath(*m_path);
        gc->SetPen(wxNullGraphicsPen);
    }
    ApplyTransform(gc, false);
}

// Call this after the path is complete, since a gradient is laid out over the path's box at this
// moment. Opacity and colour filter are worked into a solid brush here too, so a later change to
// either needs a new call.
void NativeDrawing::SetFill(double opacity, wxGraphicsContext* gc, Property* paint)
{
    if (!m_path)
        return;
    // The old fill is dropped first, so a paint that does not read leaves no fill instead of the
    // previous one.
    m_fill.reset();
    if (auto* gradient = dynamic_cast<GradientBrush*>(paint)) {
        const wxRect2DDouble box = m_path->GetBox();
        m_fill.reset(gradient->CreateGraphicsBrush(gc, HRect(box.m_x, box.m_y, box.m_width, box.m_height), opacity));
        return;
    }
    if (N::Ref<Color> color = PaintColor(paint))
        m_fill = std::make_unique<wxGraphicsBrush>(gc->CreateBrush(wxBrush(ToWxColour(*color, opacity))));
}

void NativeDrawing::SetStroke(double opacity, wxGraphicsContext* gc, Property* paint, const Property* width)
{
    m_stroke.reset();
    // Rounds to whole pixels: 2.5 gives 3 and 0.4 gives 0. Negative, infinite and NaN widths
    // become 0, and the upper limit keeps the cast to int in range.
    double pixels = width ? std::trunc(Property::ToDouble(width) + 0.5) : 1.0;
    pixels = std::clamp(std::isfinite(pixels) ? pixels : 0.0, 0.0, 1e6);
    // The old stroke is already gone at this point, so a null paint or a brush clears it.
    if (!paint || PropertyType::IsKindOf(paint->GetType(), GetBrushType()))
        return;
    if (N::Ref<Color> color = PaintColor(paint))
        m_stroke = std::make_unique<wxGraphicsPen>(gc->CreatePen(wxPen(ToWxColour(*color, opacity), int(pixels))));
}

PropertyType* GetDrawingType()
{
    static PropertyType* type = new DrawingTypeImpl<void>("Drawing", GetFreezableType());
    return type;
}

PropertyType* GetDrawingGroupType()
{
    static PropertyType* type = new DrawingTypeImpl<DrawingGroup>("DrawingGroup", GetDrawingType());
    return type;
}

PropertyType* GetNativeDrawingType()
{
    // Uses void because the constructor is private: instances come from the From functions.
    static PropertyType* type = new DrawingTypeImpl<void>("NativeDrawing", GetDrawingType());
    return type;
}

namespace {
// Creates the three types during static initialisation; each one asks for its base type first, so
// their order here does not matter.
const bool s_registered = (GetDrawingType(), GetDrawingGroupType(), GetNativeDrawingType(), true);
}
