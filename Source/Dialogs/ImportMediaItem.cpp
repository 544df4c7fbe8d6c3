/*
 * Finds a WAV file in a folder by the id at the end of its name and hands back its path. A text
 * change restarts a one-shot timer, and when that fires, Lookup searches the folder, keeps the
 * path and the opened file, and switches the Import button. ShowFileInfo then fills the three
 * labels from that state. Run shows the dialog modally and passes the path on only after OK.
 */
#include "Dialogs/ImportMediaItem.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/TextUtils.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ImportMediaItem::ImportMediaItem(wxWindow* parent, const wxString& title, const wxString& folder)
    : wxDialog(parent, wxID_ANY, StripMenuLabel(title)), m_timer(this), m_folder(folder)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->AddSpacer(5);
    m_idField = new TextEdit(this, wxID_ANY);
    m_idField->SetHint(_("Input Media ID"));
    inner->Add(m_idField, 0, wxEXPAND | wxALL, 5);
    for (int i = 0; i < 3; ++i) {
        m_lines[i] = new wxStaticText(this, wxID_ANY, i == 0 ? "-" : "", wxDefaultPosition, wxSize(400, -1));
        inner->Add(m_lines[i], 0, wxEXPAND | wxALL, 5);
    }
    outer->Add(inner, 1, wxEXPAND | wxALL, 10);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        outer->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 8);
    // The standard OK button serves as Import. It starts disabled because no path is known until
    // Lookup has found a file.
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) {
        ok->SetLabel(_("&Import"));
        ok->Disable();
    }
    SetSizerAndFit(outer);
    Centre();
    m_idField->SetFocus();
    m_idField->Bind(wxEVT_TEXT, &ImportMediaItem::OnText, this);
    Bind(wxEVT_TIMER, &ImportMediaItem::OnTimer, this);
}

ImportMediaItem::~ImportMediaItem() { m_timer.Stop(); }

wxString ImportMediaItem::GetInfoLine(int n) const { return n >= 0 && n < 3 ? m_lines[n]->GetLabel() : wxString(); }

void ImportMediaItem::OnText(wxCommandEvent&)
{
    // Restarting the delay merges quick typing into one lookup: changes at 0, 100 and 150 ms give
    // a single search at about 350 ms.
    m_timer.Stop();
    m_timer.StartOnce(200);
}

void ImportMediaItem::OnTimer(wxTimerEvent&)
{
    m_timer.Stop();
    ++m_timedLookups;
    Lookup();
}

bool ImportMediaItem::Lookup()
{
    const wxString id = m_idField->GetValue();
    if (id.empty())
        return false;
    wxDir dir(m_folder);
    if (m_folder.empty() || !dir.IsOpened())
        return false;
    wxString name;
    wxWindow* import = FindWindow(wxID_OK);
    // The id is matched at the end of the name, so "123" searches for "*123.wav" and finds
    // "Song_123.wav". With several matches, the first one the directory listing returns is taken.
    if (!dir.GetFirst(&name, "*" + id + ".wav", wxDIR_FILES)) {
        // Nothing found: OK must not import a file found by an earlier id.
        m_path.clear();
        m_file = N::Ref<AudioFile>();
        if (import)
            import->Disable();
        ShowFileInfo(true);
        return false;
    }
    m_path = m_folder + "/" + name;
    if (import)
        import->Enable();
    m_file = N::Ref<AudioFile>(new AudioFile(UString(m_path), 0, 1));
    // Usable as it is: what the pool takes without conversion (16-, 24- or 32-bit PCM or float
    // at the session's rate, one or two channels). Any other file is still offered for import.
    const bool usable = m_file->IsOK() && m_file->IsReadable();
    // A file that is not usable shows the same blank lines as a miss, but m_path stays set and
    // Import stays enabled.
    ShowFileInfo(!usable);
    return usable;
}

void ImportMediaItem::ShowFileInfo(bool reset)
{
    if (reset || !m_file) {
        m_lines[0]->SetLabel("-");
        m_lines[1]->SetLabel(wxString());
        m_lines[2]->SetLabel(wxString());
        return;
    }
    N::Element* metadata = m_file->GetMetaData();
    const auto value = [metadata](const char* key) {
        return metadata ? N::Property::ToString(metadata->GetValue(UString(key))).ToWxString() : wxString();
    };
    m_lines[0]->SetLabel(wxFileName(m_path).GetName());
    m_lines[1]->SetLabel(value("Title"));
    m_lines[2]->SetLabel(value("Artist"));
}

int ImportMediaItem::Run(wxWindow* parent, const wxString& title, const wxString& folder, wxString& path)
{
    ImportMediaItem dialog(parent, title, folder);
    // The caller's path is written only on success; after Cancel, or OK without a found file, it
    // keeps its value.
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return wxID_CANCEL;
    path = dialog.GetPath();
    return wxID_OK;
}
