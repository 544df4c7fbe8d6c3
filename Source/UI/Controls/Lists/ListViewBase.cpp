#include "UI/Controls/Lists/ListViewBase.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/DropTargetImpl.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <cmath>

using N::Property;
using N::Ref;

namespace {

QS_NAME(CanDragItemsName, "CanDragItems")
QS_NAME(CanReorderItemsName, "CanReorderItems")
QS_NAME(SelectionModeName, "SelectionMode")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(MarginName, "Margin")
QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")

constexpr uint32_t kEnter = 13, kSpace = 32, kFirstArrow = 314, kLastArrow = 317;
// The divide keys: the main keyboard's (GTK reports its "/" as the character 47), the wx divide
// key and the keypad's.
constexpr uint32_t kSlash = 47, kDivide = 339, kNumpadDivide = 392;
// A press must move further than this on an axis before it drags.
constexpr double kDragDistance = 10;

class ListViewBaseTypeImpl : public ControlTypeImpl {
public:
    ListViewBaseTypeImpl() : ControlTypeImpl(UString("ListViewBase"), GetSelectorType()) { }
    Property* CreateInstance() const override { return new ListViewBase; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetListViewBaseType();
    new N::PropertyDescriptor(type, "CanDragItems", N::GetFalse());
    new N::PropertyDescriptor(type, "CanReorderItems", N::GetFalse());
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContained));
    new N::PropertyDescriptor(type, "IsTabStop", N::GetFalse());
    new N::PropertyDescriptor(
        type, "KeyboardNavigation.TabNavigation", KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
    // Kept for markup that sets it; nothing reads it.
    new N::PropertyDescriptor(type, "SingleSelectionFollowsFocusProp", N::GetTrue());
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetListViewBaseType();
    const struct {
        const RoutedEvent* event;
        void (ListViewBase::*handler)(N::Element*, RoutedEventArgs*);
    } handlers[] = {
        { &Mouse::MouseDownEvent, &ListViewBase::OnClassMouseDown },
        { &Mouse::MouseUpEvent, &ListViewBase::OnClassMouseUp },
        { &Mouse::MouseMoveEvent, &ListViewBase::OnClassMouseMove },
        { &Keyboard::KeyDownEvent, &ListViewBase::OnClassKeyDown },
        { &DragDrop::DragStartingEvent, &ListViewBase::OnClassDragStarting },
        { &DragDrop::DragEnterEvent, &ListViewBase::OnClassDragEnter },
        { &DragDrop::DragOverEvent, &ListViewBase::OnClassDragOver },
        { &DragDrop::DragLeaveEvent, &ListViewBase::OnClassDragLeave },
        { &DragDrop::DropEvent, &ListViewBase::OnClassDrop },
    };
    for (const auto& entry : handlers)
        EventManager::RegisterClassHandler(type, entry.event, ToRoutedEventHandler(entry.handler));
    return true;
}

bool IsMode(const N::Element* element, int mode)
{
    return N::IsSameObject(element->GetValue(SelectionModeName()), SelectionMode::Get(mode));
}

void MarkPanel(Panel* panel, uint32_t flags) { UIElement::SetFlags(panel, panel->GetStateFlags() | flags); }

} // namespace

const RoutedEvent ListViewBase::DragItemsStartedEvent
    = EventManager::RegisterRoutedEvent(UString("DragItemsStarted"), RoutingStrategy::Bubble(), GetListViewBaseType());
const RoutedEvent ListViewBase::DragItemsCompletedEvent = EventManager::RegisterRoutedEvent(
    UString("DragItemsCompleted"), RoutingStrategy::Bubble(), GetListViewBaseType());

DragItemsCompletedEventArgs::DragItemsCompletedEventArgs(int dropEffects, Property* draggedItems)
    : RoutedEventArgs(&ListViewBase::DragItemsCompletedEvent), m_dropEffects(dropEffects),
      m_draggedItems(Ref<Property>::Share(draggedItems))
{
}

ListViewBase::ListViewBase(const N::PropertyType* type)
    : Selector(type ? type : GetListViewBaseType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

ListViewBase::~ListViewBase() = default;

void ListViewBase::OnItemClicked(UIElement* container)
{
    // The drag loop ends the press with a release as the drag starts: that is no click.
    if (m_dragState == kDragging)
        return;
    ActivateItem(container, false);
}

void ListViewBase::SelectItemFromInput(UIElement* container, bool, bool)
{
    SelectItem(container, Keyboard::GetModifiers());
}

void ListViewBase::ActivateItem(UIElement* container, bool fromKeyboard)
{
    SelectItemFromInput(container, fromKeyboard, true);
}

UIElement* ListViewBase::ContainerOf(N::Element* element) const
{
    Panel* panel = GetItemsPanel();
    if (!panel)
        return nullptr;
    for (auto* visual = dynamic_cast<Visual*>(element); visual && visual != this; visual = visual->GetVisualParent())
        if (visual->GetVisualParent() == panel)
            return dynamic_cast<UIElement*>(visual);
    return nullptr;
}

void ListViewBase::BringItemIntoView(Property* item)
{
    UIElement* container = item ? ContainerFromItem(item) : nullptr;
    auto* parent = container ? dynamic_cast<UIElement*>(container->GetVisualParent()) : nullptr;
    if (!parent)
        return;
    for (Visual* found = parent->FindAncestor(GetScrollViewerType()); found;) {
        auto* viewer = static_cast<ScrollViewer*>(found);
        // The container's rectangle as the viewer shows it: the content is laid out unscrolled
        // and moved by the offset only as it is drawn. It is compared with the viewer's own
        // extent, in the same space.
        const double offset = Property::ToDouble(viewer->GetValue(VerticalOffsetName()));
        const HRect layout = viewer->GetLayoutBounds();
        const HRect bounds = container->GetBoundsInAncestor(viewer);
        const double top = bounds.y - offset, bottom = top + bounds.height;
        double correction = 0;
        if (top < 0)
            correction = top;
        else if (bottom > layout.height)
            correction = bottom - layout.height;
        if (correction != 0)
            viewer->SetValue(VerticalOffsetName(), Ref<Property>(new Property(offset + correction)).get());
        found = viewer->FindAncestor(GetScrollViewerType());
    }
}

void ListViewBase::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled())
        return;
    Ref<ListViewBase> keep = Ref<ListViewBase>::Share(this);
    const uint32_t code = key->GetKeyCode();
    const uint32_t modifiers = Keyboard::GetModifiers();
    if (code == kEnter || code == kSpace) {
        if (UIElement* container = ContainerOf(Keyboard::GetFocusedElement()))
            ActivateItem(container, true);
        return;
    }
    if (code >= kFirstArrow && code <= kLastArrow) {
        if (!MoveFocus(KeyboardNavigation::DirectionForKey(code), true))
            return;
        if (!(modifiers & Keyboard::kCommand))
            if (UIElement* container = ContainerOf(Keyboard::GetFocusedElement()))
                SelectItem(container, modifiers);
        BringItemIntoView(GetFirstSelectedItem());
        key->SetHandled(true);
        return;
    }
    if ((code == kDivide || code == kNumpadDivide || code == kSlash) && (modifiers & Keyboard::kCommand)
        && (IsMode(this, SelectionMode::kMultiple) || IsMode(this, SelectionMode::kExtended))) {
        SelectAll();
        key->SetHandled(true);
    }
}

void ListViewBase::OnClassMouseDown(N::Element*, RoutedEventArgs*)
{
    if (!Property::ToBool(GetValue(CanDragItemsName())) && !Property::ToBool(GetValue(CanReorderItemsName())))
        return;
    const Point at = Mouse::GetPosition();
    m_pressPosition.x = at.x, m_pressPosition.y = at.y;
    m_dragState = kArmed;
}

void ListViewBase::OnClassMouseUp(N::Element*, RoutedEventArgs*)
{
    if (m_dragState == kDragging) {
        Ref<ListViewBase> keep = Ref<ListViewBase>::Share(this);
        RaiseEvent(new DragEventArgs(&DragItemsCompletedEvent, nullptr));
    }
    m_dragState = kIdle;
}

void ListViewBase::OnClassMouseMove(N::Element*, RoutedEventArgs* args)
{
    if (m_dragState != kArmed || !GetPressedContainer() || !args || args->IsHandled())
        return;
    args->SetHandled(true);
    const Point at = Mouse::GetPosition();
    if (std::fabs(at.x - m_pressPosition.x) <= kDragDistance && std::fabs(at.y - m_pressPosition.y) <= kDragDistance)
        return;
    StartDrag();
}

void ListViewBase::StartDrag()
{
    Ref<ListViewBase> keep = Ref<ListViewBase>::Share(this);
    m_dragState = kDragging;
    m_dragged = Ref<UIElement>::Share(GetPressedContainer());
    Panel* panel = GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    m_dragStartIndex = children ? int(children->IndexOf(m_dragged.get())) : -1;

    Property* item = ItemOf(m_dragged.get());
    if (IsItemSelected(item)) {
        m_draggedItems = Ref<N::Collection>::Share(GetSelectedItems());
    } else {
        Ref<Property> hold = Ref<Property>::Share(item);
        SelectIndex(m_dragStartIndex);
        m_draggedItems.Reset(new N::Collection);
        m_draggedItems->Add(item);
    }

    Ref<DataObject> data(new DataObject(m_draggedItems.get()));
    RaiseEvent(new DragEventArgs(&DragItemsStartedEvent, data.get()));
    DragDrop::DoDragDrop(this, data.get(), DragDropEffects::kMove | DragDropEffects::kCopy);

    if (m_dragged)
        m_dragged->SetValue(VisibilityName(), GetVisibilityType()->Find("Visible"));
    // The container shown again stays where the gap left it; the drag's indexes and the gap end
    // with it, so that a later drag from elsewhere is not taken for one from this list.
    m_gap = nullptr;
    m_dragStartIndex = m_insertionIndex = -1;
    m_dragged.Reset();
    m_draggedItems.Reset();
    if (m_dragState == kDragging)
        m_dragState = kIdle;
}

void ListViewBase::OnClassDragStarting(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || drag->IsHandled() || !m_dragged)
        return;
    if (Property::ToBool(GetValue(CanReorderItemsName()))) {
        Ref<RenderTargetBitmap> picture(new RenderTargetBitmap);
        picture->Render(m_dragged.get());
        if (wxBitmap* bitmap = picture->GetBitmap()) {
            const Point at = Mouse::GetPosition(m_dragged.get());
            drag->SetDragImage(*bitmap, at);
        }
        m_gap = m_dragged.get();
        m_dragged->SetValue(VisibilityName(), GetVisibilityType()->Find("Hidden"));
    }
    drag->SetHandled(true);
}

void ListViewBase::OnClassDragEnter(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || drag->IsHandled() || !drag->GetData() || !drag->GetData()->GetValue())
        return;
    drag->SetEffects(DragDropEffects::kCopy);
    drag->SetHandled(true);
}

void ListViewBase::OnClassDragOver(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || drag->IsHandled())
        return;
    // Over the list itself when the list is the element the drop target raises the drag at.
    DropTargetImpl* target = DataObject::GetDragPasteboard();
    const bool onList = target ? target->GetCurrentTarget() == this : drag->GetSource() == this;
    if (onList)
        drag->SetEffects(
            drag->GetModifiers() & DragDropModifiers::kControl ? DragDropEffects::kCopy : DragDropEffects::kMove);
    else
        drag->SetEffects(DragDropEffects::kCopy);
    drag->SetHandled(true);

    Panel* panel = GetItemsPanel();
    if (!panel)
        return;
    int before = -1, after = 0;
    Panel::GetInsertionIndexAt(panel, drag->GetPosition(panel), before, after);
    if (before == m_insertionIndex || after == m_insertionIndex)
        return;
    m_insertionIndex = m_gap && m_insertionIndex < after ? before : after;
    N::Collection* children = panel->GetChildren(true);
    if (m_gap) {
        Ref<UIElement> keep = Ref<UIElement>::Share(m_gap);
        children->Remove(m_gap);
        children->Insert(m_gap, m_insertionIndex);
        MarkPanel(panel, kFlagArrangeInvalid);
        return;
    }
    auto* first = children->IsEmpty() ? nullptr : dynamic_cast<UIElement*>(children->Item(0));
    if (!first)
        return;
    Ref<Border> placeholder(new Border);
    placeholder->SetValue(MarginName(), first->GetValue(MarginName()));
    const HRect size = first->GetLayoutBounds();
    placeholder->SetValue(WidthName(), Ref<Property>(new Property(size.width)).get());
    placeholder->SetValue(HeightName(), Ref<Property>(new Property(size.height)).get());
    m_gap = placeholder.get();
    Visual::SetVisualParent(placeholder.get(), panel);
    children->Insert(placeholder.get(), m_insertionIndex);
    MarkPanel(panel, kFlagMeasureInvalid);
}

void ListViewBase::RemoveGap(Panel* panel)
{
    if (!m_gap || !panel)
        return;
    Ref<UIElement> keep = Ref<UIElement>::Share(m_gap);
    Visual::SetVisualParent(m_gap, nullptr);
    if (N::Collection* children = panel->GetChildren())
        children->Remove(m_gap);
    m_gap = nullptr;
}

void ListViewBase::OnClassDragLeave(N::Element*, RoutedEventArgs*)
{
    Panel* panel = GetItemsPanel();
    if (m_dragStartIndex == -1 && m_gap && panel) {
        RemoveGap(panel);
        MarkPanel(panel, kFlagMeasureInvalid);
    }
    m_insertionIndex = -1;
}

void ListViewBase::OnClassDrop(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || drag->IsHandled())
        return;
    Ref<ListViewBase> keep = Ref<ListViewBase>::Share(this);
    Panel* panel = GetItemsPanel();
    if (panel) {
        MarkPanel(panel, kFlagMeasureInvalid);
        if (m_dragStartIndex == -1)
            RemoveGap(panel);
    }
    m_gap = nullptr;

    Ref<Property> dragged = Ref<Property>::Share(drag->GetData() ? drag->GetData()->GetValue() : nullptr);
    Ref<DragItemsCompletedEventArgs> completed(new DragItemsCompletedEventArgs(drag->GetEffects(), dragged.get()));
    completed->AddRef();
    if (!RaiseEvent(completed.get())) {
        // The dragged values in order, held while the items collection changes.
        std::vector<Ref<Property>> values;
        if (auto* list = dynamic_cast<N::Collection*>(dragged.get())) {
            for (size_t i = 0; i < list->GetCount(); ++i)
                values.push_back(Ref<Property>::Share(list->Item(i)));
        } else if (dragged) {
            values.push_back(dragged);
        }
        N::Collection* items = GetItemsCollection();
        if (items && m_dragStartIndex != -1 && drag->GetEffects() != DragDropEffects::kCopy) {
            const bool stays = m_insertionIndex == -1 || (m_insertionIndex == m_dragStartIndex && values.size() < 2);
            for (size_t i = 0; !stays && i < values.size(); ++i) {
                const long from = items->IndexOf(values[i].get());
                if (from >= 0)
                    items->Move(from, std::min<long>(m_insertionIndex, long(items->GetCount()) - 1));
                ++m_insertionIndex;
            }
        } else if (items) {
            // Every dragged value goes in, in order: a source that acts on Move removes them all.
            long at = m_insertionIndex;
            for (const Ref<Property>& value : values) {
                const long count = long(items->GetCount());
                items->Insert(value.get(), at >= 0 && at <= count ? at : -1);
                if (at >= 0)
                    ++at;
            }
        }
    }
    m_dragStartIndex = m_insertionIndex = -1;
    SynchronizeSelection();
    drag->SetHandled(true);
}

N::PropertyType* GetListViewBaseType()
{
    static N::PropertyType* type = new ListViewBaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetListViewBaseType(), RegisterClassHandlers());
}
