// AskQuestion: the program's questions to the user (save changes, change the sample rate, ...),
// a message box with Yes, No and Cancel as the style asks, answered by GetPromptHooks().
// AskQuestion instead when that is set (tests, the dialogs subsystem).
#pragma once

#include <wx/string.h>

class wxWindow;

// style: the buttons and icon as for wxMessageDialog (wxYES_NO, wxCANCEL, wxICON_QUESTION).
// wxYES, wxNO or wxCANCEL; a closed box and a run without a display answer wxCANCEL. The parent
// is the top window when none is given. The modal-dialog marker is set while the box runs. The
// box shows the text as FitPromptText makes it (the hooks get it whole).
int AskQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent = nullptr);
