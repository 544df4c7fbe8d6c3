#include "UI/Visuals/Graphics/Brush.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Tree/Transform.h"

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

const UString& ColorName()
{
    static const UString* name = new UString("Color");
    return *name;
}

// A value as a brush: a brush itself, the shared transparent white brush for "Transparent", or
// a new solid brush of the value's colour text; null when it has no colour. The handed-in
// reference is consumed when a brush comes back.
Property* ConvertToBrush(Property* value)
{
    if (!value)
        return nullptr;
    if (PropertyType::IsKindOf(value->GetType(), GetBrushType()))
        return value;
    if (value->GetType() == N::GetStringType() && value->GetText() == "Transparent") {
        value->Release();
        SolidColorBrush* shared = SolidColorBrush::GetTransparentWhite();
        shared->AddRef();
        return shared;
    }
    Property* color = GetColorType()->Convert(value);
    if (!color)
        return nullptr;
    auto* brush = new SolidColorBrush(static_cast<Color*>(color));
    color->Release();
    return brush;
}

class BrushTypeImpl : public N::ElementTypeImpl {
public:
    BrushTypeImpl() : ElementTypeImpl(UString("Brush"), N::GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
    Property* Convert(Property* value) const override { return ConvertToBrush(value); }
};

class SolidColorBrushTypeImpl : public N::ElementTypeImpl {
public:
    SolidColorBrushTypeImpl() : ElementTypeImpl(UString("SolidColorBrush"), GetBrushType())
    {
        SetFlags(kCloneThroughType | kWrittenAsText);
    }
    UString ToString(const Property* value) const override
    {
        const Color* color = static_cast<const SolidColorBrush*>(value)->GetColor();
        return color ? Property::ToString(color) : UString();
    }
    Property* CreateInstance() const override { return new SolidColorBrush; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        auto* brush = const_cast<SolidColorBrush*>(dynamic_cast<const SolidColorBrush*>(value));
        if (!brush)
            return nullptr;
        if (SolidColorBrush::IsSharedTransparent(brush)) {
            brush->AddRef();
            return brush;
        }
        return new SolidColorBrush(*brush);
    }
    Property* Convert(Property* value) const override
    {
        if (value && PropertyType::IsKindOf(value->GetType(), this))
            return value;
        return ConvertToBrush(value);
    }
};

// A brush that lives for the whole process.
SolidColorBrush* Shared(uint32_t argb)
{
    return new SolidColorBrush(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
}

} // namespace

Brush::Brush(const N::PropertyType* type) : Element(type)
{
    static const bool declared = [] {
        Property one(1.0);
        new N::PropertyDescriptor(GetBrushType(), "Opacity", &one);
        new N::PropertyDescriptor(GetBrushType(), "Transform", GetTransformType());
        return true;
    }();
    (void)declared;
}

SolidColorBrush::SolidColorBrush() : Brush(GetSolidColorBrushType())
{
    static const bool declared = [] {
        Color black(0xFF000000u);
        new N::PropertyDescriptor(GetSolidColorBrushType(), "Color", &black);
        return true;
    }();
    (void)declared;
    SetWord(0xFF000000u);
    SetExtra(~uint64_t(0));
}

SolidColorBrush::SolidColorBrush(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : SolidColorBrush()
{
    SetWord(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue);
    SetExtra(0);
}

SolidColorBrush::SolidColorBrush(Color* color) : SolidColorBrush()
{
    SetExtra(0);
    if (!color)
        return;
    color->AddRef();
    m_color = color;
    SetWord(color->GetArgb());
    SetValue(ColorName(), color);
}

SolidColorBrush::SolidColorBrush(const SolidColorBrush& other) : SolidColorBrush()
{
    SetWord(other.GetWord());
    SetExtra(other.GetExtra());
    if (other.m_color) {
        other.m_color->AddRef();
        m_color = other.m_color;
        SetValue(ColorName(), m_color);
    }
}

SolidColorBrush::~SolidColorBrush()
{
    if (m_color)
        m_color->Release();
}

const Color* SolidColorBrush::GetColor() const
{
    if (ReadsColorProperty())
        return dynamic_cast<const Color*>(GetValue(ColorName()));
    if (m_color)
        return m_color;
    m_fixed.SetArgb(uint32_t(GetWord()));
    return &m_fixed;
}

wxGraphicsBrush* SolidColorBrush::CreateGraphicsBrush(wxGraphicsContext* gc, const HRect&, double)
{
    const Color* color = GetColor();
    const wxColour colour = color ? color->ToWxColour() : wxColour(0, 0, 0, 0);
    return new wxGraphicsBrush(gc->CreateBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID)));
}

SolidColorBrush* SolidColorBrush::GetTransparent()
{
    static SolidColorBrush* brush = Shared(0x00000000u);
    return brush;
}

SolidColorBrush* SolidColorBrush::GetTransparentWhite()
{
    static SolidColorBrush* brush = Shared(0x00FFFFFFu);
    return brush;
}

SolidColorBrush* SolidColorBrush::GetBlack()
{
    static SolidColorBrush* brush = Shared(0xFF000000u);
    return brush;
}

SolidColorBrush* SolidColorBrush::GetWhite()
{
    static SolidColorBrush* brush = Shared(0xFFFFFFFFu);
    return brush;
}

N::PropertyType* GetBrushType()
{
    static N::PropertyType* type = new BrushTypeImpl;
    return type;
}

N::PropertyType* GetSolidColorBrushType()
{
    static N::PropertyType* type = new SolidColorBrushTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetBrushType(), GetSolidColorBrushType(), SolidColorBrush::GetTransparent(),
    SolidColorBrush::GetTransparentWhite(), SolidColorBrush::GetBlack(), SolidColorBrush::GetWhite(), true);
}
