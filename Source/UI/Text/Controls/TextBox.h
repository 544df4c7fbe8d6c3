// TextBox: the one-line text input of the markup UI, so far without its text container, editor,
// caret and selection: typed characters are appended to "Text" and Backspace removes the last
// one, every change raising "TextChanged". The text shows on one line in a TextBlock that the box
// puts into its template part "ContentElement" (a scroll viewer, which clips it), in the box's
// "FontFamily" and "FontSize" when it has them and in the first "Foreground" up from there. The
// template part "PlaceholderTextContentPresenter" shows only while the text is empty and the box
// does not have the keyboard focus, and a click on the template's "DeleteButton" clears the text.
#pragma once

#include "UI/Controls/TextBoxes/TextBoxBase.h"

class Style;
class TextBlock;

class TextBox : public TextBoxBase {
public:
    explicit TextBox(const N::PropertyType* type = nullptr);
    ~TextBox() override;

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    void OnApplyTemplate() override;

    // The change callbacks of "Text" and "IsKeyboardFocused".
    virtual void OnTextChanged(const N::PropertyChangeRecord* change);
    virtual void OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change);
    // The placeholder presenter: hidden while there is text, else shown when show is set.
    void UpdatePlaceholder(bool show);
    // The line that shows the text inside "ContentElement"; null until a template with that
    // part applied.
    TextBlock* GetTextLine() const { return m_line; }

    // The shared style of the delete (clear) button, built on the first call.
    static Style* CreateDeleteButton();

    // The class handlers of typed text and keys, and the delete button's "Click".
    void OnClassTextInput(N::Element* sender, RoutedEventArgs* args);
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnDeleteButtonClick(N::Element* sender, RoutedEventArgs* args);

private:
    bool HasKeyboardFocus() const;

    UString m_lastText;
    TextBlock* m_line = nullptr; // counted
};

N::PropertyType* GetTextBoxType(); // "TextBox", base "TextBoxBase"
