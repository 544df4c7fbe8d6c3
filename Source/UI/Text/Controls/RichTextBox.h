// RichTextBox: the markup control that holds a FlowDocument and its text container for an owner
// that fills it (the transcript editor). The owner puts the elements that show the document (text
// blocks on pointers into its paragraphs) into the box's own "Children", which the box lays out
// as a vertical stack stretched both ways: on the first measure a StackPanel sharing that very
// collection becomes its template root. The box hands out the container's selection, replaces
// or empties the document, and has no editing of its own: a TextEditor bound to it gets its
// mouse input and typed text through the box's class handlers, which do nothing without one.
#pragma once

#include "UI/Controls/TextBoxes/TextBoxBase.h"

class FlowDocument;
class TextContainer;
class TextSelection;

class RichTextBox : public TextBoxBase {
public:
    explicit RichTextBox(const N::PropertyType* type = nullptr);
    ~RichTextBox() override;

    // Another document (or none) empties the box's "Children" and replaces document and
    // container (counted); the document the box holds already changes nothing.
    void SetDocument(FlowDocument* document);
    // False without a document. Otherwise empties the box's and the document's "Children" and
    // resets the container (its start and end are made again when next asked for).
    bool Clear();
    // The container's selection; null while the box has no document.
    TextSelection* GetSelection() const;

    FlowDocument* GetDocument() const { return m_document; }
    TextContainer* GetContainer() const { return m_container; }
    // The last value of "Text".
    const UString& GetText() const { return m_text; }

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The "Text" change callback: a new text is remembered and the box measured again.
    void OnTextChanged(const N::PropertyChangeRecord* change);

    // The class handlers through which a bound TextEditor gets the box's input.
    void OnEditorMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnEditorMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnEditorMouseMove(N::Element* sender, RoutedEventArgs* args);
    void OnEditorQueryCursor(N::Element* sender, RoutedEventArgs* args);
    void OnEditorTextInput(N::Element* sender, RoutedEventArgs* args);

private:
    void EmptyChildren();

    FlowDocument* m_document = nullptr; // counted
    TextContainer* m_container = nullptr; // counted
    UString m_text;
};

N::PropertyType* GetRichTextBoxType(); // "RichTextBox", base "TextBoxBase"
