#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"

#include <wx/app.h>

FileDialog::FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
    const wxString& wildcard, long style, const wxPoint& position, const wxSize& size, const wxString& name)
    : m_parentWindow(parent)
    , m_titleText(title)
    , m_folder(folder)
    , m_fileName(fileName)
    , m_wildcardText(wildcard)
    , m_styleFlags(style)
    , m_position(position)
    , m_size(size)
    , m_windowName(name)
{
}

int FileDialog::ShowModal()
{
    ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
    m_chosen.clear();
    if (GetPromptHooks().RunFileDialog) {
        const int result = GetPromptHooks().RunFileDialog(*this, m_chosen);
        if (result != wxID_OK)
            m_chosen.clear();
        return result == wxID_OK ? wxID_OK : wxID_CANCEL;
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI())
        return wxID_CANCEL;
    if (!m_created) {
        if (!Create(m_parentWindow, m_titleText, m_folder, m_fileName, m_wildcardText, m_styleFlags, m_position,
                m_size, m_windowName))
            return wxID_CANCEL;
        m_created = true;
    }
    if (wxFileDialog::ShowModal() != wxID_OK)
        return wxID_CANCEL;
    m_chosen = wxFileDialog::GetPath();
    return wxID_OK;
}

wxString FileDialog::GetPath() const { return m_chosen; }
