#include "UI/Controls/Lists/TreeView.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Lists/ListTemplates.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Panel.h"

#include <algorithm>
#include <cmath>

using N::Property;
using N::Ref;

namespace {

QS_NAME(SelectedItemsName, "SelectedItems")
QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(IsExpandedName, "IsExpanded")
QS_NAME(CanDragItemsName, "CanDragItems")
QS_NAME(CanReorderItemsName, "CanReorderItems")
QS_NAME(AllowDropName, "AllowDrop")

constexpr uint32_t kLeft = 314, kUp = 315, kRight = 316, kDown = 317;
// A press starts a drag once the pointer moved further than this across or down.
constexpr double kDragAcross = 20, kDragDown = 15;

class TreeViewTypeImpl : public ControlTypeImpl {
public:
    TreeViewTypeImpl() : ControlTypeImpl(UString("TreeView"), GetItemsControlType()) { }
    Property* CreateInstance() const override { return new TreeView; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetTreeViewType();
    new N::PropertyDescriptor(type, "ItemContainerStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    new N::PropertyDescriptor(type, "ItemsPanel", ListTemplates::StackPanelTemplate());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(1)).get());
    new N::PropertyDescriptor(type, "HorizontalScrollMode", ScrollMode::GetType()->Find("Disabled"));
    new N::PropertyDescriptor(type, "VerticalScrollMode", ScrollMode::GetType()->Find("Auto"));
    new N::PropertyDescriptor(type, "AllowDrop", N::GetFalse());
    new N::PropertyDescriptor(type, "CanDragItems", N::GetFalse());
    new N::PropertyDescriptor(type, "CanReorderItems", N::GetFalse());
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContinue));
    // Kept for markup that sets it; nothing reads it.
    new N::PropertyDescriptor(type, "SingleSelectionFollowsFocusProp", N::GetTrue());
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetTreeViewType();
    const struct {
        const RoutedEvent* event;
        void (TreeView::*handler)(N::Element*, RoutedEventArgs*);
    } handlers[] = {
        { &Mouse::MouseDownEvent, &TreeView::OnClassMouseDown },
        { &Mouse::MouseUpEvent, &TreeView::OnClassMouseUp },
        { &Mouse::MouseMoveEvent, &TreeView::OnClassMouseMove },
        { &Keyboard::KeyDownEvent, &TreeView::OnClassKeyDown },
        { &DragDrop::DragStartingEvent, &TreeView::OnClassNothing },
        { &DragDrop::DragOverEvent, &TreeView::OnClassDragOver },
        { &DragDrop::DragLeaveEvent, &TreeView::OnClassNothing },
        { &DragDrop::DropEvent, &TreeView::OnClassNothing },
    };
    for (const auto& entry : handlers)
        EventManager::RegisterClassHandler(type, entry.event, ToRoutedEventHandler(entry.handler));
    return true;
}


bool Bool(const N::Element* element, const UString& name) { return Property::ToBool(element->GetValue(name)); }

// The nearest row above the element, not counting the element itself.
TreeViewItem* ParentRow(const UIElement* element)
{
    for (Visual* up = element->GetVisualParent(); up; up = up->GetVisualParent())
        if (auto* row = dynamic_cast<TreeViewItem*>(up))
            return row;
    return nullptr;
}

} // namespace

TreeView::TreeView(const N::PropertyType* type)
    : ItemsControl(type ? type : GetTreeViewType()), m_selection(new N::Collection)
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetValue(SelectedItemsName(), m_selection.get());
    SetDefaultStyle(GetDefaultStyle());
}

TreeView::~TreeView()
{
    m_map.clear();
    m_selection->Clear();
}

bool TreeView::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetTreeViewItemType());
}

UIElement* TreeView::GetContainerForItem() { return new TreeViewItem; }

void TreeView::PrepareContainerForItem(UIElement* container, Property* item)
{
    HeaderedItemsControl::PrepareHeaderedContainer(this, container, item);
    if (auto* row = dynamic_cast<TreeViewItem*>(container); row && item)
        m_map[item] = row;
}

UIElement* TreeView::ContainerFromItem(Property* item) const
{
    if (auto found = m_map.find(item); found != m_map.end())
        return found->second;
    return ItemsControl::ContainerFromItem(item);
}

void TreeView::ForgetItem(Property* item, TreeViewItem* row)
{
    if (auto found = m_map.find(item); found != m_map.end() && (!row || found->second == row))
        m_map.erase(found);
    if (!row)
        return;
    std::vector<TreeViewItem*> children;
    row->CollectChildRows(children);
    for (TreeViewItem* child : children)
        ForgetItem(row->ItemForContainer(child), child);
}

bool TreeView::SelectItem(UIElement* container)
{
    if (!container || m_selection->IndexOf(container) >= 0)
        return false;
    Ref<TreeView> keep = Ref<TreeView>::Share(this);
    Ref<UIElement> hold = Ref<UIElement>::Share(container);
    ClearSelection();
    m_selection->Add(container);
    m_selecting = true;
    container->SetValue(IsSelectedName(), N::GetTrue());
    m_selecting = false;
    return true;
}

void TreeView::DeselectItem(UIElement* container)
{
    if (!m_selecting && container)
        m_selection->Remove(container);
}

void TreeView::ClearSelection()
{
    Ref<TreeView> keep = Ref<TreeView>::Share(this);
    std::vector<Ref<Property>> rows;
    for (size_t i = 0; i < m_selection->GetCount(); ++i)
        rows.push_back(Ref<Property>::Share(m_selection->Item(i)));
    m_selecting = true;
    for (const Ref<Property>& row : rows)
        if (auto* element = dynamic_cast<N::Element*>(row.get()))
            element->SetValue(IsSelectedName(), N::GetNull());
    m_selecting = false;
    if (!m_selection->IsEmpty())
        m_selection->Clear();
}

bool TreeView::IsItemSelected(const UIElement* container) const
{
    return container && Bool(container, IsSelectedName());
}

void TreeView::CollectVisibleRows(std::vector<TreeViewItem*>& rows) const
{
    Panel* panel = GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* row = dynamic_cast<TreeViewItem*>(children->Item(i));
        if (!row)
            continue;
        // Depth first without recursion, so that deep trees cannot exhaust the stack.
        std::vector<TreeViewItem*> pending { row };
        while (!pending.empty()) {
            TreeViewItem* next = pending.back();
            pending.pop_back();
            rows.push_back(next);
            if (!next->IsExpanded())
                continue;
            std::vector<TreeViewItem*> below;
            next->CollectChildRows(below);
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
    }
}

void TreeView::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled())
        return;
    auto* focused = dynamic_cast<TreeViewItem*>(Keyboard::GetFocusedElement());
    if (!focused)
        return;
    Ref<TreeView> keep = Ref<TreeView>::Share(this);
    Ref<TreeViewItem> row = Ref<TreeViewItem>::Share(focused);
    const uint32_t code = key->GetKeyCode();
    if (code == kLeft) {
        if (row->IsExpanded()) {
            row->SetValue(IsExpandedName(), N::GetFalse());
            row->Focus();
            row->BringIntoViewAsync();
        } else if (row->GetItemCount() == 0) {
            if (TreeViewItem* parent = ParentRow(row.get())) {
                parent->SetValue(IsExpandedName(), N::GetFalse());
                parent->Focus();
                parent->BringIntoViewAsync();
            }
        }
        return;
    }
    if (code == kRight) {
        if (!row->IsExpanded() && row->GetItemCount() > 0) {
            row->SetValue(IsExpandedName(), N::GetTrue());
            std::vector<TreeViewItem*> children;
            row->CollectChildRows(children);
            if (!children.empty()) {
                children.front()->Focus();
                children.front()->BringIntoViewAsync();
                SelectItem(children.front());
            }
        }
        return;
    }
    if (code != kUp && code != kDown)
        return;
    std::vector<TreeViewItem*> rows;
    CollectVisibleRows(rows);
    const auto at = std::find(rows.begin(), rows.end(), row.get());
    if (at == rows.end())
        return;
    TreeViewItem* target = nullptr;
    if (code == kUp && at != rows.begin())
        target = *(at - 1);
    else if (code == kDown && at + 1 != rows.end())
        target = *(at + 1);
    if (!target)
        return;
    target->Focus();
    target->BringIntoViewAsync();
    if (!(Keyboard::GetModifiers() & Keyboard::kCommand))
        SelectItem(target);
    key->SetHandled(true);
}

void TreeView::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    if (!args)
        return;
    TreeViewItem* found = nullptr;
    for (auto* visual = dynamic_cast<Visual*>(args->GetSource()); visual && visual != this && !found;
         visual = visual->GetVisualParent())
        found = dynamic_cast<TreeViewItem*>(visual);
    if (!found)
        return;
    m_pressed = found;
    if (Bool(this, CanDragItemsName()) || Bool(this, CanReorderItemsName())) {
        const Point at = Mouse::GetPosition();
        m_press.x = at.x, m_press.y = at.y;
        m_armed = true;
    }
}

void TreeView::OnClassMouseUp(N::Element*, RoutedEventArgs*)
{
    m_armed = false;
    m_pressed = nullptr;
}

void TreeView::OnClassMouseMove(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled() || !m_armed || !m_pressed)
        return;
    const Point at = Mouse::GetPosition();
    if (std::fabs(at.x - m_press.x) <= kDragAcross && std::fabs(at.y - m_press.y) <= kDragDown)
        return;
    Ref<TreeView> keep = Ref<TreeView>::Share(this);
    Ref<TreeViewItem> row = Ref<TreeViewItem>::Share(m_pressed);
    if (!Bool(row.get(), IsSelectedName()))
        SelectItem(row.get());
    Ref<N::Collection> dragged(new N::Collection);
    Property* item = ItemFromContainer(row.get());
    dragged->Add(item ? item : row.get());
    Ref<DataObject> data(new DataObject(dragged.get()));
    DragDrop::DoDragDrop(this, data.get(), DragDropEffects::kMove | DragDropEffects::kCopy);
    m_armed = false;
}

void TreeView::OnClassDragOver(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (!drag || drag->IsHandled() || !Bool(this, AllowDropName()))
        return;
    if (drag->GetModifiers() & DragDropModifiers::kShift)
        drag->SetEffects(DragDropEffects::kMove);
}

void TreeView::OnClassNothing(N::Element*, RoutedEventArgs*) { }

Style* TreeView::GetDefaultStyle()
{
    static Style* style = ListTemplates::ScrollingListStyle(GetTreeViewType(), { false, true });
    return style;
}

N::PropertyType* GetTreeViewType()
{
    static N::PropertyType* type = new TreeViewTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTreeViewType(), RegisterClassHandlers());
}
