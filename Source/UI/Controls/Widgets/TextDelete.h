// The Delete command of the program's text fields: enabled for an editable, non-empty text; it
// removes the selection, else the character after the insertion point.
#pragma once

#include <wx/textctrl.h>

inline bool CanDeleteText(const wxTextCtrl& text)
{
    return !text.HasFlag(wxTE_READONLY) && !text.IsEmpty();
}

inline void DeleteSelectionOrNext(wxTextCtrl& text)
{
    long from = 0, to = 0;
    text.GetSelection(&from, &to);
    if (from != to) {
        text.Remove(from, to);
        return;
    }
    const long at = text.GetInsertionPoint();
    if (at < text.GetLastPosition())
        text.Remove(at, at + 1);
}
