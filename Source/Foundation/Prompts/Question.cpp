#include "Foundation/Prompts/Question.h"

#include "Foundation/Prompts/InfoDialog.h"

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
    wxMessageDialog box(parent ? parent : wxTheApp->GetTopWindow(), text, caption, style);
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&box));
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
