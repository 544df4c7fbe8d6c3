/*
 * Asks by the first route open: the hook, whose answer is returned unmapped, then stderr when
 * there is no GUI, else a modal box.
 */
#include "Foundation/Prompts/Question.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/PromptText.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdio>

int AskQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    if (GetPromptHooks().AskQuestion)
        return GetPromptHooks().AskQuestion(text, caption, style);
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI()) {
        fprintf(stderr, "%s: %s\n", caption.utf8_str().data(), text.utf8_str().data());
        return wxCANCEL;
    }
    // A long link or path in the text would make the box wider than the screen.
    wxMessageDialog box(parent ? parent : wxTheApp->GetTopWindow(), FitPromptText(text), caption, style);
    // Declared after the box, so it is destroyed first, while the box it was given still exists.
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&box));
    // ShowModal gives window ids, callers expect style flags; any id not listed counts as cancel.
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_OK:
        return wxOK;
    default:
        return wxCANCEL;
    }
}
