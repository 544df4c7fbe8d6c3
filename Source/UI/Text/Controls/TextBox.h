// TextBox: the one-line text input of the markup UI. At rest it shows its "Text" on one line in a
// TextBlock that it puts into its template part "ContentElement" (a scroll viewer, which clips it
// and scrolls the caret into view), in the box's "FontFamily" and "FontSize" and in the first
// "Foreground" up from there. While it has the keyboard focus it owns a text container filled
// with "Text", whose start the text block presents, and a TextEditor bound to itself (selection,
// caret, keys, mouse, clipboard, undo); every edit copies the container's text back into "Text",
// each change raising "TextChanged". Losing the focus writes the text back and drops container,
// editor and undo history. The template part "PlaceholderTextContentPresenter" shows only while
// the text is empty and the box is unfocused; a click on "DeleteButton" clears the text as one
// undo step. Its default style (CreateDefaultStyle) carries the theme's look and the template.
#pragma once

#include "UI/Controls/TextBoxes/TextBoxBase.h"

class Style;
class TextBlock;
class TextContainer;
class TextEditor;

class TextBox : public TextBoxBase {
public:
    explicit TextBox(const N::PropertyType* type = nullptr);
    ~TextBox() override;

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    void OnApplyTemplate() override;

    // The change callbacks of "Text", "IsKeyboardFocused" (focus gained and lost: the editing
    // state follows the keyboard focus, which every focus change sets, where "IsFocused" is
    // set only inside a focus scope) and "IsReadOnly".
    virtual void OnTextChanged(const N::PropertyChangeRecord* change);
    virtual void OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change);
    void OnIsReadOnlyChanged(const N::PropertyChangeRecord* change);
    // The container's change notification: its text becomes "Text".
    void OnContainerChanged(N::Element* sender, N::Property* argument);
    // The placeholder presenter: hidden while there is text, else shown when show is set.
    void UpdatePlaceholder(bool show);
    // The line that shows the text inside "ContentElement"; null until a template with that
    // part applied.
    TextBlock* GetTextLine() const { return m_line; }

    TextEditor* GetEditor() const { return m_editor; }
    TextContainer* GetContainer() const { return m_container; }
    // "Text" with white space trimmed at both ends.
    UString GetTrimmedText() const;

    // The shared styles of the box and of its delete (clear) button, built on the first call.
    static Style* CreateDefaultStyle();
    static Style* CreateDeleteButton();

    // The delete button's "Click", and the class handlers the editor's mouse, cursor and
    // text-input handling runs through.
    void OnDeleteButtonClick(N::Element* sender, RoutedEventArgs* args);
    void OnEditorMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnEditorMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnEditorMouseMove(N::Element* sender, RoutedEventArgs* args);
    void OnEditorQueryCursor(N::Element* sender, RoutedEventArgs* args);
    void OnEditorTextInput(N::Element* sender, RoutedEventArgs* args);

private:
    bool HasKeyboardFocus() const;
    void BeginEditing();
    void EndEditing();

    UString m_lastText;
    TextBlock* m_line = nullptr; // counted
    TextEditor* m_editor = nullptr; // counted
    TextContainer* m_container = nullptr; // counted
};

N::PropertyType* GetTextBoxType(); // "TextBox", base "TextBoxBase"
