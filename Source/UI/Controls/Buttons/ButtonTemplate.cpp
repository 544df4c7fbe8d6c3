#include "UI/Controls/Buttons/ButtonTemplate.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Visuals/Layout/Grid.h"

namespace {

QS_NAME(RootGridName, "RootGrid")
QS_NAME(ContentPresenterName, "ContentPresenter")
QS_NAME(BackgroundName, "Background")
QS_NAME(BorderBrushName, "BorderBrush")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")

void SetName(N::Element* element, const UString& name)
{
    element->SetValue(N::Names::xName(), N::Ref<N::Property>(new N::Property(name)).get());
}

void AddStateSetter(VisualState* state, const UString& part, const UString& property, const char* key)
{
    if (key)
        state->AddSetter(part, property, ThemeResourceHolder::Get(UString(key)));
}

} // namespace

Style* ButtonTemplate::MakeStyle(const N::Property* margin, ControlTemplate* tmpl)
{
    auto* style = new Style;
    style->AddSetter(UString("Background"), ThemeResourceHolder::Get(UString("ButtonBackground")));
    style->AddSetter(UString("Foreground"), ThemeResourceHolder::Get(UString("SystemControlForegroundBaseHighBrush")));
    style->AddSetter(UString("BorderBrush"), ThemeResourceHolder::Get(UString("SystemControlForegroundTransparentBrush")));
    style->AddSetter(UString("BorderThickness"), N::Ref<Thickness>(new Thickness(1)).get());
    if (margin)
        style->AddSetter(UString("Margin"), margin);
    style->AddSetter(UString("Padding"), N::Ref<Thickness>(new Thickness(8, 4)).get());
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Center"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("Template"), tmpl);
    return style;
}

N::Ref<ControlTemplate> ButtonTemplate::Make(const N::PropertyType* targetType,
    std::initializer_list<const char*> presenterBindings, std::initializer_list<Group> groups)
{
    N::Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), targetType);

    N::Ref<Grid> grid(new Grid);
    SetName(grid.get(), RootGridName());
    grid->SetTemplateBinding(BackgroundName(), BackgroundName());
    N::Ref<N::Collection> groupList(
        dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(UString("VisualStateGroups"))));
    for (const Group& spec : groups) {
        N::Ref<VisualStateGroup> group(new VisualStateGroup(UString(spec.name)));
        for (const State& row : spec.states) {
            VisualState* state = group->AddState(UString(row.name));
            AddStateSetter(state, RootGridName(), BackgroundName(), row.background);
            AddStateSetter(state, ContentPresenterName(), BorderBrushName(), row.borderBrush);
            AddStateSetter(state, ContentPresenterName(), ForegroundName(), row.foreground);
        }
        groupList->Add(group.get());
    }
    grid->SetValue(VisualStateGroupsName(), groupList.get());

    N::Ref<ContentPresenter> presenter(new ContentPresenter);
    SetName(presenter.get(), ContentPresenterName());
    for (const char* property : presenterBindings)
        presenter->SetTemplateBinding(UString(property), UString(property));
    grid->AddChild(presenter.get(), 0, 0);

    tmpl->SetValue(VisualTreeRootNodeName(), grid.get());
    return tmpl;
}
