#include "UI/Controls/Lists/ListView.h"

#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Lists/ListTemplates.h"
#include "UI/Controls/Lists/ListViewItemPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"

using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")

class ListViewTypeImpl : public ControlTypeImpl {
public:
    ListViewTypeImpl() : ControlTypeImpl(UString("ListView"), GetListViewBaseType()) { }
    Property* CreateInstance() const override { return new ListView; }
};

class ListViewItemTypeImpl : public ControlTypeImpl {
public:
    ListViewItemTypeImpl(const char* name, const N::PropertyType* base) : ControlTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override { return new ListViewItem(this); }
};

Ref<Property> Number(double value) { return Ref<Property>(new Property(value)); }

void DeclareListViewProperties()
{
    N::PropertyType* type = GetListViewType();
    new N::PropertyDescriptor(type, "ItemContainerStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    new N::PropertyDescriptor(type, "ItemsPanel", ListTemplates::StackPanelTemplate());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(1)).get());
    new N::PropertyDescriptor(type, "HorizontalScrollMode", ScrollMode::GetType()->Find("Disabled"));
    new N::PropertyDescriptor(type, "VerticalScrollMode", ScrollMode::GetType()->Find("Auto"));
}

void DeclareListViewItemProperties()
{
    N::PropertyType* type = GetListViewItemType();
    new N::PropertyDescriptor(type, "FontSize", Number(15.0).get());
    new N::PropertyDescriptor(type, "MinWidth", Number(88.0).get());
    new N::PropertyDescriptor(type, "MinHeight", Number(44.0).get());
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(12, 0)).get());
}


Ref<ControlTemplate> BuildListViewItemTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetListViewItemType());
    Ref<ListViewItemPresenter> presenter(new ListViewItemPresenter);
    const struct {
        const char* property;
        const char* key;
    } brushes[] = {
        { "CheckBrush", "ListViewItemCheckBrush" },
        { "CheckBoxBrush", "ListViewItemCheckBoxBrush" },
        { "DragBackground", "ListViewItemDragBackground" },
        { "DragForeground", "ListViewItemDragForeground" },
        { "FocusBorderBrush", "ListViewItemFocusBorderBrush" },
        { "FocusSecondaryBorderBrush", "ListViewItemFocusSecondaryBorderBrush" },
        { "PlaceholderBackground", "ListViewItemPlaceholderBackground" },
        { "PointerOverBackground", "ListViewItemBackgroundPointerOver" },
        { "PointerOverForeground", "ListViewItemForegroundPointerOver" },
        { "SelectedBackground", "ListViewItemBackgroundSelected" },
        { "SelectedForeground", "ListViewItemForegroundSelected" },
        { "SelectedPointerOverBackground", "ListViewItemBackgroundSelectedPointerOver" },
        { "SelectedPointerOverForeground", "ListViewItemForegroundSelectedPointerOver" },
        { "PressedBackground", "ListViewItemBackgroundPressed" },
        { "SelectedPressedBackground", "ListViewItemBackgroundSelectedPressed" },
        { "SelectedPressedForeground", "ListViewItemForegroundSelectedPressed" },
        { "SelectedDisabledBackground", "ListViewItemBackgroundSelectedDisabled" },
        { "SelectedDisabledForeground", "ListViewItemForegroundSelectedDisabled" },
    };
    for (const auto& brush : brushes)
        Set(presenter.get(), brush.property, Theme(brush.key));
    Set(presenter.get(), "DisabledOpacity", 0.55);
    Set(presenter.get(), "DragOpacity", 0.8);
    Set(presenter.get(), "ReorderHintOffset", 10.0);
    Set(presenter.get(), "CheckMode", ListViewItemPresenterCheckMode::GetType()->Find("Inline"));
    presenter->SetTemplateBinding(UString("Padding"), UString("ContentMargin"));
    for (const char* name : { "HorizontalContentAlignment", "VerticalContentAlignment", "Background", "Foreground" })
        presenter->SetTemplateBinding(UString(name), UString(name));
    tmpl->SetValue(VisualTreeRootNodeName(), presenter.get());
    return tmpl;
}

Style* BuildListViewItemStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(12, 0)).get());
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("Background"), Theme("ListViewItemBackground"));
    style->AddSetter(UString("Foreground"), Theme("ListViewItemForeground"));
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("MinWidth"), Number(88.0).get());
    style->AddSetter(UString("MinHeight"), Number(44.0).get());
    style->AddSetter(UString("Template"), BuildListViewItemTemplate().get());
    return style;
}

} // namespace

ListView::ListView(const N::PropertyType* type) : ListViewBase(type ? type : GetListViewType())
{
    static const bool declared = (DeclareListViewProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

bool ListView::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetListViewItemType());
}

UIElement* ListView::GetContainerForItem() { return new ListViewItem; }

Style* ListView::GetDefaultStyle()
{
    static Style* style = ListTemplates::ScrollingListStyle(GetListViewType(), { true, false });
    return style;
}

ListViewItem::ListViewItem(const N::PropertyType* type) : SelectorItem(type ? type : GetListViewItemType())
{
    static const bool declared = (DeclareListViewItemProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

bool ListViewItem::ChangeVisualState(bool useTransitions)
{
    auto* presenter = dynamic_cast<ListViewItemPresenter*>(GetTemplateRoot());
    if (!presenter)
        return SelectorItem::ChangeVisualState(useTransitions);
    // The item the presenter belongs to: its templated parent, or that of its nearest parent
    // that has one.
    N::Element* item = nullptr;
    for (Visual* visual = presenter; visual && !item; visual = visual->GetVisualParent())
        if (auto* framework = dynamic_cast<FrameworkElement*>(visual))
            item = framework->GetTemplatedParent();
    presenter->SwitchBrushes(item);
    return true;
}

Style* ListViewItem::GetDefaultStyle()
{
    static Style* style = BuildListViewItemStyle();
    return style;
}

N::PropertyType* GetListViewType()
{
    static N::PropertyType* type = new ListViewTypeImpl;
    return type;
}

N::PropertyType* GetListViewItemType()
{
    static N::PropertyType* type = new ListViewItemTypeImpl("ListViewItem", GetSelectorItemType());
    return type;
}

N::PropertyType* GetListViewHeaderItemType()
{
    static N::PropertyType* type = new ListViewItemTypeImpl("ListViewHeaderItem", GetListViewItemType());
    return type;
}

namespace {
const bool s_registered = (GetListViewType(), GetListViewItemType(), GetListViewHeaderItemType(), true);
}
