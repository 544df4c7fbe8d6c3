#include "Foundation/Prompts/FileDialog.h"

#include <wx/app.h>

FileDialog::FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
    const wxString& wildcard, long style, const wxPoint& position, const wxSize& size, const wxString& name)
    : m_position(position)
    , m_size(size)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.folder = folder;
    m_request.fileName = fileName;
    m_request.wildcard = wildcard;
    m_request.style = style;
    m_request.name = name;
}

int FileDialog::ShowModal()
{
    ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
    m_chosen.clear();
    m_chosenPaths.clear();
    if (GetPromptHooks().RunFileDialog) {
        if (GetPromptHooks().RunFileDialog(m_request, m_chosen) == wxID_OK) {
            m_chosenPaths.Add(m_chosen);
            return wxID_OK;
        }
        m_chosen.clear();
        return wxID_CANCEL;
    }
    if (!m_created) {
        if (!Create(m_request.parent, m_request.title, m_request.folder, m_request.fileName, m_request.wildcard,
                m_request.style, m_position, m_size, m_request.name))
            return wxID_CANCEL;
        m_created = true;
    }
    if (wxFileDialog::ShowModal() != wxID_OK)
        return wxID_CANCEL;
    if (m_request.style & wxFD_MULTIPLE) {
        wxFileDialog::GetPaths(m_chosenPaths);
        if (!m_chosenPaths.empty())
            m_chosen = m_chosenPaths[0];
    } else {
        m_chosen = wxFileDialog::GetPath();
        if (!m_chosen.empty())
            m_chosenPaths.Add(m_chosen);
    }
    return m_chosen.empty() ? wxID_CANCEL : wxID_OK;
}

wxString FileDialog::GetPath() const { return m_chosen; }

void FileDialog::GetPaths(wxArrayString& paths) const { paths = m_chosenPaths; }

int ChooseFile(const FileRequest& request, wxString& path)
{
    if (GetPromptHooks().RunFileDialog) {
        ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
        return GetPromptHooks().RunFileDialog(request, path) == wxID_OK ? wxID_OK : wxID_CANCEL;
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI())
        return wxID_CANCEL;
    FileDialog dialog(request.parent, request.title, request.folder, request.fileName, request.wildcard,
        request.style, wxDefaultPosition, wxDefaultSize, request.name);
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    path = dialog.GetPath();
    return wxID_OK;
}
