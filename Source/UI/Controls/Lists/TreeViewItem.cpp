#include "UI/Controls/Lists/TreeViewItem.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Controls/Buttons/ToggleButton.h"
#include "UI/Controls/Items/ItemsPresenter.h"
#include "UI/Controls/Lists/ListTemplates.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Controls/Triggers/Trigger.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/Shape.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"
#include "UI/Visuals/Layout/Panel.h"

using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

QS_NAME(ItemsName, "Items")
QS_NAME(HasItemsName, "HasItems")
QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(IsExpandedName, "IsExpanded")
QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(BackgroundName, "Background")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(HeaderPresenterName, "HeaderContentPresenter")
QS_NAME(ExpanderName, "Expander")
QS_NAME(ContentPresenterName, "ContentPresenter")
QS_NAME(CollapsedGlyphName, "Collapsed")
QS_NAME(ExpandedGlyphName, "Expanded")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(TriggersName, "Triggers")

class TreeViewItemTypeImpl : public ControlTypeImpl {
public:
    TreeViewItemTypeImpl() : ControlTypeImpl(UString("TreeViewItem"), GetHeaderedItemsControlType()) { }
    Property* CreateInstance() const override { return new TreeViewItem; }
};

N::PropertyChangedCallback Callback(void (TreeViewItem::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

Ref<Property> Number(double value) { return Ref<Property>(new Property(value)); }

const Property* Visibility(const char* name) { return GetVisibilityType()->Find(name); }

void DeclareProperties()
{
    N::PropertyType* type = GetTreeViewItemType();
    new N::PropertyDescriptor(type, "ItemContainerStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    // A row's children measure only while they are in view: expanding a row of thousands
    // applies the templates of a screenful.
    new N::PropertyDescriptor(type, "ItemsPanel", ListTemplates::VirtualizingStackPanelTemplate());
    new N::PropertyDescriptor(type, "FontSize", Number(15.0).get());
    new N::PropertyDescriptor(type, "MinWidth", Number(75.0).get());
    new N::PropertyDescriptor(type, "MinHeight", Number(18.0).get());
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(8, 0)).get());
    new N::PropertyDescriptor(type, "IsSelected", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&TreeViewItem::OnIsSelectedChanged)));
    new N::PropertyDescriptor(type, "IsExpanded", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&TreeViewItem::OnIsExpandedChanged)));
    new N::PropertyDescriptor(type, "IsPressed", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&TreeViewItem::OnIsPressedChanged)));
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContinue));
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetTreeViewItemType();
    EventManager::RegisterClassHandler(
        type, &Mouse::MouseDownEvent, ToRoutedEventHandler(&TreeViewItem::OnClassMouseDown));
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, ToRoutedEventHandler(&TreeViewItem::OnClassMouseUp));
    return true;
}

// A path glyph of the expander.
Ref<UIElement> Glyph(const char* name, const char* data)
{
    Ref<UIElement> path(N::TakeAs<UIElement>(N::PropertyType::CreateByName(UString("Path"))));
    Set(path.get(), "x:Name", name);
    Set(path.get(), "Data", data);
    Set(path.get(), "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Left"));
    Set(path.get(), "VerticalAlignment", GetVerticalAlignmentType()->Find("Center"));
    path->SetValue(UString("Margin"), Ref<Thickness>(new Thickness(1)).get());
    static SolidColorBrush* white = new SolidColorBrush(Ref<Color>(new Color(0xFFFFFFFFu)).get());
    Set(path.get(), "Fill", white);
    return path;
}

Style* BuildExpanderStyle()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetToggleButtonType());
    Ref<Grid> root(new Grid);
    Set(root.get(), "Width", 15);
    Set(root.get(), "Height", 13);
    Ref<UIElement> collapsed = Glyph("Collapsed", "M 4 0 L 8 4 L 4 8 Z");
    Ref<UIElement> expanded = Glyph("Expanded", "M 0 4 L 8 4 L 4 8 Z");
    Set(expanded.get(), "Visibility", Visibility("Collapsed"));
    root->AddChild(collapsed.get(), 0, 0);
    root->AddChild(expanded.get(), 0, 0);

    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> check(new VisualStateGroup(UString("CheckStates")));
    VisualState* checked = check->AddState(UString("Checked"));
    checked->AddSetter(ExpandedGlyphName(), VisibilityName(), Visibility("Visible"));
    checked->AddSetter(CollapsedGlyphName(), VisibilityName(), Visibility("Collapsed"));
    check->AddState(UString("Unchecked"));
    check->AddState(UString("Indeterminate"))->AddSetter(CollapsedGlyphName(), UString("Opacity"), Number(0.4).get());
    groups->Add(check.get());
    root->SetValue(VisualStateGroupsName(), groups.get());
    tmpl->SetValue(VisualTreeRootNodeName(), root.get());

    auto* style = new Style;
    style->AddSetter(UString("Focusable"), N::GetFalse());
    style->AddSetter(UString("Template"), tmpl.get());
    return style;
}

Ref<N::Collection> BuildStateGroups()
{
    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    // Each state: the header presenter's background and foreground keys (null: not set).
    const struct {
        const char* state;
        const char* background;
        const char* foreground;
    } states[] = {
        { "Normal", nullptr, nullptr },
        { "PointerOver", "TreeViewItemBackgroundPointerOver", nullptr },
        { "Pressed", "TreeViewItemBackgroundPressed", "TreeViewItemForegroundPressed" },
        { "Selected", "TreeViewItemBackgroundSelected", "TreeViewItemForegroundSelected" },
        { "SelectedMouseOver", "TreeViewItemBackgroundSelectedPointerOver", "TreeViewItemForegroundSelectedPointerOver" },
        { "SelectedPressed", "TreeViewItemBackgroundSelectedPressed", "TreeViewItemForegroundSelectedPressed" },
    };
    for (const auto& entry : states) {
        VisualState* state = common->AddState(UString(entry.state));
        if (entry.background)
            state->AddSetter(HeaderPresenterName(), BackgroundName(), Theme(entry.background));
        if (entry.foreground)
            state->AddSetter(HeaderPresenterName(), ForegroundName(), Theme(entry.foreground));
    }
    groups->Add(common.get());
    Ref<VisualStateGroup> expansion(new VisualStateGroup(UString("ExpansionStates")));
    expansion->AddState(UString("Expanded"))->AddSetter(ContentPresenterName(), VisibilityName(), Visibility("Visible"));
    expansion->AddState(UString("Collapsed"));
    groups->Add(expansion.get());
    return groups;
}

Ref<ControlTemplate> BuildTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetTreeViewItemType());
    Ref<Grid> root(new Grid);
    Set(root.get(), "x:Name", "RootGrid");
    ColumnDefinition* expanderColumn = root->AddColumnDefinition(GridLength::GetAuto());
    Set(expanderColumn, "MinWidth", 12);
    root->AddColumnDefinition(GridLength::GetAuto());
    root->AddColumnDefinition(GridLength::GetStar());
    root->AddRowDefinition(GridLength::GetAuto());
    root->AddRowDefinition(GridLength::GetStar());
    root->SetValue(VisualStateGroupsName(), BuildStateGroups().get());

    Ref<ToggleButton> expander(new ToggleButton);
    Set(expander.get(), "x:Name", ExpanderName());
    expander->SetValue(UString("Style"), TreeViewItem::GetExpanderStyle());
    Set(expander.get(), "ClickMode", ClickMode::GetType()->Find("Press"));
    Ref<RelativeSource> parent(new RelativeSource);
    parent->SetValue(UString("Mode"), GetRelativeSourceModeType()->Find("TemplatedParent"));
    Ref<Binding> expanded(new Binding(Ref<Property>(new Property(UString("IsExpanded"))).get(), nullptr, true));
    expanded->SetValue(UString("RelativeSource"), parent.get());
    expander->SetBinding(IsCheckedName(), expanded.get());
    root->AddChild(expander.get(), 0, 0);

    Ref<Border> headerBorder(new Border);
    Ref<ContentPresenter> header(new ContentPresenter);
    Set(header.get(), "x:Name", HeaderPresenterName());
    Set(header.get(), "ContentSource", "Header");
    headerBorder->SetValue(UString("Child"), header.get());
    root->AddChild(headerBorder.get(), 1, 0);

    Ref<ItemsPresenter> children(new ItemsPresenter);
    Set(children.get(), "x:Name", ContentPresenterName());
    Set(children.get(), "Grid.RowSpan", 2);
    Set(children.get(), "Visibility", Visibility("Collapsed"));
    children->SetTemplateBinding(UString("Padding"), UString("ContentMargin"));
    children->SetTemplateBinding(BackgroundName(), BackgroundName());
    root->AddChild(children.get(), 1, 1);

    // The expander keeps its place but hides while the row has no children.
    Ref<Trigger> noChildren(new Trigger(HasItemsName(), N::GetFalse()));
    Ref<Setter> hide(new Setter(ExpanderName(), VisibilityName(), Visibility("Hidden")));
    noChildren->GetChildren(true)->Add(hide.get());
    Ref<N::Collection> triggers(new N::Collection);
    triggers->Add(noChildren.get());
    tmpl->SetValue(TriggersName(), triggers.get());

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(12, 0)).get());
    style->AddSetter(BackgroundName(), Theme("ListViewItemBackground"));
    style->AddSetter(ForegroundName(), Theme("ListViewItemForeground"));
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Stretch"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("MinWidth"), Number(32.0).get());
    style->AddSetter(UString("MinHeight"), Number(32.0).get());
    style->AddSetter(UString("Template"), BuildTemplate().get());
    return style;
}

} // namespace

const RoutedEvent TreeViewItem::ItemExpandedEvent
    = EventManager::RegisterRoutedEvent(UString("ItemExpanded"), RoutingStrategy::Bubble(), GetTreeViewItemType());
const RoutedEvent TreeViewItem::ItemCollapsedEvent
    = EventManager::RegisterRoutedEvent(UString("ItemCollapsed"), RoutingStrategy::Bubble(), GetTreeViewItemType());

TreeViewItem::TreeViewItem(const N::PropertyType* type)
    : HeaderedItemsControl(type ? type : GetTreeViewItemType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
    SetValue(ItemsName(), Ref<N::Collection>(new N::Collection).get());
}

TreeViewItem::~TreeViewItem() { Unsubscribe(); }

void TreeViewItem::Unsubscribe()
{
    if (N::Collection* watched = std::exchange(m_watched, nullptr)) {
        watched->CollectionChanged.Remove(N::EventHandler(this));
        watched->Release();
    }
}

TreeView* TreeViewItem::GetTreeView() const
{
    for (Visual* up = GetVisualParent(); up; up = up->GetVisualParent())
        if (auto* tree = dynamic_cast<TreeView*>(up))
            return tree;
    return nullptr;
}

bool TreeViewItem::IsExpanded() const { return Property::ToBool(GetValue(IsExpandedName())); }

void TreeViewItem::CollectChildRows(std::vector<TreeViewItem*>& rows) const
{
    Panel* panel = GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* row = dynamic_cast<TreeViewItem*>(children->Item(i)))
            rows.push_back(row);
}

bool TreeViewItem::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetTreeViewItemType());
}

UIElement* TreeViewItem::GetContainerForItem() { return new TreeViewItem; }

void TreeViewItem::PrepareContainerForItem(UIElement* container, Property* item)
{
    if (TreeView* tree = GetTreeView())
        tree->PrepareContainerForItem(container, item);
}

void TreeViewItem::ForgetItem(Property* item)
{
    if (TreeView* tree = GetTreeView())
        tree->ForgetItem(item, this);
}

void TreeViewItem::OnApplyTemplate()
{
    HeaderedItemsControl::OnApplyTemplate();
    m_header = dynamic_cast<UIElement*>(GetTemplateChild(HeaderPresenterName()));
    Unsubscribe();
    const bool hasItems = GetItemCount() > 0;
    SetValue(HasItemsName(), N::GetBoolean(hasItems));
    if (!hasItems)
        if (auto* items = dynamic_cast<N::Collection*>(GetItems())) {
            items->AddRef();
            m_watched = items;
            items->CollectionChanged.Add(N::EventHandler(this, &TreeViewItem::OnItemsChanged));
        }
    // A row expanded or selected before its template came shows so at once.
    ChangeVisualState(false);
}

void TreeViewItem::OnItemsChanged(N::Element* sender, Property*)
{
    if (auto* items = dynamic_cast<N::Collection*>(sender))
        SetValue(HasItemsName(), N::GetBoolean(items->GetCount() > 0));
}

bool TreeViewItem::ChangeVisualState(bool useTransitions)
{
    using Names = VisualStateNames::Id;
    Names common = VisualStateNames::Normal;
    if (Property::ToBool(GetValue(IsSelectedName())))
        common = VisualStateNames::Selected;
    else if (m_header && Property::ToBool(m_header->GetValue(IsMouseOverName())))
        common = VisualStateNames::PointerOver;
    const bool done = VisualStateManager::GoToState(this, VisualStateNames::Get(common), useTransitions);
    VisualStateManager::GoToState(
        this, VisualStateNames::Get(IsExpanded() ? VisualStateNames::Expanded : VisualStateNames::Collapsed), useTransitions);
    return done;
}

void TreeViewItem::OnIsSelectedChanged(const N::PropertyChangeRecord* change)
{
    Ref<TreeViewItem> keep = Ref<TreeViewItem>::Share(this);
    if (TreeView* tree = GetTreeView()) {
        if (change && Property::ToBool(change->newValue))
            tree->SelectItem(this);
        else
            tree->DeselectItem(this);
    }
    UpdateVisualState(change);
}

void TreeViewItem::OnIsExpandedChanged(const N::PropertyChangeRecord* change)
{
    Ref<TreeViewItem> keep = Ref<TreeViewItem>::Share(this);
    const bool expanded = change && Property::ToBool(change->newValue);
    RaiseEvent(new RoutedEventArgs(expanded ? &ItemExpandedEvent : &ItemCollapsedEvent));
    UpdateVisualState(change);
}

void TreeViewItem::OnIsPressedChanged(const N::PropertyChangeRecord* change)
{
    if (change && Property::ToBool(change->newValue))
        return;
    if (Property::ToBool(GetValue(IsMouseOverName())))
        SetValue(IsSelectedName(), N::GetTrue());
}

void TreeViewItem::OnClassMouseDown(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled() || !m_header || !Property::ToBool(m_header->GetValue(IsMouseOverName())))
        return;
    SetValue(IsPressedName(), N::GetTrue());
    args->SetHandled(true);
}

void TreeViewItem::OnClassMouseUp(N::Element*, RoutedEventArgs* args)
{
    if (!args || args->IsHandled())
        return;
    Ref<TreeViewItem> keep = Ref<TreeViewItem>::Share(this);
    if (Mouse::GetCaptured() == this)
        ReleaseMouseCapture();
    SetValue(IsPressedName(), N::GetNull());
}

Style* TreeViewItem::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

Style* TreeViewItem::GetExpanderStyle()
{
    static Style* style = BuildExpanderStyle();
    return style;
}

N::PropertyType* GetTreeViewItemType()
{
    static N::PropertyType* type = new TreeViewItemTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTreeViewItemType(), RegisterClassHandlers());
}
