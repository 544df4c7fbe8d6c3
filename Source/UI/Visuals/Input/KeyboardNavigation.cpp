#include "UI/Visuals/Input/KeyboardNavigation.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Input/FocusVisualAdorner.h"
#include "UI/Visuals/Layout/Panel.h"
#include "UI/Visuals/Tree/ControlHooks.h"
#include "UI/Visuals/Tree/UIElement.h"

#include <climits>
#include <cmath>
#include <limits>

using N::Element;
using N::Property;

namespace {

QS_NAME(TabNavigationName, "KeyboardNavigation.TabNavigation")
QS_NAME(ControlTabNavigationName, "KeyboardNavigation.ControlTabNavigation")
QS_NAME(DirectionalNavigationName, "KeyboardNavigation.DirectionalNavigation")
QS_NAME(FocusableName, "Focusable")
QS_NAME(IsTabStopName, "IsTabStop")
QS_NAME(TabIndexName, "TabIndex")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(DecoName, "Deco")
QS_NAME(ContentName, "Content")
QS_NAME(IdName, "Id")

KeyboardNavigation* g_navigation = nullptr;
const UString* g_modeName = nullptr;
FocusVisualAdorner* g_focusVisual = nullptr; // one reference

const UString& ModeName() { return g_modeName ? *g_modeName : TabNavigationName(); }

bool IsKind(const Element* e, const char* typeName)
{
    return e && N::PropertyType::IsKindOfName(e->GetType(), typeName);
}

bool IsVisibleValue(const Element* e)
{
    return e && N::IsSameObject(e->GetValue(VisibilityName()), GetVisibilityType()->Find("Visible"));
}

int Mode(const Element* e)
{
    if (!e)
        return KeyboardNavigationMode::kContinue;
    const Property* value = e->GetValue(ModeName());
    N::EnumTypeImpl* type = KeyboardNavigationMode::GetType();
    for (size_t i = 0; i < type->GetCount(); ++i)
        if (N::IsSameObject(value, type->GetEntry(i)))
            return int(i);
    return KeyboardNavigationMode::kContinue;
}

bool IsGroup(const Element* e) { return e && Mode(e) != KeyboardNavigationMode::kContinue; }

bool IsTabStop(const Element* e)
{
    return dynamic_cast<const UIElement*>(e) && Property::ToBool(e->GetValue(FocusableName()))
        && Property::ToBool(e->GetValue(IsTabStopName())) && IsVisibleValue(e);
}

bool IsStop(const Element* e) { return IsTabStop(e) || IsGroup(e); }

bool IsVisibleContainer(const Element* e)
{
    return IsVisibleValue(e) && (IsKind(e, "Control") || IsKind(e, "Panel"));
}

int TabIndex(const Element* e) { return Property::ToInt(e->GetValue(TabIndexName())); }

Element* Parent(const Element* e)
{
    auto* visual = dynamic_cast<const Visual*>(e);
    return visual ? visual->GetVisualParent() : nullptr;
}

// The child collection an element keeps locally, if it is a real one.
N::Collection* OwnChildren(const Element* e)
{
    N::Collection* children = e->GetChildren();
    return children && children != N::GetEmptyCollection() ? children : nullptr;
}

Element* VisualValue(const Element* e, const UString& name)
{
    return dynamic_cast<Visual*>(e->GetValue(name));
}

Element* FirstChild(const Element* e)
{
    if (N::Collection* children = OwnChildren(e))
        return children->IsEmpty() ? nullptr : dynamic_cast<Element*>(children->Item(0));
    UString name = Property::ToString(e->GetValue(N::Names::DefaultProperty()));
    if (name.IsEmpty())
        name = N::Names::Child();
    Property* value = e->GetValue(name);
    if (auto* visual = dynamic_cast<Visual*>(value))
        return visual;
    if (auto* ui = dynamic_cast<const UIElement*>(e))
        if (UIElement* single = UIElement::GetSingleVisualChildOf(ui))
            return single;
    if (auto* collection = dynamic_cast<N::Collection*>(value))
        return collection->IsEmpty() ? nullptr : dynamic_cast<Element*>(collection->Item(0));
    return nullptr;
}

Element* LastChild(const Element* e)
{
    if (N::Collection* children = OwnChildren(e))
        return children->IsEmpty() ? nullptr : dynamic_cast<Element*>(children->Item(children->GetCount() - 1));
    if (Element* child = VisualValue(e, N::Names::Child()))
        return child;
    return VisualValue(e, ContentName());
}

// Where the last lookup found its element. A walk steps through a child collection slot by
// slot, so the next lookup is nearly always at or beside it; the pointer is only compared.
const N::Collection* g_lastChildren = nullptr;
size_t g_lastIndex = 0;

long IndexInChildren(const N::Collection* children, const Element* e)
{
    const size_t count = children->GetCount();
    if (children == g_lastChildren)
        for (size_t at : { g_lastIndex, g_lastIndex + 1, g_lastIndex - 1 })
            if (at < count && children->Item(at) == e) {
                g_lastIndex = at;
                return long(at);
            }
    const long at = children->IndexOf(e);
    if (at >= 0)
        g_lastChildren = children, g_lastIndex = size_t(at);
    return at;
}

Element* Sibling(const Element* e, int step)
{
    Element* parent = Parent(e);
    N::Collection* children = parent ? OwnChildren(parent) : nullptr;
    if (!children)
        return nullptr;
    const long at = IndexInChildren(children, e);
    if (at < 0)
        return nullptr;
    for (long i = at + step; i >= 0 && i < long(children->GetCount()); i += step)
        if (auto* ui = dynamic_cast<UIElement*>(children->Item(size_t(i))))
            return ui;
    return nullptr;
}

// Tree order inside a container: groups other than the container are not entered. Climbing
// takes the siblings of every visible ancestor, so content inside decorators is not skipped.
// The element after e's subtree in tree order inside the container.
Element* PastSubtree(const Element* e, const Element* container, bool forward)
{
    if (e == container)
        return nullptr;
    if (Element* sibling = Sibling(e, forward ? 1 : -1))
        return sibling;
    for (Element* p = Parent(e); p && p != container; p = Parent(p))
        if (IsVisibleValue(p))
            if (Element* sibling = Sibling(p, forward ? 1 : -1))
                return sibling;
    return nullptr;
}

Element* StepInTree(const Element* e, const Element* container, bool forward)
{
    if (e == container || !IsGroup(e))
        if (Element* child = forward ? FirstChild(e) : LastChild(e))
            return child;
    return PastSubtree(e, container, forward);
}

Element* NextInTree(const Element* e, const Element* container) { return StepInTree(e, container, true); }
Element* PreviousInTree(const Element* e, const Element* container) { return StepInTree(e, container, false); }

Element* LastInTree(Element* container)
{
    Element* e = container;
    while (Element* child = LastChild(e)) {
        e = child;
        if (IsGroup(e))
            break;
    }
    return e == container ? nullptr : e;
}

// The walk visits each element once; a tree whose links loop ends after this many steps.
constexpr int kMaxSteps = 100000;

Element* FirstInGroup(Element* container)
{
    Element* best = nullptr;
    int bestIndex = 0, steps = 0;
    for (Element* e = NextInTree(container, container); e && steps < kMaxSteps; e = NextInTree(e, container), ++steps)
        if (IsStop(e) && (!best || TabIndex(e) < bestIndex))
            best = e, bestIndex = TabIndex(e);
    return best;
}

Element* LastInGroup(Element* container)
{
    Element* best = nullptr;
    int bestIndex = 0, steps = 0;
    for (Element* e = LastInTree(container); e && steps < kMaxSteps; e = PreviousInTree(e, container), ++steps)
        if (IsStop(e) && (!best || TabIndex(e) > bestIndex))
            best = e, bestIndex = TabIndex(e);
    return best;
}

Element* NextInGroup(Element* container, Element* e, int mode)
{
    if (mode == KeyboardNavigationMode::kNone)
        return nullptr;
    if (!e || e == container)
        return FirstInGroup(container);
    if (mode == KeyboardNavigationMode::kOnce)
        return nullptr;
    const int index = TabIndex(e);
    int steps = 0;
    for (Element* n = NextInTree(e, container); n && steps < kMaxSteps; n = NextInTree(n, container), ++steps)
        if (IsStop(n) && TabIndex(n) == index)
            return n;
    Element* best = nullptr;
    int bestIndex = 0;
    steps = 0;
    for (Element* n = NextInTree(container, container); n && steps < kMaxSteps; n = NextInTree(n, container), ++steps)
        if (IsStop(n) && TabIndex(n) > index && (!best || TabIndex(n) < bestIndex))
            best = n, bestIndex = TabIndex(n);
    if (best)
        return best;
    return mode == KeyboardNavigationMode::kCycle ? FirstInGroup(container) : nullptr;
}

Element* PreviousInGroup(Element* container, Element* e, int mode)
{
    if (mode == KeyboardNavigationMode::kNone)
        return nullptr;
    if (!e || e == container)
        return LastInGroup(container);
    if (mode == KeyboardNavigationMode::kOnce)
        return nullptr;
    const int index = TabIndex(e);
    int steps = 0;
    for (Element* p = PreviousInTree(e, container); p && steps < kMaxSteps; p = PreviousInTree(p, container), ++steps)
        if (IsStop(p) && TabIndex(p) == index)
            return p;
    Element* best = nullptr;
    int bestIndex = 0;
    steps = 0;
    for (Element* p = LastInTree(container); p && steps < kMaxSteps; p = PreviousInTree(p, container), ++steps)
        if (IsStop(p) && TabIndex(p) < index && (!best || TabIndex(p) > bestIndex))
            best = p, bestIndex = TabIndex(p);
    if (best)
        return best;
    return mode == KeyboardNavigationMode::kCycle ? LastInGroup(container) : nullptr;
}

bool HasVisibleContainerAncestor(const Element* e)
{
    for (Element* p = Parent(e); p; p = Parent(p))
        if (IsVisibleContainer(p))
            return true;
    return false;
}

void DeclareProperties()
{
    N::PropertyType* ui = GetUIElementType();
    N::EnumTypeImpl* modes = KeyboardNavigationMode::GetType();
    Property maxIndex(int(INT_MAX));
    new N::PropertyDescriptor(ui, "IsTabStop", N::GetTrue());
    new N::PropertyDescriptor(ui, "TabIndex", &maxIndex);
    new N::PropertyDescriptor(ui, "IsFocusScope", N::GetFalse());
    new N::PropertyDescriptor(ui, "IsActiveScope", N::GetFalse());
    new N::PropertyDescriptor(ui, "KeyboardNavigation.TabNavigation", modes);
    new N::PropertyDescriptor(ui, "KeyboardNavigation.ControlTabNavigation", modes);
    new N::PropertyDescriptor(ui, "KeyboardNavigation.DirectionalNavigation", modes);
    new N::PropertyDescriptor(ui, "Control.IsTemplateFocusTarget", N::GetFalse());
}

} // namespace

N::EnumTypeImpl* KeyboardNavigationMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("KeyboardNavigationMode",
        { { "Continue", 0 }, { "Once", 1 }, { "Cycle", 2 }, { "None", 3 }, { "Contained", 4 }, { "Local", 5 } });
    return type;
}

const N::Property* KeyboardNavigationMode::Get(int mode) { return GetType()->GetEntry(size_t(mode)); }

N::EnumTypeImpl* FocusNavigationDirection::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("FocusNavigationDirection",
        { { "Next", 0 }, { "Previous", 1 }, { "First", 2 }, { "Last", 3 }, { "Left", 4 }, { "Right", 5 }, { "Up", 6 },
            { "Down", 7 } });
    return type;
}

KeyboardNavigation::KeyboardNavigation() : Element(N::GetElementType())
{
    Property id("KeyboardNavigation");
    SetValue(IdName(), &id);
}

KeyboardNavigation* KeyboardNavigation::Current()
{
    Keyboard::GetInputHooks();
    return g_navigation;
}

void KeyboardNavigation::Attach(Keyboard::InputHooks& hooks)
{
    if (g_navigation)
        return;
    g_navigation = new KeyboardNavigation;
    hooks.preProcess.Add(N::EventHandler(g_navigation, &KeyboardNavigation::OnPreProcess));
    hooks.postProcess.Add(N::EventHandler(g_navigation, &KeyboardNavigation::OnPostProcess));
}

void KeyboardNavigation::OnPreProcess(N::Element*, N::Property*) { }

void KeyboardNavigation::OnPostProcess(N::Element*, N::Property* argument)
{
    auto* args = dynamic_cast<KeyEventArgs*>(argument);
    if (!args || args->IsHandled() || args->GetRoutedEvent() != &Keyboard::KeyDownEvent)
        return;
    const uint32_t key = args->GetKeyCode();
    if (key == 307 || (key >= 314 && key <= 317) || key == 9)
        ShowFocusVisualForFocused();
    N::Element* from = Keyboard::GetFocusedElement();
    if (!from)
        from = args->GetSource();
    int direction = -1;
    if (key >= 314 && key <= 317)
        direction = DirectionForKey(key);
    else if (key == 9 && !Keyboard::IsCommandDown())
        direction = Keyboard::IsShiftDown() ? FocusNavigationDirection::kPrevious : FocusNavigationDirection::kNext;
    if (direction < 0 || !from)
        return;
    if (MoveFocus(from, direction, 0)) {
        args->SetHandled(true);
        ShowFocusVisualForFocused();
    }
}

N::Element* KeyboardNavigation::GetGroup(N::Element* element, bool excludeSelf)
{
    Element* start = element;
    if (excludeSelf) {
        start = nullptr;
        for (Element* p = Parent(element); p && !start; p = Parent(p))
            if (IsVisibleContainer(p))
                start = p;
    }
    if (!start)
        return nullptr;
    if (IsGroup(start))
        return start;
    Element* top = start;
    for (Element* p = Parent(start); p; p = Parent(p))
        if (IsVisibleContainer(p)) {
            if (IsGroup(p))
                return p;
            top = p;
        }
    return top;
}

N::Element* KeyboardNavigation::GetNextTabStop(N::Element* e, N::Element* container, bool downOnly)
{
    if (!container)
        return nullptr;
    int mode = Mode(container);
    if (!e) {
        if (IsTabStop(container))
            return container;
    } else if ((mode == KeyboardNavigationMode::kOnce || mode == KeyboardNavigationMode::kNone) && e != container) {
        if (downOnly)
            return nullptr;
        return GetNextTabStop(container, GetGroup(container, true), false);
    }
    Element* first = nullptr;
    Element* current = e;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        Element* candidate = NextInGroup(container, current, mode);
        if (!candidate || candidate == first)
            break;
        if (!first)
            first = candidate;
        Element* found = IsTabStop(candidate) ? candidate : GetNextTabStop(nullptr, candidate, true);
        if (found)
            return found;
        if (mode == KeyboardNavigationMode::kOnce)
            mode = KeyboardNavigationMode::kContained;
        current = candidate;
    }
    if (downOnly || mode == KeyboardNavigationMode::kContained || !HasVisibleContainerAncestor(container))
        return nullptr;
    return GetNextTabStop(container, GetGroup(container, true), false);
}

N::Element* KeyboardNavigation::GetPreviousTabStop(N::Element* e, N::Element* container, bool downOnly)
{
    if (!container)
        container = GetGroup(e, true);
    if (!container)
        return nullptr;
    const int mode = Mode(container);
    if (!e && mode == KeyboardNavigationMode::kOnce) {
        if (Element* first = FirstInGroup(container))
            return IsTabStop(first) && !IsGroup(first) ? first : GetPreviousTabStop(nullptr, first, true);
        if (IsTabStop(container))
            return container;
        if (downOnly)
            return nullptr;
        return GetPreviousTabStop(container, nullptr, false);
    }
    if (e && (mode == KeyboardNavigationMode::kOnce || mode == KeyboardNavigationMode::kNone)) {
        if (downOnly || e == container)
            return nullptr;
        if (IsTabStop(container))
            return container;
        return GetPreviousTabStop(container, nullptr, false);
    }
    Element* first = nullptr;
    Element* current = e;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        Element* candidate = PreviousInGroup(container, current, mode);
        if (!candidate || (mode == KeyboardNavigationMode::kLocal && candidate == container) || candidate == first)
            break;
        if (!first)
            first = candidate;
        if (IsTabStop(candidate) && !IsGroup(candidate))
            return candidate;
        if (Element* found = GetPreviousTabStop(nullptr, candidate, true))
            return found;
        current = candidate;
    }
    if (mode == KeyboardNavigationMode::kContained)
        return nullptr;
    if (e != container && IsTabStop(container))
        return container;
    if (downOnly || !HasVisibleContainerAncestor(container))
        return nullptr;
    return GetPreviousTabStop(container, nullptr, false);
}

namespace {

// One directional search: the candidate test and distance, and the stacked-panel shortcuts.
class DirectionalSearch {
public:
    DirectionalSearch(const UIElement* from, int direction)
        : m_from(from), m_direction(direction), m_origin(from->GetRootBounds())
    {
    }

    // The distance from the origin to a candidate, or a negative number for an element that
    // is not one.
    double Distance(const Element* e) const
    {
        auto* candidate = dynamic_cast<const UIElement*>(e);
        if (!candidate || candidate == m_from || !IsTabStop(candidate))
            return -1;
        const HRect r = candidate->GetRootBounds();
        if (r.width == 0 && r.height == 0)
            return -1;
        const HRect& o = m_origin;
        double ax = 0, ay = 0, bx = 0, by = 0;
        switch (m_direction) {
        case FocusNavigationDirection::kRight:
            if (r.x < o.x + o.width)
                return -1;
            ax = o.x, ay = o.y, bx = r.x, by = r.y;
            break;
        case FocusNavigationDirection::kLeft:
            if (r.x + r.width > o.x)
                return -1;
            ax = o.x + o.width, ay = o.y, bx = r.x + r.width, by = r.y;
            break;
        case FocusNavigationDirection::kDown:
            if (r.y < o.y + o.height)
                return -1;
            ax = o.x, ay = o.y, bx = r.x, by = r.y;
            break;
        case FocusNavigationDirection::kUp:
            if (r.y + r.height > o.y)
                return -1;
            ax = o.x, ay = o.y + o.height, bx = r.x, by = r.y + r.height;
            break;
        default:
            return -1;
        }
        return std::hypot(bx - ax, by - ay);
    }

    // In a panel that stacked its children top to bottom in a layout still valid, each
    // child's subtree lies in the child's band (drawing skips children by the same bands).
    // For Up and Down, children that cannot hold a candidate nearer than the bound are
    // stepped over: returns the element to visit instead of e (e itself when nothing is
    // skipped). The bound only ever comes from real candidates, so the result stays the
    // nearest, first met of equal ones.
    Element* Skip(Element* e, const Element* container, double bound)
    {
        if (m_direction != FocusNavigationDirection::kDown && m_direction != FocusNavigationDirection::kUp)
            return e;
        N::Collection* children = StackedChildren(e);
        if (!children)
            return e;
        const long at = IndexInChildren(children, e);
        if (at < 0)
            return e;
        const size_t count = children->GetCount();
        const HRect band = Band(children, size_t(at));
        const double top = m_origin.y, bottom = m_origin.y + m_origin.height;
        size_t first = size_t(at);
        bool rest = false; // this child and all after it hold nothing nearer
        if (m_direction == FocusNavigationDirection::kDown) {
            // A candidate starts at or below the origin's bottom, and lies no nearer than its
            // top is below the origin's top.
            if (band.y - top > bound)
                rest = true;
            else if (band.y + band.height < bottom)
                first = FirstBand(children, first, count, [&](const HRect& b) { return b.y + b.height >= bottom; });
        } else {
            // A candidate ends at or above the origin's top, and lies no nearer than its bottom
            // is above the origin's bottom.
            if (band.y > top)
                rest = true;
            else if (bottom - (band.y + band.height) > bound)
                first = FirstBand(children, first, count, [&](const HRect& b) { return bottom - (b.y + b.height) <= bound; });
        }
        if (rest || first >= count) {
            Element* last = LastChild(children);
            return last && Parent(last) == Parent(e) ? PastSubtree(last, container, true) : e;
        }
        if (first == size_t(at))
            return e;
        auto* next = dynamic_cast<Element*>(children->Item(first));
        return next ? next : e;
    }

    // For Up, on entering a stacked panel (e its first child): a bound from the candidates
    // just above the origin, so the children far above are stepped over; infinity when there
    // is none.
    double Seed(Element* e)
    {
        if (m_direction != FocusNavigationDirection::kUp)
            return std::numeric_limits<double>::infinity();
        N::Collection* children = StackedChildren(e);
        if (!children || IndexInChildren(children, e) != 0)
            return std::numeric_limits<double>::infinity();
        const double top = m_origin.y;
        const size_t count = children->GetCount();
        // The first child below the origin's top; those before it may hold candidates.
        const size_t end = FirstBand(children, 0, count, [&](const HRect& b) { return b.y > top; });
        double seed = std::numeric_limits<double>::infinity();
        constexpr size_t kLooked = 4;
        for (size_t i = end, looked = 0; i-- > 0 && looked < kLooked; ++looked) {
            auto* child = dynamic_cast<Element*>(children->Item(i));
            if (!child)
                continue;
            int steps = 0;
            for (const Element* x = child; x && steps < 4096; ++steps) {
                if (const double d = Distance(x); d >= 0 && d < seed)
                    seed = d;
                x = x == child && IsGroup(child) ? nullptr : StepInTree(x, child, true);
            }
            if (seed < std::numeric_limits<double>::infinity())
                break;
        }
        return seed;
    }

private:
    // The children of e's parent when that parent is a panel whose children are stacked and
    // laid out.
    static N::Collection* StackedChildren(const Element* e)
    {
        auto* panel = dynamic_cast<Panel*>(Parent(e));
        if (!panel || !panel->IsStackedDown()
            || (panel->GetStateFlags() & (UIElement::kMeasureFlags | UIElement::kFlagArrangeInvalid)))
            return nullptr;
        return OwnChildren(panel);
    }

    static HRect Band(N::Collection* children, size_t i)
    {
        auto* child = dynamic_cast<const Visual*>(children->Item(i));
        return child ? child->GetRootBounds() : HRect();
    }

    // The first index from low whose band passes the test (the test turns true once along
    // the stack and stays true); count when none does.
    template <typename Test>
    static size_t FirstBand(N::Collection* children, size_t low, size_t high, Test test)
    {
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (test(Band(children, middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    static Element* LastChild(N::Collection* children)
    {
        return dynamic_cast<Element*>(children->Item(children->GetCount() - 1));
    }

    const UIElement* m_from;
    const int m_direction;
    const HRect m_origin;
};

} // namespace

N::Element* KeyboardNavigation::MoveFocusDirectional(N::Element* element, int direction)
{
    auto* from = dynamic_cast<UIElement*>(element);
    if (!from)
        return nullptr;
    Element* container = GetGroup(element, true);
    if (!container || container == element)
        return nullptr;
    DirectionalSearch search(from, direction);
    Element* best = nullptr;
    double bestDistance = 0;
    double bound = std::numeric_limits<double>::infinity();
    int steps = 0;
    for (Element* e = NextInTree(container, container); e && steps < kMaxSteps; e = NextInTree(e, container), ++steps) {
        bound = std::min(bound, search.Seed(e));
        for (Element* skipped; e && (skipped = search.Skip(e, container, best ? std::min(bound, bestDistance) : bound)) != e;)
            e = skipped;
        if (!e)
            break;
        const double distance = search.Distance(e);
        if (distance < 0)
            continue;
        if (!best || distance < bestDistance)
            best = e, bestDistance = distance;
    }
    return best;
}

bool KeyboardNavigation::MoveFocus(N::Element* element, int direction, uint32_t modifiers)
{
    if (!element)
        return false;
    Element* target = nullptr;
    switch (direction) {
    case FocusNavigationDirection::kNext:
    case FocusNavigationDirection::kPrevious:
    case FocusNavigationDirection::kFirst:
    case FocusNavigationDirection::kLast:
        g_modeName = &(modifiers & Keyboard::kCommand ? ControlTabNavigationName() : TabNavigationName());
        if (direction == FocusNavigationDirection::kNext)
            target = GetNextTabStop(element, GetGroup(element, false), false);
        else if (direction == FocusNavigationDirection::kPrevious)
            target = GetPreviousTabStop(element, nullptr, false);
        else if (direction == FocusNavigationDirection::kFirst)
            target = GetNextTabStop(nullptr, element, true);
        else
            target = GetPreviousTabStop(nullptr, element, true);
        break;
    case FocusNavigationDirection::kLeft:
    case FocusNavigationDirection::kRight:
    case FocusNavigationDirection::kUp:
    case FocusNavigationDirection::kDown:
        g_modeName = &DirectionalNavigationName();
        target = MoveFocusDirectional(element, direction);
        break;
    default:
        break;
    }
    g_modeName = nullptr;
    if (!target)
        return false;
    if (auto* ui = dynamic_cast<UIElement*>(target))
        ui->Focus();
    return true;
}

int KeyboardNavigation::DirectionForKey(uint32_t key)
{
    switch (key) {
    case 314:
        return FocusNavigationDirection::kLeft;
    case 315:
        return FocusNavigationDirection::kUp;
    case 316:
        return FocusNavigationDirection::kRight;
    case 317:
        return FocusNavigationDirection::kDown;
    default:
        return FocusNavigationDirection::kFirst;
    }
}

void KeyboardNavigation::ShowFocusVisual(N::Element* element)
{
    HideFocusVisual();
    auto* adorned = dynamic_cast<FrameworkElement*>(element);
    if (!adorned)
        return;
    g_focusVisual = new FocusVisualAdorner;
    Visual::SetVisualParent(g_focusVisual, adorned);
    g_focusVisual->ArrangeCore(HRect(0, 0, adorned->GetRenderSize().width, adorned->GetRenderSize().height));
    adorned->SetValue(DecoName(), g_focusVisual);
}

void KeyboardNavigation::ShowFocusVisualForFocused() { ShowFocusVisual(Keyboard::GetFocusedElement()); }

void KeyboardNavigation::HideFocusVisual()
{
    FocusVisualAdorner* adorner = g_focusVisual;
    if (!adorner)
        return;
    g_focusVisual = nullptr;
    if (UIElement* adorned = adorner->GetAdornedElement())
        if (adorned->GetLocalValue(nullptr, DecoName()) == adorner)
            adorned->SetValue(DecoName(), N::GetNull());
    Visual::SetVisualParent(adorner, nullptr);
    adorner->Release();
}

FocusVisualAdorner* KeyboardNavigation::GetFocusVisual() { return g_focusVisual; }

void KeyboardNavigation::Forget(const N::Element* element)
{
    if (!g_focusVisual || !element)
        return;
    if (g_focusVisual == element) {
        g_focusVisual = nullptr; // its last reference is going
        return;
    }
    if (g_focusVisual->GetVisualParent() != element)
        return;
    FocusVisualAdorner* adorner = g_focusVisual;
    g_focusVisual = nullptr;
    Visual::SetVisualParent(adorner, nullptr);
    adorner->Release();
}

namespace {
const bool s_registered
    = (KeyboardNavigationMode::GetType(), FocusNavigationDirection::GetType(), DeclareProperties(), true);
}
