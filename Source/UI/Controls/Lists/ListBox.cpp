#include "UI/Controls/Lists/ListBox.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Items/ItemsPresenter.h"
#include "UI/Controls/Lists/ListTemplates.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/Shape.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"

using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(PressedBackgroundName, "PressedBackground")
QS_NAME(ContentPresenterName, "ContentPresenter")
QS_NAME(FillName, "Fill")
QS_NAME(ForegroundName, "Foreground")

class ListBoxTypeImpl : public ControlTypeImpl {
public:
    ListBoxTypeImpl() : ControlTypeImpl(UString("ListBox"), GetListViewBaseType()) { }
    Property* CreateInstance() const override { return new ListBox; }
};

class ListBoxItemTypeImpl : public ControlTypeImpl {
public:
    ListBoxItemTypeImpl() : ControlTypeImpl(UString("ListBoxItem"), GetSelectorItemType()) { }
    Property* CreateInstance() const override { return new ListBoxItem; }
};

void DeclareListBoxProperties()
{
    N::PropertyType* type = GetListBoxType();
    new N::PropertyDescriptor(type, "ItemContainerStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    new N::PropertyDescriptor(type, "ItemsPanel", ListTemplates::StackPanelTemplate());
}

N::PropertyChangedCallback Callback(void (SelectorItem::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareListBoxItemProperties()
{
    N::PropertyType* type = GetListBoxItemType();
    new N::PropertyDescriptor(type, "IsPressed", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&SelectorItem::OnIsPressedChanged)));
    new N::PropertyDescriptor(type, "IsSelected", N::GetFalse(),
        new N::FrameworkPropertyMetadata(0, Callback(&SelectorItem::OnIsSelectedChanged)));
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(5, 3)).get());
    new N::PropertyDescriptor(type, "HorizontalContentAlignment", GetHorizontalAlignmentType()->Find("Left"));
}

Ref<ControlTemplate> BuildListBoxTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetListBoxType());
    Ref<Border> root(new Border);
    Set(root.get(), "x:Name", "LayoutRoot");
    for (const char* name : { "Background", "BorderThickness", "BorderBrush" })
        root->SetTemplateBinding(UString(name), UString(name));
    Ref<ScrollViewer> viewer(new ScrollViewer);
    Set(viewer.get(), "x:Name", "ScrollViewer");
    viewer->SetTemplateBinding(UString("Padding"), UString("Padding"));
    Ref<ItemsPresenter> presenter(new ItemsPresenter);
    viewer->SetValue(UString("Content"), presenter.get());
    root->SetValue(UString("Child"), viewer.get());
    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildListBoxStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Foreground"), Theme("SystemControlForegroundBaseHighBrush"));
    style->AddSetter(UString("Background"), Theme("SystemControlBackgroundChromeMediumLowBrush"));
    style->AddSetter(UString("BorderBrush"), Theme("SystemControlForegroundBaseHighBrush"));
    style->AddSetter(UString("BorderThickness"), Ref<Thickness>(new Thickness(0)).get());
    style->AddSetter(UString("HorizontalScrollBarVisibility"), ScrollBarVisibility::Get("Disabled"));
    style->AddSetter(UString("VerticalScrollBarVisibility"), ScrollBarVisibility::Get("Hidden"));
    style->AddSetter(UString("HorizontalScrollMode"), ScrollMode::GetType()->Find("Disabled"));
    style->AddSetter(UString("VerticalScrollMode"), ScrollMode::GetType()->Find("Enabled"));
    style->AddSetter(UString("ZoomMode"), ZoomMode::GetType()->Find("Disabled"));
    style->AddSetter(UString("BringIntoViewOnFocusChange"), N::GetTrue());
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(0)).get());
    style->AddSetter(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Top"));
    style->AddSetter(UString("Template"), BuildListBoxTemplate().get());
    return style;
}

Ref<N::Collection> BuildItemStates()
{
    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    // Each state: the highlight's fill and the content's foreground (null: not set).
    const struct {
        const char* state;
        const char* fill;
        const char* foreground;
    } states[] = {
        { "Normal", nullptr, nullptr },
        { "Disabled", nullptr, "SystemControlDisabledBaseMediumLowBrush" },
        { "PointerOver", "SystemControlHighlightListLowBrush", "SystemControlHighlightAltBaseHighBrush" },
        { "Pressed", "SystemControlHighlightListMediumBrush", "SystemControlHighlightAltBaseHighBrush" },
        { "Selected", "SystemControlHighlightListAccentLowBrush", "SystemControlHighlightAltBaseHighBrush" },
        { "SelectedUnfocused", "SystemControlHighlightListAccentLowBrush", "SystemControlHighlightAltBaseHighBrush" },
        { "SelectedPressed", "SystemControlHighlightListAccentMediumBrush", "SystemControlHighlightAltBaseHighBrush" },
    };
    for (const auto& entry : states) {
        VisualState* state = common->AddState(UString(entry.state));
        if (entry.fill)
            state->AddSetter(PressedBackgroundName(), FillName(), Theme(entry.fill));
        if (entry.foreground)
            state->AddSetter(ContentPresenterName(), ForegroundName(), Theme(entry.foreground));
    }
    groups->Add(common.get());
    return groups;
}

// The highlight's resting fill, shared. Made from a colour object, since template copies of a
// brush carry over its "Color" only.
SolidColorBrush* TransparentWhite()
{
    static SolidColorBrush* brush = new SolidColorBrush(Ref<Color>(new Color(0x00FFFFFFu)).get());
    return brush;
}

Ref<ControlTemplate> BuildListBoxItemTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetListBoxItemType());
    Ref<Grid> root(new Grid);
    Set(root.get(), "x:Name", "LayoutRoot");
    root->SetTemplateBinding(UString("Background"), UString("Background"));
    root->SetTemplateBinding(UString("BorderThickness"), UString("BorderThickness"));
    root->SetValue(VisualStateGroupsName(), BuildItemStates().get());

    Ref<UIRectangle> highlight(new UIRectangle);
    Set(highlight.get(), "x:Name", PressedBackgroundName());
    Set(highlight.get(), "Fill", TransparentWhite());
    // Shapes are centred by default; the highlight covers the whole item.
    Set(highlight.get(), "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Stretch"));
    Set(highlight.get(), "VerticalAlignment", GetVerticalAlignmentType()->Find("Stretch"));
    root->AddChild(highlight.get(), 0, 0);

    Ref<ContentPresenter> presenter(new ContentPresenter);
    Set(presenter.get(), "x:Name", ContentPresenterName());
    Set(presenter.get(), "TextWrapping", GetTextWrappingType()->Find("NoWrap"));
    const struct {
        const char* source;
        const char* target;
    } bindings[] = {
        { "Content", "Content" },
        { "ContentTemplate", "ContentTemplate" },
        { "HorizontalContentAlignment", "HorizontalAlignment" },
        { "VerticalContentAlignment", "VerticalAlignment" },
        { "Padding", "Margin" },
    };
    for (const auto& binding : bindings)
        presenter->SetTemplateBinding(UString(binding.source), UString(binding.target));
    root->AddChild(presenter.get(), 0, 0);

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildListBoxItemStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(12, 11, 12, 13)).get());
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("Template"), BuildListBoxItemTemplate().get());
    return style;
}

} // namespace

ListBox::ListBox(const N::PropertyType* type) : ListViewBase(type ? type : GetListBoxType())
{
    static const bool declared = (DeclareListBoxProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

bool ListBox::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetListBoxItemType());
}

UIElement* ListBox::GetContainerForItem() { return new ListBoxItem; }

Style* ListBox::GetDefaultStyle()
{
    static Style* style = BuildListBoxStyle();
    return style;
}

ListBoxItem::ListBoxItem(const N::PropertyType* type) : SelectorItem(type ? type : GetListBoxItemType())
{
    static const bool declared = (DeclareListBoxItemProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* ListBoxItem::GetDefaultStyle()
{
    static Style* style = BuildListBoxItemStyle();
    return style;
}

N::PropertyType* GetListBoxType()
{
    static N::PropertyType* type = new ListBoxTypeImpl;
    return type;
}

N::PropertyType* GetListBoxItemType()
{
    static N::PropertyType* type = new ListBoxItemTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetListBoxType(), GetListBoxItemType(), true);
}
