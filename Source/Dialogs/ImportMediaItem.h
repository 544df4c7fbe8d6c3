// ImportMediaItem: the small modal dialog that finds an audio item by its media id among the WAV
// files of the media folder. The typed id is looked up 200 ms after its last change; the first
// file whose name ends with the id and ".wav" is shown (name, title, artist) and the Import
// button is enabled. After OK the caller reads the found file's path.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class AudioFile;
class TextEdit;
class wxStaticText;

class ImportMediaItem : public wxDialog {
public:
    // The title is the caller's menu text without its mnemonic and accelerator.
    ImportMediaItem(wxWindow* parent, const wxString& title, const wxString& folder);
    ~ImportMediaItem() override;

    const wxString& GetPath() const { return m_path; }
    TextEdit* GetIdField() const { return m_idField; }
    // The information lines: the file's name, its title and its artist.
    wxString GetInfoLine(int n) const;
    // Looks the field's id up in the folder; true when a file was found that can be used as it
    // is. A miss disables Import and forgets the file found before.
    bool Lookup();
    // How many lookups the delay after typing has run.
    int GetTimedLookups() const { return m_timedLookups; }

    // Runs the dialog over the folder for the track view's hook: wxID_OK with the found path.
    static int Run(wxWindow* parent, const wxString& title, const wxString& folder, wxString& path);

private:
    void OnText(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void ShowFileInfo(bool reset);

    wxString m_path;
    TextEdit* m_idField;
    N::Ref<AudioFile> m_file;
    wxTimer m_timer;
    wxString m_folder;
    wxStaticText* m_lines[3];
    int m_timedLookups = 0;
};
