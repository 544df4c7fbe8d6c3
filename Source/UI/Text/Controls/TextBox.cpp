/*
 * Sets up the text box type with its shared style and template, and switches each box between
 * resting and editing. While m_editor is null, m_line carries the text itself; while it is set,
 * m_line presents m_container. Edits go from the container through OnContainerChanged into "Text"
 * and on to OnTextChanged; a "Text" set from outside goes the reverse way into the container.
 * m_lastText and a comparison with the container's text stop that circle. Type and class handlers
 * are registered at static initialisation, the properties on the first construction.
 */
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
#include "ObjectModel/Values/Geometry.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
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

// These accessors return a lasting UString, so OnApplyTemplate and BeginEditing can take the
// address of FontFamilyName(). The part names must match the "x:Name" strings in BuildTemplate: if
// "ContentElement" differed in one place, the box would get no text line and could not start
// editing.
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
QS_NAME(HeaderName, "Header")
QS_NAME(HeaderPresenterName, "HeaderContentPresenter")
QS_NAME(SpellCheckName, "SpellCheck.IsEnabled")

class TextBoxTypeImpl : public ControlTypeImpl {
public:
    TextBoxTypeImpl() : ControlTypeImpl(UString("TextBox"), GetTextBoxBaseType()) { }
    Property* CreateInstance() const override { return new TextBox; }
};

// Casts a pointer to a member of T to one of the callback's base class. Calling the result is
// defined only on an object that really is a T, so pass it only to descriptors of T's own type.
template <class T> N::PropertyChangedCallback Callback(void (T::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

// Constructing a descriptor is what declares the property on the type, so the results of new are
// not kept. The static in the constructor makes this run once per process.
void DeclareProperties()
{
    N::PropertyType* type = GetTextBoxType();
    const Property text("Text"), empty(""), arial("Arial"), twelve(12.0);
    const Thickness five(5.0);
    new N::PropertyDescriptor(type, "ContentProperty", &text);
    new N::PropertyDescriptor(type, "DefaultProperty", &text);
    // The default is the null object, not a null pointer; OnApplyTemplate tests for both before it
    // shows the header.
    new N::PropertyDescriptor(type, "Header", N::GetNull());
    new N::PropertyDescriptor(type, "FontFamily", &arial);
    new N::PropertyDescriptor(type, "FontSize", &twelve);
    new N::PropertyDescriptor(type, "FontWeight", GetFontWeightType()->Find("Normal"));
    new N::PropertyDescriptor(type, "FontStyle", GetFontStyleType()->Find("Normal"));
    new N::PropertyDescriptor(type, "IsKeyboardFocused", N::GetFalse(),
        new FrameworkPropertyMetadata(0, Callback(&TextBox::OnIsKeyboardFocusedChanged)));
    new N::PropertyDescriptor(type, "IsReadOnly", N::GetFalse(),
        new FrameworkPropertyMetadata(0, Callback(&TextBox::OnIsReadOnlyChanged)));
    new N::PropertyDescriptor(
        type, "Padding", &five, new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure));
    new N::PropertyDescriptor(type, "PlaceholderText", &empty);
    // Both directions of the text meet in this callback: an edit copied in by OnContainerChanged
    // and a value set from outside.
    new N::PropertyDescriptor(type, "Text", &empty,
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure, Callback(&TextBox::OnTextChanged)));
    new N::PropertyDescriptor(
        type, "KeyboardNavigation.TabNavigation", KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
}

bool RegisterClassHandlers()
{
    // The handlers are given by position: down, up, move, query cursor, text input. They share one
    // signature, so two swapped by mistake would still compile.
    TextEditor::RegisterClassHandlers(GetTextBoxType(),
        { ToRoutedEventHandler(&TextBox::OnEditorMouseDown), ToRoutedEventHandler(&TextBox::OnEditorMouseUp),
            ToRoutedEventHandler(&TextBox::OnEditorMouseMove), ToRoutedEventHandler(&TextBox::OnEditorQueryCursor),
            ToRoutedEventHandler(&TextBox::OnEditorTextInput) });
    return true;
}

const Property* Collapsed() { return GetVisibilityType()->Find("Collapsed"); }
const Property* HiddenBars() { return ScrollBarVisibility::Get("Hidden"); }

// AddChild takes the column before the row: (0, 0) is the header's cell, (0, 1) the cell below it.
// The parts in row 1 overlap and are added from back to front (border, text, placeholder, button),
// so the order of the AddChild calls matters.
Ref<ControlTemplate> BuildTemplate()
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetTextBoxType());
    Ref<Grid> root(new Grid);
    root->AddColumnDefinition(GridLength::GetStar());
    root->AddColumnDefinition(GridLength::GetAuto());
    root->AddRowDefinition(GridLength::GetAuto());
    root->AddRowDefinition(GridLength::GetStar());

    Ref<Border> border(new Border);
    Set(border.get(), "x:Name", "BorderElement");
    // Spans both columns so that the frame also encloses the delete button in the second one.
    Set(border.get(), "Grid.ColumnSpan", 2);
    for (const char* name : { "Background", "BorderThickness", "BorderBrush", "CornerRadius" })
        border->SetTemplateBinding(UString(name), UString(name));
    root->AddChild(border.get(), 0, 1);

    Ref<ContentPresenter> header(new ContentPresenter);
    Set(header.get(), "x:Name", "HeaderContentPresenter");
    Set(header.get(), "Grid.ColumnSpan", 2);
    Set(header.get(), "Foreground", Theme("TextControlHeaderForeground"));
    Set(header.get(), "Margin", Ref<Thickness>(new Thickness(0, 0, 0, 8)).get());
    // OnApplyTemplate sets the visibility from "Header". A box without a header leaves this
    // collapsed, and the Auto row then takes no height.
    Set(header.get(), "Visibility", Collapsed());
    header->SetTemplateBinding(HeaderName(), ContentName());
    header->SetTemplateBinding(UString("HeaderTemplate"), UString("ContentTemplate"));
    root->AddChild(header.get(), 0, 0);

    Ref<ScrollViewer> content(new ScrollViewer);
    Set(content.get(), "x:Name", "ContentElement");
    // A template binding names the box's property first and the part's second. Here the frame's
    // thickness becomes the text area's margin: with the default thickness of 1 the text area
    // starts 1 unit inside the frame, and a thicker frame pushes it further in.
    content->SetTemplateBinding(UString("BorderThickness"), UString("Margin"));
    content->SetTemplateBinding(UString("Padding"), UString("Padding"));
    content->SetTemplateBinding(UString("HorizontalScrollBarVisibility"), UString("HorizontalScrollBarVisibility"));
    content->SetTemplateBinding(UString("VerticalScrollBarVisibility"), UString("VerticalScrollBarVisibility"));
    root->AddChild(content.get(), 0, 1);

    Ref<ContentPresenter> placeholder(new ContentPresenter);
    Set(placeholder.get(), "x:Name", "PlaceholderTextContentPresenter");
    Set(placeholder.get(), "Grid.ColumnSpan", 2);
    Set(placeholder.get(), "Foreground", Theme("TextControlPlaceholderForeground"));
    Set(placeholder.get(), "Visibility", Collapsed());
    placeholder->SetTemplateBinding(UString("BorderThickness"), UString("Margin"));
    placeholder->SetTemplateBinding(UString("Padding"), UString("Padding"));
    placeholder->SetTemplateBinding(UString("PlaceholderText"), ContentName());
    root->AddChild(placeholder.get(), 0, 1);

    Ref<Button> remove(new Button);
    Set(remove.get(), "x:Name", "DeleteButton");
    Set(remove.get(), "MinWidth", 34);
    Set(remove.get(), "VerticalAlignment", GetVerticalAlignmentType()->Find("Stretch"));
    Set(remove.get(), "Visibility", Collapsed());
    remove->SetValue(UString("Style"), TextBox::CreateDeleteButton());
    // Column 2 of two: the grid clamps it into the last column.
    root->AddChild(remove.get(), 2, 1);

    // The cast gives null unless this name is registered as a Collection type, so that
    // registration must precede the building of the first style.
    Ref<N::Collection> groups(dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(VisualStateGroupsName())));
    Ref<VisualStateGroup> common(new VisualStateGroup(UString("CommonStates")));
    // "Disabled" and "Normal" carry no setters: in them the parts keep the values from the style
    // and the template.
    common->AddState(UString("Disabled"));
    common->AddState(UString("Normal"));
    common->AddState(UString("PointerOver"))
        ->AddSetter(UString("BorderElement"), UString("BorderBrush"), Theme("TextControlBorderBrushPointerOver"));
    // Setters address their parts by "x:Name", so renaming a part above means renaming it here
    // too.
    VisualState* focused = common->AddState(UString("Focused"));
    focused->AddSetter(UString("BorderElement"), UString("BorderBrush"), Theme("TextControlBorderBrushFocused"));
    focused->AddSetter(UString("BorderElement"), UString("Background"), Theme("TextControlBackgroundFocused"));
    focused->AddSetter(PlaceholderName(), VisibilityName(), Collapsed());
    groups->Add(common.get());
    root->SetValue(VisualStateGroupsName(), groups.get());

    tmpl->SetValue(VisualTreeRootNodeName(), root.get());
    return tmpl;
}

// The Ref temporaries give up their counts at the end of each statement, so no setter value may be
// used here after its own line. Building the template also builds the delete button's style,
// through CreateDeleteButton.
Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->SetValue(TargetTypeName(), GetTextBoxType());
    style->AddSetter(UString("Background"), Theme("TextControlBackground"));
    style->AddSetter(UString("Foreground"), Theme("TextControlForeground"));
    style->AddSetter(UString("BorderBrush"), Theme("TextControlBorderBrush"));
    style->AddSetter(UString("BorderThickness"), Ref<Thickness>(new Thickness(1)).get());
    style->AddSetter(UString("CornerRadius"), Ref<CornerRadius>(new CornerRadius(4)).get());
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(64.0)).get());
    style->AddSetter(UString("MinHeight"), Ref<Property>(new Property(32.0)).get());
    style->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(8, 3, 4, 5)).get());
    style->AddSetter(UString("HorizontalScrollBarVisibility"), HiddenBars());
    style->AddSetter(UString("VerticalScrollBarVisibility"), HiddenBars());
    style->AddSetter(UString("Template"), BuildTemplate().get());
    return style;
}

Style* BuildDeleteButtonStyle()
{
    auto* style = new Style;
    style->SetValue(TargetTypeName(), GetButtonType());
    style->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    // A click must leave the keyboard focus in the box. If the button took it, EndEditing would
    // drop the editor before OnDeleteButtonClick ran, and the clearing could no longer be undone.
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

// A null type means a plain text box; a derived class passes its own type.
TextBox::TextBox(const N::PropertyType* type) : TextBoxBase(type ? type : GetTextBoxType())
{
    // Runs before the style is built, whose setters and bindings name properties declared here.
    // DeclareProperties must not construct a TextBox: entering the initialisation of a function
    // static again from within itself is undefined.
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(CreateDefaultStyle());
}

// The editor keeps only a plain pointer to this box, so its bindings have to go while the box
// still exists. Unlike EndEditing, nothing is written back to "Text" here.
TextBox::~TextBox()
{
    if (m_editor) {
        m_editor->UnregisterCommandBindings();
        m_editor->Release();
    }
    if (m_container) {
        m_container->Changed.Remove(N::EventHandler(this));
        m_container->Release();
    }
    if (m_line)
        m_line->Release();
}

bool TextBox::HasKeyboardFocus() const { return Property::ToBool(GetValue(IsKeyboardFocusedName())); }

UString TextBox::GetTrimmedText() const
{
    const std::string text = Property::ToString(GetValue(TextName())).c_str();
    const char* blanks = " \t\r\n\v\f";
    // With "  ab c " the first non-blank is at 2 and the last at 5, so 5 - 2 + 1 = 4 characters
    // remain: "ab c". Empty or all-blank text has no such position and must return before the
    // subtraction.
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return UString();
    return UString(text.substr(first, text.find_last_not_of(blanks) - first + 1).c_str());
}

Size TextBox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    // Read before the base call, so that it tells the state on entry whatever the base does to the
    // flags.
    const bool first = GetStateFlags() & kFlagNew;
    const Size desired = TextBoxBase::MeasureOverride(gc, available, incremental);
    if (first)
        UpdatePlaceholder(!HasKeyboardFocus());
    return desired;
}

// May run again when another template is applied: m_line is created once and then moved into the
// new content part, while the font values are copied anew on each run. A missing part only skips
// its own step.
void TextBox::OnApplyTemplate()
{
    TextBoxBase::OnApplyTemplate();
    if (N::Element* header = GetTemplateChild(HeaderPresenterName())) {
        const Property* value = GetValue(HeaderName());
        const bool shown = value && !N::IsSameObject(value, N::GetNull());
        header->SetValue(VisibilityName(), GetVisibilityType()->Find(shown ? "Visible" : "Collapsed"));
    }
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
        // During editing the line presents the container, so its own "Text" is left alone.
        if (!m_editor)
            m_line->SetValue(TextName(), GetValue(TextName()));
        content->SetValue(ContentName(), m_line);
    }
    // The handler is added to the box, not to the button, and relies on "Click" travelling up from
    // the part.
    if (GetTemplateChild(DeleteButtonName()))
        AddHandler(&ButtonBase::ClickEvent, ToRoutedEventHandler(&TextBox::OnDeleteButtonClick));
}

// Typing "a" into an empty box arrives here from OnContainerChanged: the container already holds
// "a", so it isn't refilled; the placeholder is updated and "TextChanged" raised. Setting "b" from
// outside during editing differs from the container's text and does refill it.
void TextBox::OnTextChanged(const N::PropertyChangeRecord* change)
{
    const UString text = Property::ToString(change ? change->newValue : nullptr);
    if (text == m_lastText)
        return;
    const bool emptinessChanged = text.IsEmpty() != m_lastText.IsEmpty();
    // Stored before anything below can call back in: a nested call with the same text then returns
    // at the test above. UpdatePlaceholder reads this copy too.
    m_lastText = text;
    // While editing, the line presents the container; at rest it shows "Text".
    if (m_line && !m_editor)
        m_line->SetValue(TextName(), Ref<Property>(new Property(text)).get());
    // A "Text" set from outside while editing replaces what the editor holds (else the editor's
    // own text would be written back over it when the focus goes), the caret at its end.
    if (m_editor && m_container && text != m_container->GetText()) {
        TextPointer* start = m_container->SetText(text);
        if (m_line)
            m_line->SetContentPointer(start);
        Ref<TextPointer> end
            = start ? start->GetPositionAtOffset(TextPointer::kEnd, LogicalDirection::Forward) : Ref<TextPointer>();
        m_editor->GetSelection()->Select(end.get(), end.get());
    }
    if (emptinessChanged)
        UpdatePlaceholder(!HasKeyboardFocus());
    // A "TextChanged" handler may drop the last outside reference to the box; this one keeps it
    // alive until the event is done.
    Ref<TextBox> keep = Ref<TextBox>::Share(this);
    RaiseEvent(new RoutedEventArgs(&TextChangedEvent));
}

// The tests of m_editor make a repeated notification harmless: a second "focused" starts no second
// editor, and a second "unfocused" has nothing to end.
void TextBox::OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change)
{
    const bool focused = Property::ToBool(change ? change->newValue : nullptr);
    if (focused && !m_editor) {
        // Without the part that presents the text there is no editing, nor the control's own
        // focus handling.
        if (!GetTemplateChild(ContentElementName()))
            return;
        BeginEditing();
    } else if (!focused && m_editor) {
        EndEditing();
    }
    UpdatePlaceholder(!focused);
    UpdateVisualState(change);
}

// Builds the editing state from the outside in: container, its presentation by m_line, editor,
// selection, bindings, notification. If it returns early, m_editor stays null and the box goes on
// as at rest.
void TextBox::BeginEditing()
{
    N::Element* content = GetTemplateChild(ContentElementName());
    // The content part must still hold this very line; if its "Content" was replaced, an editor
    // would work on text that isn't displayed.
    if (!m_line || !content || content->GetValue(ContentName()) != m_line)
        return;
    m_container = new TextContainer;
    TextPointer* start = m_container->SetText(Property::ToString(GetValue(TextName())));
    m_line->SetContentPointer(start);
    // The container's paragraph is what the line now shows, so the box's font is set on it as well
    // as on the line.
    if (N::Element* paragraph = start ? start->GetElement() : nullptr)
        for (const UString* name : { &FontSizeName(), &FontFamilyName() })
            if (Property* value = GetValue(*name))
                paragraph->SetValue(*name, value);
    m_line->SetValue(SpellCheckName(), GetValue(SpellCheckName()));
    m_editor = new TextEditor(m_container, m_line);
    Ref<TextPointer> end = start ? start->GetPositionAtOffset(TextPointer::kEnd, LogicalDirection::Forward) : Ref<TextPointer>();
    // Gaining the focus selects the whole text, with the active end after the last character.
    m_editor->GetSelection()->Select(start, end.get());
    m_editor->RegisterCommandBindings(this);
    // Subscribed last, so filling the container above isn't reported back as an edit.
    m_container->Changed.Add(N::EventHandler(this, &TextBox::OnContainerChanged));
}

// Takes the state down in an order that matters: the line lets go of the container and the text is
// read while the editor still exists, then the notification and bindings go, and only then the
// objects. Call it only with m_editor and m_container set.
void TextBox::EndEditing()
{
    Ref<TextBox> keep = Ref<TextBox>::Share(this);
    if (m_line)
        m_line->SetContentPointer(nullptr);
    const UString text = m_editor->GetText();
    m_container->Changed.Remove(N::EventHandler(this));
    m_editor->UnregisterCommandBindings();
    // Each Ref takes over the count its member held, without adding one. The member is cleared
    // before the release, so code called during the teardown sees a box at rest; the editor goes
    // first, as its destructor still works on the container.
    N::Ref<TextEditor> editor(m_editor);
    m_editor = nullptr;
    editor = N::Ref<TextEditor>();
    N::Ref<TextContainer> container(m_container);
    m_container = nullptr;
    // The line gets the text directly because "Text" usually equals it already after the last
    // edit, and OnTextChanged would then return without touching the line.
    const Ref<Property> value(new Property(text));
    if (m_line)
        m_line->SetValue(TextName(), value.get());
    SetValue(TextName(), value.get());
    SetFlag(this, kFlagMeasureInvalid, true);
    UpdatePlaceholder(true);
}

// Read-only changes which commands are bound, not whether an editor exists: a focused read-only
// box can still select and copy.
void TextBox::OnIsReadOnlyChanged(const N::PropertyChangeRecord* change)
{
    if (m_editor)
        m_editor->UpdateReadOnly();
    UpdateVisualState(change);
}

void TextBox::OnContainerChanged(N::Element*, N::Property*)
{
    if (!m_container)
        return;
    // SetValue leads to OnTextChanged and so to "TextChanged" handlers, which may release the box.
    Ref<TextBox> keep = Ref<TextBox>::Share(this);
    SetValue(TextName(), Ref<Property>(new Property(m_container->GetText())).get());
}

void TextBox::UpdatePlaceholder(bool show)
{
    if (!GetTemplateRoot())
        return;
    N::Element* presenter = GetTemplateChild(PlaceholderName());
    if (!presenter)
        return;
    // Text hides the placeholder whatever show says; an empty box shows it for true and hides it
    // for false. The test uses m_lastText, so a caller that changes the text must update that copy
    // first.
    const char* state = !m_lastText.IsEmpty() ? "Hidden" : show ? "Visible" : "Hidden";
    presenter->SetValue(VisibilityName(), GetVisibilityType()->Find(state));
}

// One style serves all the boxes and is kept for the life of the process, so a change to the
// returned object reaches each box that uses it.
Style* TextBox::CreateDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

Style* TextBox::CreateDeleteButton()
{
    static Style* style = BuildDeleteButtonStyle();
    return style;
}

// With an editor the clearing goes through the selection and enters the undo history, and "Text"
// follows by way of OnContainerChanged. At rest there is no history, so "Text" is set directly.
void TextBox::OnDeleteButtonClick(N::Element*, RoutedEventArgs* args)
{
    if (m_editor)
        m_editor->Clear();
    else
        SetValue(TextName(), Ref<Property>(new Property("")).get());
    args->SetHandled(true);
}

// These five forward to the editor's static handlers with the box itself as the element, since
// that is where the editor instance is stored.
void TextBox::OnEditorMouseDown(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseDown(this, args); }
void TextBox::OnEditorMouseUp(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseUp(this, args); }
void TextBox::OnEditorMouseMove(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseMove(this, args); }
void TextBox::OnEditorQueryCursor(N::Element*, RoutedEventArgs* args) { TextEditor::OnQueryCursor(this, args); }
void TextBox::OnEditorTextInput(N::Element*, RoutedEventArgs* args) { TextEditor::OnTextInput(this, args); }

// Built on the first call, so it also works when another file's static initialiser asks for the
// type first.
N::PropertyType* GetTextBoxType()
{
    static N::PropertyType* type = new TextBoxTypeImpl;
    return type;
}

namespace {
// The comma operator fixes the order: first the type, then the hook for the delete button's style,
// then the class handlers, whose result initialises the constant.
const bool s_registered = (GetTextBoxType(), GetTextBoxHooks().createDeleteButton = &TextBox::CreateDeleteButton,
    RegisterClassHandlers());
}
