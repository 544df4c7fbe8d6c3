#include "UI/Controls/Items/SelectorItem.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"

using N::Property;

namespace {

QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(IsEnabledName, "IsEnabled")

class SelectorItemTypeImpl : public ControlTypeImpl {
public:
    SelectorItemTypeImpl() : ControlTypeImpl(UString("SelectorItem"), GetContentControlType()) { }
    Property* CreateInstance() const override { return new SelectorItem; }
};

N::PropertyChangedCallback Callback(void (SelectorItem::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetSelectorItemType();
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
    new N::PropertyDescriptor(type, "IsPressed", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&SelectorItem::OnIsPressedChanged)));
    new N::PropertyDescriptor(type, "IsSelected", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&SelectorItem::OnIsSelectedChanged)));
    new N::PropertyDescriptor(type, "KeyboardNavigation.TabNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContinue));
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetSelectorItemType();
    EventManager::RegisterClassHandler(
        type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&SelectorItem::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&SelectorItem::OnClassMouseUp));
    return true;
}

} // namespace

SelectorItem::SelectorItem(const N::PropertyType* type)
    : ContentControl(type ? type : GetSelectorItemType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

void SelectorItem::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled())
        return;
    N::Ref<SelectorItem> keep = N::Ref<SelectorItem>::Share(this);
    if (!Mouse::GetCaptured())
        CaptureMouse();
    SetValue(IsPressedName(), N::GetTrue());
}

void SelectorItem::OnClassMouseUp(N::Element*, RoutedEventArgs*)
{
    N::Ref<SelectorItem> keep = N::Ref<SelectorItem>::Share(this);
    if (Mouse::GetCaptured() == this)
        ReleaseMouseCapture();
    SetValue(IsPressedName(), N::GetNull());
}

void SelectorItem::OnIsPressedChanged(const N::PropertyChangeRecord* change)
{
    UpdateVisualState(change);
    if (change && Property::ToBool(change->newValue))
        return;
    if (auto* owner = dynamic_cast<Selector*>(ItemsControl::ItemsControlFromContainer(this)))
        owner->OnItemClicked(this);
}

void SelectorItem::OnIsSelectedChanged(const N::PropertyChangeRecord* change)
{
    if (auto* owner = dynamic_cast<Selector*>(ItemsControl::ItemsControlFromContainer(this)))
        owner->OnContainerIsSelectedChanged(this, change && Property::ToBool(change->newValue));
    UpdateVisualState(change);
}

bool SelectorItem::ChangeVisualState(bool useTransitions)
{
    using Names = VisualStateNames::Id;
    const bool pressed = Property::ToBool(GetValue(IsPressedName()));
    Names state;
    if (!Property::ToBool(GetValue(IsEnabledName())))
        state = VisualStateNames::Disabled;
    else if (Property::ToBool(GetValue(IsSelectedName())))
        state = pressed ? VisualStateNames::SelectedPressed : VisualStateNames::Selected;
    else if (pressed)
        state = VisualStateNames::Pressed;
    else
        return ContentControl::ChangeVisualState(useTransitions);
    return VisualStateManager::GoToState(this, VisualStateNames::Get(state), useTransitions);
}

N::PropertyType* GetSelectorItemType()
{
    static N::PropertyType* type = new SelectorItemTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSelectorItemType(), RegisterClassHandlers());
}
