/*
 * Carries the state and input behaviour shared by UI elements: drawing at an offset, dirty flags,
 * routed events, hit testing, scrolling and zooming by gesture, and command bindings. Requests for
 * work climb the visual tree through SetFlags until an ancestor already has them or the root
 * reports a change of "Flags". Points travel the other way, from the root down into an element's
 * own coordinates. Pan and zoom gestures share one process-wide target, which they set when an
 * offset leaves its range and which EndGesture later brings back. Static initialisation registers
 * the two types and connects the object model to the flags through hooks.
 */
#include "UI/Visuals/Tree/UIElement.h"
#include "ObjectModel/Values/ValueCast.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Decorator.h"
#include "UI/Visuals/Layout/Panel.h"
#include "UI/Visuals/Tree/ControlHooks.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/graphics.h>

#include <cmath>

namespace {

class UIElementTypeImpl : public N::ElementTypeImpl {
public:
    UIElementTypeImpl() : ElementTypeImpl(UString("UIElement"), GetVisualType()) { }
    // A plain UIElement cannot be made by name; only the types derived from it have instances.
    N::Property* CreateInstance() const override { return nullptr; }
};

class BackgroundFormatInfoTypeImpl : public N::ElementTypeImpl {
public:
    BackgroundFormatInfoTypeImpl() : ElementTypeImpl(UString("BackgroundFormatInfo"), GetUIElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

// The nearest visual above that is a UI element; plain visuals between hold no flags.
UIElement* UIParent(const Visual* visual)
{
    // The search starts above the visual itself, so an element is never its own parent here.
    for (Visual* parent = visual->GetVisualParent(); parent; parent = parent->GetVisualParent())
        if (auto* element = dynamic_cast<UIElement*>(parent))
            return element;
    return nullptr;
}

const UString& FlagsName()
{
    // The string is made on first use and never freed, so it can still be used while other statics
    // are being destroyed. The name functions below do the same.
    static const UString* name = new UString("Flags");
    return *name;
}

const UString& LayoutTransformName()
{
    static const UString* name = new UString("LayoutTransform");
    return *name;
}

const UString& RenderTransformName()
{
    static const UString* name = new UString("RenderTransform");
    return *name;
}

const UString& RenderTransformOriginName()
{
    static const UString* name = new UString("RenderTransformOrigin");
    return *name;
}

const UString& EventName()
{
    static const UString* name = new UString("Event");
    return *name;
}

const UString& HandlerName()
{
    static const UString* name = new UString("Handler");
    return *name;
}

// The handler an explicit style's event setter names for the event, or empty.
UString EventSetterHandler(const UIElement* element, const UString& event)
{
    // The hook is null until a style provider installs itself; without one, no event setter is
    // found.
    const N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    if (!hooks.GetStyle)
        return UString();
    auto* style = dynamic_cast<N::Element*>(hooks.GetStyle(element));
    N::Collection* setters = style ? style->GetChildren() : nullptr;
    if (!setters)
        return UString();
    // The first setter for the event decides, even when its "Handler" is empty. Only the style's
    // direct children are looked at.
    for (size_t i = 0; i < setters->GetCount(); ++i)
        if (auto* setter = dynamic_cast<N::Element*>(setters->Item(i)))
            if (N::Property::ToString(setter->GetValue(EventName())) == event)
                return N::Property::ToString(setter->GetValue(HandlerName()));
    return UString();
}

// The scroller whose offset a gesture pushed out of range, until EndGesture animates it back. It
// holds no reference; the destructor of UIElement clears it.
UIElement* g_gestureTarget = nullptr;
// Written by HitTest at each element that contains the point, in that element's own coordinates.
// Such an element returns itself or something below it, so after a hit the values belong to the
// element returned; a miss at the top leaves the previous ones.
double g_lastHitX = 0, g_lastHitY = 0;

QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsHitTestVisibleName, "IsHitTestVisible")
QS_NAME(ClipName, "Clip")
QS_NAME(DecoName, "Deco")
QS_NAME(ContextFlyoutName, "ContextFlyout")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(ScrollableWidthName, "ScrollableWidth")
QS_NAME(ScrollableHeightName, "ScrollableHeight")
QS_NAME(HorizontalScrollModeName, "HorizontalScrollMode")
QS_NAME(VerticalScrollModeName, "VerticalScrollMode")
QS_NAME(CanContentScrollName, "CanContentScroll")
QS_NAME(ZoomName, "Zoom")
QS_NAME(MaxZoomName, "MaxZoom")
QS_NAME(CommandName, "Command")
QS_NAME(CommandBindingsName, "CommandBindings")
QS_NAME(FocusableName, "Focusable")

bool IsKind(const N::Element* e, const char* typeName)
{
    return e && N::PropertyType::IsKindOfName(e->GetType(), typeName);
}

bool IsScroller(const N::Element* e) { return IsKind(e, "ScrollViewer") || IsKind(e, "ScrollContentPresenter"); }

double Number(const N::Element* e, const UString& name) { return N::Property::ToDouble(e->GetValue(name)); }

void SetNumber(N::Element* e, const UString& name, double value)
{
    N::Property number(value);
    e->SetValue(name, &number);
}

// "Disabled" of the scroll viewer's ScrollMode, or null while no scroll viewer is registered.
const N::Property* DisabledScrollMode()
{
    // Looked up by name at each call, so a scroll viewer type registered later is still found.
    auto* type = dynamic_cast<N::EnumTypeImpl*>(N::PropertyType::FindType(UString("ScrollMode")));
    return type ? type->Find("Disabled") : nullptr;
}

// Enum values are compared as objects, not by number. While the enum is not registered nothing
// counts as disabled, so both axes scroll.
bool IsDisabledMode(const N::Property* mode)
{
    const N::Property* disabled = DisabledScrollMode();
    return disabled && N::IsSameObject(mode, disabled);
}

// The visual the value names when the element is its visual parent, as a UI element.
UIElement* OwnVisualChild(const UIElement* element, N::Property* value)
{
    // A property can name an element that sits under another visual parent. Its offsets would then
    // be relative to that parent, so it must not be hit tested from here.
    auto* child = dynamic_cast<UIElement*>(value);
    return child && child->GetVisualParent() == element ? child : nullptr;
}

bool Inside(double x, double y, double left, double top, double width, double height)
{
    // All four edges count as inside. A point on the edge shared by two neighbours is in both, and
    // the order of testing decides between them.
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

// The adorner of a child, tested in the child's own coordinates, then the child itself.
UIElement* HitChildWithAdorner(UIElement* child, const Point& local)
{
    if (child->GetStateFlags() & UIElement::kFlagAdorner)
        if (auto* adorner = dynamic_cast<UIElement*>(child->GetValue(DecoName()))) {
            // HitTest for the child takes the point in the parent's coordinates, but the adorner
            // is placed in the child's. With the child at offset 10 and scale 2, x = 50 becomes
            // (50 - 10) / 2 = 20 for the adorner, while the child itself still gets 50.
            const double s = child->GetLayoutScale();
            const Point inChild((local.x - child->GetOffsetX()) / s, (local.y - child->GetOffsetY()) / s);
            if (UIElement* hit = UIElement::HitTest(adorner, inChild))
                return hit;
        }
    return UIElement::HitTest(child, local);
}

UIElement* HitChildren(UIElement* element, N::Collection* children, const Point& local, bool adorners)
{
    if (!children)
        return nullptr;
    // Runs from the last child to the first, so where children overlap the later one takes the
    // hit. The decrement inside the condition keeps the unsigned index correct for an empty
    // collection.
    for (size_t i = children->GetCount(); i-- > 0;) {
        UIElement* child = OwnVisualChild(element, children->Item(i));
        if (!child)
            continue;
        if (UIElement* hit = adorners ? HitChildWithAdorner(child, local) : UIElement::HitTest(child, local))
            return hit;
    }
    return nullptr;
}

} // namespace

// The flag hooks pass the whole word between the object model and the element without translating
// it, so both sides must use the same bit for a measure request.
static_assert(uint32_t(UIElement::kFlagLayoutPending) == uint32_t(N::FrameworkHooks::kFlagMeasureRequested));

UIElement::UIElement(const N::PropertyType* type) : Visual(type ? type : GetUIElementType()) { }

UIElement::~UIElement()
{
    // No process-wide pointer may outlive the element.
    Mouse::Forget(this);
    DragDrop::Forget(this);
    KeyboardNavigation::Forget(this);
    // A gesture may still be open when its scroller dies; EndGesture would otherwise use a dead
    // pointer.
    if (g_gestureTarget == this)
        g_gestureTarget = nullptr;
    if (m_inputBindings)
        m_inputBindings->Release();
    if (m_repaintList)
        m_repaintList->Release();
}

// Without an override an element asks for no room.
Size UIElement::MeasureCore(wxGraphicsContext*, const Size&, bool) { return Size(0, 0); }

// Takes the given rectangle as it is: its corner becomes the offset in the parent and its size the
// render size, the two values that Render and HitTest work from.
void UIElement::ArrangeCore(const HRect& rect)
{
    SetOffset(rect.x, rect.y);
    SetRenderSize(rect.width, rect.height);
}

// One factor for both axes, taken from the X scale of a scale transform or from a plain number.
// Other values, 0 and factors that are not finite give 1, so callers can divide by the result.
double UIElement::GetLayoutScale() const
{
    N::Property* value = GetValue(LayoutTransformName());
    double scale = 1;
    if (auto* transform = dynamic_cast<const ScaleTransform*>(value))
        scale = transform->GetScaleX();
    else if (value && N::PropertyType::IsKindOf(value->GetType(), N::GetDoubleType()))
        scale = N::Property::ToDouble(value);
    return scale == 0 || !std::isfinite(scale) ? 1 : scale;
}

void UIElement::Render(wxGraphicsContext* gc, const HRect& clip)
{
    // Cleared before the early returns, so that hidden or clipped elements lose it too. SetFlags
    // stops where nothing changes, so a bit left on would keep the next render request from
    // reaching the root.
    SetFlag(this, kFlagRenderInvalid, false);
    const Size& size = GetRenderSize();
    if (!IsVisible() || size.width <= 0 || size.height <= 0)
        return;
    // The clip is in the parent's coordinates, like the offset, so the two can be compared before
    // anything is translated.
    const double x = GetOffsetX(), y = GetOffsetY();
    if (!clip.IntersectsWith(x, y, size.width, size.height))
        return;
    const bool moved = x != 0 || y != 0;
    if (moved)
        gc->Translate(x, y);
    auto* transform = dynamic_cast<const Transform*>(GetValue(RenderTransformName()));
    // The shared identity is recognised by its address, which saves the context calls for the
    // default value.
    if (transform == Transform::GetIdentity())
        transform = nullptr;
    double ox = 0, oy = 0;
    // The origin is a fraction of the size: (0.5, 0.5) on an element of 100 by 40 gives the pivot
    // (50, 20), to which half a unit is added below.
    if (auto* origin = dynamic_cast<const Point*>(GetValue(RenderTransformOriginName())))
        ox = origin->x * size.width, oy = origin->y * size.height;
    const bool centred = ox != 0 || oy != 0;
    if (transform) {
        // Moves the pivot to the origin, transforms, and moves it back, so that a rotation or
        // scale leaves the pivot in place.
        if (centred)
            gc->Translate(ox + 0.5, oy + 0.5);
        transform->ApplyToContext(gc, true);
        if (centred)
            gc->Translate(-0.5 - ox, -0.5 - oy);
    }
    // OnRender draws with the element's corner at (0, 0), so the clip is shifted to match: a clip
    // at x = 120 for an element at 100 arrives as 20. The render transform is not worked into it.
    OnRender(gc, HRect(clip.x - x, clip.y - y, clip.width, clip.height));
    if (transform) {
        // Undoes the transform without saving the context state. The same pivot steps surround the
        // inverse, so the inner translations cancel and the whole sequence multiplies out to the
        // identity. Any change to the steps above must be mirrored here, and OnRender must leave
        // the context's transformation as it found it.
        if (centred)
            gc->Translate(ox + 0.5, oy + 0.5);
        transform->ApplyToContext(gc, false);
        if (centred)
            gc->Translate(-0.5 - ox, -0.5 - oy);
    }
    if (moved)
        gc->Translate(-x, -y);
}

// Converts a point into the element's own coordinates. The ancestor's own offset and transforms
// are taken off too, so the point is expected in the space the ancestor is placed in. A null
// ancestor, or one not on the chain, means the whole chain up to the top.
Point UIElement::TranslatePointFromAncestor(const Point& point, const Visual* ancestor, const UIElement* element)
{
    double x = point.x, y = point.y;
    if (!element)
        return Point(x, y);
    std::vector<const Visual*> chain;
    for (const Visual* v = element; v; v = v->GetCoordinateParent()) {
        chain.push_back(v);
        if (v == ancestor)
            break;
    }
    // The chain was gathered from the element upwards but must be undone from the outside in,
    // because each step needs a point already in the parent's space. An element at 10 with layout
    // scale 2 turns x = 50 into 40, then 20.
    for (size_t i = chain.size(); i-- > 0;) {
        const Visual* v = chain[i];
        x -= v->GetOffsetX();
        y -= v->GetOffsetY();
        if (const Transform* transform = v->GetVisualTransform()) {
            const Point q = transform->InverseTransformPoint(Point(x, y));
            x = q.x, y = q.y;
        }
        N::Property* layout = v->GetValue(LayoutTransformName());
        if (auto* scale = dynamic_cast<const ScaleTransform*>(layout)) {
            // A factor of 0 or one that is not finite counts as 1.
            const double sx = scale->GetScaleX(), sy = scale->GetScaleY();
            if (sx != 0 && std::isfinite(sx))
                x /= sx;
            if (sy != 0 && std::isfinite(sy))
                y /= sy;
        } else if (auto* transform = dynamic_cast<const Transform*>(layout)) {
            const Point q = transform->InverseTransformPoint(Point(x, y));
            x = q.x, y = q.y;
        } else if (layout && N::PropertyType::IsKindOf(layout->GetType(), N::GetDoubleType())) {
            // A plain number scales both axes; 0 or a number that is not finite leaves the point.
            const double s = N::Property::ToDouble(layout);
            if (s != 0 && std::isfinite(s))
                x /= s, y /= s;
        }
    }
    return Point(x, y);
}

void UIElement::AddHandler(const RoutedEvent* event, RoutedEventHandler handler)
{
    if (!event || !handler)
        return;
    // The table is made with the first handler, so elements without handlers carry only a null
    // pointer.
    if (!m_handlers)
        m_handlers = EventManager::CreateHandlerTable();
    EventManager::AddInstanceHandler(m_handlers.get(), event, handler);
}

bool UIElement::RaiseEvent(RoutedEventArgs* args)
{
    return RaiseEventOnRoute(this, args);
}

// Builds the whole route from the start to the root first and then invokes it, so which elements
// take part is settled before any handler runs.
bool UIElement::RaiseEventOnRoute(UIElement* start, RoutedEventArgs* args)
{
    if (!args)
        return false;
    // Takes over the caller's reference, which is why callers can pass a new object directly. The
    // arguments may be gone after the call, so the result must be read from the return value.
    N::Ref<RoutedEventArgs> owned(args);
    const RoutedEvent* event = args->GetRoutedEvent();
    if (!event || !start)
        return args->IsHandled();
    // A source already set is kept, so arguments raised again from elsewhere still name where they
    // began.
    if (!args->GetSource())
        args->SetSource(start);
    EventRoute route(event);
    const UString& name = event->GetName();
    const bool named = !name.IsEmpty();
    UString handler;
    // Markup can name a handler in a property called like the event. The element's own value goes
    // before a setter in its style.
    if (named)
        handler = N::Property::ToString(start->GetValue(name));
    for (Visual* v = start; v; v = v->GetVisualParent()) {
        EventManager::AddClassHandlersToRoute(event, v, route);
        if (auto* element = dynamic_cast<UIElement*>(v))
            if (element->m_handlers)
                EventManager::AddInstanceHandlerToRoute(element->m_handlers.get(), event, v, route);
        // The search stops at the first name found. That name is then added for the visual where
        // it was found and for each one above it, and names set further up are not read.
        if (named && handler.IsEmpty()) {
            handler = N::Property::ToString(v->GetValue(name));
            if (handler.IsEmpty())
                if (auto* element = dynamic_cast<UIElement*>(v))
                    handler = EventSetterHandler(element, name);
        }
        if (!handler.IsEmpty())
            EventManager::AddNamedHandlerToRoute(handler, v, route);
    }
    route.Invoke(start, args);
    return args->IsHandled();
}

void UIElement::OnVisibilityChanged(const N::PropertyChangeRecord* change)
{
    N::EnumTypeImpl* type = GetVisibilityType();
    const N::Property* value = change ? change->newValue : nullptr;
    // Visibility is held in two bits that exclude each other; Hidden has both clear. SetFlag runs
    // first because it carries the dirty bit up the tree, while the visibility bits are written
    // directly and stay on this element.
    if (N::IsSameObject(value, type->Find("Collapsed"))) {
        SetFlag(this, kFlagMeasureInvalid, true);
        m_flags = (m_flags & ~(kFlagCollapsed | kFlagVisible)) | kFlagCollapsed;
    } else if (N::IsSameObject(value, type->Find("Hidden"))) {
        // A hidden element keeps its room, so only drawing is affected and no new measure is
        // needed.
        SetFlag(this, kFlagRenderInvalid, true);
        m_flags &= ~(kFlagCollapsed | kFlagVisible);
    } else if (N::IsSameObject(value, type->Find("Visible"))) {
        // Must look at the old state, before the bits below change: coming back from Collapsed
        // needs room again, coming back from Hidden only needs drawing.
        SetFlag(this, IsCollapsed() ? kFlagMeasureInvalid : kFlagRenderInvalid, true);
        m_flags = (m_flags & ~(kFlagCollapsed | kFlagVisible)) | kFlagVisible;
    }
}

// Stores the whole flag word and passes its dirty bits to each UI element above. The walk ends at
// the first ancestor that already has them, so repeated requests cost little and the root is
// notified only when its flags change.
void UIElement::SetFlags(UIElement* element, uint32_t flags)
{
    while (element && flags != element->m_flags) {
        const uint32_t old = element->m_flags;
        element->m_flags = flags;
        const uint32_t dirty = flags & kDirtyFlags;
        // Clearing the last dirty bit is a local matter: ancestors keep theirs until they are
        // cleared themselves.
        if (!dirty)
            return;
        UIElement* parent = UIParent(element);
        if (!parent) {
            // At the root there is nobody left to tell, so the change is announced as a property
            // change of "Flags", with the old and new words as numbers.
            N::Ref<N::Property> newValue(new N::Property(int(flags))), oldValue(new N::Property(int(old)));
            element->NotifyPropertyChanged(FlagsName(), newValue.get(), oldValue.get());
            return;
        }
        if (parent->m_followsChildren)
            parent->OnChildInvalidated(element);
        // A parent learns that something below needs work; a descendant's measure request
        // reaches it as "a descendant is invalid".
        const uint32_t passed = flags & kFlagDescendantMeasure
            ? (flags & (kFlagMeasureInvalid | kFlagRenderInvalid | kFlagArrangeInvalid | kFlagLayoutPending))
                | kFlagDescendantInvalid
            : dirty;
        // The bits are added to what the parent has; passing flags up never clears any.
        element = parent;
        flags = parent->m_flags | passed;
    }
}

void UIElement::SetFlag(UIElement* element, uint32_t bit, bool on)
{
    if (element)
        SetFlags(element, on ? element->m_flags | bit : element->m_flags & ~bit);
}

void UIElement::InvalidateVisual(UIElement* element)
{
    if (!element)
        return;
    // Only the topmost visual's list is used. An element in a tree that is not attached to such a
    // root is silently left out.
    Visual* root = element;
    while (root->GetVisualParent())
        root = root->GetVisualParent();
    if (auto* top = dynamic_cast<UIElement*>(root))
        if (top->m_repaintList)
            top->m_repaintList->Add(element);
}

void UIElement::SetRepaintList(N::Collection* list)
{
    // The new list is referenced before the old one is released, so that setting the same list
    // again cannot destroy it in between.
    if (list)
        list->AddRef();
    if (m_repaintList)
        m_repaintList->Release();
    m_repaintList = list;
}

BackgroundFormatInfo::BackgroundFormatInfo(uint32_t deadline)
    : UIElement(GetBackgroundFormatInfoType()), m_deadline(deadline)
{
}

bool BackgroundFormatInfo::CanContinue() const
{
    // Formatting may go on while the deadline lies ahead; once m_complete is set the clock no
    // longer matters. At the deadline itself the answer is already no.
    return m_complete || GetTimeMs() < m_deadline;
}

N::PropertyType* GetUIElementType()
{
    // Made on first use, so other static initialisers can ask for the type in any order; the
    // derived type below relies on this for its base.
    static N::PropertyType* type = new UIElementTypeImpl;
    return type;
}

N::PropertyType* GetBackgroundFormatInfoType()
{
    static N::PropertyType* type = new BackgroundFormatInfoTypeImpl;
    return type;
}

namespace {

// Property metadata of the object model marks UI elements through these hooks; other elements
// carry no state flags and are left alone.
bool InstallFrameworkHooks()
{
    N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    // An element of another kind reads as having no flags at all.
    hooks.GetFlags = [](const N::Element* element) -> uint32_t {
        auto* ui = N::ValueCast<UIElement>(element);
        return ui ? ui->GetStateFlags() : 0;
    };
    hooks.SetFlags = [](N::Element* element, uint32_t flags) {
        // ValueCast gives null for elements of other kinds, and SetFlags accepts null, so no test
        // is needed here.
        UIElement::SetFlags(N::ValueCast<UIElement>(element), flags);
    };
    hooks.MarkOwnMeasureRequest = [](N::Element* element) {
        if (auto* ui = N::ValueCast<UIElement>(element))
            ui->MarkOwnLayoutPending();
    };
    hooks.InvalidateVisual = [](N::Element* element) {
        UIElement::InvalidateVisual(N::ValueCast<UIElement>(element));
    };
    return true;
}

// The initialiser is evaluated for its side effects while the program starts: both types exist
// before the hooks are installed.
const bool s_registered = (GetUIElementType(), GetBackgroundFormatInfoType(), InstallFrameworkHooks(), true);

} // namespace

ControlHooks& GetControlHooks()
{
    // Layers above the tree put their functions here, so this code needs no link to them. A hook
    // may be null, and each use tests it first.
    static ControlHooks hooks;
    return hooks;
}

bool UIElement::Focus()
{
    if (Keyboard::TryFocus(this) == this)
        return true;
    // When the keyboard focus cannot be taken now, a focusable, enabled element is still
    // remembered as its scope's focused element, unless the scope has one already. The result
    // stays false because the focus has not moved.
    if (N::Property::ToBool(GetValue(FocusableName())) && N::Property::ToBool(GetValue(IsEnabledName())))
        if (N::Element* scope = FocusManager::GetFocusScope(this))
            if (!FocusManager::GetFocusedElement(scope))
                FocusManager::SetFocusedElement(scope, this);
    return false;
}

bool UIElement::MoveFocus(int direction) { return KeyboardNavigation::MoveFocus(this, direction, 0); }

bool UIElement::CaptureMouse() { return Mouse::Capture(this, CaptureMode::Element()); }

void UIElement::ReleaseMouseCapture()
{
    if (Mouse::GetCaptured() == this)
        Mouse::Capture(nullptr, CaptureMode::None());
}

UIElement* UIElement::GetSingleVisualChildOf(const UIElement* element)
{
    if (!element)
        return nullptr;
    // Asks the element's own override first, then the "Child" property, then the template root.
    // The last two count only when the element really is the visual parent.
    if (UIElement* child = element->GetSingleVisualChild())
        return child;
    if (UIElement* child = OwnVisualChild(element, element->GetValue(N::Names::Child())))
        return child;
    if (auto root = GetControlHooks().GetTemplateRoot)
        return OwnVisualChild(element, root(const_cast<UIElement*>(element)));
    return nullptr;
}

UIElement* UIElement::HitTest(UIElement* element, const Point& point)
{
    if (!element || !N::Property::ToBool(element->GetValue(IsEnabledName())))
        return nullptr;
    // A child is also refused when its direct parent is disabled. This matters when the test
    // starts at the child rather than coming down through the parent.
    if (Visual* parent = element->GetVisualParent())
        if (!N::Property::ToBool(parent->GetValue(IsEnabledName())))
            return nullptr;
    if (!N::Property::ToBool(element->GetValue(IsHitTestVisibleName())) || !element->IsVisible())
        return nullptr;

    const double left = element->GetOffsetX(), top = element->GetOffsetY();
    const Size& size = element->GetRenderSize();
    double x = point.x, y = point.y;
    if (auto* scale = dynamic_cast<const ScaleTransform*>(element->GetValue(LayoutTransformName()))) {
        double s = scale->GetScaleX();
        if (s == 0 || !std::isfinite(s))
            s = 1;
        // The offset lies outside the scale, so it is taken off before dividing and put back for
        // the comparison with the unscaled size. With left 10, width 50 and scale 2, x = 100 gives
        // 90 / 2 + 10 = 55, which is within 10 to 60; the local x is then 45.
        if (!Inside((x - left) / s + left, (y - top) / s + top, left, top, size.width, size.height))
            return nullptr;
        x = (x - left) / s, y = (y - top) / s;
    } else {
        if (!Inside(x, y, left, top, size.width, size.height))
            return nullptr;
        x -= left, y -= top;
    }
    // The clip is in the element's own coordinates, before the visual transform is undone. Only
    // rectangle geometries limit the hit.
    if (auto* clip = dynamic_cast<const RectangleGeometry*>(element->GetValue(ClipName())))
        if (const HRect* r = clip->GetRect())
            if (!Inside(x, y, r->x, r->y, r->width, r->height))
                return nullptr;
    // A scroll presenter's visual transform shows its offsets as of its last drawing; the
    // offsets themselves are applied below, so the transform is not applied twice.
    const bool scroller = IsScroller(element);
    if (!scroller)
        if (const Transform* transform = element->GetVisualTransform()) {
            const Point q = transform->InverseTransformPoint(Point(x, y));
            x = q.x, y = q.y;
        }
    // Must come before the children are tested, so that a child that is hit overwrites it with its
    // own point.
    g_lastHitX = x, g_lastHitY = y;
    const Point local(x, y);

    UIElement* hit = nullptr;
    if (N::PropertyType::IsKindOf(element->GetType(), GetPanelType())) {
        hit = HitChildren(element, element->GetChildren(), local, true);
    } else if (N::PropertyType::IsKindOf(element->GetType(), GetDecoratorType())) {
        if (UIElement* child = OwnVisualChild(element, element->GetValue(N::Names::Child())))
            hit = HitChildWithAdorner(child, local);
    } else if (scroller) {
        UIElement* child = GetSingleVisualChildOf(element);
        if (child) {
            // The child is moved back by the offsets on screen, so they are added here: with a
            // vertical offset of 200, a point at y = 30 falls on y = 230 of the child.
            const Point shifted(x + Number(element, HorizontalOffsetName()), y + Number(element, VerticalOffsetName()));
            hit = HitTest(child, shifted);
        }
    } else if (UIElement* child = GetSingleVisualChildOf(element)) {
        hit = HitTest(child, local);
    } else if (element->GetStateFlags() & kFlagVisualChildren) {
        hit = HitChildren(element, element->GetChildren(), local, false);
    }
    // The point is inside this element even if no child claims it, so the element itself is the
    // hit.
    return hit ? hit : element;
}

UIElement* UIElement::HitTestPoint(UIElement* element, double x, double y) { return HitTest(element, Point(x, y)); }

Point UIElement::GetLastHitPoint() { return Point(g_lastHitX, g_lastHitY); }

bool UIElement::RaiseContextRequested(UIElement* element, const Point& point)
{
    if (!element)
        return false;
    // Set before the event is raised, so that handlers asking for the mouse position get the
    // requested point.
    Mouse::SetPosition(point.x, point.y);
    // A handler may drop the last other reference to the element, which is still needed for the
    // walk below.
    N::Ref<UIElement> keep = N::Ref<UIElement>::Share(element);
    if (element->RaiseEvent(new MouseEventArgs(&FrameworkElement::ContextRequestedEvent, 0)))
        return true;
    // With the event unhandled, the nearest "ContextFlyout" that is a real flyout is shown. Values
    // of other kinds are passed over and the search continues upwards.
    for (Visual* v = element; v; v = v->GetVisualParent()) {
        N::Property* flyout = v->GetValue(ContextFlyoutName());
        if (!flyout || !IsKind(dynamic_cast<N::Element*>(flyout), "FlyoutBase"))
            continue;
        auto show = GetControlHooks().ShowFlyout;
        if (!show)
            return false;
        show(static_cast<N::Element*>(flyout), dynamic_cast<UIElement*>(v));
        return true;
    }
    return false;
}

bool UIElement::HandlePanGesture(UIElement* element, const Point& delta)
{
    for (Visual* v = element; v; v = v->GetVisualParent()) {
        auto* scroller = dynamic_cast<UIElement*>(v);
        if (!scroller || !IsScroller(scroller))
            continue;
        const double vo = Number(scroller, VerticalOffsetName()), sh = Number(scroller, ScrollableHeightName());
        const double ho = Number(scroller, HorizontalOffsetName()), sw = Number(scroller, ScrollableWidthName());
        const bool hEnabled = !IsDisabledMode(scroller->GetValue(HorizontalScrollModeName()));
        const bool vEnabled = !IsDisabledMode(scroller->GetValue(VerticalScrollModeName()));
        // A scroller that scrolls by content moves at a fifth of the speed: a delta of 50 changes
        // the offset by 10.
        const double factor = N::Property::ToBool(scroller->GetValue(CanContentScrollName())) ? 0.2 : 1.0;
        const double dx = delta.x * factor, dy = delta.y * factor;
        double h = ho + dx, w = vo + dy;
        bool inRange = true;
        if (h < 0 || h > sw) {
            g_gestureTarget = scroller;
            // Past the end the offset follows at only a hundredth of the movement, which gives the
            // feel of resistance: from 0, a delta of -30 leads to -0.3. The scroller is remembered
            // so that EndGesture can bring it back.
            h = ho + 0.01 * dx;
            inRange = false;
        }
        if (w < 0 || w > sh) {
            g_gestureTarget = scroller;
            w = vo + 0.01 * dy;
            inRange = false;
        }
        if (hEnabled)
            SetNumber(scroller, HorizontalOffsetName(), h);
        if (vEnabled) {
            SetNumber(scroller, VerticalOffsetName(), w);
            // The walk ends here only when both axes are enabled and both stayed in range.
            // Otherwise the next scroller further out is given the same delta.
            if (hEnabled && inRange)
                return true;
        }
    }
    return false;
}

bool UIElement::HandleZoomGesture(UIElement* element, const Point& point, double factor)
{
    if (!element)
        return false;
    UIElement* viewer = nullptr;
    UIElement* presenter = nullptr;
    for (Visual* v = element->GetVisualParent(); v; v = v->GetVisualParent()) {
        // Takes the presenter nearest to the element and stops at the first viewer, so nested
        // scroll viewers further out are not zoomed.
        if (!presenter && IsKind(v, "ScrollContentPresenter"))
            presenter = dynamic_cast<UIElement*>(v);
        if (IsKind(v, "ScrollViewer")) {
            viewer = dynamic_cast<UIElement*>(v);
            break;
        }
    }
    if (!viewer)
        return false;
    const double zoom = Number(viewer, ZoomName());
    // A missing "Zoom" reads as 0 as well, so such a viewer leaves the gesture to others.
    if (zoom == 0)
        return false;
    // At the limit the gesture counts as handled but changes nothing.
    if (zoom * factor > Number(viewer, MaxZoomName()))
        return true;
    if (presenter) {
        const double x = TranslatePointFromAncestor(point, nullptr, presenter).x;
        // Keeps the content under the fingers in place horizontally. Content at x = 300 with
        // offset 200 shows at 100; a factor of 1.5 moves it to 450, so the offset becomes 450 -
        // 100 = 350.
        const double offset = x * factor - (x - Number(presenter, HorizontalOffsetName()));
        if (offset < 0)
            g_gestureTarget = viewer;
        SetNumber(presenter, HorizontalOffsetName(), offset);
    }
    SetNumber(viewer, ZoomName(), zoom * factor);
    // Both bits go up the tree in a single walk, since the new zoom affects the size of the
    // content as well as its place.
    SetFlags(viewer, viewer->GetStateFlags() | kFlagMeasureInvalid | kFlagArrangeInvalid);
    return true;
}

bool UIElement::EndGesture()
{
    UIElement* target = g_gestureTarget;
    if (!target)
        return false;
    // Setting offsets and starting animations can run other code, so the target is kept alive
    // until the end.
    N::Ref<UIElement> keep = N::Ref<UIElement>::Share(target);
    N::Ref<N::Element> storyboard;
    // Both axes are handled before the results are combined; a direct "or" of the two calls would
    // skip the vertical one. They share one storyboard, made by the first axis that needs it.
    const bool horizontal
        = AnimateScrollOffset(storyboard, target, HorizontalOffsetName(), 0, Number(target, ScrollableWidthName()));
    const bool vertical
        = AnimateScrollOffset(storyboard, target, VerticalOffsetName(), 0, Number(target, ScrollableHeightName()));
    // The gesture is closed before the storyboard begins, so code run by the animation sees no
    // open gesture.
    g_gestureTarget = nullptr;
    if (storyboard)
        if (auto begin = GetControlHooks().BeginStoryboard)
            begin(storyboard.get(), target);
    return horizontal || vertical;
}

// Returns whether the offset was out of range and had to be moved to the nearer limit: with a
// range of 0 to 500, -0.3 goes to 0 and 510 to 500. An offset already in range needs no
// storyboard.
bool UIElement::AnimateScrollOffset(
    N::Ref<N::Element>& storyboard, UIElement* target, const UString& name, double minimum, double maximum)
{
    if (!target)
        return false;
    const double offset = Number(target, name);
    if (offset >= minimum && offset <= maximum)
        return false;
    const double to = offset < minimum ? minimum : maximum;
    const ControlHooks& hooks = GetControlHooks();
    if (!storyboard)
        storyboard.Reset(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("Storyboard"))));
    // Both hooks are needed: an animation that could be added but never begun would leave the
    // offset out of range.
    if (storyboard && hooks.AddDoubleAnimation && hooks.BeginStoryboard)
        hooks.AddDoubleAnimation(storyboard.get(), target, name, to, 350);
    else
        SetNumber(target, name, to); // no animation library: the offset snaps back
    return true;
}

UIElement* UIElement::GetGestureTarget() { return g_gestureTarget; }

void UIElement::AddCommandBinding(
    Command* command, ExecutedHandler executed, CanExecuteHandler canExecute, uint32_t key, uint32_t modifiers)
{
    AddCommandBindingWithGesture(command, executed, canExecute, new KeyGesture(key, modifiers));
}

void UIElement::AddCommandBindingWithGesture(
    Command* command, ExecutedHandler executed, CanExecuteHandler canExecute, InputGesture* gesture)
{
    if (!m_inputBindings)
        m_inputBindings = new InputBindingCollection;
    // Two records are kept for a command: the input binding leads from a gesture to the command,
    // the command binding from the command to its handlers.
    N::Ref<InputBinding> input(new InputBinding(command, gesture));
    m_inputBindings->Add(input.get());
    auto* bindings = dynamic_cast<CommandBindingCollection*>(GetLocalValue(nullptr, CommandBindingsName()));
    if (!bindings) {
        // The property has to hold its own reference to the new collection, because this one ends
        // with the block while the pointer is used after it.
        N::Ref<CommandBindingCollection> made(new CommandBindingCollection);
        SetValue(CommandBindingsName(), made.get());
        bindings = made.get();
    }
    N::Ref<CommandBinding> binding(new CommandBinding(command, executed, canExecute));
    bindings->Add(binding.get());
}

void UIElement::AddKeyBinding(Command* command, uint32_t key, uint32_t modifiers)
{
    // Adds a further key to an element that already has command bindings; before the first
    // AddCommandBinding there is no collection and the call does nothing.
    if (!m_inputBindings)
        return;
    N::Ref<InputBinding> input(new InputBinding(command, new KeyGesture(key, modifiers)));
    m_inputBindings->Add(input.get());
}

void UIElement::RemoveCommandBinding(Command* command)
{
    if (!command)
        return;
    // Searches from the end, so the newest input binding of the command goes first. One call
    // removes a single input binding and a single command binding, so a command bound to several
    // keys keeps the others.
    if (m_inputBindings)
        for (size_t i = m_inputBindings->GetCount(); i-- > 0;)
            if (InputBinding* binding = m_inputBindings->GetItem(i); binding && binding->GetCommand() == command) {
                m_inputBindings->Remove(nullptr, long(i));
                break;
            }
    if (auto* bindings = dynamic_cast<N::Collection*>(GetLocalValue(nullptr, CommandBindingsName())))
        for (size_t i = 0; i < bindings->GetCount(); ++i)
            if (auto* binding = dynamic_cast<CommandBinding*>(bindings->Item(i)); binding && binding->GetCommand() == command) {
                bindings->Remove(nullptr, long(i));
                break;
            }
}

bool UIElement::CanExecuteCommand()
{
    auto* command = dynamic_cast<Command*>(GetValue(CommandName()));
    // An element without a command can always act. A command that is not routed cannot be asked
    // and counts as not executable.
    if (!command)
        return true;
    auto* routed = dynamic_cast<RoutedCommand*>(command);
    return routed && RoutedCommand::CanExecute(routed, this);
}

bool UIElement::ExecuteCommand()
{
    // Without a command there is nothing to run, so the result is false here although
    // CanExecuteCommand gives true.
    auto* routed = dynamic_cast<RoutedCommand*>(GetValue(CommandName()));
    return routed && RoutedCommand::Execute(routed, this);
}

void UIElement::OnClassCanExecute(N::Element*, RoutedEventArgs* args) { CommandManager::OnCanExecute(this, args); }

void UIElement::OnClassExecuted(N::Element*, RoutedEventArgs* args) { CommandManager::OnExecuted(this, args); }

void UIElement::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    // A key already used by another handler must not trigger a command as well.
    if (args && !args->IsHandled())
        CommandManager::OnKeyDown(this, args);
}
