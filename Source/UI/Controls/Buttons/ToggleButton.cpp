#include "UI/Controls/Buttons/ToggleButton.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/ButtonTemplate.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"

using N::FrameworkPropertyMetadata;
using N::Property;

namespace {

QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsMouseOverName, "IsMouseOver")

class ToggleButtonTypeImpl : public ControlTypeImpl {
public:
    ToggleButtonTypeImpl() : ControlTypeImpl(UString("ToggleButton"), GetButtonBaseType()) { }
    Property* CreateInstance() const override { return new ToggleButton; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetToggleButtonType();
    new N::PropertyDescriptor(type, "IsChecked", N::GetFalse(),
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsRender | FrameworkPropertyMetadata::kBindsTwoWayByDefault,
            static_cast<N::PropertyChangedCallback>(&ToggleButton::OnIsCheckedChanged)));
    new N::PropertyDescriptor(type, "IsThreeState", N::GetFalse());
    new N::PropertyDescriptor(type, "Padding", N::Ref<Thickness>(new Thickness(3)).get());
    new N::PropertyDescriptor(type, "BorderThickness", N::Ref<Thickness>(new Thickness(1)).get());
    new N::PropertyDescriptor(type, "Margin", N::Ref<Thickness>(new Thickness(2)).get());
}

Style* BuildDefaultStyle()
{
    N::Ref<ControlTemplate> tmpl = ButtonTemplate::Make(GetToggleButtonType(),
        { "Padding", "BorderThickness", "BorderBrush", "CornerRadius", "HorizontalContentAlignment",
            "VerticalContentAlignment" },
        { { "CommonStates",
              {
                  { "Normal" },
                  { "PointerOver", "ButtonBackgroundPointerOver", "ButtonBorderBrushPointerOver",
                      "ButtonForegroundPointerOver" },
                  { "Pressed", "ButtonBackgroundPressed", "ButtonBorderBrushPressed", "ButtonForegroundPressed" },
                  { "Disabled", "ButtonBackgroundDisabled", "ButtonBorderBrushDisabled", "ButtonForegroundDisabled" },
                  { "Checked", "ToggleButtonBackgroundChecked", "ToggleButtonBorderBrushChecked",
                      "ToggleButtonForegroundChecked" },
                  { "CheckedPointerOver", "ToggleButtonBackgroundCheckedPointerOver",
                      "ToggleButtonBorderBrushCheckedPointerOver", "ToggleButtonForegroundCheckedPointerOver" },
                  { "CheckedPressed", "ToggleButtonBackgroundCheckedPressed", "ToggleButtonBorderBrushCheckedPressed",
                      "ToggleButtonForegroundCheckedPressed" },
                  { "Unchecked" },
              } },
            { "CheckStates", { { "Checked" }, { "Unchecked" }, { "Indeterminate" } } } });
    return ButtonTemplate::MakeStyle(N::Ref<Thickness>(new Thickness(2)).get(), tmpl.get());
}

} // namespace

ToggleButton::ToggleButton(const N::PropertyType* type) : ButtonBase(type ? type : GetToggleButtonType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* ToggleButton::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

void ToggleButton::OnClick()
{
    N::Ref<ToggleButton> keep = N::Ref<ToggleButton>::Share(this);
    OnToggle();
    ButtonBase::OnClick();
}

void ToggleButton::OnToggle()
{
    SetValue(IsCheckedName(), Property::ToBool(GetValue(IsCheckedName())) ? N::GetFalse() : N::GetTrue());
}

void ToggleButton::OnChecked(const N::PropertyChangeRecord*) { }

void ToggleButton::OnUnchecked(const N::PropertyChangeRecord*) { }

void ToggleButton::OnIsCheckedChanged(const N::PropertyChangeRecord* change)
{
    if (change && Property::ToBool(change->newValue))
        OnChecked(change);
    else
        OnUnchecked(change);
    UpdateVisualState(change);
}

bool ToggleButton::ChangeVisualState(bool useTransitions)
{
    using namespace VisualStateNames;
    if (!Property::ToBool(GetValue(IsCheckedName())))
        return VisualStateManager::GoToState(this, Get(Unchecked), useTransitions);
    bool found = VisualStateManager::GoToState(this, Get(Checked), useTransitions);
    if (!Property::ToBool(GetValue(IsEnabledName())))
        found = VisualStateManager::GoToState(this, Get(CheckedDisabled), useTransitions);
    else if (Property::ToBool(GetValue(IsPressedName())))
        found = VisualStateManager::GoToState(this, Get(CheckedPressed), useTransitions);
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        found = VisualStateManager::GoToState(this, Get(CheckedPointerOver), useTransitions);
    return found;
}

N::PropertyType* GetToggleButtonType()
{
    static N::PropertyType* type = new ToggleButtonTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetToggleButtonType(), true);
}
