#include "UI/Controls/Icons/IconSource.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Icons/SymbolIcon.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(SymbolName, "Symbol")

// Icon sources are plain elements under a framework base: they keep a plain element's flags,
// so they are copied and styled as elements, not through the framework element's operations.
class IconSourceTypeBase : public N::ElementTypeImpl {
protected:
    IconSourceTypeBase(const char* name, const N::PropertyType* base) : ElementTypeImpl(UString(name), base)
    {
        SetFlags(N::GetElementType()->GetFlags());
    }
};

class FontIconSourceTypeImpl : public IconSourceTypeBase {
public:
    FontIconSourceTypeImpl() : IconSourceTypeBase("FontIconSource", GetIconSourceType()) { }
    Property* CreateInstance() const override { return new FontIconSource; }
};

class SymbolIconSourceTypeImpl : public IconSourceTypeBase {
public:
    SymbolIconSourceTypeImpl() : IconSourceTypeBase("SymbolIconSource", GetIconSourceType()) { }
    Property* CreateInstance() const override { return new SymbolIconSource; }
};

// Symbol names written where an icon source is expected become symbol icon sources.
class IconSourceTypeImpl : public IconSourceTypeBase {
public:
    IconSourceTypeImpl() : IconSourceTypeBase("IconSource", GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
    Property* Convert(Property* value) const override
    {
        if (value && N::PropertyType::IsKindOf(value->GetType(), this))
            return value;
        const uint32_t code = SymbolIcon::LookupValue(value);
        if (code == 0)
            return nullptr;
        value->Release();
        return new SymbolIconSource(code);
    }
};

} // namespace

IconSource::IconSource(const N::PropertyType* type) : N::Element(type) { }

IconSource::~IconSource() = default;

FontIconSource::FontIconSource() : IconSource(GetFontIconSourceType())
{
    static const bool declared = [] {
        const Property size(20.0), empty("");
        new N::PropertyDescriptor(GetFontIconSourceType(), "FontSize", &size);
        new N::PropertyDescriptor(GetFontIconSourceType(), "Glyph", &empty);
        return true;
    }();
    (void)declared;
}

Ref<IconElement> FontIconSource::CreateIconElement() { return Ref<IconElement>(); }

SymbolIconSource::SymbolIconSource(uint32_t code) : IconSource(GetSymbolIconSourceType()), m_code(code) { }

Ref<IconElement> SymbolIconSource::CreateIconElement()
{
    if (m_code == 0)
        m_code = SymbolIcon::LookupSymbol(Property::ToString(GetValue(SymbolName())));
    if (m_code == 0)
        return Ref<IconElement>();
    return Ref<IconElement>(new SymbolIcon(m_code));
}

N::PropertyType* GetIconSourceType()
{
    static N::PropertyType* type = new IconSourceTypeImpl;
    return type;
}

N::PropertyType* GetFontIconSourceType()
{
    static N::PropertyType* type = new FontIconSourceTypeImpl;
    return type;
}

N::PropertyType* GetSymbolIconSourceType()
{
    static N::PropertyType* type = new SymbolIconSourceTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetIconSourceType(), GetFontIconSourceType(), GetSymbolIconSourceType(), true);
}
