// TextViewLabel: a label shown inside a multi-line wx text control, over its text area. GTK lets
// no program paint over its text views, so the label is a child widget of the GtkTextView itself
// (gtk_text_view_add_child_in_window), placed in the coordinates of its text window. It lives as long
// as the text control: GTK destroys it with the view.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTextCtrl;

// Makes the text widget of a wx text control refuse the keyboard focus, from clicks and from
// SetFocus alike (wx's own switch reaches only the control's outer widget).
void RefuseTextFocus(wxTextCtrl* text);

class TextViewLabel {
public:
    // Nothing is made for a single-line control (it has no text view). The label's lines are
    // broken to fit the control's width from the point on.
    TextViewLabel(wxTextCtrl* text, const wxPoint& at, const wxFont& font, const wxColour& colour);
    // Breaks the lines for a new width of the control.
    void SetWidth(int width);

    bool IsOk() const { return m_label != nullptr; }
    void SetText(const wxString& text);
    void Show(bool show);
    bool IsShown() const;

private:
    void* m_label = nullptr; // the GtkLabel
    int m_x = 0;
};
