#include "UI/Controls/TextBoxes/SearchBox.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/Button.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Controls/TextBoxes/TextBoxBase.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

QS_NAME(QueryTextName, "QueryText")
QS_NAME(PlaceholderTextName, "PlaceholderText")
QS_NAME(TextName, "Text")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(SearchTextBoxName, "SearchTextBox")

class SearchBoxTypeImpl : public ControlTypeImpl {
public:
    SearchBoxTypeImpl() : ControlTypeImpl(UString("SearchBox"), GetControlType()) { }
    Property* CreateInstance() const override { return new SearchBox; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetSearchBoxType();
    const Property query("QueryText"), empty("");
    new N::PropertyDescriptor(type, "ContentProperty", &query);
    new N::PropertyDescriptor(type, "DefaultProperty", &query);
    new N::PropertyDescriptor(type, "IsKeyboardFocused", N::GetFalse(),
        new FrameworkPropertyMetadata(
            0, static_cast<N::PropertyChangedCallback>(&SearchBox::OnIsKeyboardFocusedChanged)));
    new N::PropertyDescriptor(type, "PlaceholderText", &empty);
    new N::PropertyDescriptor(type, "QueryText", &empty);
}

bool RegisterClassHandlers()
{
    EventManager::RegisterClassHandler(
        GetSearchBoxType(), &TextBoxBase::TextChangedEvent, ToRoutedEventHandler(&SearchBox::OnTextChanged));
    return true;
}

const Property* Hidden() { return ScrollBarVisibility::Get("Hidden"); }
const Property* Collapsed() { return GetVisibilityType()->Find("Collapsed"); }

Ref<N::Element> MakeByName(const char* type)
{
    return Ref<N::Element>(dynamic_cast<N::Element*>(N::PropertyType::CreateByName(UString(type))));
}

Ref<N::Collection> NewGroups()
{
    return Ref<N::Collection>(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
}

Ref<ControlTemplate> BuildTextBoxTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    if (const N::PropertyType* textBox = N::PropertyType::FindType(UString("TextBox")))
        tmpl->SetValue(TargetTypeName(), textBox);
    Ref<Grid> root(new Grid);
    root->AddColumnDefinition(GridLength::GetStar());
    root->AddColumnDefinition(GridLength::GetAuto());

    Ref<ScrollViewer> content(new ScrollViewer);
    Set(content.get(), "x:Name", "ContentElement");
    content->SetTemplateBinding(UString("BorderThickness"), UString("Margin"));
    content->SetTemplateBinding(UString("Padding"), UString("Padding"));
    content->SetTemplateBinding(UString("HorizontalScrollBarVisibility"), UString("HorizontalScrollBarVisibility"));
    content->SetTemplateBinding(UString("VerticalScrollBarVisibility"), UString("VerticalScrollBarVisibility"));
    root->AddChild(content.get(), 0, 0);

    Ref<ContentPresenter> placeholder(new ContentPresenter);
    Set(placeholder.get(), "x:Name", "PlaceholderTextContentPresenter");
    Set(placeholder.get(), "Foreground", Theme("SearchBoxPlaceholderForeground"));
    Set(placeholder.get(), "Visibility", Collapsed());
    placeholder->SetTemplateBinding(UString("BorderThickness"), UString("Margin"));
    placeholder->SetTemplateBinding(UString("Padding"), UString("Padding"));
    placeholder->SetTemplateBinding(PlaceholderTextName(), UString("Content"));
    root->AddChild(placeholder.get(), 0, 0);

    Ref<Button> remove(new Button);
    Set(remove.get(), "x:Name", "DeleteButton");
    Set(remove.get(), "MinWidth", 28);
    Set(remove.get(), "VerticalAlignment", GetVerticalAlignmentType()->Find("Stretch"));
    Set(remove.get(), "Visibility", Collapsed());
    if (auto create = GetTextBoxHooks().createDeleteButton)
        remove->SetValue(UString("Style"), create());
    root->AddChild(remove.get(), 1, 0);

    Ref<N::Collection> groups = NewGroups();
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    common->AddState(UString("Disabled"));
    common->AddState(UString("Normal"));
    common->AddState(UString("PointerOver"));
    common->AddState(UString("Focused"))
        ->AddSetter(UString("PlaceholderTextContentPresenter"), UString("Visibility"), Collapsed());
    groups->Add(common.get());
    Ref<VisualStateGroup> buttons(new VisualStateGroup(UString("ButtonStates")));
    buttons->AddState(UString("ButtonVisible"))
        ->AddSetter(UString("DeleteButton"), UString("Visibility"), GetVisibilityType()->Find("Visible"));
    buttons->AddState(UString("ButtonCollapsed"));
    groups->Add(buttons.get());
    root->SetValue(VisualStateGroupsName(), groups.get());

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildTextBoxStyle()
{
    auto* style = new Style;
    // The whole look of the inner box: the text box's own default style stays out.
    style->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(64.0)).get());
    style->AddSetter(UString("MinHeight"), Ref<Property>(new Property(25.0)).get());
    style->AddSetter(UString("HorizontalScrollBarVisibility"), Hidden());
    style->AddSetter(UString("VerticalScrollBarVisibility"), Hidden());
    style->AddSetter(UString("Template"), BuildTextBoxTemplate().get());
    return style;
}

Ref<ControlTemplate> BuildTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetSearchBoxType());

    Ref<Grid> root(new Grid);
    Set(root.get(), "x:Name", "SearchBoxGrid");
    Ref<Border> border(new Border);
    Set(border.get(), "x:Name", "SearchBoxBorder");
    for (const char* name : { "Background", "BorderThickness", "BorderBrush", "CornerRadius" })
        border->SetTemplateBinding(UString(name), UString(name));
    root->AddChild(border.get(), 0, 0);

    Ref<Grid> inner(new Grid);
    inner->AddColumnDefinition(GridLength::GetAuto());
    inner->AddColumnDefinition(GridLength::GetStar());
    border->SetChild(inner.get());

    if (Ref<N::Element> box = MakeByName("TextBox")) {
        auto* text = dynamic_cast<FrameworkElement*>(box.get());
        Set(box.get(), "x:Name", "SearchTextBox");
        Set(box.get(), "BorderThickness", Ref<Thickness>(new Thickness(0)).get());
        Set(box.get(), "Background", Ref<SolidColorBrush>(new SolidColorBrush(0, 0, 0, 0)).get());
        Set(box.get(), "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Stretch"));
        if (text) {
            text->SetTemplateBinding(UString("Padding"), UString("Padding"));
            text->SetTemplateBinding(PlaceholderTextName(), PlaceholderTextName());
            text->SetValue(UString("Style"), SearchBox::GetTextBoxStyle());
            inner->AddChild(text, 1, 0);
        }
    }

    Ref<FontIcon> glyph(new FontIcon);
    Set(glyph.get(), "Margin", Ref<Thickness>(new Thickness(10, 0, 0, 0)).get());
    Set(glyph.get(), "FontFamily", "Quilly-Icons-10");
    Set(glyph.get(), "Glyph", UString(static_cast<wchar_t>(0xE62B)));
    Set(glyph.get(), "FontSize", 12);
    Set(glyph.get(), "Foreground", Theme("SystemControlForegroundBaseMediumBrush"));
    inner->AddChild(glyph.get(), 0, 0);

    Ref<N::Collection> groups = NewGroups();
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    common->AddState(UString("Disabled"));
    common->AddState(UString("Normal"));
    common->AddState(UString("PointerOver"))
        ->AddSetter(UString("SearchBoxBorder"), UString("BorderBrush"), Theme("TextControlBorderBrushPointerOver"));
    VisualState* focused = common->AddState(UString("Focused"));
    focused->AddSetter(UString("SearchBoxBorder"), UString("BorderBrush"), Theme("TextControlBorderBrushFocused"));
    focused->AddSetter(UString("SearchBoxBorder"), UString("Background"), Theme("TextControlBackgroundFocused"));
    groups->Add(common.get());
    root->SetValue(VisualStateGroupsName(), groups.get());

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Background"), Theme("SearchBoxBackgroundBrush"));
    // The text box's own text colour: "SearchBoxForegroundBrush" is the chrome's light grey
    // (its dark grey in the dark theme), the colour of the box's own background, which left the
    // typed text unreadable.
    style->AddSetter(UString("Foreground"), Theme("TextControlForeground"));
    style->AddSetter(UString("BorderBrush"), Theme("TextControlBorderBrush"));
    style->AddSetter(UString("BorderThickness"), Ref<Thickness>(new Thickness(1)).get());
    style->AddSetter(UString("CornerRadius"), Ref<CornerRadius>(new CornerRadius(4)).get());
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(100.0)).get());
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(8, 2)).get());
    style->AddSetter(UString("HorizontalScrollBarVisibility"), Hidden());
    style->AddSetter(UString("VerticalScrollBarVisibility"), Hidden());
    style->AddSetter(UString("Template"), BuildTemplate().get());
    return style;
}

} // namespace

const RoutedEvent SearchBox::QueryTextChangedEvent
    = EventManager::RegisterRoutedEvent(UString("QueryTextChanged"), RoutingStrategy::Bubble(), GetSearchBoxType());

SearchBox::SearchBox(const N::PropertyType* type) : Control(type ? type : GetSearchBoxType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* SearchBox::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

Style* SearchBox::GetTextBoxStyle()
{
    static Style* style = BuildTextBoxStyle();
    return style;
}

Size SearchBox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    return Control::MeasureOverride(gc, available, incremental);
}

void SearchBox::OnApplyTemplate()
{
    m_searchTextBox = dynamic_cast<UIElement*>(GetTemplateChild(SearchTextBoxName()));
    if (m_searchTextBox) {
        m_searchTextBox->SetValue(PlaceholderTextName(), GetValue(PlaceholderTextName()));
        m_searchTextBox->SetValue(TextName(), GetValue(QueryTextName()));
    }
    Control::OnApplyTemplate();
}

// The text box that raised the event is its source; the sender of a class handler is the
// element on the route, the search box.
void SearchBox::OnTextChanged(N::Element* sender, RoutedEventArgs* args)
{
    N::Element* box = args && args->GetSource() ? args->GetSource() : sender;
    if (box && box != this)
        SetValue(QueryTextName(), box->GetValue(TextName()));
    RaiseEvent(new RoutedEventArgs(&QueryTextChangedEvent));
}

void SearchBox::OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change)
{
    if (change && Property::ToBool(change->newValue) && m_searchTextBox)
        m_searchTextBox->Focus();
}

N::PropertyType* GetSearchBoxType()
{
    static N::PropertyType* type = new SearchBoxTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSearchBoxType(), RegisterClassHandlers());
}
