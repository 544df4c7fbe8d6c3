#include "UI/Controls/Buttons/CheckBox.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/FontCache.h"
#include "UI/Visuals/Graphics/Shape.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <wx/graphics.h>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

class CheckBoxTypeImpl : public ControlTypeImpl {
public:
    CheckBoxTypeImpl() : ControlTypeImpl(UString("CheckBox"), GetToggleButtonType()) { }
    Property* CreateInstance() const override { return new CheckBox; }
};

QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(RootGridName, "RootGrid")
QS_NAME(NormalRectangleName, "NormalRectangle")
QS_NAME(CheckGlyphName, "CheckGlyph")
QS_NAME(ContentPresenterName, "ContentPresenter")
QS_NAME(BackgroundName, "Background")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(StrokeName, "Stroke")
QS_NAME(FillName, "Fill")
QS_NAME(OpacityName, "Opacity")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
// The face of the fallback check mark, made once for the process.
QS_NAME(ArialName, "Arial")
// The check glyph's face: on this platform the program's own icon font, whose U+E001 is a check
// mark.
QS_NAME(CheckGlyphFontName, "Quilly-Icons-10")

void DeclareProperties()
{
    N::PropertyType* type = GetCheckBoxType();
    const int arrange = FrameworkPropertyMetadata::kAffectsArrange;
    new N::PropertyDescriptor(type, "Background", SolidColorBrush::GetWhite());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(1)).get());
    new N::PropertyDescriptor(type, "KeyboardNavigation.DirectionalNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kContained));
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(4)).get());
    new N::PropertyDescriptor(type, "Margin", Ref<Thickness>(new Thickness(2)).get());
    new N::PropertyDescriptor(type, "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Left"),
        new FrameworkPropertyMetadata(arrange));
    new N::PropertyDescriptor(type, "VerticalAlignment", GetVerticalAlignmentType()->Find("Center"),
        new FrameworkPropertyMetadata(arrange));
    new N::PropertyDescriptor(type, "KeyboardNavigation.TabNavigation",
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kLocal));
}

Ref<N::Collection> BuildStateGroups()
{
    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    common->AddState(UString("Normal"));
    VisualState* over = common->AddState(UString("PointerOver"));
    over->AddSetter(NormalRectangleName(), StrokeName(), Theme("CheckBoxCheckBackgroundStrokeUncheckedPointerOver"));
    over->AddSetter(CheckGlyphName(), ForegroundName(), Theme("CheckBoxCheckGlyphForegroundUncheckedPointerOver"));
    common->AddState(UString("Pressed"));
    common->AddState(UString("Disabled"));
    groups->Add(common.get());

    Ref<VisualStateGroup> check(new VisualStateGroup(UString("CheckStates")));
    VisualState* checked = check->AddState(UString("Checked"));
    checked->AddSetter(NormalRectangleName(), FillName(), Theme("CheckBoxCheckBackgroundFillChecked"));
    checked->AddSetter(ContentPresenterName(), ForegroundName(), Theme("CheckBoxForegroundChecked"));
    checked->AddSetter(CheckGlyphName(), OpacityName(), Ref<Property>(new Property(1.0)).get());
    check->AddState(UString("Unchecked"))->AddSetter(CheckGlyphName(), OpacityName(), Ref<Property>(new Property(0.0)).get());
    check->AddState(UString("Indeterminate"))
        ->AddSetter(CheckGlyphName(), OpacityName(), Ref<Property>(new Property(0.4)).get());
    groups->Add(check.get());
    return groups;
}

Ref<ControlTemplate> BuildTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetCheckBoxType());

    Ref<Grid> root(new Grid);
    Set(root.get(), "x:Name", RootGridName());
    Ref<GridLength> box(new GridLength(20, GridLength::kPixel));
    root->AddColumnDefinition(box.get());
    root->AddColumnDefinition(GridLength::GetAuto());
    root->SetTemplateBinding(BackgroundName(), BackgroundName());
    root->SetValue(VisualStateGroupsName(), BuildStateGroups().get());

    Ref<Grid> mark(new Grid);
    Set(mark.get(), "VerticalAlignment", GetVerticalAlignmentType()->Find("Top"));
    Set(mark.get(), "Height", 32);
    Ref<UIRectangle> square(new UIRectangle);
    Set(square.get(), "x:Name", NormalRectangleName());
    Set(square.get(), "Width", 20);
    Set(square.get(), "Height", 20);
    Set(square.get(), "StrokeThickness", 2);
    Set(square.get(), "Stroke", Theme("CheckBoxCheckBackgroundStrokeUnchecked"));
    mark->AddChild(square.get(), 0, 0);
    Ref<FontIcon> glyph(new FontIcon);
    Set(glyph.get(), "x:Name", CheckGlyphName());
    Set(glyph.get(), "FontFamily", CheckGlyphFontName());
    Set(glyph.get(), "FontSize", 20);
    Set(glyph.get(), "Glyph", UString(static_cast<wchar_t>(0xE001)));
    Set(glyph.get(), "Opacity", 0.0);
    Set(glyph.get(), "Foreground", Theme("CheckBoxCheckGlyphForegroundUnchecked"));
    mark->AddChild(glyph.get(), 0, 0);
    root->AddChild(mark.get(), 0, 0);

    Ref<ContentPresenter> presenter(new ContentPresenter);
    Set(presenter.get(), "x:Name", ContentPresenterName());
    presenter->SetTemplateBinding(UString("Padding"), UString("Margin"));
    for (const char* name :
        { "BorderThickness", "BorderBrush", "CornerRadius", "HorizontalContentAlignment", "VerticalContentAlignment" })
        presenter->SetTemplateBinding(UString(name), UString(name));
    Set(presenter.get(), "TextWrapping", GetTextWrappingType()->Find("Wrap"));
    root->AddChild(presenter.get(), 1, 0);

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Background"), Theme("CheckBoxBackgroundUnchecked"));
    style->AddSetter(UString("Foreground"), Theme("CheckBoxForegroundUnchecked"));
    style->AddSetter(UString("BorderBrush"), Theme("CheckBoxBorderBrushUnchecked"));
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(120.0)).get());
    style->AddSetter(UString("MinHeight"), Ref<Property>(new Property(32.0)).get());
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(8, 5, 0, 0)).get());
    style->AddSetter(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalAlignment"), GetVerticalAlignmentType()->Find("Center"));
    style->AddSetter(UString("HorizontalContentAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(UString("VerticalContentAlignment"), GetVerticalAlignmentType()->Find("Top"));
    style->AddSetter(UString("Template"), BuildTemplate().get());
    return style;
}

} // namespace

CheckBox::CheckBox(const N::PropertyType* type) : ToggleButton(type ? type : GetCheckBoxType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* CheckBox::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

bool CheckBox::ChangeVisualState(bool useTransitions)
{
    ButtonBase::ChangeVisualState(useTransitions);
    const bool checked = Property::ToBool(GetValue(IsCheckedName()));
    return VisualStateManager::GoToState(
        this, VisualStateNames::Get(checked ? VisualStateNames::Checked : VisualStateNames::Unchecked), useTransitions);
}

void CheckBox::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (N::Element* root = GetTemplateRoot()) {
        if (auto* visual = dynamic_cast<UIElement*>(root))
            visual->Render(gc, clip);
        return;
    }
    FrameworkElement::OnRender(gc, clip);
    if (!gc || !Property::ToBool(GetValue(IsCheckedName())))
        return;
    if (wxGraphicsFont* font = FontCache::GetFont(gc, ArialName(), FontCache::kBold, *wxBLACK, 12)) {
        gc->SetFont(*font);
        gc->DrawText(wxString(wxUniChar(0x2713)), 2.5, -2.0);
    }
}

N::PropertyType* GetCheckBoxType()
{
    static N::PropertyType* type = new CheckBoxTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetCheckBoxType(), true);
}
