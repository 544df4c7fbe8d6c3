#include "UI/Controls/Items/ItemsControl.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Items/ItemsPresenter.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/StackPanel.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(ItemsName, "Items")
QS_NAME(ItemsSourceName, "ItemsSource")
QS_NAME(HasItemsName, "HasItems")
QS_NAME(ItemsPanelName, "ItemsPanel")
QS_NAME(ItemTemplateName, "ItemTemplate")
QS_NAME(ItemContainerStyleName, "ItemContainerStyle")
QS_NAME(DisplayMemberPathName, "DisplayMemberPath")
QS_NAME(DataContextName, "DataContext")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(TextBlockName, "TextBlock")
QS_NAME(TextName, "Text")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(XPathName, "XPath")
QS_NAME(HeaderName, "Header")
QS_NAME(ContentName, "Content")

void DeclareProperties()
{
    N::PropertyType* type = GetItemsControlType();
    const Property items("Items");
    new N::PropertyDescriptor(type, "DefaultProperty", &items);
    new N::PropertyDescriptor(type, "HasItems", N::GetFalse());
    new N::PropertyDescriptor(type, "Items", N::GetEmptyCollection());
    new N::PropertyDescriptor(type, "ItemsPanel", static_cast<const N::PropertyType*>(GetItemsPanelTemplateType()));
    new N::PropertyDescriptor(type, "ItemTemplate", static_cast<const N::PropertyType*>(GetFrameworkTemplateType()));
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContained));
    new N::PropertyDescriptor(
        type, "KeyboardNavigation.TabNavigation", KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
}

// A value that holds something: not missing, not the Null value, not an unset declared type.
bool HasValue(const Property* value)
{
    return value && value != N::GetNullType() && value->GetType() != N::GetNullType()
        && value->GetType() != N::GetTypeType();
}

bool IsEmptyCollection(const Property* value) { return value == N::GetEmptyCollection(); }

// The value as a template of the given kind, or null.
FrameworkTemplate* AsTemplate(Property* value, const N::PropertyType* kind)
{
    if (!HasValue(value) || !N::PropertyType::IsKindOf(value->GetType(), kind))
        return nullptr;
    return dynamic_cast<FrameworkTemplate*>(value);
}

// The element's own content property name ("DefaultProperty"), "Content" when it names none.
UString ContentPropertyOf(const N::Element* element)
{
    const UString name = Property::ToString(element->GetValue(N::Names::DefaultProperty()));
    return name.IsEmpty() ? ContentName() : name;
}

// The templated parent of the element, else of its nearest visual ancestor that has one.
N::Element* FindTemplatedParent(const N::Element* element)
{
    for (auto* visual = dynamic_cast<const Visual*>(element); visual; visual = visual->GetVisualParent())
        if (auto* framework = dynamic_cast<const FrameworkElement*>(visual))
            if (N::Element* parent = framework->GetTemplatedParent())
                return parent;
    return nullptr;
}

// The template for an item: "ItemTemplate", else the resource keyed by the item's type name
// when it is a template.
FrameworkTemplate* FindItemTemplate(ItemsControl* control, Property* item)
{
    if (FrameworkTemplate* found = AsTemplate(control->GetValue(ItemTemplateName()), GetFrameworkTemplateType()))
        return found;
    if (!item)
        return nullptr;
    return AsTemplate(control->FindResourceByType(item), GetFrameworkTemplateType());
}

// Puts the content into the container's content property and parents it there.
void SetContainerContent(UIElement* container, Property* content)
{
    container->SetValue(ContentPropertyOf(container), content);
    if (auto* visual = dynamic_cast<Visual*>(content))
        Visual::SetVisualParent(visual, container);
}

} // namespace

ItemsControl::ItemsControl(const N::PropertyType* type)
    : Control(type ? type : GetItemsControlType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

ItemsControl::~ItemsControl()
{
    if (m_subscribed)
        m_subscribed->CollectionChanged.Remove(N::EventHandler(this));
    DropPanel();
    if (m_displayBinding)
        m_displayBinding->Release();
    if (m_items)
        m_items->Release();
}

void ItemsControl::DropPanel()
{
    m_containers.clear();
    auto items = std::move(m_itemOf);
    m_itemOf.clear();
    if (Panel* panel = std::exchange(m_panel, nullptr))
        panel->Release();
}

bool ItemsControl::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetUIElementType());
}

UIElement* ItemsControl::GetContainerForItem() { return new ContentPresenter; }

void ItemsControl::PrepareContainerForItem(UIElement* container, Property* item)
{
    Ref<N::Element> loaded;
    if (FrameworkTemplate* found = FindItemTemplate(this, item))
        loaded.Reset(found->LoadContent(item));
    SetContainerContent(container, loaded ? static_cast<Property*>(loaded.get()) : item);
}

Property* ItemsControl::GetItems()
{
    if (m_items)
        return m_items;
    Property* found = nullptr;
    Property* source = GetValue(ItemsSourceName());
    if (HasValue(source) && !IsEmptyCollection(source)) {
        found = source;
    } else if (Property* items = GetValue(ItemsName()); items && !IsEmptyCollection(items)) {
        if (!HasValue(items))
            return nullptr;
        found = items;
    } else if (N::Element* parent = FindTemplatedParent(this)) {
        const UString name = Property::ToString(parent->GetValue(N::Names::DefaultProperty()));
        if (!name.IsEmpty())
            if (auto* collection = dynamic_cast<N::Collection*>(parent->GetValue(name));
                collection && !IsEmptyCollection(collection))
                found = collection;
    }
    if (found) {
        found->AddRef();
        m_items = found;
    }
    return m_items;
}

N::Collection* ItemsControl::GetItemsCollection() { return dynamic_cast<N::Collection*>(GetItems()); }

size_t ItemsControl::GetItemCount()
{
    Property* items = GetItems();
    if (!items)
        return 0;
    if (auto* collection = dynamic_cast<N::Collection*>(items))
        return collection->GetCount();
    return 1;
}

Panel* ItemsControl::GetItemsPanel() const { return m_panel; }

void ItemsControl::SetItemsPanel(Panel* panel)
{
    if (panel)
        panel->AddRef();
    DropPanel();
    m_panel = panel;
    if (m_subscribed) {
        m_subscribed->CollectionChanged.Remove(N::EventHandler(this));
        m_subscribed = nullptr;
    }
    Property* items = GetItems();
    if (!items || !m_panel)
        return;
    Ref<Property> hold = Ref<Property>::Share(items);
    if (auto* collection = dynamic_cast<N::Collection*>(items)) {
        m_containers.reserve(collection->GetCount());
        for (size_t i = 0; i < collection->GetCount(); ++i)
            AddContainer(collection->Item(i), -1);
        collection->CollectionChanged.Add(N::EventHandler(this, &ItemsControl::OnItemsCollectionChanged));
        m_subscribed = collection;
    } else {
        AddContainer(items, -1);
    }
    UpdateHasItems();
}

void ItemsControl::UpdateHasItems() { SetValue(HasItemsName(), N::GetBoolean(GetItemCount() > 0)); }

long ItemsControl::AddContainer(Property* item, long index)
{
    if (!m_panel)
        return -1;
    Ref<Property> shown = Ref<Property>::Share(item);
    if (m_displayBinding) {
        Ref<UIElement> block(N::TakeAs<UIElement>(N::PropertyType::CreateByName(TextBlockName())));
        if (block) {
            block->SetValue(VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Center"));
            // The expression belongs to the bind engine; the item is the source it reads.
            auto* expression = new BindingExpression(block.get(), TextName(), item, m_displayBinding);
            block->SetValue(TextName(), expression);
            shown.Reset(block.Detach());
        }
    }

    Ref<UIElement> container;
    if (IsItemItsOwnContainer(shown.get())) {
        container = Ref<UIElement>::Share(static_cast<UIElement*>(shown.get()));
    } else {
        container.Reset(GetContainerForItem());
        if (!container)
            return -1;
        Visual::SetVisualParent(container.get(), this);
        PrepareContainerForItem(container.get(), shown.get());
    }
    auto* framework = dynamic_cast<FrameworkElement*>(container.get());
    if (framework && container.get() != item)
        framework->SetDataContext(item);

    if (auto* style = dynamic_cast<Style*>(GetValue(ItemContainerStyleName()))) {
        auto* target = dynamic_cast<const N::PropertyType*>(style->GetValue(TargetTypeName()));
        if (!target || N::PropertyType::IsKindOf(container->GetType(), target)) {
            if (framework)
                framework->SetStyle(style);
        } else if (Ref<UIElement> wrapper = Ref<UIElement>(N::TakeAs<UIElement>(target->CreateInstance()))) {
            if (auto* outer = dynamic_cast<FrameworkElement*>(wrapper.get())) {
                outer->SetStyle(style);
                // The wrapper is the container from now on, so it carries the item as well.
                if (wrapper.get() != item)
                    outer->SetDataContext(item);
            }
            Visual::SetVisualParent(wrapper.get(), this);
            wrapper->SetValue(ContentPropertyOf(wrapper.get()), container.get());
            Visual::SetVisualParent(container.get(), wrapper.get());
            container = wrapper;
        }
    }

    DataBindEngine::CommitAll(container.get());

    N::Collection* children = m_panel->GetChildren(true);
    const long count = long(children->GetCount());
    const long at = children->Insert(container.get(), index >= 0 && index <= count ? index : -1);
    m_containers.emplace(item, container.get());
    m_itemOf[container.get()] = Ref<Property>::Share(item);
    OnContainerAdded(container.get(), item);
    return at;
}

void ItemsControl::OnContainerAdded(UIElement*, Property*) { }

UIElement* ItemsControl::ContainerFromItem(Property* item) const
{
    if (!m_panel)
        return dynamic_cast<UIElement*>(item);
    if (auto found = m_containers.find(item); found != m_containers.end())
        return found->second;
    // Children added to the panel by others are found by looking.
    if (N::Collection* children = m_panel->GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i) {
            auto* child = dynamic_cast<UIElement*>(children->Item(i));
            if (child && (child == item || ItemFromContainer(child) == item))
                return child;
        }
    return nullptr;
}

Property* ItemsControl::ItemFromContainer(const N::Element* container)
{
    return container ? container->GetLocalValue(nullptr, DataContextName()) : nullptr;
}

Property* ItemsControl::ItemForContainer(const N::Element* container) const
{
    if (auto found = m_itemOf.find(container); found != m_itemOf.end())
        return found->second.get();
    return ItemFromContainer(container);
}

ItemsControl* ItemsControl::ItemsControlFromContainer(const N::Element* element)
{
    auto* visual = dynamic_cast<const Visual*>(element);
    if (!visual)
        return nullptr;
    for (Visual* up = visual->GetVisualParent(); up; up = up->GetVisualParent())
        if (auto* control = dynamic_cast<ItemsControl*>(up))
            return control;
    for (Visual* up = visual->GetVisualParent(); up; up = up->GetVisualParent())
        if (auto* presenter = dynamic_cast<ItemsPresenter*>(up))
            return dynamic_cast<ItemsControl*>(FindTemplatedParent(presenter));
    return nullptr;
}

bool ItemsControl::MoveFocus(int direction, bool showFocusVisual)
{
    auto* next = dynamic_cast<UIElement*>(KeyboardNavigation::MoveFocusDirectional(Keyboard::GetFocusedElement(), direction));
    if (!next)
        return false;
    next->Focus();
    if (showFocusVisual)
        KeyboardNavigation::ShowFocusVisualForFocused();
    return true;
}

void ItemsControl::ForgetContainer(UIElement* container, Property* item)
{
    if (auto* headered = dynamic_cast<HeaderedItemsControl*>(container))
        headered->ForgetItem(item);
}

void ItemsControl::RemoveContainer(Property* item, long)
{
    UIElement* container = ContainerFromItem(item);
    if (!container || !m_panel)
        return;
    Ref<UIElement> keep = Ref<UIElement>::Share(container);
    Ref<Property> held = Ref<Property>::Share(item);
    if (auto found = m_containers.find(item); found != m_containers.end() && found->second == container)
        m_containers.erase(found);
    m_itemOf.erase(container);
    ForgetContainer(container, item);
    Visual::SetVisualParent(container, nullptr);
    if (N::Collection* children = m_panel->GetChildren())
        children->Remove(container);
}

void ItemsControl::MoveContainer(Property* item, long index)
{
    UIElement* container = ContainerFromItem(item);
    N::Collection* children = m_panel ? m_panel->GetChildren() : nullptr;
    if (!container || !children)
        return;
    const long at = children->IndexOf(container);
    if (at < 0 || at == index)
        return;
    Ref<UIElement> keep = Ref<UIElement>::Share(container);
    children->Remove(nullptr, at);
    children->Insert(container, index);
}

void ItemsControl::ClearContainers()
{
    N::Collection* children = m_panel ? m_panel->GetChildren() : nullptr;
    if (children)
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* headered = dynamic_cast<HeaderedItemsControl*>(children->Item(i)))
                headered->ForgetItem(ItemForContainer(headered));
    m_containers.clear();
    // The items go with their containers, after the children that may still refer to them.
    auto items = std::move(m_itemOf);
    m_itemOf.clear();
    if (children)
        children->Clear();
}

void ItemsControl::OnItemsCollectionChanged(N::Element*, Property* argument)
{
    auto* change = dynamic_cast<N::NotifyCollectionChangedEventArgs*>(argument);
    if (!change || !m_panel)
        return;
    Ref<ItemsControl> keep = Ref<ItemsControl>::Share(this);
    N::Collection* oldItems = change->GetOldItems();
    N::Collection* newItems = change->GetNewItems();
    switch (change->GetAction()) {
    case N::NotifyCollectionChangedEventArgs::kMove:
        if (N::Collection* items = GetItemsCollection(); items && oldItems)
            for (size_t i = 0; i < oldItems->GetCount(); ++i)
                MoveContainer(oldItems->Item(i), items->IndexOf(oldItems->Item(i)));
        break;
    case N::NotifyCollectionChangedEventArgs::kReset:
        ClearContainers();
        break;
    case N::NotifyCollectionChangedEventArgs::kAdd:
    case N::NotifyCollectionChangedEventArgs::kRemove:
    case 3:
        if (oldItems)
            for (size_t i = 0; i < oldItems->GetCount(); ++i)
                RemoveContainer(oldItems->Item(i), change->GetOldIndex());
        if (newItems)
            for (size_t i = 0; i < newItems->GetCount(); ++i)
                AddContainer(newItems->Item(i), change->GetNewIndex() + long(i));
        break;
    default:
        break;
    }
    UpdateHasItems();
    SetFlags(m_panel, m_panel->GetStateFlags() | kFlagMeasureInvalid | kFlagArrangeInvalid);
}

Size ItemsControl::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (!GetTemplateRoot()) {
        const UString path = Property::ToString(GetValue(DisplayMemberPathName()));
        if (!path.IsEmpty() && !m_displayBinding) {
            m_displayBinding = new Binding;
            m_displayBinding->SetValue(XPathName(), Ref<Property>(new Property(path)).get());
        }
        if (!ApplyTemplate()) {
            Ref<Panel> panel;
            if (FrameworkTemplate* found = AsTemplate(GetValue(ItemsPanelName()), GetItemsPanelTemplateType()))
                panel.Reset(N::TakeAs<Panel>(found->LoadContent(nullptr)));
            if (!panel)
                panel.Reset(new StackPanel);
            SetItemsPanel(panel.get());
            auto* viewer = new ScrollViewer;
            viewer->SetValue(ContentName(), panel.get());
            SetTemplateRoot(viewer);
        }
    }
    return Control::MeasureOverride(gc, available, incremental);
}

HeaderedItemsControl::HeaderedItemsControl(const N::PropertyType* type)
    : ItemsControl(type ? type : GetHeaderedItemsControlType())
{
    static const bool declared
        = (new N::PropertyDescriptor(GetHeaderedItemsControlType(), "Header", N::GetNullType()), true);
    (void)declared;
}

void HeaderedItemsControl::PrepareContainerForItem(UIElement* container, Property* item)
{
    PrepareHeaderedContainer(this, container, item);
}

void HeaderedItemsControl::PrepareHeaderedContainer(ItemsControl* owner, UIElement* container, Property* item)
{
    FrameworkTemplate* found = FindItemTemplate(owner, item);
    if (!found) {
        container->SetValue(HeaderName(), item);
        return;
    }
    Ref<N::Element> header(found->LoadContent(item));
    if (Property* source = found->GetLocalValue(nullptr, ItemsSourceName()))
        container->SetValue(ItemsSourceName(), source);
    if (Property* itemTemplate = owner->GetLocalValue(nullptr, ItemTemplateName()))
        container->SetValue(ItemTemplateName(), itemTemplate);
    if (Property* containerStyle = owner->GetLocalValue(nullptr, ItemContainerStyleName()))
        container->SetValue(ItemContainerStyleName(), containerStyle);
    container->SetValue(HeaderName(), header ? static_cast<Property*>(header.get()) : item);
}

void HeaderedItemsControl::ForgetItem(Property*) { }

N::PropertyType* GetItemsControlType()
{
    static N::PropertyType* type = new ItemsControlTypeImpl(UString("ItemsControl"), GetControlType());
    return type;
}

namespace {

class HeaderedItemsControlTypeImpl : public ControlTypeImpl {
public:
    HeaderedItemsControlTypeImpl() : ControlTypeImpl(UString("HeaderedItemsControl"), GetItemsControlType()) { }
    Property* CreateInstance() const override { return new HeaderedItemsControl; }
};

// "ItemsStackPanel": a plain stack panel that reports its own type.
class ItemsStackPanelTypeImpl : public FrameworkElementTypeImpl {
public:
    ItemsStackPanelTypeImpl() : FrameworkElementTypeImpl(UString("ItemsStackPanel"), GetStackPanelType()) { }
    Property* CreateInstance() const override { return new StackPanel(this); }
};

bool RegisterTypes()
{
    GetItemsControlType();
    GetHeaderedItemsControlType();
    new ItemsControlTypeImpl(UString("GridView"), GetItemsControlType());
    new ItemsControlTypeImpl(UString("ItemsWrapGrid"), GetItemsControlType());
    new ControlTypeImpl(UString("GridViewHeaderItem"), GetControlType());
    new ItemsStackPanelTypeImpl;
    return true;
}

const bool s_registered = RegisterTypes();

} // namespace

N::PropertyType* GetHeaderedItemsControlType()
{
    static N::PropertyType* type = new HeaderedItemsControlTypeImpl;
    return type;
}
