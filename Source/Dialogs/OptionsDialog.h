// OptionsDialog: the "Preferences" dialog, a property sheet with the pages "Audio" and
// "Interface". So far the controls whose values the main window applies: the default sample
// rate for new sessions (249, beside the current session's rate), one-key editing (253),
// automatic track height (254), the pre-roll time (256) and the network communication with the
// recorder apps (263). OK takes them in; the main window then reads the fields below. Also the
// part that start-up needs: which interface languages the program can show.
#pragma once

#include <wx/propdlg.h>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class OptionsDialog : public wxPropertySheetDialog {
public:
    // Window ids of the controls.
    enum {
        kDefaultRateId = 249,
        kOneKeyEditId = 253,
        kAutoTrackHeightId = 254,
        kPreRollId = 256,
        kNetworkId = 263,
    };

    // The configured rate for new sessions, the current session's rate, and the page: 0 opens
    // on the Audio page, anything else on the Interface page.
    OptionsDialog(wxWindow* parent, int defaultSampleRate, int currentSampleRate, int page);

    // Sets the check boxes from m_oneKeyEdit, m_network and the automatic track height; the
    // caller sets the two fields first.
    void InitCheckBoxes();

    // True for no language (wxLANGUAGE_DEFAULT) and for English and its regional variants (the
    // message ids are English); otherwise whether the resources folder holds a translation
    // named after the language's canonical name up to its first "_":
    // <ResourcesFolder>/<name>/LC_MESSAGES/Quillstone.mo. The folder is listed on the first
    // call and the list kept; names compare case-sensitively.
    static bool IsLanguageAvailable(int language);
    // Drops the kept list, so that the next call lists the resources folder again.
    static void ForgetLanguageList();

    int GetDefaultSampleRate() const { return m_defaultSampleRate; }

    // Set by the caller before showing; after OK the check boxes' states.
    bool m_oneKeyEdit = false;
    bool m_network = false;
    // After OK: the interface language changed (no language choice yet: never), "Automatic
    // track height" changed.
    bool m_languageChanged = false;
    bool m_trackHeightChanged = false;

private:
    wxWindow* CreateAudioPage(wxWindow* book);
    wxWindow* CreateInterfacePage(wxWindow* book);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    int m_currentSampleRate;
    int m_defaultSampleRate;
    wxChoice* m_rateChoice = nullptr;
    wxCheckBox* m_oneKeyEditBox = nullptr;
    wxCheckBox* m_autoTrackHeightBox = nullptr;
    wxCheckBox* m_networkBox = nullptr;
    wxTextCtrl* m_preRollText = nullptr;
};
