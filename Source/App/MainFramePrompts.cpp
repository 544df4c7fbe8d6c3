// The main window's questions that other panes ask through their hooks.
#include "App/MainFrame.h"

#include "Foundation/Prompts/Question.h"
#include "Session/Document/Session.h"

int MainFrame::PromptSampleRate(int rate)
{
    const int answer = AskQuestion(wxString::Format(_("Do you want to change the sample rate of the session to %d Hz?"), rate),
        "Quillstone", wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxYES)
        Session::GetCurrent()->SetSampleRate(rate);
    return answer;
}
