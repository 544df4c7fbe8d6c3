#include "UI/Controls/Range/Thumb.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/Mouse.h"

#include <wx/graphics.h>

#include <algorithm>
#include <memory>

using N::Property;

namespace {

QS_NAME(IsDraggingName, "IsDragging")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(PaddingName, "Padding")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(OpacityName, "Opacity")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(HorizontalDeltaName, "HorizontalDelta")
QS_NAME(VerticalDeltaName, "VerticalDelta")

class ThumbTypeImpl : public ControlTypeImpl {
public:
    ThumbTypeImpl() : ControlTypeImpl(UString("Thumb"), GetControlType()) { }
    Property* CreateInstance() const override { return new Thumb; }
};

class GridSplitterTypeImpl : public ControlTypeImpl {
public:
    GridSplitterTypeImpl() : ControlTypeImpl(UString("GridSplitter"), GetThumbType()) { }
    Property* CreateInstance() const override { return new Thumb(GetGridSplitterType()); }
};

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetThumbType();
    EventManager::RegisterClassHandler(type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&Thumb::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&Thumb::OnClassMouseUp));
    EventManager::RegisterClassHandler(type, &Mouse::MouseMoveEvent, ToRoutedEventHandler(&Thumb::OnClassMouseMove));
    return true;
}

Property* Number(double value) { return new Property(value); }

// The grey of a thumb without a foreground brush, made once.
const wxGraphicsBrush& GreyBrush(wxGraphicsContext* gc)
{
    static const wxGraphicsBrush* brush = new wxGraphicsBrush(gc->CreateBrush(wxBrush(wxColour(128, 128, 128, 192))));
    return *brush;
}

} // namespace

const RoutedEvent Thumb::DragStartedEvent
    = EventManager::RegisterRoutedEvent(UString("DragStarted"), RoutingStrategy::Bubble(), GetThumbType());
const RoutedEvent Thumb::DragDeltaEvent
    = EventManager::RegisterRoutedEvent(UString("DragDelta"), RoutingStrategy::Bubble(), GetThumbType());
const RoutedEvent Thumb::DragCompletedEvent
    = EventManager::RegisterRoutedEvent(UString("DragCompleted"), RoutingStrategy::Bubble(), GetThumbType());

DragStartedEventArgs::DragStartedEventArgs(double horizontalOffset, double verticalOffset)
    : RoutedEventArgs(&Thumb::DragStartedEvent, HorizontalOffsetName(), N::Ref<Property>(Number(horizontalOffset)).get(),
          VerticalOffsetName(), N::Ref<Property>(Number(verticalOffset)).get())
{
}

DragDeltaEventArgs::DragDeltaEventArgs(double horizontalDelta, double verticalDelta)
    : RoutedEventArgs(&Thumb::DragDeltaEvent, HorizontalDeltaName(), N::Ref<Property>(Number(horizontalDelta)).get(),
          VerticalDeltaName(), N::Ref<Property>(Number(verticalDelta)).get())
{
}

double DragDeltaEventArgs::GetHorizontalDelta() const { return Property::ToDouble(GetValue(HorizontalDeltaName())); }
double DragDeltaEventArgs::GetVerticalDelta() const { return Property::ToDouble(GetValue(VerticalDeltaName())); }

DragCompletedEventArgs::DragCompletedEventArgs(double horizontalOffset, double verticalOffset)
    : RoutedEventArgs(&Thumb::DragCompletedEvent, HorizontalOffsetName(),
          N::Ref<Property>(Number(horizontalOffset)).get(), VerticalOffsetName(),
          N::Ref<Property>(Number(verticalOffset)).get())
{
}

Thumb::Thumb(const N::PropertyType* type) : Control(type ? type : GetThumbType())
{
    static const bool declared = (new N::PropertyDescriptor(GetThumbType(), "Focusable", N::GetFalse()), true);
    (void)declared;
}

bool Thumb::IsDragging() const { return Property::ToBool(GetValue(IsDraggingName())); }

void Thumb::SetDragging(bool dragging)
{
    if (dragging == IsDragging())
        return;
    SetValue(IsDraggingName(), dragging ? N::Ref<Property>(new Property(int32_t(1))).get() : N::GetNull());
    UpdateVisualState(nullptr);
}

Point Thumb::ParentPosition() const
{
    auto* parent = dynamic_cast<const UIElement*>(GetVisualParent());
    return parent ? Mouse::GetPosition(parent) : Mouse::GetPosition();
}

void Thumb::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    N::Ref<Thumb> keep = N::Ref<Thumb>::Share(this);
    CaptureMouse();
    const Point press = ParentPosition();
    m_pressX = press.x, m_pressY = press.y;
    SetDragging(true);
    RaiseEvent(new DragStartedEventArgs(m_pressX, m_pressY));
    if (args)
        args->SetHandled(true);
}

void Thumb::OnClassMouseMove(N::Element*, RoutedEventArgs*)
{
    N::Ref<Thumb> keep = N::Ref<Thumb>::Share(this);
    if (Mouse::GetCaptured() != this) {
        SetDragging(false);
        return;
    }
    if (!IsDragging())
        return;
    const Point now = ParentPosition();
    RaiseEvent(new DragDeltaEventArgs(now.x - m_pressX, now.y - m_pressY));
}

void Thumb::OnClassMouseUp(N::Element*, RoutedEventArgs*)
{
    N::Ref<Thumb> keep = N::Ref<Thumb>::Share(this);
    ReleaseMouseCapture();
    SetDragging(false);
    const Point now = ParentPosition();
    RaiseEvent(new DragCompletedEventArgs(now.x, now.y));
}

bool Thumb::ChangeVisualState(bool useTransitions)
{
    VisualStateNames::Id state = VisualStateNames::Normal;
    if (!Property::ToBool(GetValue(IsEnabledName())))
        state = VisualStateNames::Disabled;
    else if (IsDragging())
        state = VisualStateNames::Pressed;
    else if (Property::ToBool(GetValue(IsMouseOverName())))
        state = VisualStateNames::PointerOver;
    return VisualStateManager::GoToState(this, VisualStateNames::Get(state), useTransitions);
}

void Thumb::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    Control::OnRender(gc, clip);
    if (GetTemplateRoot() || !gc)
        return;
    const Size size(GetRenderSize());
    HRect pill(0, 0, size.width, size.height);
    if (auto* padding = dynamic_cast<const Thickness*>(GetValue(PaddingName()))) {
        pill.x += padding->GetLeft();
        pill.y += padding->GetTop();
        pill.width -= padding->GetLeft() + padding->GetRight();
        pill.height -= padding->GetTop() + padding->GetBottom();
    }
    if (pill.width <= 0 || pill.height <= 0)
        return;
    auto* foreground = dynamic_cast<Brush*>(GetValue(ForegroundName()));
    std::unique_ptr<wxGraphicsBrush> own;
    if (foreground && !SolidColorBrush::IsSharedTransparent(foreground)) {
        own.reset(foreground->CreateGraphicsBrush(gc, pill, Property::ToDouble(GetValue(OpacityName()))));
        gc->SetBrush(*own);
    } else {
        gc->SetBrush(GreyBrush(gc));
    }
    gc->SetPen(wxNullGraphicsPen);
    gc->DrawRoundedRectangle(pill.x, pill.y, pill.width, pill.height, std::min(pill.width, pill.height) / 2);
    gc->SetBrush(wxNullGraphicsBrush);
}

N::PropertyType* GetThumbType()
{
    static N::PropertyType* type = new ThumbTypeImpl;
    return type;
}

N::PropertyType* GetGridSplitterType()
{
    static N::PropertyType* type = new GridSplitterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetThumbType(), GetGridSplitterType(), RegisterClassHandlers());
}
