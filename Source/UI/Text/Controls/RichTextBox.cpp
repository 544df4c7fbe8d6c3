/*
 * Sets up the rich text box's type, properties and input routing, and keeps its children in step
 * with its document. The type and the class handlers are made while the program loads; the
 * properties wait for the first box. SetDocument and Clear both empty the children before they
 * touch the document those children show. A new box gets a stack around its children when it is
 * measured, and input goes straight on to TextEditor with the box as an argument.
 */
#include "UI/Text/Controls/RichTextBox.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/StackPanel.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(ChildrenName, "Children")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")

class RichTextBoxTypeImpl : public ControlTypeImpl {
public:
    RichTextBoxTypeImpl() : ControlTypeImpl(UString("RichTextBox"), GetTextBoxBaseType()) { }
    Property* CreateInstance() const override { return new RichTextBox; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetRichTextBoxType();
    const Property empty("");
    new N::PropertyDescriptor(type, "IsFocused", N::GetFalse(),
        new FrameworkPropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&Control::OnIsFocusedChanged)));
    new N::PropertyDescriptor(type, "IsReadOnly", N::GetFalse());
    // The callback is a member of RichTextBox cast to the general callback type, so it may only
    // run on a box of this class. Declaring it on this type ensures that.
    new N::PropertyDescriptor(type, "Text", &empty,
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&RichTextBox::OnTextChanged)));
    new N::PropertyDescriptor(
        type, "KeyboardNavigation.TabNavigation", KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
}

bool RegisterClassHandlers()
{
    // The handlers carry no event names, so their order in the braces matters: down, up, move,
    // query cursor, text input.
    TextEditor::RegisterClassHandlers(GetRichTextBoxType(),
        { ToRoutedEventHandler(&RichTextBox::OnEditorMouseDown), ToRoutedEventHandler(&RichTextBox::OnEditorMouseUp),
            ToRoutedEventHandler(&RichTextBox::OnEditorMouseMove),
            ToRoutedEventHandler(&RichTextBox::OnEditorQueryCursor),
            ToRoutedEventHandler(&RichTextBox::OnEditorTextInput) });
    return true;
}

// Takes the new reference before giving up the old one, so storing the pointer already held cannot
// destroy the object in between. Either side may be null; a null value just empties the slot.
template <class T> void Hold(T*& slot, T* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

RichTextBox::RichTextBox(const N::PropertyType* type) : TextBoxBase(type ? type : GetRichTextBoxType())
{
    // The comma expression declares the properties when the first box is constructed, and the
    // static keeps later boxes from declaring them again.
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

RichTextBox::~RichTextBox()
{
    Hold<TextContainer>(m_container, nullptr);
    Hold<FlowDocument>(m_document, nullptr);
}

void RichTextBox::EmptyChildren()
{
    if (N::Collection* children = GetChildren(false))
        children->Clear();
}

void RichTextBox::SetDocument(FlowDocument* document)
{
    if (document == m_document)
        return;
    // Emptying the children or releasing the old document may drop the last outside reference to
    // this box; keep holds it until both members are written.
    Ref<RichTextBox> keep = Ref<RichTextBox>::Share(this);
    // The children show the old document's paragraphs: they go before it does.
    EmptyChildren();
    Hold(m_document, document);
    Hold(m_container, document ? document->GetTextContainer() : nullptr);
}

bool RichTextBox::Clear()
{
    if (!m_document)
        return false;
    // Only contents go: the document and its container stay held, so the box can be filled again
    // through them.
    EmptyChildren();
    if (N::Collection* blocks = m_document->GetChildren(false))
        blocks->Clear();
    if (m_container)
        m_container->Reset();
    return true;
}

TextSelection* RichTextBox::GetSelection() const { return m_container ? m_container->GetSelection() : nullptr; }

void RichTextBox::OnTextChanged(const N::PropertyChangeRecord* change)
{
    const UString text = Property::ToString(change ? change->newValue : nullptr);
    if (text == m_text)
        return;
    m_text = text;
    SetFlag(this, kFlagMeasureInvalid, true);
}

Size RichTextBox::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    // The root has to be in place before the base class measures. The flag limits this to a new
    // box, so later measures keep the same stack.
    if (GetStateFlags() & kFlagNew) {
        // The stack lays out the box's own collection: what the owner adds to the box's
        // "Children" is a row of the stack at once.
        Ref<StackPanel> stack(new StackPanel);
        stack->SetValue(HorizontalAlignmentName(), GetHorizontalAlignmentType()->Find("Stretch"));
        stack->SetValue(VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Stretch"));
        stack->SetValue(ChildrenName(), GetChildren(true));
        SetTemplateRoot(stack.Detach());
    }
    return TextBoxBase::MeasureOverride(gc, available, incremental);
}

void RichTextBox::OnEditorMouseDown(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseDown(this, args); }
void RichTextBox::OnEditorMouseUp(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseUp(this, args); }
void RichTextBox::OnEditorMouseMove(N::Element*, RoutedEventArgs* args) { TextEditor::OnMouseMove(this, args); }
void RichTextBox::OnEditorQueryCursor(N::Element*, RoutedEventArgs* args) { TextEditor::OnQueryCursor(this, args); }
void RichTextBox::OnEditorTextInput(N::Element*, RoutedEventArgs* args) { TextEditor::OnTextInput(this, args); }

N::PropertyType* GetRichTextBoxType()
{
    static N::PropertyType* type = new RichTextBoxTypeImpl;
    return type;
}

namespace {
// Runs at load time, so input is routed before any box exists.
const bool s_registered = (GetRichTextBoxType(), RegisterClassHandlers());
}
