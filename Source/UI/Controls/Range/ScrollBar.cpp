#include "UI/Controls/Range/ScrollBar.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Visuals/Layout/Grid.h"

#include <algorithm>

using N::Property;

namespace {

QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(OrientationName, "Orientation")
QS_NAME(ViewportSizeName, "ViewportSize")
QS_NAME(ValueName, "Value")
QS_NAME(MinWidthName, "MinWidth")
QS_NAME(MinHeightName, "MinHeight")
QS_NAME(PaddingName, "Padding")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(BackgroundName, "Background")
QS_NAME(ThumbName, "Thumb")
QS_NAME(RootGridName, "RootGrid")

constexpr double kRestThickness = 8;

class ScrollBarTypeImpl : public ControlTypeImpl {
public:
    ScrollBarTypeImpl() : ControlTypeImpl(UString("ScrollBar"), GetRangeBaseType()) { }
    Property* CreateInstance() const override { return new ScrollBar; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetScrollBarType();
    new N::PropertyDescriptor(type, "Focusable", N::GetFalse());
    new N::PropertyDescriptor(type, "IsPressed", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&ScrollBar::OnIsPressedChanged)));
    new N::PropertyDescriptor(type, "Orientation", GetOrientationType()->Find("Vertical"));
    new N::PropertyDescriptor(type, "ViewportSize", N::Ref<Property>(new Property(0.0)).get());
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetScrollBarType();
    EventManager::RegisterClassHandler(type, &Thumb::DragStartedEvent, ToRoutedEventHandler(&ScrollBar::OnDragStarted));
    EventManager::RegisterClassHandler(type, &Thumb::DragDeltaEvent, ToRoutedEventHandler(&ScrollBar::OnDragDelta));
    EventManager::RegisterClassHandler(
        type, &Thumb::DragCompletedEvent, ToRoutedEventHandler(&ScrollBar::OnDragCompleted));
    return true;
}

void SetName(N::Element* element, const UString& name)
{
    element->SetValue(N::Names::xName(), N::Ref<Property>(new Property(name)).get());
}

// A state whose thumb grows or shrinks to the thickness, with the theme's fill when a key is given.
void AddThumbState(VisualStateGroup* group, const char* name, const char* fillKey, int thickness, int duration)
{
    VisualState* state = group->AddState(UString(name));
    if (fillKey)
        state->AddSetter(ThumbName(), ForegroundName(), ThemeResourceHolder::Get(UString(fillKey)));
    if (thickness <= 0)
        return;
    const N::Ref<Property> to(new Property(int32_t(thickness)));
    state->AddAnimation(ThumbName(), MinWidthName(), to.get(), duration);
    state->AddAnimation(ThumbName(), MinHeightName(), to.get(), duration);
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(ForegroundName(), ThemeResourceHolder::Get(UString("ScrollBarThumbFill")));
    style->AddSetter(UString("BorderThickness"), N::Ref<Thickness>(new Thickness(0)).get());
    style->AddSetter(PaddingName(), N::Ref<Thickness>(new Thickness(3, 3)).get());
    style->AddSetter(MinWidthName(), N::Ref<Property>(new Property(10.0)).get());
    style->AddSetter(MinHeightName(), N::Ref<Property>(new Property(10.0)).get());

    N::Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("TargetType"), GetScrollBarType());
    N::Ref<Grid> grid(new Grid);
    SetName(grid.get(), RootGridName());
    grid->SetTemplateBinding(BackgroundName(), BackgroundName());
    N::Ref<Thumb> thumb(new Thumb);
    SetName(thumb.get(), ThumbName());
    thumb->SetTemplateBinding(PaddingName(), PaddingName());
    thumb->SetTemplateBinding(MinWidthName(), MinWidthName());
    grid->AddChild(thumb.get(), 0, 0);
    N::Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(UString("VisualStateGroups"))));
    N::Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    AddThumbState(common.get(), "Normal", nullptr, 8, 100);
    AddThumbState(common.get(), "PointerOver", "ScrollBarThumbFillPointerOver", 16, 150);
    AddThumbState(common.get(), "Pressed", "ScrollBarThumbFillPressed", 17, 100);
    AddThumbState(common.get(), "Disabled", "ScrollBarThumbFillDisabled", 0, 0);
    groups->Add(common.get());
    grid->SetValue(UString("VisualStateGroups"), groups.get());
    tmpl->SetValue(UString("VisualTreeRootNode"), grid.get());
    style->AddSetter(UString("Template"), tmpl.get());
    return style;
}

} // namespace

ScrollBar::ScrollBar(const N::PropertyType* type) : RangeBase(type ? type : GetScrollBarType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* ScrollBar::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

void ScrollBar::OnApplyTemplate()
{
    m_horizontal = N::IsSameObject(GetValue(OrientationName()), GetOrientationType()->Find("Horizontal"));
    auto* root = dynamic_cast<FrameworkElement*>(GetTemplateRoot());
    m_thumb = root ? dynamic_cast<Thumb*>(root->FindName(ThumbName())) : nullptr;
    Control::OnApplyTemplate();
}

Size ScrollBar::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    Control::MeasureOverride(gc, available, incremental);
    if (!GetTemplateRoot()) {
        auto* thumb = new Thumb;
        SetName(thumb, ThumbName());
        thumb->SetValue(PaddingName(), N::Ref<Thickness>(new Thickness(3)).get());
        SetTemplateRoot(thumb);
        thumb->MeasureCore(gc, available, incremental);
    }
    double side = kRestThickness;
    if (m_thumb)
        side = std::max(side, Property::ToDouble(m_thumb->GetValue(MinWidthName())));
    return Size(side, side);
}

void ScrollBar::Measures(double& length, double& thumbLength, double& freeLength) const
{
    const Size size(GetRenderSize());
    length = m_horizontal ? size.width : size.height;
    const double thickness = m_horizontal ? size.height : size.width;
    const double range = GetMaximum() - GetMinimum();
    const double viewport = Property::ToDouble(GetValue(ViewportSizeName()));
    const double share = viewport > 0 && range + viewport > 0 ? viewport / (range + viewport) * length : 0;
    thumbLength = std::max(2 * thickness, share);
    freeLength = length - thumbLength;
}

HRect ScrollBar::GetThumbRect() const
{
    double length, thumbLength, freeLength;
    Measures(length, thumbLength, freeLength);
    const double minimum = GetMinimum(), maximum = GetMaximum();
    double offset = 0;
    // An empty range or no room to travel leaves the thumb at the start.
    if (maximum > minimum && freeLength > 0) {
        const double clamped = std::min(std::max(GetRangeValue(), minimum), maximum);
        offset = (clamped - minimum) / (maximum - minimum) * freeLength;
    }
    const Size size(GetRenderSize());
    return m_horizontal ? HRect(offset, 0, thumbLength, size.height) : HRect(0, offset, size.width, thumbLength);
}

void ScrollBar::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (m_thumb)
        m_thumb->ArrangeCore(GetThumbRect());
    RangeBase::OnRender(gc, clip);
}

bool ScrollBar::ChangeVisualState(bool useTransitions)
{
    VisualStateNames::Id state = VisualStateNames::Normal;
    if (!Property::ToBool(GetValue(IsEnabledName())))
        state = VisualStateNames::Disabled;
    else if (Property::ToBool(GetValue(IsPressedName())))
        state = VisualStateNames::Pressed;
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        state = VisualStateNames::PointerOver;
    return VisualStateManager::GoToState(this, VisualStateNames::Get(state), useTransitions);
}

void ScrollBar::OnIsPressedChanged(const N::PropertyChangeRecord* change) { UpdateVisualState(change); }

void ScrollBar::OnDragStarted(N::Element*, RoutedEventArgs*) { m_dragStartValue = GetRangeValue(); }

void ScrollBar::OnDragDelta(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragDeltaEventArgs*>(args);
    if (!drag)
        return;
    double length, thumbLength, freeLength;
    Measures(length, thumbLength, freeLength);
    const double minimum = GetMinimum(), maximum = GetMaximum();
    if (!(maximum > minimum) || !(freeLength > 0))
        return;
    const double delta = m_horizontal ? drag->GetHorizontalDelta() : drag->GetVerticalDelta();
    const double value = std::min(std::max(m_dragStartValue + (maximum - minimum) * delta / freeLength, minimum), maximum);
    if (value != GetRangeValue())
        SetValueOrSource(value);
}

void ScrollBar::OnDragCompleted(N::Element*, RoutedEventArgs*) { }

void ScrollBar::SetValueOrSource(double value)
{
    const N::Ref<Property> number(new Property(value));
    if (auto* binding = dynamic_cast<Binding*>(GetLocalValue(nullptr, ValueName()))) {
        auto* source = dynamic_cast<N::Element*>(binding->GetSource(nullptr));
        const UString path = binding->GetPathText();
        if (source && !path.IsEmpty())
            source->SetValue(path, number.get());
        return;
    }
    SetValue(ValueName(), number.get());
}

N::EnumTypeImpl* ScrollBarVisibility::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "ScrollBarVisibility", { { "Auto", 0 }, { "Disabled", 1 }, { "Hidden", 2 }, { "Visible", 3 } });
    return type;
}

const Property* ScrollBarVisibility::Get(const char* name) { return GetType()->Find(name); }

N::PropertyType* GetScrollBarType()
{
    static N::PropertyType* type = new ScrollBarTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetScrollBarType(), ScrollBarVisibility::GetType(), RegisterClassHandlers());
}
