// FileDialog: the program's open and save chooser, the toolkit's file dialog (the GTK chooser).
// The window is made only when it is shown, and GetPromptHooks().RunFileDialog (the dialogs
// subsystem, tests) answers it in its place. A chooser made with wxFD_MULTIPLE is read with
// GetPaths (GetPath gives the first of them); the toolkit's own GetPath refuses such a chooser. Code that may run without a display asks through
// ChooseFile, which makes no window when the hook answers or there is no display.
#pragma once

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/filedlg.h>

class FileDialog : public wxFileDialog {
public:
    FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
        const wxString& wildcard, long style = wxFD_DEFAULT_STYLE, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, const wxString& name = wxFileDialogNameStr);

    // wxID_OK when a file was chosen; wxID_CANCEL otherwise.
    int ShowModal() override;
    wxString GetPath() const override;
    void GetPaths(wxArrayString& paths) const override;

    const FileRequest& GetRequest() const { return m_request; }

private:
    FileRequest m_request;
    wxPoint m_position;
    wxSize m_size;
    wxString m_chosen;
    wxArrayString m_chosenPaths;
    bool m_created = false;
};

// Asks for a file as FileDialog does: wxID_OK with the chosen path, else wxID_CANCEL (also
// with no display and no hook). The modal-dialog marker is set meanwhile.
int ChooseFile(const FileRequest& request, wxString& path);
