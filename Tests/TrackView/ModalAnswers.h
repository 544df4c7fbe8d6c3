// Answers for the modal prompts of the track view's commands: message boxes (a wxModalDialogHook
// that records each box and ends it with the given answer before it shows) and the file chooser
// (the prompt hook, with the path to choose or an empty path for Cancel).
#pragma once

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <vector>

namespace TrackViewTest {

class MessageBoxAnswer : public wxModalDialogHook {
public:
    explicit MessageBoxAnswer(int answer = wxID_OK)
        : m_answer(answer)
    {
        Register();
    }
    ~MessageBoxAnswer() override { Unregister(); }

    void SetAnswer(int answer) { m_answer = answer; }

    struct Shown {
        wxString message, title;
    };
    std::vector<Shown> shown;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            shown.push_back({ box->GetMessage(), box->GetTitle() });
        else
            shown.push_back({ wxString(), dialog->GetTitle() });
        return m_answer;
    }
    void Exit(wxDialog*) override { }

private:
    int m_answer;
};

// Chooses the path in every file chooser while it lives; the requests are kept.
class FileChoice {
public:
    explicit FileChoice(const wxString& path)
    {
        Path() = path;
        Requests().clear();
        GetPromptHooks().RunFileDialog = [](const FileRequest& request, wxString& chosen) {
            Requests().push_back(request);
            chosen = Path();
            return Path().empty() ? int(wxID_CANCEL) : int(wxID_OK);
        };
    }
    ~FileChoice() { GetPromptHooks().RunFileDialog = nullptr; }
    void Set(const wxString& path) { Path() = path; }
    static std::vector<FileRequest>& Requests()
    {
        static std::vector<FileRequest> requests;
        return requests;
    }

private:
    static wxString& Path()
    {
        static wxString path;
        return path;
    }
};

} // namespace TrackViewTest
