#include "UI/Controls/Icons/FontIcon.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(GlyphName, "Glyph")
QS_NAME(TextName, "Text")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")

class FontIconTypeImpl : public FrameworkElementTypeImpl {
public:
    FontIconTypeImpl() : FrameworkElementTypeImpl(UString("FontIcon"), GetIconElementType()) { }
    Property* CreateInstance() const override { return new FontIcon; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetFontIconType();
    const Property size(20.0), empty("");
    new N::PropertyDescriptor(type, "FontSize", &size);
    new N::PropertyDescriptor(type, "Glyph", &empty, new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure));
}

} // namespace

FontIcon::FontIcon(const N::PropertyType* type) : IconElement(type ? type : GetFontIconType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

Ref<UIElement> FontIcon::CreateChild()
{
    Ref<UIElement> block = MakeTextChild();
    if (!block)
        return block;
    for (const UString* name : { &FontSizeName(), &FontFamilyName(), &GlyphName() })
        if (Property* value = GetValue(*name))
            block->SetValue(name == &GlyphName() ? TextName() : *name, value);
    return block;
}

N::PropertyType* GetFontIconType()
{
    static N::PropertyType* type = new FontIconTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetFontIconType(), true);
}
