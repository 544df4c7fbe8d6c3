#include "UI/Text/Controls/TextBox.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/Button.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Layout/Grid.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;
using TemplateValues::Set;
using TemplateValues::Theme;

namespace {

QS_NAME(TextName, "Text")
QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(PlaceholderName, "PlaceholderTextContentPresenter")
QS_NAME(DeleteButtonName, "DeleteButton")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(GlyphElementName, "GlyphElement")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(ContentElementName, "ContentElement")
QS_NAME(ContentName, "Content")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")

constexpr uint32_t kBackspace = 8;

class TextBoxTypeImpl : public ControlTypeImpl {
public:
    TextBoxTypeImpl() : ControlTypeImpl(UString("TextBox"), GetTextBoxBaseType()) { }
    Property* CreateInstance() const override { return new TextBox; }
};

template <class T> N::PropertyChangedCallback Callback(void (T::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetTextBoxType();
    const Property text("Text"), empty("");
    new N::PropertyDescriptor(type, "ContentProperty", &text);
    new N::PropertyDescriptor(type, "DefaultProperty", &text);
    new N::PropertyDescriptor(type, "IsKeyboardFocused", N::GetFalse(),
        new FrameworkPropertyMetadata(0, Callback(&TextBox::OnIsKeyboardFocusedChanged)));
    new N::PropertyDescriptor(type, "PlaceholderText", &empty);
    new N::PropertyDescriptor(type, "Text", &empty,
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure, Callback(&TextBox::OnTextChanged)));
}

bool RegisterClassHandlers()
{
    const N::PropertyType* type = GetTextBoxType();
    EventManager::RegisterClassHandler(
        type, &TextCompositionManager::TextInputEvent, ToRoutedEventHandler(&TextBox::OnClassTextInput));
    EventManager::RegisterClassHandler(type, &Keyboard::KeyDownEvent, ToRoutedEventHandler(&TextBox::OnClassKeyDown));
    return true;
}

Style* BuildDeleteButtonStyle()
{
    auto* style = new Style;
    style->SetValue(TargetTypeName(), GetButtonType());
    style->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    style->AddSetter(UString("Focusable"), N::GetFalse());

    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetButtonType());
    Ref<Grid> root(new Grid);
    Set(root.get(), "x:Name", "ButtonLayoutGrid");
    Ref<FontIcon> glyph(new FontIcon);
    Set(glyph.get(), "x:Name", "GlyphElement");
    Set(glyph.get(), "FontFamily", "Quilly-Icons-10");
    Set(glyph.get(), "Glyph", UString(static_cast<wchar_t>(0xE8BB)));
    Set(glyph.get(), "FontSize", 16);
    Set(glyph.get(), "Foreground", Theme("TextControlButtonForeground"));
    root->AddChild(glyph.get(), 0, 0);

    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    common->AddState(UString("Normal"));
    common->AddState(UString("PointerOver"))
        ->AddSetter(GlyphElementName(), ForegroundName(), Theme("TextControlButtonForegroundPointerOver"));
    VisualState* pressed = common->AddState(UString("Pressed"));
    pressed->AddSetter(UString("ButtonLayoutGrid"), UString("Background"), Theme("TextControlButtonBackgroundPressed"));
    pressed->AddSetter(GlyphElementName(), ForegroundName(), Theme("TextControlButtonForegroundPressed"));
    common->AddState(UString("Disabled"));
    groups->Add(common.get());
    root->SetValue(VisualStateGroupsName(), groups.get());

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    style->AddSetter(UString("Template"), tmpl.get());
    return style;
}

} // namespace

TextBox::TextBox(const N::PropertyType* type) : TextBoxBase(type ? type : GetTextBoxType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

TextBox::~TextBox()
{
    if (m_line)
        m_line->Release();
}

bool TextBox::HasKeyboardFocus() const { return Property::ToBool(GetValue(IsKeyboardFocusedName())); }

Size TextBox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const bool first = GetStateFlags() & kFlagNew;
    const Size desired = TextBoxBase::MeasureOverride(gc, available, incremental);
    if (first)
        UpdatePlaceholder(!HasKeyboardFocus());
    return desired;
}

void TextBox::OnApplyTemplate()
{
    TextBoxBase::OnApplyTemplate();
    UpdatePlaceholder(!HasKeyboardFocus());
    if (N::Element* content = GetTemplateChild(ContentElementName())) {
        if (!m_line) {
            m_line = new TextBlock;
            m_line->SetValue(VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Center"));
            // One line, cut by the box rather than wrapped or trimmed.
            m_line->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find("NoWrap"));
            m_line->SetValue(UString("TextTrimming"), GetTextTrimmingType()->Find("None"));
        }
        for (const UString* name : { &FontFamilyName(), &FontSizeName() })
            if (Property* value = GetValue(*name))
                m_line->SetValue(*name, value);
        m_line->SetValue(TextName(), GetValue(TextName()));
        content->SetValue(ContentName(), m_line);
    }
    if (GetTemplateChild(DeleteButtonName()))
        AddHandler(&ButtonBase::ClickEvent, ToRoutedEventHandler(&TextBox::OnDeleteButtonClick));
}

void TextBox::OnTextChanged(const N::PropertyChangeRecord* change)
{
    const UString text = Property::ToString(change ? change->newValue : nullptr);
    if (text == m_lastText)
        return;
    const bool emptinessChanged = text.IsEmpty() != m_lastText.IsEmpty();
    m_lastText = text;
    if (m_line)
        m_line->SetValue(TextName(), Ref<Property>(new Property(text)).get());
    if (emptinessChanged)
        UpdatePlaceholder(!HasKeyboardFocus());
    Ref<TextBox> keep = Ref<TextBox>::Share(this);
    RaiseEvent(new RoutedEventArgs(&TextChangedEvent));
}

void TextBox::OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change)
{
    UpdatePlaceholder(!Property::ToBool(change ? change->newValue : nullptr));
    UpdateVisualState(change);
}

void TextBox::UpdatePlaceholder(bool show)
{
    if (!GetTemplateRoot())
        return;
    N::Element* presenter = GetTemplateChild(PlaceholderName());
    if (!presenter)
        return;
    const char* state = !m_lastText.IsEmpty() ? "Hidden" : show ? "Visible" : "Hidden";
    presenter->SetValue(VisibilityName(), GetVisibilityType()->Find(state));
}

Style* TextBox::CreateDeleteButton()
{
    static Style* style = BuildDeleteButtonStyle();
    return style;
}

void TextBox::OnClassTextInput(N::Element*, RoutedEventArgs* args)
{
    auto* input = dynamic_cast<TextCompositionEventArgs*>(args);
    if (!input || input->IsHandled() || input->GetText().IsEmpty())
        return;
    const UString text = Property::ToString(GetValue(TextName())) + input->GetText();
    SetValue(TextName(), Ref<Property>(new Property(text)).get());
    input->SetHandled(true);
}

void TextBox::OnClassKeyDown(N::Element*, RoutedEventArgs* args)
{
    auto* key = dynamic_cast<KeyEventArgs*>(args);
    if (!key || key->IsHandled() || key->GetKeyCode() != kBackspace)
        return;
    const std::wstring text = Property::ToString(GetValue(TextName())).ToWxString().ToStdWstring();
    if (!text.empty())
        SetValue(TextName(), Ref<Property>(new Property(UString(text.substr(0, text.size() - 1).c_str()))).get());
    key->SetHandled(true);
}

void TextBox::OnDeleteButtonClick(N::Element*, RoutedEventArgs* args)
{
    SetValue(TextName(), Ref<Property>(new Property("")).get());
    args->SetHandled(true);
}

N::PropertyType* GetTextBoxType()
{
    static N::PropertyType* type = new TextBoxTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTextBoxType(), GetTextBoxHooks().createDeleteButton = &TextBox::CreateDeleteButton,
    RegisterClassHandlers());
}
