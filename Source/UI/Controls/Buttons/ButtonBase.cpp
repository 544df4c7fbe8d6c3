#include "UI/Controls/Buttons/ButtonBase.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"

using N::Property;

namespace {

QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(ClickModeName, "ClickMode")
QS_NAME(CommandName, "Command")

constexpr uint32_t kSpace = 32;

class ButtonBaseTypeImpl : public ControlTypeImpl {
public:
    ButtonBaseTypeImpl() : ControlTypeImpl(UString("ButtonBase"), GetContentControlType()) { }
    Property* CreateInstance() const override { return new ButtonBase; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetButtonBaseType();
    new N::PropertyDescriptor(type, "IsPressed", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&ButtonBase::OnIsPressedChanged)));
    N::Ref<Thickness> noBorder(new Thickness(0));
    new N::PropertyDescriptor(type, "BorderThickness", noBorder.get());
    new N::PropertyDescriptor(type, "ClickMode", ClickMode::Release());
    new N::PropertyDescriptor(type, "Command", static_cast<const N::PropertyType*>(GetCommandType()));
    new N::PropertyDescriptor(type, "Margin", Thickness::GetZero());
    new N::PropertyDescriptor(type, "HorizontalContentAlignment", GetHorizontalAlignmentType()->Find("Center"));
    new N::PropertyDescriptor(type, "Padding", Thickness::GetZero());
    new N::PropertyDescriptor(
        type, "KeyboardNavigation.TabNavigation", KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetButtonBaseType();
    EventManager::RegisterClassHandler(type, &Keyboard::KeyDownEvent, ToRoutedEventHandler(&ButtonBase::OnClassKeyDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&ButtonBase::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&ButtonBase::OnClassMouseUp));
    EventManager::RegisterClassHandler(type, &Mouse::MouseMoveEvent, ToRoutedEventHandler(&ButtonBase::OnClassMouseMove));
    return true;
}

// Unset, a property declared with a type reads as that type object.
bool IsUnset(const Property* value)
{
    return !value || value->GetType() == N::GetTypeType() || value->GetType() == N::GetNullType();
}

} // namespace

const RoutedEvent ButtonBase::ClickEvent
    = EventManager::RegisterRoutedEvent(UString("Click"), RoutingStrategy::Bubble(), GetButtonBaseType());

ButtonBase::ButtonBase(const N::PropertyType* type)
    : ContentControl(type ? type : GetButtonBaseType(), WithoutDefaultStyle())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

ButtonBase::~ButtonBase()
{
    if (m_command)
        m_command->CanExecuteChanged.Remove(N::EventHandler(this));
}

void ButtonBase::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled() || key->GetKeyCode() != kSpace)
        return;
    N::Ref<ButtonBase> keep = N::Ref<ButtonBase>::Share(this);
    OnClick();
    key->SetHandled(true);
}

void ButtonBase::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled())
        return;
    N::Ref<ButtonBase> keep = N::Ref<ButtonBase>::Share(this);
    CaptureMouse();
    SetValue(IsPressedName(), N::GetTrue());
    args->SetHandled(true);
}

void ButtonBase::OnClassMouseUp(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled())
        return;
    N::Ref<ButtonBase> keep = N::Ref<ButtonBase>::Share(this);
    ReleaseMouseCapture();
    SetValue(IsPressedName(), N::GetNull());
}

void ButtonBase::OnClassMouseMove(N::Element*, RoutedEventArgs*)
{
    if (Mouse::GetCaptured() == this)
        return;
    N::Ref<ButtonBase> keep = N::Ref<ButtonBase>::Share(this);
    SetValue(IsPressedName(), N::GetNull());
}

void ButtonBase::OnIsPressedChanged(const N::PropertyChangeRecord* change)
{
    UpdateVisualState(change);
    const Property* mode = GetValue(ClickModeName());
    const bool pressed = change && Property::ToBool(change->newValue);
    if ((N::IsSameObject(mode, ClickMode::Release()) && !pressed) || (N::IsSameObject(mode, ClickMode::Press()) && pressed))
        OnClick();
}

void ButtonBase::OnClick()
{
    N::Ref<ButtonBase> keep = N::Ref<ButtonBase>::Share(this);
    RaiseEvent(new RoutedEventArgs(&ClickEvent));
    ExecuteCommand();
}

void ButtonBase::UpdateCommandState()
{
    if (!m_command) {
        Property* value = GetValue(CommandName());
        if (IsUnset(value))
            return;
        if (auto* routed = dynamic_cast<RoutedCommand*>(value)) {
            m_command = N::Ref<RoutedCommand>::Share(routed);
            routed->CanExecuteChanged.Add(N::EventHandler(this, &ButtonBase::OnCommandCanExecuteChanged));
        }
    }
    SetValue(IsEnabledName(), CanExecuteCommand() ? N::GetNull() : N::GetFalse());
}

void ButtonBase::OnCommandCanExecuteChanged(N::Element*, N::Property*) { UpdateVisualState(nullptr); }

bool ButtonBase::ChangeVisualState(bool useTransitions)
{
    UpdateCommandState();
    VisualStateNames::Id state = VisualStateNames::Normal;
    if (!Property::ToBool(GetValue(IsEnabledName())))
        state = VisualStateNames::Disabled;
    else if (Property::ToBool(GetValue(IsPressedName())))
        state = VisualStateNames::Pressed;
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        state = VisualStateNames::PointerOver;
    return VisualStateManager::GoToState(this, VisualStateNames::Get(state), useTransitions);
}

void ButtonBase::OnApplyTemplate()
{
    Control::OnApplyTemplate();
    UpdateCommandState();
}

N::EnumTypeImpl* ClickMode::GetType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("ClickMode", { { "Release", 0 }, { "Press", 1 }, { "Hover", 2 } });
    return type;
}

const Property* ClickMode::Release() { return GetType()->GetEntry(0); }
const Property* ClickMode::Press() { return GetType()->GetEntry(1); }
const Property* ClickMode::Hover() { return GetType()->GetEntry(2); }

N::PropertyType* GetButtonBaseType()
{
    static N::PropertyType* type = new ButtonBaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetButtonBaseType(), ClickMode::GetType(), RegisterClassHandlers());
}
