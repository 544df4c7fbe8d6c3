// TextEditor: the editing behaviour a text control attaches to itself while it has the focus. It
// owns the selection of a text container (whose owner, and so the caret's, is the text block that
// shows the text), binds the editing keys to commands on the control, turns typed text into
// insertions and clicks and drags on the text block into caret placement and selection. Every
// edit goes through the selection and the container, so it is one undo step there.
//
// The bound element finds its editor through "TextEditor.Instance". The mouse, cursor and
// text-input handlers are class handlers of the element's type, registered once per type by the
// control class (a routed handler is a member of its target's class), and do nothing for an
// element without an editor. A read-only element ("IsReadOnly", read again when it changes)
// gets no insert, delete, cut or paste bindings and no typed text.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Events/EventRoute.h"
#include "UI/Text/Document/TextPointer.h"

class TextBlock;
class TextContainer;
class TextSelection;
class UIElement;

class TextEditor : public N::Element {
public:
    TextEditor(TextContainer* container, TextBlock* textElement);
    ~TextEditor() override;

    TextContainer* GetContainer() const { return m_container; }
    TextSelection* GetSelection() const { return m_selection; }
    TextBlock* GetTextElement() const { return m_textElement; }
    UIElement* GetBoundElement() const { return m_bound; }

    // Binds the editor to the element: "TextEditor.Instance", the command and key bindings.
    void RegisterCommandBindings(UIElement* element);
    // Clears "TextEditor.Instance", removes every binding added and releases a mouse capture the
    // element holds.
    void UnregisterCommandBindings();
    // Binds or unbinds the editing commands (insert, delete, cut, paste) after a change of
    // "IsReadOnly" on the bound element.
    void UpdateReadOnly();

    UString GetText();
    void SelectAll();
    // Selects all and deletes it: one undo step.
    void Clear();

    enum class Move { Character, Word, ElementEdge };
    // A caret move from the active end; extend keeps the anchor.
    void MoveSelection(Move unit, LogicalDirection direction, bool extend);
    // One step of the container's undo manager back or forward; the container's listeners are
    // told.
    void UndoOrRedo(bool redo);
    bool Copy();
    bool Cut();
    bool Paste();

    // The editor bound to an element, or null.
    static TextEditor* FromElement(const N::Element* element);
    // Registers the mouse, cursor and text-input class handlers for an element type (each the
    // type's own member that forwards to the matching On... below); once per type.
    struct ClassHandlers {
        RoutedEventHandler mouseDown, mouseUp, mouseMove, queryCursor, textInput;
    };
    static void RegisterClassHandlers(const N::PropertyType* type, const ClassHandlers& handlers);
    static bool IsTypeServed(const N::PropertyType* type);

    static void OnMouseDown(UIElement* element, RoutedEventArgs* args);
    static void OnMouseUp(UIElement* element, RoutedEventArgs* args);
    static void OnMouseMove(UIElement* element, RoutedEventArgs* args);
    static void OnQueryCursor(UIElement* element, RoutedEventArgs* args);
    static void OnTextInput(UIElement* element, RoutedEventArgs* args);

private:
    void OnHighlightsChanged(N::Element* sender, N::Property* argument);
    void AddBindings(bool editing);
    void RemoveBindings();
    // Gives the caret back to the text block once the selection is empty again.
    void RestoreCaretOwner();
    bool IsReadOnly() const;

    TextContainer* m_container = nullptr; // counted
    TextSelection* m_selection = nullptr; // counted
    TextBlock* m_textElement = nullptr; // counted
    UIElement* m_bound = nullptr; // not counted: it holds this editor through "TextEditor.Instance"
    N::Property* m_savedTrimming = nullptr; // counted
    bool m_editingBound = false;
};

N::PropertyType* GetTextEditorType(); // "TextEditor", no base, not by name
