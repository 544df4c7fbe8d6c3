// InfoContentPanel: the information dialog's drawn parts. The panel without a row is the area
// that holds the headline, the message and the rows; a panel with a row draws that row (a
// rounded box, an icon, a title, details and, for check rows, a check image) and follows the
// mouse and the keys itself. Colours come from the dialog colour table, light or dark.
#pragma once

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/panel.h>

class wxDC;

// The colour of a role of the dialog colour table (0 area background, 1 text, 2 headline and
// titles, 3 the area's bottom line, 5 a row under the mouse or pressed, 7 a row otherwise, 8 the
// outline of a row under the mouse or pressed) in the current scheme; black for other roles.
wxColour GetInfoDialogColour(int role);
// The scheme: 0 light, 1 dark. Each information dialog sets it from the dark-theme flag when it
// is made.
void SetInfoDialogScheme(int scheme);
int GetInfoDialogScheme();

class InfoContentPanel : public wxPanel {
public:
    // Row states.
    enum : unsigned { kOver = 1, kPressed = 2 };

    // item null: the area that holds the rows.
    InfoContentPanel(wxWindow* parent, InfoDialog::Item* item);

    // Draws the panel at its size (a row, or the area).
    void Draw(wxDC& dc, const wxSize& size);

    InfoDialog::Item* GetItem() const { return m_item; }
    unsigned GetState() const { return m_state; }
    // The row's icon as it is drawn (invalid for none).
    const wxBitmap& GetIcon() const { return m_icon; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    // A check row's flags 1 and 2 swap.
    void Toggle();
    void SetState(unsigned state);
    // Ends the modal loop of the dialog the row lies in.
    void EndDialog(int result);

    InfoDialog::Item* m_item;
    unsigned m_state = 0;
    wxBitmap m_icon;
};
