#include "UI/Controls/Buttons/Button.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/ButtonTemplate.h"
#include "UI/Controls/Buttons/FlyoutBase.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"

using N::Property;

namespace {

QS_NAME(FlyoutName, "Flyout")

class ButtonTypeImpl : public ControlTypeImpl {
public:
    ButtonTypeImpl() : ControlTypeImpl(UString("Button"), GetButtonBaseType()) { }
    Property* CreateInstance() const override { return new Button; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetButtonType();
    new N::PropertyDescriptor(type, "Flyout", static_cast<const N::PropertyType*>(GetFlyoutBaseType()));
    new N::PropertyDescriptor(type, "IsCancel", N::GetFalse());
    new N::PropertyDescriptor(type, "KeyboardAccelerators", N::GetEmptyCollection());
}

Style* BuildDefaultStyle()
{
    N::Ref<ControlTemplate> tmpl = ButtonTemplate::Make(GetButtonType(),
        { "Padding", "BorderThickness", "Foreground", "BorderBrush", "CornerRadius", "HorizontalContentAlignment",
            "VerticalContentAlignment" },
        { { "CommonStates",
            {
                { "Normal" },
                { "PointerOver", "ButtonBackgroundPointerOver", "ButtonBorderBrushPointerOver" },
                { "Pressed", "ButtonBackgroundPressed", "ButtonBorderBrushPressed" },
                { "Disabled", "ButtonBackgroundDisabled", "ButtonBorderBrushDisabled", "ButtonForegroundDisabled" },
            } } });
    return ButtonTemplate::MakeStyle(nullptr, tmpl.get());
}

} // namespace

Button::Button(const N::PropertyType* type) : ButtonBase(type ? type : GetButtonType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* Button::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

void Button::OnClick()
{
    N::Ref<Button> keep = N::Ref<Button>::Share(this);
    ButtonBase::OnClick();
    if (auto* flyout = dynamic_cast<FlyoutBase*>(GetValue(FlyoutName())))
        flyout->ShowAt(this);
}

N::PropertyType* GetButtonType()
{
    static N::PropertyType* type = new ButtonTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetButtonType(), true);
}
