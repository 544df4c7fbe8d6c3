// TextBox: the one-line text input of the markup UI, so far without its text container, editor,
// caret and selection: typed characters are appended to "Text" and Backspace removes the last
// one, every change raising "TextChanged". The template part "PlaceholderTextContentPresenter"
// shows only while the text is empty and the box does not have the keyboard focus, and a click
// on the template's "DeleteButton" clears the text.
#pragma once

#include "UI/Controls/TextBoxes/TextBoxBase.h"

class Style;

class TextBox : public TextBoxBase {
public:
    explicit TextBox(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    void OnApplyTemplate() override;

    // The change callbacks of "Text" and "IsKeyboardFocused".
    virtual void OnTextChanged(const N::PropertyChangeRecord* change);
    virtual void OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change);
    // The placeholder presenter: hidden while there is text, else shown when show is set.
    void UpdatePlaceholder(bool show);

    // The shared style of the delete (clear) button, built on the first call.
    static Style* CreateDeleteButton();

    // The class handlers of typed text and keys, and the delete button's "Click".
    void OnClassTextInput(N::Element* sender, RoutedEventArgs* args);
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnDeleteButtonClick(N::Element* sender, RoutedEventArgs* args);

private:
    bool HasKeyboardFocus() const;

    UString m_lastText;
};

N::PropertyType* GetTextBoxType(); // "TextBox", base "TextBoxBase"
