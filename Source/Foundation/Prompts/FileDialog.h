// FileDialog: the program's open and save chooser, the toolkit's file dialog (the GTK chooser).
// The window is made only when it is shown, so a dialog answered through
// GetPromptHooks().RunFileDialog (the dialogs subsystem, tests running headless) needs no
// display.
#pragma once

#include <wx/filedlg.h>

class FileDialog : public wxFileDialog {
public:
    FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
        const wxString& wildcard, long style = wxFD_DEFAULT_STYLE, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, const wxString& name = wxFileDialogNameStr);

    // wxID_OK when a file was chosen; wxID_CANCEL otherwise (also with no display and no hook).
    int ShowModal() override;
    wxString GetPath() const override;

    const wxString& GetTitleText() const { return m_titleText; }
    const wxString& GetStartFolder() const { return m_folder; }
    const wxString& GetStartName() const { return m_fileName; }
    const wxString& GetWildcardText() const { return m_wildcardText; }
    long GetStyleFlags() const { return m_styleFlags; }
    const wxString& GetWindowName() const { return m_windowName; }

private:
    wxWindow* m_parentWindow;
    wxString m_titleText;
    wxString m_folder;
    wxString m_fileName;
    wxString m_wildcardText;
    long m_styleFlags;
    wxPoint m_position;
    wxSize m_size;
    wxString m_windowName;
    wxString m_chosen;
    bool m_created = false;
};
