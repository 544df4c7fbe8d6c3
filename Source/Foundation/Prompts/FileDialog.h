// FileDialog: the program's one open and save chooser, the toolkit's file dialog (the GTK
// chooser). The window is made only when it is shown, and GetPromptHooks().RunFileDialog (the
// dialogs subsystem, tests) answers it in its place; the request it gets points back at the
// dialog. A chooser made with wxFD_MULTIPLE is read with GetPaths (GetPath gives the last of
// them). Code that may run without a display asks through ChooseFile, which makes no window when
// the hook answers or there is no display.
//
// The chooser's filter combo is the Format row: choosing a filter calls the virtual
// SetFilterIndex at once, so that a subclass can follow it, and a save chooser's typed name
// whose extension is one of the wildcard's takes the new filter's first extension. The style bit kShowOptionsButton
// gives a save chooser an "Options..." button (OnOptions) when no subclass registered an
// extra control of its own. A saved name holding ":" or "/" is refused while the chooser stays
// open.
#pragma once

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>

class FileDialog : public wxFileDialog {
public:
    // Our own style bit (outside the toolkit's file-dialog bits; never handed to the toolkit):
    // the save chooser shows the "Options..." button.
    static constexpr long kShowOptionsButton = 0x1000;

    FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
        const wxString& wildcard, long style = wxFD_DEFAULT_STYLE, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, const wxString& name = wxFileDialogNameStr);

    // wxID_OK when a file was chosen, with path, folder, file name, filter index and chosen
    // paths set; wxID_CANCEL leaves them as they were.
    int ShowModal() override;
    wxString GetPath() const override;
    // Every chosen path in order; one that is not absolute is joined to the folder.
    void GetPaths(wxArrayString& paths) const override;
    wxString GetDirectory() const override;
    wxString GetFilename() const override;
    int GetFilterIndex() const override;
    // Makes a format current; the chooser's combo follows while it exists. Subclasses
    // override it to follow the format and call this one.
    void SetFilterIndex(int index) override;
    // Replaces the wildcard; before the chooser is made, it is kept for it.
    void SetWildcard(const wxString& wildcard) override;

    // The "Options..." button was pressed: nothing here.
    virtual void OnOptions();
    // An encoding was chosen. The encoding row on GTK is the extra control that a subclass
    // registers, so this class has no pop-up of its own and does nothing.
    virtual void SelectPopupItem(int index);
    // The encoding pop-up's items and its two information labels: nothing here (see above).
    void SetEncodings(const wxArrayString& titles);
    void SetEncodingInfo(const wxString& first, const wxString& second);

    // The parent for an options dialog that must stay above the chooser: the chooser itself.
    wxWindow* GetOptionsWindow();
    // Centres a dialog over the chooser's screen rectangle.
    void PositionOptionsWindow(wxWindow* dialog);

    // The extensions a pattern ("*.m4a;*.mp4") allows; empty when it allows every file ("*",
    // "*.*").
    static wxArrayString GetFileTypes(const wxString& pattern);
    // A chosen path as GetPaths gives it: an absolute one as it is, else joined to the folder.
    static wxString JoinToFolder(const wxString& folder, const wxString& path);

    const FileRequest& GetRequest() const { return m_request; }
    // One pattern per filter of the wildcard, filled by ShowModal.
    const wxArrayString& GetFilterPatterns() const { return m_filterPatterns; }

    // The chooser's filter combo changed (called by the platform layer watching it).
    static void OnChooserFilterChanged(void* dialog);

protected:
    // The format at this index became current in the chooser: SetFilterIndex with it.
    void SelectFormat(int index);

    // While the toolkit makes the chooser: it sets its own wildcard and filter then, which are
    // the dialog's already.
    bool IsCreating() const { return m_creating; }

    // Set by a subclass that shows the encoding row.
    bool m_showEncoding = false;

private:
    int RunChooser();
    // The save chooser's typed name follows the filter at the index (see above).
    void RenameToFilter(int index);
    void OnConfirm(wxCommandEvent& event);
    void TakeChosen(const wxString& path, const wxArrayString& paths);

    FileRequest m_request;
    wxPoint m_position;
    wxSize m_size;
    bool m_showOptionsButton;
    int m_filterIndex = 0;
    wxArrayString m_filterPatterns;
    wxString m_path;
    wxString m_folder;
    wxString m_fileName;
    wxArrayString m_chosenPaths;
    bool m_created = false;
    bool m_settingFilter = false;
    bool m_creating = false;
};

// What a file dialog asks of the platform layer, which installs it: to call changed(context)
// whenever the filter of the chooser window changes (the toolkit reports no such change;
// without the hook the format is read when the chooser closes), and the chooser's rectangle on
// the screen (the toolkit keeps no size for it; without the hook, what the toolkit says).
struct FileDialogHooks {
    void (*WatchFilter)(wxWindow* chooser, void (*changed)(void* context), void* context) = nullptr;
    wxRect (*ScreenRect)(wxWindow* chooser) = nullptr;
};
FileDialogHooks& GetFileDialogHooks();

// Asks for a file as FileDialog does: wxID_OK with the chosen path, else wxID_CANCEL (also
// with no display and no hook). The modal-dialog marker is set meanwhile.
int ChooseFile(const FileRequest& request, wxString& path);
