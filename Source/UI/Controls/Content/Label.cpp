#include "UI/Controls/Content/Label.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

using N::Ref;

namespace {

class LabelTypeImpl : public ControlTypeImpl {
public:
    LabelTypeImpl() : ControlTypeImpl(UString("Label"), GetContentControlType()) { }
    N::Property* CreateInstance() const override { return new Label; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetLabelType();
    Ref<Thickness> padding(new Thickness(5)), margin(new Thickness(2));
    const N::Property fontSize(12.0);
    // Registered again for their own defaults, with the layout effect the framework gives them.
    const int measure = N::FrameworkPropertyMetadata::kAffectsMeasure;
    new N::PropertyDescriptor(type, "Padding", padding.get(), new N::FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "Margin", margin.get(), new N::FrameworkPropertyMetadata(measure));
    new N::PropertyDescriptor(type, "FontSize", &fontSize);
    new N::PropertyDescriptor(type, "TextTrimming", GetTextTrimmingType()->Find("CharacterEllipsis"));
    new N::PropertyDescriptor(type, "TextWrapping", GetTextWrappingType()->Find("NoWrap"));
}

} // namespace

Label::Label(const N::PropertyType* type)
    : ContentControl(type ? type : GetLabelType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

N::PropertyType* GetLabelType()
{
    static N::PropertyType* type = new LabelTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetLabelType(), true);
}
