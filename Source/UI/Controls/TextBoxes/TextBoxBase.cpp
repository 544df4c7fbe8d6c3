#include "UI/Controls/TextBoxes/TextBoxBase.h"

#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/States/VisualStateManager.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsReadOnlyName, "IsReadOnly")
QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")
QS_NAME(IsMouseOverName, "IsMouseOver")

class TextBoxBaseTypeImpl : public ControlTypeImpl {
public:
    TextBoxBaseTypeImpl() : ControlTypeImpl(UString("TextBoxBase"), GetControlType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetTextBoxBaseType();
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(0)).get());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(0)).get());
    new N::PropertyDescriptor(type, "Margin", Ref<Thickness>(new Thickness(0)).get());
    new N::PropertyDescriptor(type, "CornerRadius", Ref<CornerRadius>(new CornerRadius(0)).get());
    new N::PropertyDescriptor(type, "HorizontalContentAlignment", GetHorizontalAlignmentType()->Find("Center"));
    new N::PropertyDescriptor(type, "IsReadOnly", N::GetFalse());
}

bool Is(const N::Element* element, const UString& name) { return Property::ToBool(element->GetValue(name)); }

} // namespace

const RoutedEvent TextBoxBase::TextChangedEvent
    = EventManager::RegisterRoutedEvent(UString("TextChanged"), RoutingStrategy::Bubble(), GetTextBoxBaseType());

TextBoxBase::TextBoxBase(const N::PropertyType* type) : Control(type ? type : GetTextBoxBaseType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

bool TextBoxBase::ChangeVisualState(bool useTransitions)
{
    const char* state = "Normal";
    if (!Is(this, IsEnabledName()))
        state = "Disabled";
    else if (Is(this, IsReadOnlyName()))
        state = "ReadOnly";
    else if (Is(this, IsKeyboardFocusedName()))
        state = "Focused";
    else if (Is(this, IsMouseOverName()))
        state = "PointerOver";
    VisualStateManager::GoToState(this, UString(state), useTransitions);
    VisualStateManager::GoToState(
        this, UString(Is(this, IsKeyboardFocusedName()) ? "ButtonVisible" : "ButtonCollapsed"), useTransitions);
    return Control::ChangeVisualState(useTransitions);
}

N::PropertyType* GetTextBoxBaseType()
{
    static N::PropertyType* type = new TextBoxBaseTypeImpl;
    return type;
}

TextBoxHooks& GetTextBoxHooks()
{
    static TextBoxHooks hooks;
    return hooks;
}

namespace {
const bool s_registered = (GetTextBoxBaseType(), true);
}
