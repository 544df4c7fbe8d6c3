#include "UI/Controls/Lists/ListTemplates.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Items/ItemsPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/StackPanel.h"
#include "UI/Visuals/Layout/VirtualizingStackPanel.h"

using N::Property;
using N::Ref;

namespace {

ItemsPanelTemplate* Make(const N::PropertyType* panelType)
{
    N::Ref<FrameworkElementFactory> factory(new FrameworkElementFactory(panelType));
    return new ItemsPanelTemplate(factory.get());
}

} // namespace

ItemsPanelTemplate* ListTemplates::StackPanelTemplate()
{
    static ItemsPanelTemplate* shared = Make(GetStackPanelType());
    return shared;
}

ItemsPanelTemplate* ListTemplates::VirtualizingStackPanelTemplate()
{
    static ItemsPanelTemplate* shared = Make(GetVirtualizingStackPanelType());
    return shared;
}

ItemsPanelTemplate* ListTemplates::ItemsStackPanelTemplate()
{
    static ItemsPanelTemplate* shared = Make(N::PropertyType::FindType(UString("ItemsStackPanel")));
    return shared;
}

Style* ListTemplates::ScrollingListStyle(const N::PropertyType* targetType, const ScrollerParts& parts)
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("TargetType"), targetType);
    Ref<Border> root(new Border);
    for (const char* name : { "Background", "BorderThickness", "BorderBrush" })
        root->SetTemplateBinding(UString(name), UString(name));
    Ref<ScrollViewer> viewer(new ScrollViewer);
    viewer->SetValue(N::Names::xName(), Ref<Property>(new Property("ScrollViewer")).get());
    if (parts.canContentScroll)
        viewer->SetValue(UString("CanContentScroll"), N::GetTrue());
    for (const char* name : { "HorizontalScrollMode", "VerticalScrollMode" })
        viewer->SetTemplateBinding(UString(name), UString(name));
    if (parts.viewerPadding)
        viewer->SetTemplateBinding(UString("Padding"), UString("Padding"));
    Ref<ItemsPresenter> presenter(new ItemsPresenter);
    presenter->SetTemplateBinding(UString("Padding"), UString("Padding"));
    viewer->SetValue(UString("Content"), presenter.get());
    root->SetValue(UString("Child"), viewer.get());
    tmpl->SetValue(UString("VisualTreeRootNode"), root.get());

    auto* style = new Style;
    style->AddSetter(UString("HorizontalScrollBarVisibility"), ScrollBarVisibility::Get("Disabled"));
    style->AddSetter(UString("VerticalScrollBarVisibility"), ScrollBarVisibility::Get("Hidden"));
    style->AddSetter(UString("HorizontalScrollMode"), ScrollMode::GetType()->Find("Disabled"));
    style->AddSetter(UString("VerticalScrollMode"), ScrollMode::GetType()->Find("Enabled"));
    style->AddSetter(UString("ZoomMode"), ZoomMode::GetType()->Find("Disabled"));
    style->AddSetter(UString("BringIntoViewOnFocusChange"), N::GetTrue());
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("ItemsPanel"), ItemsStackPanelTemplate());
    style->AddSetter(UString("Template"), tmpl.get());
    return style;
}
