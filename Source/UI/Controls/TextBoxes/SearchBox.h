// SearchBox: a search field, a rounded box with the icon font's search glyph and an inner text
// box named "SearchTextBox". "QueryText" follows every text change of the inner box, each change
// raising "QueryTextChanged"; "PlaceholderText" and "QueryText" are copied into the inner box
// once, when the template is applied. Focusing the search box moves the keyboard focus into the
// inner box.
#pragma once

#include "UI/Controls/Templates/Control.h"

class Style;

class SearchBox : public Control {
public:
    static const RoutedEvent QueryTextChangedEvent; // "QueryTextChanged", Bubble

    explicit SearchBox(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    void OnApplyTemplate() override;

    // The class handler of "TextChanged": "QueryText" becomes the sender's "Text", then
    // "QueryTextChanged" is raised from the search box.
    void OnTextChanged(N::Element* sender, RoutedEventArgs* args);
    // The change callback of "IsKeyboardFocused": the focus goes on to the inner box.
    virtual void OnIsKeyboardFocusedChanged(const N::PropertyChangeRecord* change);

    // The inner text box of the applied template (not counted), or null.
    UIElement* GetSearchTextBox() const { return m_searchTextBox; }

    // The shared styles of all search boxes and of their inner text boxes, built on first use.
    static Style* GetDefaultStyle();
    static Style* GetTextBoxStyle();

private:
    UIElement* m_searchTextBox = nullptr;
};

N::PropertyType* GetSearchBoxType(); // "SearchBox", base "Control"
