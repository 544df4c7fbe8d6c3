/*
 * Turns the commands, mouse events and typed text of a bound element into operations on a
 * TextSelection over a TextContainer that a TextBlock presents. RegisterCommandBindings stores the
 * editor on the element as "TextEditor.Instance"; the static handlers get just the element and
 * find the editor through that property. The table kBindings drives both adding and removing
 * commands, with m_editingBound recording which part of it is in place. Most operations end in
 * RestoreCaretOwner, which keeps the caret attached and asks for a paint. Operations that can
 * reach outside handlers hold a reference to the editor while they run.
 */
#include "UI/Text/Controls/TextEditor.h"

#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <vector>

using N::Property;
using N::Ref;

namespace {

QS_NAME(InstanceName, "TextEditor.Instance")
QS_NAME(TextTrimmingName, "TextTrimming")
QS_NAME(IsReadOnlyName, "IsReadOnly")

constexpr uint32_t kCommand = 2, kShift = 4, kBoth = 6;
constexpr uint32_t kBackspace = 8, kDelete = 127, kEnd = 312, kHome = 313, kLeft = 314, kRight = 316;

class TextEditorTypeImpl : public N::ElementTypeImpl {
public:
    TextEditorTypeImpl() : ElementTypeImpl(UString("TextEditor"), nullptr) { }
    // An editor can't be created by type name, as it needs a container and a text block.
    Property* CreateInstance() const override { return nullptr; }
};

void Declare()
{
    // Declared on the framework element type so that an element of any derived class can carry an
    // editor.
    new N::PropertyDescriptor(GetFrameworkElementType(), "TextEditor.Instance", nullptr);
    new N::PropertyDescriptor(GetTextEditorType(), "SpellCheck.IsEnabled", N::GetFalse());
}

const bool s_registered = (GetTextEditorType(), Declare(), true);

// Function-local because other files register their types during static initialisation, possibly
// before this file's own statics are set up. The vector is never deleted, so it stays valid during
// shutdown as well.
std::vector<const N::PropertyType*>& ServedTypes()
{
    static auto* types = new std::vector<const N::PropertyType*>;
    return *types;
}

TextEditor* EditorOf(N::Element* element) { return TextEditor::FromElement(element); }

void Done(RoutedEventArgs* args)
{
    if (args)
        args->SetHandled(true);
}

// The executed handlers of the bindings.
void DoBackspace(N::Element* e, ExecutedRoutedEventArgs* a)
{
    // The argument gives the direction: -1 back for Backspace, 1 forward in DoDelete. Done runs
    // even without an editor, so the key counts as handled either way.
    if (TextEditor* ed = EditorOf(e))
        ed->GetSelection()->Delete(-1);
    Done(a);
}
void DoDelete(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->GetSelection()->Delete(1);
    Done(a);
}

// Each set of template arguments makes a separate plain function, which lets the table hold its
// address without extra state. Shift+Left, for instance, is DoMove<Character, kBack, true> and
// extends the selection by one character.
template <TextEditor::Move unit, LogicalDirection direction, bool extend>
void DoMove(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->MoveSelection(unit, direction, extend);
    Done(a);
}

// The history belongs to the container, so without an editor there is nothing to undo and the
// command is disabled.
void CanUndo(N::Element* e, CanExecuteRoutedEventArgs* a)
{
    TextEditor* ed = EditorOf(e);
    a->SetCanExecute(ed && ed->GetContainer()->GetUndoManager()->CanUndo());
}
void CanRedo(N::Element* e, CanExecuteRoutedEventArgs* a)
{
    TextEditor* ed = EditorOf(e);
    a->SetCanExecute(ed && ed->GetContainer()->GetUndoManager()->CanRedo());
}
void DoUndo(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->UndoOrRedo(false);
    Done(a);
}
void DoRedo(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->UndoOrRedo(true);
    Done(a);
}
void DoSelectAll(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->SelectAll();
    Done(a);
}
// Serves both Copy and Cut; that Cut also needs an editable element is settled by the edits flag
// of its row and by Cut itself.
void CanCopy(N::Element* e, CanExecuteRoutedEventArgs* a)
{
    TextEditor* ed = EditorOf(e);
    a->SetCanExecute(ed && !ed->GetSelection()->IsEmpty());
}
void DoCut(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->Cut();
    Done(a);
}
void DoCopy(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->Copy();
    Done(a);
}
void CanPaste(N::Element*, CanExecuteRoutedEventArgs* a)
{
    DataObject* clipboard = DataObject::GetClipboard();
    a->SetCanExecute(clipboard && clipboard->ContainsText());
}
void DoPaste(N::Element* e, ExecutedRoutedEventArgs* a)
{
    if (TextEditor* ed = EditorOf(e))
        ed->Paste();
    Done(a);
}

struct Binding {
    // A function rather than the command itself: the command is fetched when AddBindings runs, so
    // the table doesn't depend on commands being created before it.
    RoutedUICommand* (*command)();
    // The modifiers are bits: kBoth is kCommand | kShift, 2 | 4 = 6, and 0 stands for the bare
    // key.
    uint32_t key, modifiers;
    ExecutedHandler executed;
    CanExecuteHandler canExecute;
    bool edits; // left out of a read-only element
};

using M = TextEditor::Move;
constexpr LogicalDirection kBack = LogicalDirection::Backward, kFore = LogicalDirection::Forward;

// A command may appear in one row only, because RemoveBindings removes by command. That is why the
// second key for Redo is added separately in AddBindings. A new row that changes the text must set
// edits, or it would work in a read-only element.
const Binding kBindings[] = {
    { &EditingCommands::Backspace, kBackspace, 0, &DoBackspace, nullptr, true },
    { &EditingCommands::Delete, kDelete, 0, &DoDelete, nullptr, true },
    { &EditingCommands::MoveLeftByCharacter, kLeft, 0, &DoMove<M::Character, kBack, false>, nullptr, false },
    { &EditingCommands::MoveRightByCharacter, kRight, 0, &DoMove<M::Character, kFore, false>, nullptr, false },
    { &EditingCommands::MoveLeftByWord, kLeft, kCommand, &DoMove<M::Word, kBack, false>, nullptr, false },
    { &EditingCommands::MoveRightByWord, kRight, kCommand, &DoMove<M::Word, kFore, false>, nullptr, false },
    { &EditingCommands::MoveToLineStart, kHome, 0, &DoMove<M::ElementEdge, kBack, false>, nullptr, false },
    { &EditingCommands::MoveToLineEnd, kEnd, 0, &DoMove<M::ElementEdge, kFore, false>, nullptr, false },
    { &EditingCommands::SelectLeftByCharacter, kLeft, kShift, &DoMove<M::Character, kBack, true>, nullptr, false },
    { &EditingCommands::SelectRightByCharacter, kRight, kShift, &DoMove<M::Character, kFore, true>, nullptr, false },
    { &EditingCommands::SelectLeftByWord, kLeft, kBoth, &DoMove<M::Word, kBack, true>, nullptr, false },
    { &EditingCommands::SelectRightByWord, kRight, kBoth, &DoMove<M::Word, kFore, true>, nullptr, false },
    { &EditingCommands::SelectToLineStart, kHome, kShift, &DoMove<M::ElementEdge, kBack, true>, nullptr, false },
    { &EditingCommands::SelectToLineEnd, kEnd, kShift, &DoMove<M::ElementEdge, kFore, true>, nullptr, false },
    { &ApplicationCommands::Undo, 'Z', kCommand, &DoUndo, &CanUndo, true },
    { &ApplicationCommands::Redo, 'Z', kBoth, &DoRedo, &CanRedo, true },
    { &ApplicationCommands::SelectAll, 'A', kCommand, &DoSelectAll, nullptr, false },
    { &ApplicationCommands::Cut, 'X', kCommand, &DoCut, &CanCopy, true },
    { &ApplicationCommands::Copy, 'C', kCommand, &DoCopy, &CanCopy, false },
    { &ApplicationCommands::Paste, 'V', kCommand, &DoPaste, &CanPaste, true },
};

// Replaces a counted pointer. The new value is counted before the old one is released: if both are
// the same object with a single count, the reverse order would destroy it. A null value just
// empties the slot.
void Hold(N::Property*& slot, N::Property* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

N::PropertyType* GetTextEditorType()
{
    static N::PropertyType* type = new TextEditorTypeImpl;
    return type;
}

// Takes its own counts on the container and the text block, so both outlive the editor's use of
// them whatever the caller releases. The selection starts with the one count that the destructor
// gives back.
TextEditor::TextEditor(TextContainer* container, TextBlock* textElement)
    : N::Element(GetTextEditorType())
    , m_container(container)
    , m_selection(new TextSelection(textElement))
    , m_textElement(textElement)
{
    if (m_container) {
        m_container->AddRef();
        m_container->SetSelection(m_selection);
        m_container->GetHighlights()->Changed.Add(N::EventHandler(this, &TextEditor::OnHighlightsChanged));
    }
    if (m_textElement) {
        m_textElement->AddRef();
        // Saved before the next line overwrites it; the destructor puts it back.
        Hold(m_savedTrimming, m_textElement->GetValue(TextTrimmingName()));
        m_textElement->SetValue(TextTrimmingName(), GetTextTrimmingType()->Find("None"));
        UIElement::SetFlag(m_textElement, UIElement::kFlagMeasureInvalid, true);
    }
}

TextEditor::~TextEditor()
{
    if (m_bound)
        UnregisterCommandBindings();
    // The caret leaves the text block's "Deco": an unfocused box draws none.
    m_selection->RemoveCaret();
    // The selection lets go of its owner while the text block is still counted; the block is
    // released further down.
    m_selection->ClearOwner();
    if (m_textElement) {
        m_textElement->SetValue(TextTrimmingName(), m_savedTrimming ? m_savedTrimming : N::GetNull());
        UIElement::SetFlag(m_textElement, UIElement::kFlagMeasureInvalid, true);
        m_textElement->Release();
    }
    if (m_container) {
        // The container can outlive the editor, as TextBox holds a count of its own, so the
        // handler must not stay behind.
        m_container->GetHighlights()->Changed.Remove(N::EventHandler(this));
        m_container->Release();
    }
    m_selection->Release();
    Hold(m_savedTrimming, nullptr);
}

// Gives null for a null element, for one without an editor and for a value of another type, so
// callers need just one test.
TextEditor* TextEditor::FromElement(const N::Element* element)
{
    return element ? dynamic_cast<TextEditor*>(element->GetValue(InstanceName())) : nullptr;
}

// A highlight alters the painting but not the size of the text, so no new measure is requested.
void TextEditor::OnHighlightsChanged(N::Element*, N::Property*)
{
    if (m_textElement)
        UIElement::SetFlag(m_textElement, UIElement::kFlagRenderInvalid, true);
}

// Asks the bound element each time; an editor that isn't bound counts as editable.
bool TextEditor::IsReadOnly() const { return m_bound && Property::ToBool(m_bound->GetValue(IsReadOnlyName())); }

// Binding to a second element first releases the previous one. The element isn't counted: TextBox
// owns its editor, and a count back would keep both alive forever. The element must therefore
// unregister before it goes away.
void TextEditor::RegisterCommandBindings(UIElement* element)
{
    if (!element)
        return;
    if (m_bound)
        UnregisterCommandBindings();
    // Set before IsReadOnly() is asked below, which reads the property through this pointer.
    m_bound = element;
    element->SetValue(InstanceName(), this);
    AddBindings(!IsReadOnly());
}

void TextEditor::AddBindings(bool editing)
{
    // Remembered so that RemoveBindings can undo exactly this choice later.
    m_editingBound = editing;
    for (const Binding& b : kBindings)
        if (editing || !b.edits)
            m_bound->AddCommandBinding(b.command(), b.executed, b.canExecute, b.key, b.modifiers);
    // Only a key is added here; the command itself is bound by its row in the table.
    if (editing)
        m_bound->AddKeyBinding(ApplicationCommands::Redo(), 'Y', kCommand);
}

void TextEditor::RemoveBindings()
{
    // Goes by m_editingBound and not by IsReadOnly(): when UpdateReadOnly calls, the property
    // already has its new value, and asking it would leave the editing commands bound.
    for (const Binding& b : kBindings)
        if (m_editingBound || !b.edits)
            m_bound->RemoveCommandBinding(b.command());
    // The second Redo key (Ctrl+Y), which has no command binding of its own.
    if (m_editingBound)
        m_bound->RemoveCommandBinding(ApplicationCommands::Redo());
}

// When an editable element turns read-only, m_editingBound is true and !IsReadOnly() false, so the
// bindings are exchanged: of the 20 rows the 14 without edits come back. If both agree there is
// nothing to do.
void TextEditor::UpdateReadOnly()
{
    if (!m_bound || m_editingBound == !IsReadOnly())
        return;
    RemoveBindings();
    AddBindings(!IsReadOnly());
}

void TextEditor::UnregisterCommandBindings()
{
    if (!m_bound)
        return;
    // Clearing the instance property below can drop a reference to this editor, so one is held
    // until the end.
    Ref<TextEditor> keep = Ref<TextEditor>::Share(this);
    UIElement* element = m_bound;
    RemoveBindings();
    // Cleared after RemoveBindings, which needs it, and before the calls that can run other code:
    // a nested call then finds the editor unbound and returns. Releasing the mouse ends a drag in
    // progress.
    m_bound = nullptr;
    element->ReleaseMouseCapture();
    element->SetValue(InstanceName(), N::GetNull());
}

UString TextEditor::GetText() { return m_container ? m_container->GetText() : UString(); }

void TextEditor::SelectAll()
{
    if (!m_container)
        return;
    m_selection->Select(m_container->GetStart(), m_container->GetEnd());
}

// Works through the selection instead of refilling the container, so the deletion is an edit like
// one made from the keyboard.
void TextEditor::Clear()
{
    SelectAll();
    m_selection->Delete(-1);
    RestoreCaretOwner();
}

// An empty selection is a caret and needs the text block as its owner to be drawn; an owner
// already set is kept. Called after operations that may have collapsed the selection.
void TextEditor::RestoreCaretOwner()
{
    if (!m_textElement)
        return;
    if (m_selection->IsEmpty() && !m_selection->GetOwner())
        m_selection->SetOwner(m_textElement);
    // The caret is placed from the queue the host runs when it paints: a move that changed no
    // highlight asks for that paint here.
    if (m_selection->IsCaretUpdatePending())
        UIElement::SetFlag(m_textElement, UIElement::kFlagRenderInvalid, true);
}

// Moves the active end of the selection. With extend the other end stays where it is; without it
// the selection collapses to the target.
void TextEditor::MoveSelection(Move unit, LogicalDirection direction, bool extend)
{
    TextPointer* active = m_selection->GetActiveEnd();
    if (!active)
        return;
    Ref<TextPointer> target;
    switch (unit) {
    case Move::Character:
        // Null at the edge of the document, which is handled after the switch.
        target = active->GetNextPosition(direction);
        break;
    case Move::Word:
        target = active->GetWordBoundary(direction);
        if (target && target->IsAtSamePosition(active))
            target = Ref<TextPointer>(); // at the document's edge: nothing to move over
        break;
    case Move::ElementEdge:
        // "Line" here means the element around the active end: offset 0 for Home, kEnd for End.
        // The target exists even when the caret is already there, so End still collapses a
        // selection.
        if (N::Element* element = active->GetElement())
            target = m_container->CreatePointerWithDirection(
                element, direction == LogicalDirection::Backward ? 0 : TextPointer::kEnd, LogicalDirection::Forward);
        break;
    }
    if (target) {
        if (extend)
            m_selection->ExtendTo(target.get());
        else
            m_selection->Select(target.get());
    } else if (!extend && !m_selection->IsEmpty() && unit == Move::Character) {
        // At the document's edge a plain character move still drops the selection: with "abc"
        // selected and the active end after "c", Right leaves the caret after "c". The shared
        // pointer keeps that end alive while the selection replaces its own ends.
        Ref<TextPointer> keep = Ref<TextPointer>::Share(active);
        m_selection->Select(keep.get());
    }
    RestoreCaretOwner();
}

void TextEditor::UndoOrRedo(bool redo)
{
    // The notification below can reach a "TextChanged" handler that moves the focus away, upon
    // which the box releases this editor.
    Ref<TextEditor> keep = Ref<TextEditor>::Share(this);
    UndoManager* undo = m_container->GetUndoManager();
    if (!(redo ? undo->Redo() : undo->Undo()))
        return;
    // An undo step swaps the elements' values back without an edit of the container: its
    // listeners (the control's copy of the text) are told here.
    m_container->Changed.Invoke(m_container, nullptr);
    RestoreCaretOwner();
    if (m_textElement)
        UIElement::SetFlag(m_textElement, UIElement::kFlagMeasureInvalid, true);
}

// An empty selection leaves the clipboard untouched and returns false, which Cut relies on before
// it deletes.
bool TextEditor::Copy()
{
    if (m_selection->IsEmpty())
        return false;
    const UString text = m_selection->GetText();
    DataObject::BeginClipboardWrite(false);
    Ref<DataObject> data(new DataObject(Property(text)));
    DataObject::SetClipboardText(text);
    DataObject::SetClipboard(data.get());
    return true;
}

bool TextEditor::Cut()
{
    // The order of the tests matters: a read-only element never gets as far as writing the
    // clipboard.
    if (IsReadOnly() || !Copy())
        return false;
    // Copy succeeded, so the selection isn't empty and no direction is needed.
    m_selection->Delete(0);
    RestoreCaretOwner();
    if (m_textElement)
        UIElement::SetFlag(m_textElement, UIElement::kFlagMeasureInvalid, true);
    return true;
}

// Repeats the test of CanPaste, because the clipboard can change between that query and the
// command. Empty text returns early, which leaves the selection as it was.
bool TextEditor::Paste()
{
    if (IsReadOnly())
        return false;
    DataObject* clipboard = DataObject::GetClipboard();
    if (!clipboard || !clipboard->ContainsText())
        return false;
    const UString text = DataObject::GetClipboardText();
    if (text.IsEmpty())
        return false;
    const bool inserted = m_selection->InsertText(text);
    RestoreCaretOwner();
    return inserted;
}

// The first registration of a type wins; a later call for it is ignored, even with other handlers.
void TextEditor::RegisterClassHandlers(const N::PropertyType* type, const ClassHandlers& handlers)
{
    if (!type || IsTypeServed(type))
        return;
    ServedTypes().push_back(type);
    EventManager::RegisterClassHandler(type, &Mouse::MouseDownEvent, handlers.mouseDown);
    EventManager::RegisterClassHandler(type, &Mouse::MouseUpEvent, handlers.mouseUp);
    EventManager::RegisterClassHandler(type, &Mouse::MouseMoveEvent, handlers.mouseMove);
    EventManager::RegisterClassHandler(type, &Mouse::QueryCursorEvent, handlers.queryCursor);
    EventManager::RegisterClassHandler(type, &TextCompositionManager::TextInputEvent, handlers.textInput);
}

// Compares for the exact type: one derived from a served type still counts as unserved.
bool TextEditor::IsTypeServed(const N::PropertyType* type)
{
    for (const N::PropertyType* served : ServedTypes())
        if (served == type)
            return true;
    return false;
}

void TextEditor::OnMouseDown(UIElement* element, RoutedEventArgs* args)
{
    TextEditor* editor = EditorOf(element);
    if (!editor || !args || args->IsHandled() || !editor->m_textElement)
        return;
    Ref<TextEditor> keep = Ref<TextEditor>::Share(editor);
    // The capture keeps later moves and the release coming to this element when the pointer leaves
    // it, and OnMouseMove takes it as the sign of a drag.
    element->CaptureMouse();
    const Point point = Mouse::GetPosition(editor->m_textElement);
    Ref<TextPointer> position = editor->m_textElement->GetPositionFromPoint(point, false);
    auto* mouse = dynamic_cast<MouseEventArgs*>(args);
    // Arguments that aren't mouse arguments count as a single click.
    const uint32_t clicks = mouse ? mouse->GetClickCount() : 1;
    // A double click arrives as a press with count 1, which sets the caret, and one with count 2,
    // which selects the word. A fourth click matches no branch and keeps the selection of the
    // third. Without a position the selection stays, yet the event is still handled.
    if (position) {
        if (clicks == 1)
            editor->m_selection->Select(position.get());
        else if (clicks == 2)
            editor->m_selection->SelectWord(position.get());
        else if (clicks == 3)
            editor->m_selection->SelectParagraph(position.get());
        editor->RestoreCaretOwner();
    }
    args->SetHandled(true);
}

void TextEditor::OnMouseMove(UIElement* element, RoutedEventArgs* args)
{
    TextEditor* editor = EditorOf(element);
    // Without the capture taken in OnMouseDown this is mere hovering, and the event passes on
    // unhandled.
    if (!editor || !args || Mouse::GetCaptured() != element || !editor->m_textElement)
        return;
    Ref<TextEditor> keep = Ref<TextEditor>::Share(editor);
    const Point point = Mouse::GetPosition(editor->m_textElement);
    if (Ref<TextPointer> position = editor->m_textElement->GetPositionFromPoint(point, true)) {
        // The end fixed by the press stays, so dragging back across it turns the selection round.
        editor->m_selection->ExtendTo(position.get());
        editor->RestoreCaretOwner();
    }
    args->SetHandled(true);
}

void TextEditor::OnMouseUp(UIElement* element, RoutedEventArgs* args)
{
    if (!EditorOf(element) || !args)
        return;
    element->ReleaseMouseCapture();
    args->SetHandled(true);
}

void TextEditor::OnQueryCursor(UIElement* element, RoutedEventArgs* args)
{
    if (EditorOf(element) && args)
        args->SetHandled(true);
}

void TextEditor::OnTextInput(UIElement* element, RoutedEventArgs* args)
{
    TextEditor* editor = EditorOf(element);
    auto* input = dynamic_cast<TextCompositionEventArgs*>(args);
    // Input with Command held is left to the shortcuts: Shift alone gives 4 & 2 = 0 and passes,
    // Command with Shift gives 6 & 2 = 2 and is ignored. A null args fails the cast and ends here
    // too.
    if (!editor || !input || input->IsHandled() || (Keyboard::GetModifiers() & kCommand))
        return;
    if (editor->IsReadOnly() || input->GetText().IsEmpty())
        return;
    // The insertion is copied into "Text" by way of the container's notification, and handlers
    // there may end the editing before this function is done.
    Ref<TextEditor> keep = Ref<TextEditor>::Share(editor);
    editor->m_selection->InsertText(input->GetText());
    editor->RestoreCaretOwner();
    if (editor->m_textElement)
        UIElement::SetFlag(editor->m_textElement, UIElement::kFlagMeasureInvalid, true);
    input->SetHandled(true);
}
