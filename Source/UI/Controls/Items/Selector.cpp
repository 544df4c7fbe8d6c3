#include "UI/Controls/Items/Selector.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Panel.h"

#include <unordered_set>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(SelectedIndexName, "SelectedIndex")
QS_NAME(SelectedItemName, "SelectedItem")
QS_NAME(SelectedItemsName, "SelectedItems")
QS_NAME(SelectedValueName, "SelectedValue")
QS_NAME(SelectedValuePathName, "SelectedValuePath")
QS_NAME(SelectionModeName, "SelectionMode")
QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(AllowDropName, "AllowDrop")
QS_NAME(AddedItemsName, "AddedItems")
QS_NAME(RemovedItemsName, "RemovedItems")
QS_NAME(XPathName, "XPath")

constexpr uint32_t kCommandBit = 2;
constexpr uint32_t kShiftBit = 4;

class SelectorTypeImpl : public ControlTypeImpl {
public:
    SelectorTypeImpl() : ControlTypeImpl(UString("Selector"), GetItemsControlType()) { }
    Property* CreateInstance() const override { return new Selector; }
};

N::PropertyChangedCallback Callback(void (Selector::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetSelectorType();
    const Property minusOne(-1);
    new N::PropertyDescriptor(type, "SelectedIndex", &minusOne,
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kBindsTwoWayByDefault, Callback(&Selector::OnSelectedIndexChanged)));
    new N::PropertyDescriptor(type, "SelectedItem", N::GetNull(),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kBindsTwoWayByDefault, Callback(&Selector::OnSelectedItemChanged)));
    new N::PropertyDescriptor(type, "SelectedValue", N::GetNull(),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kBindsTwoWayByDefault, Callback(&Selector::OnSelectedValueChanged)));
    new N::PropertyDescriptor(type, "SelectedValuePath", N::GetNull(),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsMeasure, Callback(&Selector::OnSelectedValuePathChanged)));
    new N::PropertyDescriptor(type, "SelectionMode", SelectionMode::Get(SelectionMode::kSingle));
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetSelectorType();
    EventManager::RegisterClassHandler(type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&Selector::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&Selector::OnClassMouseUp));
    EventManager::RegisterClassHandler(type, &DragDrop::DragOverEvent, ToRoutedEventHandler(&Selector::OnClassDragOver));
    return true;
}

bool IsSet(const Property* value) { return value && value != N::GetNull() && value->GetType() != N::GetNullType(); }

// A new collection of the values, or null when there are none.
Ref<N::Collection> CollectionOf(const std::vector<Property*>& values)
{
    if (values.empty())
        return Ref<N::Collection>();
    Ref<N::Collection> made(new N::Collection);
    for (Property* value : values)
        made->Add(value);
    return made;
}

Ref<N::Collection> CollectionOf(Property* value) { return CollectionOf(std::vector<Property*> { value }); }

} // namespace

const RoutedEvent Selector::SelectionChangedEvent
    = EventManager::RegisterRoutedEvent(UString("SelectionChanged"), RoutingStrategy::Bubble(), GetSelectorType());

SelectionChangedEventArgs::SelectionChangedEventArgs(N::Collection* added, N::Collection* removed)
    : RoutedEventArgs(&Selector::SelectionChangedEvent)
{
    if (added && !added->IsEmpty())
        SetValue(AddedItemsName(), added);
    if (removed && !removed->IsEmpty())
        SetValue(RemovedItemsName(), removed);
}

Selector::Busy::Busy(Selector* selector) : m_selector(selector), m_was(selector->GetStateFlags() & kFlagNew)
{
    if (!m_was)
        SetFlag(m_selector, kFlagNew, true);
}

Selector::Busy::~Busy()
{
    if (!m_was)
        SetFlag(m_selector, kFlagNew, false);
}

Selector::Selector(const N::PropertyType* type)
    : ItemsControl(type ? type : GetSelectorType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    Ref<N::Collection> selected(new N::Collection);
    SetValue(SelectedItemsName(), selected.get());
    IndexSelectedItems(selected.get());
}

Selector::~Selector()
{
    IndexSelectedItems(nullptr);
    if (m_valuePath)
        m_valuePath->Release();
}

void Selector::IndexSelectedItems(N::Collection* items)
{
    if (items != m_indexed) {
        if (m_indexed) {
            m_indexed->CollectionChanged.Remove(N::EventHandler(this));
            m_indexed->Release();
        }
        m_indexed = items;
        if (items) {
            items->AddRef();
            items->CollectionChanged.Add(N::EventHandler(this, &Selector::OnSelectedItemsChanged));
        }
    }
    m_selected.clear();
    if (items)
        for (size_t i = 0; i < items->GetCount(); ++i)
            ++m_selected[items->Item(i)];
}

void Selector::OnSelectedItemsChanged(N::Element* sender, Property* argument)
{
    auto* change = dynamic_cast<N::NotifyCollectionChangedEventArgs*>(argument);
    if (!change || sender != m_indexed)
        return;
    auto forget = [this](const Property* item) {
        auto found = m_selected.find(item);
        if (found != m_selected.end() && --found->second <= 0)
            m_selected.erase(found);
    };
    switch (change->GetAction()) {
    case N::NotifyCollectionChangedEventArgs::kAdd:
        for (size_t i = 0; i < change->GetNewItems()->GetCount(); ++i)
            ++m_selected[change->GetNewItems()->Item(i)];
        break;
    case N::NotifyCollectionChangedEventArgs::kRemove:
        for (size_t i = 0; i < change->GetOldItems()->GetCount(); ++i)
            forget(change->GetOldItems()->Item(i));
        break;
    case N::NotifyCollectionChangedEventArgs::kMove:
        break;
    default:
        IndexSelectedItems(m_indexed);
        break;
    }
}

N::Collection* Selector::GetSelectedItems()
{
    auto* items = dynamic_cast<N::Collection*>(GetLocalValue(nullptr, SelectedItemsName()));
    if (!items) {
        Ref<N::Collection> made(new N::Collection);
        SetValue(SelectedItemsName(), made.get());
        items = made.get();
    }
    if (items != m_indexed)
        IndexSelectedItems(items);
    return items;
}

bool Selector::IsItemSelected(const Property* item)
{
    auto* items = dynamic_cast<N::Collection*>(GetLocalValue(nullptr, SelectedItemsName()));
    if (!items)
        return false;
    if (items != m_indexed)
        IndexSelectedItems(items);
    return m_selected.count(item) > 0;
}

Property* Selector::GetFirstSelectedItem()
{
    N::Collection* items = GetSelectedItems();
    return items->IsEmpty() ? nullptr : items->Item(0);
}

Property* Selector::ItemOf(N::Element* container) const
{
    Property* item = ItemForContainer(container);
    return item ? item : container;
}

Property* Selector::CanonicalItem(Property* value)
{
    if (!IsSet(value) || dynamic_cast<N::Element*>(value) || IsItemSelected(value))
        return value;
    N::Collection* selected = GetSelectedItems();
    for (size_t i = 0; i < selected->GetCount(); ++i)
        if (Property::Equals(selected->Item(i), value))
            return selected->Item(i);
    Property* items = GetItems();
    if (auto* collection = dynamic_cast<N::Collection*>(items)) {
        for (size_t i = 0; i < collection->GetCount(); ++i)
            if (Property::Equals(collection->Item(i), value))
                return collection->Item(i);
    } else if (items && Property::Equals(items, value)) {
        return items;
    }
    return value;
}

void Selector::SetSelected(N::Element* container, bool selected)
{
    if (container)
        container->SetValue(IsSelectedName(), selected ? N::GetTrue() : N::GetNull());
}

long Selector::PanelIndexOf(const Property* container) const
{
    Panel* panel = GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    return children && container ? children->IndexOf(container) : -1;
}

long Selector::ItemIndexOf(const Property* item)
{
    Property* items = GetItems();
    if (auto* collection = dynamic_cast<N::Collection*>(items))
        return collection->IndexOf(item);
    return items && items == item ? 0 : -1;
}

void Selector::OnItemClicked(UIElement* container) { SelectItem(container, Keyboard::GetModifiers()); }

void Selector::OnSelectionChanged(N::Collection* added, N::Collection* removed)
{
    ++m_raised;
    RaiseEvent(new SelectionChangedEventArgs(added, removed));
}

bool Selector::SelectItem(UIElement* container, uint32_t modifiers)
{
    if (!container)
        return true;
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Ref<UIElement> hold = Ref<UIElement>::Share(container);
    const Property* mode = GetValue(SelectionModeName());
    if (N::IsSameObject(mode, SelectionMode::Get(SelectionMode::kMultiple))) {
        Toggle(container);
    } else if (N::IsSameObject(mode, SelectionMode::Get(SelectionMode::kExtended))) {
        if (modifiers & kCommandBit)
            Toggle(container);
        else if (modifiers & kShiftBit)
            SelectRange(container);
        else
            SelectSingle(container);
    } else if (!N::IsSameObject(mode, SelectionMode::Get(SelectionMode::kNone))) {
        SelectSingle(container);
    }
    UpdateSelectedValue();
    return true;
}

void Selector::SelectSingle(UIElement* container)
{
    Property* item = ItemOf(container);
    N::Collection* selected = GetSelectedItems();
    if (Property::ToBool(container->GetValue(IsSelectedName())) && selected->GetCount() == 1
        && selected->Item(0) == item)
        return;
    Ref<Property> hold = Ref<Property>::Share(item);
    Busy busy(this);
    // The entries that go, reported when the primary item stays the same and so raises nothing.
    std::vector<Ref<Property>> dropped;
    for (size_t i = 0; i < selected->GetCount(); ++i)
        if (selected->Item(i) != item)
            dropped.push_back(Ref<Property>::Share(selected->Item(i)));
    const unsigned raised = m_raised;
    ClearSelection();
    selected->Add(item);
    SetSelected(container, true);
    SetValue(SelectedIndexName(), Ref<Property>(new Property(int(PanelIndexOf(container)))).get());
    SetValue(SelectedItemName(), item);
    m_anchor = Ref<UIElement>::Share(container);
    if (raised == m_raised && !dropped.empty()) {
        std::vector<Property*> removed;
        for (const Ref<Property>& entry : dropped)
            removed.push_back(entry.get());
        OnSelectionChanged(nullptr, CollectionOf(removed).get());
    }
}

void Selector::Toggle(UIElement* container)
{
    Property* item = ItemOf(container);
    Ref<Property> hold = Ref<Property>::Share(item);
    Busy busy(this);
    N::Collection* selected = GetSelectedItems();
    if (Property::ToBool(container->GetValue(IsSelectedName()))) {
        selected->Remove(item);
        SetSelected(container, false);
        FinishChange({}, { item });
    } else if (!IsItemSelected(item)) {
        selected->Add(item);
        SetSelected(container, true);
        FinishChange({ item }, {});
    }
    m_anchor = Ref<UIElement>::Share(container);
}

void Selector::SelectRange(UIElement* container)
{
    Busy busy(this);
    N::Collection* selected = GetSelectedItems();
    UIElement* start = m_anchor.get();
    if (!start && !selected->IsEmpty())
        start = ContainerFromItem(selected->Item(0));
    Panel* panel = GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    if (!start && children && !children->IsEmpty())
        start = dynamic_cast<UIElement*>(children->Item(0));
    const long from = PanelIndexOf(start), to = PanelIndexOf(container);
    if (from < 0 || to < 0)
        return;

    // What was selected before, held while the list is rebuilt.
    std::vector<Ref<Property>> before;
    before.reserve(selected->GetCount());
    for (size_t i = 0; i < selected->GetCount(); ++i)
        before.push_back(Ref<Property>::Share(selected->Item(i)));
    std::vector<Ref<Property>> kept;
    for (const Ref<Property>& entry : before) {
        auto* element = dynamic_cast<N::Element*>(entry.get());
        SetSelected(ContainerFromItem(entry.get()), false);
        if (element && !IsItemSelected(ItemOf(element)))
            kept.push_back(entry);
    }
    selected->Clear();
    for (const Ref<Property>& entry : kept)
        selected->Add(entry.get());

    for (long i = std::min(from, to); i <= std::max(from, to); ++i) {
        auto* child = dynamic_cast<N::Element*>(children->Item(size_t(i)));
        if (!child)
            continue;
        Property* item = ItemOf(child);
        if (IsItemSelected(item))
            continue;
        SetSelected(child, true);
        selected->Add(item);
    }

    std::unordered_set<const Property*> old;
    old.reserve(before.size());
    for (const Ref<Property>& entry : before)
        old.insert(entry.get());
    std::vector<Property*> added, removed;
    for (size_t i = 0; i < selected->GetCount(); ++i)
        if (!old.count(selected->Item(i)))
            added.push_back(selected->Item(i));
    for (const Ref<Property>& entry : before)
        if (!IsItemSelected(entry.get()))
            removed.push_back(entry.get());
    FinishChange(added, removed);
}

void Selector::FinishChange(const std::vector<Property*>& added, const std::vector<Property*>& removed)
{
    {
        ++m_quiet;
        Property* first = GetFirstSelectedItem();
        if (!first)
            SetValue(SelectedItemName(), N::GetNull());
        else if (CanonicalItem(GetLocalValue(nullptr, SelectedItemName())) != first)
            SetValue(SelectedItemName(), first);
        --m_quiet;
    }
    SynchronizeSelection();
    if (!added.empty() || !removed.empty())
        OnSelectionChanged(CollectionOf(added).get(), CollectionOf(removed).get());
}

void Selector::ClearSelection()
{
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Busy busy(this);
    N::Collection* selected = GetSelectedItems();
    for (size_t i = 0; i < selected->GetCount(); ++i)
        SetSelected(ContainerFromItem(selected->Item(i)), false);
    if (!selected->IsEmpty())
        selected->Clear();
}

void Selector::SynchronizeSelection()
{
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Property* item = CanonicalItem(GetLocalValue(nullptr, SelectedItemName()));
    if (IsSet(item) && !IsItemSelected(item)) {
        Ref<Property> hold = Ref<Property>::Share(item);
        Busy busy(this);
        ClearSelection();
        GetSelectedItems()->Add(item);
        SetSelected(ContainerFromItem(item), true);
    }
    Property* first = GetFirstSelectedItem();
    if (!first) {
        SetValue(SelectedIndexName(), Ref<Property>(new Property(-1)).get());
        SetValue(SelectedItemName(), N::GetNull());
        UpdateSelectedValue();
        return;
    }
    {
        Ref<Property> hold = Ref<Property>::Share(first);
        Busy busy(this);
        SetValue(SelectedIndexName(), Ref<Property>(new Property(int(ItemIndexOf(first)))).get());
        SetValue(SelectedItemName(), first);
    }
    UpdateSelectedValue();
}

void Selector::SelectIndex(int index)
{
    Ref<Selector> keep = Ref<Selector>::Share(this);
    if (index >= 0 && size_t(index) < GetItemCount()) {
        Property* items = GetItems();
        auto* collection = dynamic_cast<N::Collection*>(items);
        SetValue(SelectedItemName(), collection ? collection->Item(size_t(index)) : items);
        return;
    }
    ClearSelection();
    // The primary selection goes too, reported as removed.
    if (IsSet(GetLocalValue(nullptr, SelectedItemName())))
        SetValue(SelectedItemName(), N::GetNull());
}

void Selector::SelectAll()
{
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Busy busy(this);
    Property* items = GetItems();
    if (!items)
        return;
    N::Collection* selected = GetSelectedItems();
    auto select = [&](Property* item) {
        SetSelected(ContainerFromItem(item), true);
        if (!IsItemSelected(item))
            selected->Add(item);
    };
    if (auto* collection = dynamic_cast<N::Collection*>(items)) {
        Ref<N::Collection> hold = Ref<N::Collection>::Share(collection);
        for (size_t i = 0; i < collection->GetCount(); ++i)
            select(collection->Item(i));
    } else {
        select(items);
    }
}

Binding* Selector::GetValuePathBinding(Property* item)
{
    if (m_valuePath)
        return m_valuePath;
    const Property* path = GetValue(SelectedValuePathName());
    if (!IsSet(path) || Property::ToString(path).IsEmpty() || !dynamic_cast<N::Element*>(item))
        return nullptr;
    if (N::PropertyType::IsKindOfName(item->GetType(), "FrameworkContentElement")) {
        m_valuePath = new Binding;
        m_valuePath->SetValue(XPathName(), path);
    } else {
        m_valuePath = new Binding(path);
    }
    return m_valuePath;
}

Property* Selector::ValueOf(Property* item)
{
    if (auto* extension = dynamic_cast<MarkupExtension*>(item))
        item = extension->ProvideValue(this, UString());
    if (!dynamic_cast<N::Element*>(item))
        return item;
    Binding* binding = GetValuePathBinding(item);
    if (!binding)
        return item;
    Property* value = binding->Evaluate(item, this);
    if (auto* values = dynamic_cast<N::Collection*>(value))
        value = values->IsEmpty() ? nullptr : values->Item(0);
    return value;
}

void Selector::UpdateSelectedValue()
{
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Property* item = GetLocalValue(nullptr, SelectedItemName());
    Ref<Property> value;
    if (IsSet(item))
        value = Ref<Property>::Share(ValueOf(item));
    Busy busy(this);
    SetValue(SelectedValueName(), value ? value.get() : N::GetNull());
}

void Selector::OnSelectedIndexChanged(const N::PropertyChangeRecord* change)
{
    if (IsBusy() || !change)
        return;
    SelectIndex(Property::ToInt(change->newValue));
}

void Selector::OnSelectedItemChanged(const N::PropertyChangeRecord* change)
{
    if (!change)
        return;
    Ref<Selector> keep = Ref<Selector>::Share(this);
    if (IsSet(change->newValue)) {
        if (!m_quiet)
            OnSelectionChanged(CollectionOf(change->newValue).get(), nullptr);
    } else {
        ClearSelection();
        if (!m_quiet && IsSet(change->oldValue))
            OnSelectionChanged(nullptr, CollectionOf(change->oldValue).get());
    }
    SynchronizeSelection();
}

void Selector::OnSelectedValueChanged(const N::PropertyChangeRecord* change)
{
    // The selector's own updates of the value select nothing.
    if (IsBusy() || !change)
        return;
    Ref<Selector> keep = Ref<Selector>::Share(this);
    if (!IsSet(change->newValue)) {
        SetValue(SelectedItemName(), N::GetNull());
        return;
    }
    Ref<Property> wanted = Ref<Property>::Share(change->newValue);
    Property* items = GetItems();
    auto* collection = dynamic_cast<N::Collection*>(items);
    const size_t count = collection ? collection->GetCount() : (items ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        Property* item = collection ? collection->Item(i) : items;
        if (Property::Equals(ValueOf(item), wanted.get())) {
            SetValue(SelectedItemName(), item);
            return;
        }
    }
}

void Selector::OnSelectedValuePathChanged(const N::PropertyChangeRecord*)
{
    if (Binding* binding = std::exchange(m_valuePath, nullptr))
        binding->Release();
    UpdateSelectedValue();
}

void Selector::OnApplyTemplate()
{
    ItemsControl::OnApplyTemplate();
    GetItems();
    const int index = Property::ToInt(GetValue(SelectedIndexName()));
    if (index >= 0)
        SelectIndex(index);
}

void Selector::OnContainerAdded(UIElement* container, Property* item)
{
    if (IsItemSelected(item)) {
        Busy busy(this);
        SetSelected(container, true);
    }
}

void Selector::OnContainerIsSelectedChanged(UIElement* container, bool selected)
{
    if (IsBusy() || !container)
        return;
    Ref<Selector> keep = Ref<Selector>::Share(this);
    Busy busy(this);
    Property* item = ItemOf(container);
    Ref<Property> hold = Ref<Property>::Share(item);
    if (selected) {
        if (!IsItemSelected(item)) {
            GetSelectedItems()->Add(item);
            FinishChange({ item }, {});
        }
    } else if (IsItemSelected(item)) {
        GetSelectedItems()->Remove(item);
        FinishChange({}, { item });
    }
}

void Selector::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    Panel* panel = GetItemsPanel();
    if (!args || !panel)
        return;
    Visual* outermost = nullptr;
    for (auto* visual = dynamic_cast<Visual*>(args->GetSource()); visual && visual != this;
         visual = visual->GetVisualParent()) {
        Visual* parent = visual->GetVisualParent();
        if (parent == panel) {
            m_pressed = dynamic_cast<UIElement*>(visual);
            return;
        }
        if (parent && parent->GetType() == panel->GetType())
            outermost = visual;
    }
    if (auto* found = dynamic_cast<UIElement*>(outermost))
        m_pressed = found;
}

void Selector::OnClassMouseUp(N::Element*, RoutedEventArgs*) { m_pressed = nullptr; }

void Selector::OnClassDragOver(N::Element*, RoutedEventArgs* args)
{
    auto* drag = dynamic_cast<DragEventArgs*>(args);
    if (drag && !drag->IsHandled() && Property::ToBool(GetValue(AllowDropName())))
        drag->SetEffects(DragDropEffects::kCopy);
}

N::EnumTypeImpl* SelectionMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "SelectionMode", { { "None", 0 }, { "Single", 1 }, { "Multiple", 2 }, { "Extended", 3 } });
    return type;
}

const Property* SelectionMode::Get(int mode) { return GetType()->GetEntry(size_t(mode)); }

N::PropertyType* GetSelectorType()
{
    static N::PropertyType* type = new SelectorTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSelectorType(), SelectionMode::GetType(), RegisterClassHandlers());
}
