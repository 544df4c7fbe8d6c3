/*
 * Describes an outline pen by brush, thickness, dash style, cap and join, and turns it into a
 * wxPen or wxGraphicsPen on request. The values are read at each conversion and nothing is cached,
 * so a changed property shows in the next pen made. The type objects can also convert other
 * values: whatever converts to a brush becomes a pen with that brush, and non-empty text becomes a
 * dash style.
 */
#include "UI/Visuals/Graphics/Pen.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"

#include <cmath>

#include <wx/graphics.h>
#include <wx/pen.h>

using N::Property;
using N::PropertyType;

namespace {

struct Names {
    UString brush { "Brush" }, dashStyle { "DashStyle" }, thickness { "Thickness" };
    UString startCap { "StartCap" }, lineJoin { "LineJoin" };
};
const Names& Name()
{
    // Allocated once and never freed, so the names stay usable during static initialisation and
    // shutdown.
    static const Names* names = new Names;
    return *names;
}

class PenTypeImpl : public N::ElementTypeImpl {
public:
    PenTypeImpl() : ElementTypeImpl(UString("Pen"), N::GetElementType()) { }
    Property* CreateInstance() const override { return new Pen; }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        // A value that is already a pen is returned as the same object, not as a copy.
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        Property* brush = GetBrushType()->Convert(value);
        if (!brush)
            return nullptr;
        auto* pen = new Pen;
        pen->SetValue(Name().brush, brush);
        // Drops the reference received from the brush conversion once the pen has been given the
        // brush.
        brush->Release();
        return pen;
    }
};

class DashStyleTypeImpl : public N::ElementTypeImpl {
public:
    DashStyleTypeImpl() : ElementTypeImpl(UString("DashStyle"), N::GetElementType()) { }
    Property* CreateInstance() const override { return new DashStyle; }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        if (Property::ToString(value).Length() == 0)
            return nullptr;
        // The old value is released only when a new object takes its place; on the null returns
        // above it is left alone. Its text is not kept, since ToWxPen only checks whether a dash
        // style is present.
        value->Release();
        return new DashStyle;
    }
};

// True when a stored value is present and not the Null value.
bool HasValue(const Property* value)
{
    return value && value->GetType() != N::GetNullType() && !PropertyType::IsKindOf(value->GetType(), N::GetTypeType());
}

} // namespace

Pen::Pen(const PropertyType* type) : Element(type)
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetPenType(), "Brush", SolidColorBrush::GetTransparent());
        // With no default dash style, a pen is solid unless one is set.
        new N::PropertyDescriptor(GetPenType(), "DashStyle", nullptr);
        Property one(1.0);
        new N::PropertyDescriptor(GetPenType(), "Thickness", &one);
        return true;
    }();
    (void)declared;
}

Pen::Pen() : Pen(GetPenType()) { }

int Pen::WidthOf(double thickness)
{
    // Rounds up only from a fraction of about 0.6: 1.5 gives trunc(1.9) = 1, and 1.7 gives
    // trunc(2.1) = 2.
    const double width = std::trunc(thickness + 0.4);
    // Written as a negation so that NaN gives 0 as well, along with negative and very thin values.
    // The cap below keeps the conversion to int in range.
    if (!(width > 0))
        return 0;
    return width < 1e6 ? int(width) : 1000000;
}

wxPen Pen::ToWxPen() const
{
    // Starts fully transparent, which is what remains when the brush is missing, is not a solid
    // colour or has no colour.
    wxColour colour(0, 0, 0, 0);
    if (const auto* brush = dynamic_cast<const SolidColorBrush*>(GetValue(Name().brush)))
        if (const Color* color = brush->GetColor())
            colour = color->ToWxColour();
    const int width = WidthOf(Property::ToDouble(GetValue(Name().thickness)));
    const bool dashed = HasValue(GetValue(Name().dashStyle));
    wxPen pen(colour, width, dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID);
    const Property* cap = GetValue(Name().startCap);
    // Compared by name. "Flat" is the only one told apart; a missing cap and the other names give
    // round ends.
    pen.SetCap(cap && Property::ToString(cap) == "Flat" ? wxCAP_BUTT : wxCAP_ROUND);
    const Property* join = GetValue(Name().lineJoin);
    const UString joinName = join ? Property::ToString(join) : UString();
    pen.SetJoin(joinName == "Miter" ? wxJOIN_MITER : joinName == "Bevel" ? wxJOIN_BEVEL : wxJOIN_ROUND);
    return pen;
}

// Returns a new object on each call, which the caller owns and must delete.
wxGraphicsPen* Pen::CreateGraphicsPen(wxGraphicsContext* gc) const
{
    return new wxGraphicsPen(gc->CreatePen(ToWxPen()));
}

Pen* Pen::GetDefault()
{
    // One shared pen for the whole run, so setting a property on it would affect everyone who uses
    // it.
    static Pen* pen = new Pen;
    return pen;
}

DashStyle::DashStyle() : Element(GetDashStyleType()) { }

PropertyType* GetPenType()
{
    static PropertyType* type = new PenTypeImpl;
    return type;
}

PropertyType* GetDashStyleType()
{
    static PropertyType* type = new DashStyleTypeImpl;
    return type;
}

N::EnumTypeImpl* GetPenLineCapType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("PenLineCap", { { "Flat", 0 }, { "Round", 1 }, { "Square", 2 }, { "Triangle", 3 } });
    return type;
}

N::EnumTypeImpl* GetPenLineJoinType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("PenLineJoin", { { "Miter", 0 }, { "Bevel", 1 }, { "Round", 2 } });
    return type;
}

namespace {
// Creates the types during static initialisation. GetDefault also constructs a pen, so the pen
// properties are declared at this point too.
const bool s_registered
    = (GetPenType(), GetDashStyleType(), GetPenLineCapType(), GetPenLineJoinType(), Pen::GetDefault(), true);
}
