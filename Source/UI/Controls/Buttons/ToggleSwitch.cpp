#include "UI/Controls/Buttons/ToggleSwitch.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Visuals/Graphics/Shape.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"
#include "UI/Visuals/Tree/Transform.h"

#include <algorithm>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

class ToggleSwitchTypeImpl : public ControlTypeImpl {
public:
    ToggleSwitchTypeImpl() : ControlTypeImpl(UString("ToggleSwitch"), GetControlType()) { }
    Property* CreateInstance() const override { return new ToggleSwitch; }
};

QS_NAME(HeaderName, "Header")
QS_NAME(IsOnName, "IsOn")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(XName, "X")
QS_NAME(KnobTranslateTransformName, "KnobTranslateTransform")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(OnState, "On")
QS_NAME(OffState, "Off")
QS_NAME(OnContentState, "OnContent")
QS_NAME(OffContentState, "OffContent")

constexpr uint32_t kSpace = 32;
// How far the knob travels, and how much of the pointer's distance from the press point each
// move adds to it.
constexpr double kKnobTravel = 24.0;
constexpr double kDragFactor = 0.4;

N::PropertyChangedCallback Callback(void (ToggleSwitch::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetToggleSwitchType();
    const Property header("Header"), off("Off"), on("On");
    new N::PropertyDescriptor(type, "DefaultProperty", &header);
    new N::PropertyDescriptor(
        type, "Header", N::GetNull(), new FrameworkPropertyMetadata(0, Callback(&ToggleSwitch::OnHeaderChanged)));
    new N::PropertyDescriptor(
        type, "IsOn", N::GetFalse(), new FrameworkPropertyMetadata(0, Callback(&ToggleSwitch::OnIsOnChanged)));
    new N::PropertyDescriptor(type, "OffContent", &off);
    new N::PropertyDescriptor(type, "OnContent", &on);
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetToggleSwitchType();
    EventManager::RegisterClassHandler(type, &Keyboard::KeyDownEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassKeyDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassMouseUp));
    EventManager::RegisterClassHandler(
        type, &Thumb::DragStartedEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassDragStarted));
    EventManager::RegisterClassHandler(type, &Thumb::DragDeltaEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassDragDelta));
    EventManager::RegisterClassHandler(
        type, &Thumb::DragCompletedEvent, ToRoutedEventHandler(&ToggleSwitch::OnClassDragCompleted));
    return true;
}

Ref<GridLength> Pixels(double value) { return Ref<GridLength>(new GridLength(value, GridLength::kPixel)); }

// A rectangle of the track's shape: 44 x 20, rounded, with the track's outline.
Ref<UIRectangle> Track(const char* name)
{
    Ref<UIRectangle> track(new UIRectangle);
    Set(track.get(), "x:Name", name);
    Set(track.get(), "Width", 44);
    Set(track.get(), "Height", 20);
    Set(track.get(), "RadiusX", 10);
    Set(track.get(), "RadiusY", 10);
    Set(track.get(), "StrokeThickness", 2);
    Set(track.get(), "Stroke", Theme("SystemControlForegroundBaseMediumHighBrush"));
    return track;
}

Ref<UIEllipse> Dot(const char* name, const char* fill)
{
    Ref<UIEllipse> dot(new UIEllipse);
    Set(dot.get(), "x:Name", name);
    Set(dot.get(), "Width", 10);
    Set(dot.get(), "Height", 10);
    Set(dot.get(), "Fill", Theme(fill));
    return dot;
}

Ref<ContentPresenter> StatePresenter(const char* name, const char* content, double opacity)
{
    Ref<ContentPresenter> presenter(new ContentPresenter);
    Set(presenter.get(), "x:Name", name);
    Set(presenter.get(), "Grid.RowSpan", 3);
    Set(presenter.get(), "Opacity", opacity);
    presenter->SetTemplateBinding(UString(content), UString("Content"));
    presenter->SetTemplateBinding(UString("Foreground"), UString("Foreground"));
    presenter->SetTemplateBinding(UString("VerticalContentAlignment"), UString("VerticalContentAlignment"));
    return presenter;
}

Ref<N::Collection> BuildStateGroups()
{
    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    const Ref<Property> zero(new Property(0.0)), one(new Property(1.0)), travel(new Property(kKnobTravel));

    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    common->AddState(UString("Normal"));
    common->AddState(UString("PointerOver"))
        ->AddSetter(UString("SwitchKnobBounds"), UString("Fill"), Theme("ToggleSwitchFillOnPointerOver"));
    VisualState* pressed = common->AddState(UString("Pressed"));
    pressed->AddSetter(UString("OuterBorder"), UString("Fill"), Theme("ToggleSwitchFillOffPressed"));
    pressed->AddSetter(UString("SwitchKnobBounds"), UString("Fill"), Theme("ToggleSwitchFillOnPressed"));
    common->AddState(UString("Disabled"))
        ->AddSetter(UString("SwitchKnobBounds"), UString("Fill"), Theme("ToggleSwitchFillOnDisabled"));
    groups->Add(common.get());

    Ref<VisualStateGroup> toggle(new VisualStateGroup(UString("ToggleStates")));
    toggle->AddState(UString("Dragging"));
    toggle->AddState(OffState())->AddSetter(KnobTranslateTransformName(), XName(), zero.get());
    VisualState* on = toggle->AddState(OnState());
    on->AddSetter(KnobTranslateTransformName(), XName(), travel.get());
    on->AddSetter(UString("SwitchKnobBounds"), UString("Opacity"), one.get());
    on->AddSetter(UString("OuterBorder"), UString("Opacity"), zero.get());
    on->AddSetter(UString("SwitchKnobOn"), UString("Opacity"), one.get());
    on->AddSetter(UString("SwitchKnobOff"), UString("Opacity"), zero.get());
    groups->Add(toggle.get());

    Ref<VisualStateGroup> content(new VisualStateGroup(UString("ContentStates")));
    content->AddState(OffContentState());
    VisualState* onContent = content->AddState(OnContentState());
    onContent->AddSetter(UString("OnContentPresenter"), UString("Opacity"), one.get());
    onContent->AddSetter(UString("OnContentPresenter"), UString("IsHitTestVisible"), N::GetTrue());
    onContent->AddSetter(UString("OffContentPresenter"), UString("Opacity"), zero.get());
    onContent->AddSetter(UString("OffContentPresenter"), UString("IsHitTestVisible"), N::GetFalse());
    groups->Add(content.get());
    return groups;
}

Ref<ControlTemplate> BuildTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetToggleSwitchType());

    Ref<Grid> root(new Grid);
    root->AddRowDefinition(GridLength::GetAuto());
    root->AddRowDefinition(Pixels(10).get());
    root->AddRowDefinition(GridLength::GetAuto());
    root->AddRowDefinition(Pixels(10).get());
    root->AddColumnDefinition(GridLength::GetAuto());
    Set(root->AddColumnDefinition(Pixels(12).get()), "MaxWidth", 12);
    root->AddColumnDefinition(GridLength::GetAuto());
    root->AddColumnDefinition(GridLength::GetStar());
    root->SetValue(VisualStateGroupsName(), BuildStateGroups().get());

    Ref<ContentPresenter> header(new ContentPresenter);
    Set(header.get(), "x:Name", "HeaderContentPresenter");
    Set(header.get(), "Grid.ColumnSpan", 4);
    Set(header.get(), "Foreground", Theme("TextControlHeaderForeground"));
    Set(header.get(), "Margin", Ref<Thickness>(new Thickness(0, 0, 0, 8)).get());
    Set(header.get(), "Visibility", GetVisibilityType()->Find("Collapsed"));
    header->SetTemplateBinding(HeaderName(), UString("Content"));
    root->AddChild(header.get(), 0, 0);

    Ref<Grid> area(new Grid);
    Set(area.get(), "x:Name", "SwitchAreaGrid");
    Set(area.get(), "Grid.RowSpan", 3);
    Set(area.get(), "Grid.ColumnSpan", 3);
    Set(area.get(), "Margin", Ref<Thickness>(new Thickness(0, 5)).get());
    Set(area.get(), "Control.IsTemplateFocusTarget", N::GetTrue());
    root->AddChild(area.get(), 0, 1);

    root->AddChild(StatePresenter("OffContentPresenter", "OffContent", 1.0).get(), 2, 1);
    root->AddChild(StatePresenter("OnContentPresenter", "OnContent", 0.0).get(), 2, 1);

    root->AddChild(Track("OuterBorder").get(), 0, 2);
    Ref<UIRectangle> bounds = Track("SwitchKnobBounds");
    Set(bounds.get(), "Fill", Theme("ToggleSwitchFillOn"));
    Set(bounds.get(), "Opacity", 0.0);
    root->AddChild(bounds.get(), 0, 2);

    Ref<Grid> knob(new Grid);
    Set(knob.get(), "x:Name", "SwitchKnob");
    Set(knob.get(), "Width", 20);
    Set(knob.get(), "Height", 20);
    Set(knob.get(), "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Left"));
    Ref<TranslateTransform> move(new TranslateTransform);
    Set(move.get(), "x:Name", KnobTranslateTransformName().c_str());
    Set(knob.get(), "RenderTransform", move.get());
    Ref<UIEllipse> onDot = Dot("SwitchKnobOn", "ToggleSwitchKnobFillOn");
    Set(onDot.get(), "Opacity", 0.0);
    knob->AddChild(onDot.get(), 0, 0);
    knob->AddChild(Dot("SwitchKnobOff", "ToggleSwitchKnobFillOff").get(), 0, 0);
    root->AddChild(knob.get(), 0, 2);

    Ref<Thumb> thumb(new Thumb);
    Set(thumb.get(), "x:Name", "SwitchThumb");
    Set(thumb.get(), "Grid.RowSpan", 3);
    Set(thumb.get(), "Grid.ColumnSpan", 3);
    Ref<ControlTemplate> bare(new ControlTemplate);
    bare->SetValue(VisualTreeRootNodeName(), Ref<UIRectangle>(new UIRectangle).get());
    Set(thumb.get(), "Template", bare.get());
    root->AddChild(thumb.get(), 0, 1);

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Background"), Theme("SystemControlTransparentBrush"));
    style->AddSetter(UString("Foreground"), Theme("SystemControlForegroundBaseHighBrush"));
    style->AddSetter(UString("BorderBrush"), Theme("SystemControlForegroundTransparentBrush"));
    style->AddSetter(UString("FocusVisualMargin"), Ref<Thickness>(new Thickness(-7, -3)).get());
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(154.0)).get());
    style->AddSetter(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("Template"), BuildTemplate().get());
    return style;
}

// Unset, or set to the Null value: no header.
bool IsNothing(const Property* value)
{
    return !value || value == N::GetNullType() || value->GetType() == N::GetNullType();
}

} // namespace

const RoutedEvent ToggleSwitch::ToggledEvent
    = EventManager::RegisterRoutedEvent(UString("Toggled"), RoutingStrategy::Bubble(), GetToggleSwitchType());

ToggleSwitch::ToggleSwitch(const N::PropertyType* type) : Control(type ? type : GetToggleSwitchType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* ToggleSwitch::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

bool ToggleSwitch::HasHeader() const { return !IsNothing(GetValue(HeaderName())); }

void ToggleSwitch::OnHeaderChanged(const N::PropertyChangeRecord* change)
{
    SetHeaderVisibility(change ? !IsNothing(change->newValue) : HasHeader());
}

void ToggleSwitch::OnIsOnChanged(const N::PropertyChangeRecord* change) { UpdateVisualState(change); }

void ToggleSwitch::OnApplyTemplate()
{
    Control::OnApplyTemplate();
    SetHeaderVisibility(HasHeader());
}

void ToggleSwitch::Toggle()
{
    if (!Property::ToBool(GetValue(IsEnabledName())))
        return;
    Ref<ToggleSwitch> keep = Ref<ToggleSwitch>::Share(this);
    SetValue(IsOnName(), Property::ToBool(GetValue(IsOnName())) ? N::GetFalse() : N::GetTrue());
    RaiseEvent(new RoutedEventArgs(&ToggledEvent));
}

bool ToggleSwitch::ChangeVisualState(bool useTransitions)
{
    VisualStateNames::Id common = VisualStateNames::Normal;
    if (!Property::ToBool(GetValue(IsEnabledName())))
        common = VisualStateNames::Disabled;
    else if (m_flags & kPressed)
        common = VisualStateNames::Pressed;
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        common = VisualStateNames::PointerOver;
    bool found = VisualStateManager::GoToState(this, VisualStateNames::Get(common), useTransitions);
    const bool on = Property::ToBool(GetValue(IsOnName()));
    found = VisualStateManager::GoToState(this, on ? OnState() : OffState(), useTransitions) && found;
    found = VisualStateManager::GoToState(this, on ? OnContentState() : OffContentState(), useTransitions) && found;
    return found;
}

void ToggleSwitch::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled() || key->GetKeyCode() != kSpace)
        return;
    Toggle();
    key->SetHandled(true);
}

void ToggleSwitch::OnClassMouseDown(N::Element*, RoutedEventArgs*)
{
    m_flags |= kPressed;
    UpdateVisualState(nullptr);
}

void ToggleSwitch::OnClassMouseUp(N::Element*, RoutedEventArgs*)
{
    m_flags &= ~kPressed;
    UpdateVisualState(nullptr);
}

void ToggleSwitch::OnClassDragStarted(N::Element*, RoutedEventArgs*) { m_flags |= kDragging; }

void ToggleSwitch::OnClassDragDelta(N::Element*, RoutedEventArgs* args)
{
    auto* delta = dynamic_cast<DragDeltaEventArgs*>(args);
    const double distance = delta ? delta->GetHorizontalDelta() : 0.0;
    if (distance == 0.0)
        return;
    N::Element* knob = GetTemplateChild(KnobTranslateTransformName());
    if (!knob)
        return;
    const double x = std::min(std::max(Property::ToDouble(knob->GetValue(XName())) + kDragFactor * distance, 0.0), kKnobTravel);
    knob->SetValue(XName(), Ref<Property>(new Property(x)).get());
    UIElement::InvalidateVisual(this);
}

void ToggleSwitch::OnClassDragCompleted(N::Element*, RoutedEventArgs*)
{
    m_flags &= ~kDragging;
    Toggle();
}

N::PropertyType* GetToggleSwitchType()
{
    static N::PropertyType* type = new ToggleSwitchTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetToggleSwitchType(), RegisterClassHandlers());
}
