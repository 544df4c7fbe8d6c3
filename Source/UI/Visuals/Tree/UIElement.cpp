#include "UI/Visuals/Tree/UIElement.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <wx/graphics.h>

#include <cmath>

namespace {

class UIElementTypeImpl : public N::ElementTypeImpl {
public:
    UIElementTypeImpl() : ElementTypeImpl(UString("UIElement"), GetVisualType()) { }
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
    for (Visual* parent = visual->GetVisualParent(); parent; parent = parent->GetVisualParent())
        if (auto* element = dynamic_cast<UIElement*>(parent))
            return element;
    return nullptr;
}

const UString& FlagsName()
{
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
    const N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    if (!hooks.GetStyle)
        return UString();
    auto* style = dynamic_cast<N::Element*>(hooks.GetStyle(element));
    N::Collection* setters = style ? style->GetChildren() : nullptr;
    if (!setters)
        return UString();
    for (size_t i = 0; i < setters->GetCount(); ++i)
        if (auto* setter = dynamic_cast<N::Element*>(setters->Item(i)))
            if (N::Property::ToString(setter->GetValue(EventName())) == event)
                return N::Property::ToString(setter->GetValue(HandlerName()));
    return UString();
}

} // namespace

UIElement::UIElement(const N::PropertyType* type) : Visual(type ? type : GetUIElementType()) { }

UIElement::~UIElement()
{
    if (m_repaintList)
        m_repaintList->Release();
}

Size UIElement::MeasureCore(wxGraphicsContext*, const Size&, bool) { return Size(0, 0); }

void UIElement::ArrangeCore(const HRect& rect)
{
    SetOffset(rect.x, rect.y);
    SetRenderSize(rect.width, rect.height);
}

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
    SetFlag(this, kFlagRenderInvalid, false);
    const Size& size = GetRenderSize();
    if (!IsVisible() || size.width <= 0 || size.height <= 0)
        return;
    const double x = GetOffsetX(), y = GetOffsetY();
    if (!clip.IntersectsWith(x, y, size.width, size.height))
        return;
    const bool moved = x != 0 || y != 0;
    if (moved)
        gc->Translate(x, y);
    auto* transform = dynamic_cast<const Transform*>(GetValue(RenderTransformName()));
    if (transform == Transform::GetIdentity())
        transform = nullptr;
    double ox = 0, oy = 0;
    if (auto* origin = dynamic_cast<const Point*>(GetValue(RenderTransformOriginName())))
        ox = origin->x * size.width, oy = origin->y * size.height;
    const bool centred = ox != 0 || oy != 0;
    if (transform) {
        if (centred)
            gc->Translate(ox + 0.5, oy + 0.5);
        transform->ApplyToContext(gc, true);
        if (centred)
            gc->Translate(-0.5 - ox, -0.5 - oy);
    }
    OnRender(gc, HRect(clip.x - x, clip.y - y, clip.width, clip.height));
    if (transform) {
        if (centred)
            gc->Translate(ox + 0.5, oy + 0.5);
        transform->ApplyToContext(gc, false);
        if (centred)
            gc->Translate(-0.5 - ox, -0.5 - oy);
    }
    if (moved)
        gc->Translate(-x, -y);
}

Point UIElement::TranslatePointFromAncestor(const Point& point, const Visual* ancestor, const UIElement* element)
{
    double x = point.x, y = point.y;
    if (!element)
        return Point(x, y);
    std::vector<const Visual*> chain;
    for (const Visual* v = element; v; v = v->GetVisualParent()) {
        chain.push_back(v);
        if (v == ancestor)
            break;
    }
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
    if (!m_handlers)
        m_handlers = EventManager::CreateHandlerTable();
    EventManager::AddInstanceHandler(m_handlers.get(), event, handler);
}

bool UIElement::RaiseEvent(RoutedEventArgs* args)
{
    return RaiseEventOnRoute(this, args);
}

bool UIElement::RaiseEventOnRoute(UIElement* start, RoutedEventArgs* args)
{
    if (!args)
        return false;
    N::Ref<RoutedEventArgs> owned(args);
    const RoutedEvent* event = args->GetRoutedEvent();
    if (!event || !start)
        return args->IsHandled();
    if (!args->GetSource())
        args->SetSource(start);
    EventRoute route(event);
    const UString& name = event->GetName();
    const bool named = !name.IsEmpty();
    UString handler;
    if (named)
        handler = N::Property::ToString(start->GetValue(name));
    for (Visual* v = start; v; v = v->GetVisualParent()) {
        EventManager::AddClassHandlersToRoute(event, v, route);
        if (auto* element = dynamic_cast<UIElement*>(v))
            if (element->m_handlers)
                EventManager::AddInstanceHandlerToRoute(element->m_handlers.get(), event, v, route);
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
    if (N::IsSameObject(value, type->Find("Collapsed"))) {
        SetFlag(this, kFlagMeasureInvalid, true);
        m_flags = (m_flags & ~(kFlagCollapsed | kFlagVisible)) | kFlagCollapsed;
    } else if (N::IsSameObject(value, type->Find("Hidden"))) {
        SetFlag(this, kFlagRenderInvalid, true);
        m_flags &= ~(kFlagCollapsed | kFlagVisible);
    } else if (N::IsSameObject(value, type->Find("Visible"))) {
        SetFlag(this, IsCollapsed() ? kFlagMeasureInvalid : kFlagRenderInvalid, true);
        m_flags = (m_flags & ~(kFlagCollapsed | kFlagVisible)) | kFlagVisible;
    }
}

void UIElement::SetFlags(UIElement* element, uint32_t flags)
{
    while (element && flags != element->m_flags) {
        const uint32_t old = element->m_flags;
        element->m_flags = flags;
        const uint32_t dirty = flags & kDirtyFlags;
        if (!dirty)
            return;
        UIElement* parent = UIParent(element);
        if (!parent) {
            N::Ref<N::Property> newValue(new N::Property(int(flags))), oldValue(new N::Property(int(old)));
            element->NotifyPropertyChanged(FlagsName(), newValue.get(), oldValue.get());
            return;
        }
        // A parent learns that something below needs work; a descendant's measure request
        // reaches it as "a descendant is invalid".
        const uint32_t passed = flags & kFlagDescendantMeasure
            ? (flags & (kFlagMeasureInvalid | kFlagRenderInvalid | kFlagArrangeInvalid | kFlagLayoutPending))
                | kFlagDescendantInvalid
            : dirty;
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
    Visual* root = element;
    while (root->GetVisualParent())
        root = root->GetVisualParent();
    if (auto* top = dynamic_cast<UIElement*>(root))
        if (top->m_repaintList)
            top->m_repaintList->Add(element);
}

void UIElement::SetRepaintList(N::Collection* list)
{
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
    return m_complete || GetTimeMs() < m_deadline;
}

N::PropertyType* GetUIElementType()
{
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
    hooks.GetFlags = [](const N::Element* element) -> uint32_t {
        auto* ui = dynamic_cast<const UIElement*>(element);
        return ui ? ui->GetStateFlags() : 0;
    };
    hooks.SetFlags = [](N::Element* element, uint32_t flags) {
        UIElement::SetFlags(dynamic_cast<UIElement*>(element), flags);
    };
    hooks.InvalidateVisual = [](N::Element* element) {
        UIElement::InvalidateVisual(dynamic_cast<UIElement*>(element));
    };
    return true;
}

const bool s_registered = (GetUIElementType(), GetBackgroundFormatInfoType(), InstallFrameworkHooks(), true);

} // namespace

ControlHooks& GetControlHooks()
{
    static ControlHooks hooks;
    return hooks;
}
